// The texts a list shows of labels wider than its room: whole where they
// fit; else shortened where they tell least, the details that tell namesakes
// apart kept longest; and never two alike for labels that differ, however
// long their parts, the last resort shown where nothing shorter tells them
// apart. The room here counts characters.

#include "FittedLabels.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTest>

Q_DECLARE_METATYPE(FittedLabels::Tell)

namespace {
FittedLabels::Fits room(int characters)
{
    return [characters](const QString &text) { return text.size() <= characters; };
}

// "head|detail|detail", one label each.
QList<LabelParts> labels(const QStringList &rows)
{
    QList<LabelParts> list;
    for (const QString &row : rows)
        list << LabelParts::fromList(row.split(QLatin1Char('|')));
    return list;
}

// Why texts are not what every list needs: each fits, and labels that
// differ have texts that differ. Empty when all is well.
QString faults(const QList<LabelParts> &given, const QStringList &texts, int characters)
{
    if (texts.size() != given.size())
        return QStringLiteral("%1 texts for %2 labels").arg(texts.size()).arg(given.size());
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (texts.at(i).size() > characters)
            return QStringLiteral("\"%1\" is wider than %2").arg(texts.at(i)).arg(characters);
        for (qsizetype j = 0; j < i; ++j) {
            if (texts.at(i) == texts.at(j) && given.at(i).text() != given.at(j).text())
                return QStringLiteral("\"%1\" and \"%2\" both show \"%3\"")
                    .arg(given.at(i).text(), given.at(j).text(), texts.at(i));
        }
    }
    return QString();
}

const QString kOwner = QStringLiteral("oberhausenerkleinschmidt");

// s with its character at index replaced by c.
QString changed(QString s, qsizetype index, QChar c)
{
    s[index] = c;
    return s;
}
// 64 characters, the most a field takes.
const QString kLong = QStringLiteral("oberhausener-kleinschmidt-von-der-muehle-am-bach-und-im-tal-hof");
} // namespace

class TestFittedLabels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shortensWhereTheLabelTellsLeast_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("characters");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("all fit") << QStringList{"bella|kurz", "bella|schulz", "rex"} << 20
                                 << QStringList{"bella (kurz)", "bella (schulz)", "rex"};
        // The owner both share gives before the ID that tells them apart.
        QTest::newRow("one long-named owner's two bella") << QStringList{"bella|" + kOwner + "|ID 7001",
            "bella|" + kOwner + "|ID 7002"} << 22 << QStringList{"bella (ober…, ID 7001)", "bella (ober…, ID 7002)"};
        // A name others do not share gives as the owner does.
        QTest::newRow("long name and owner")
            << QStringList{kLong + "|" + kOwner + "|ID 7001", kLong + "|" + kOwner + "|ID 7002"} << 24
            << QStringList{"oberh… (oberh…, ID 7001)", "oberh… (oberh…, ID 7002)"};
        // Heads that differ only far in keep their beginning and what leads
        // up to the difference.
        QTest::newRow("owners alike up to the end")
            << QStringList{kOwner + "-a", kOwner + "-b", "kim"} << 10 << QStringList{"obe…midt-a", "obe…midt-b", "kim"};
        QTest::newRow("IDs alike but in the middle")
            << QStringList{"max|Kim|ID " + kLong, "max|Kim|ID " + QString(kLong).replace(30, 1, 'X')} << 24
            << QStringList{"m… (K…, ID o…idt-von-d…)", "m… (K…, ID o…idt-von-X…)"};
    }
    void shortensWhereTheLabelTellsLeast()
    {
        QFETCH(QStringList, rows);
        QFETCH(int, characters);
        QFETCH(QStringList, texts);
        const QList<LabelParts> given = labels(rows);
        const QStringList fitted = FittedLabels::fit(given, room(characters));
        QCOMPARE(fitted, texts);
        QCOMPARE(faults(given, fitted, characters), QString());
    }

    // One text shown alone keeps, before all else, what tells it from its
    // rivals; with none that differs from it, its beginning.
    void aTextAloneKeepsWhatTellsItFromItsRivals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("rivals");
        QTest::addColumn<int>("characters");
        QTest::addColumn<QString>("shown");
        QTest::newRow("fits") << kOwner << QStringList{kOwner + "-x"} << 30 << kOwner;
        QTest::newRow("no rival") << kLong << QStringList{} << 10 << "oberhause…";
        QTest::newRow("only itself") << kLong << QStringList{kLong} << 10 << "oberhause…";
        QTest::newRow("alike up to the end") << kOwner + "-a" << QStringList{kOwner + "-b", "kim"} << 10
                                             << "obe…midt-a";
        QTest::newRow("alike up to the middle")
            << kLong << QStringList{QString(kLong).replace(30, 1, 'X')} << 16 << "ober…midt-von-d…";
        QTest::newRow("the nearer of two rivals counts")
            << kOwner + "-a" << QStringList{"ober", kOwner + "-b"} << 10 << "obe…midt-a";
    }
    void aTextAloneKeepsWhatTellsItFromItsRivals()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, rivals);
        QFETCH(int, characters);
        QFETCH(QString, shown);
        QCOMPARE(FittedLabels::fitAmong(text, rivals, room(characters)), shown);
    }

    // A text shortened around the characters it must show: each kept with
    // those leading up to it, its beginning kept, the most that fits.
    void aShortenedTextShowsEachTell_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<FittedLabels::Tell>>("tells");
        QTest::addColumn<int>("characters");
        QTest::addColumn<QString>("shown");
        const QString id = QStringLiteral("2760981062345610000000000000000000000000000000000000000000000001");
        QTest::newRow("no tell: the beginning") << kLong << QList<FittedLabels::Tell>{} << 10 << "oberhause…";
        QTest::newRow("one in the middle")
            << kLong << QList<FittedLabels::Tell>{{30, 1}} << 16 << "oberh…idt-von-d…";
        QTest::newRow("the end, kept in place") << kLong << QList<FittedLabels::Tell>{{62, 1}} << 12 << "ober…tal-hof";
        QTest::newRow("two, far apart") << id << QList<FittedLabels::Tell>{{26, 1}, {63, 1}} << 20
                                        << "2760…0000000…0000001";
        QTest::newRow("a run from the beginning") << id << QList<FittedLabels::Tell>{{12, 13}, {63, 1}} << 18
                                                  << "2760981062345…0001";
        QTest::newRow("too little room: the least")
            << id << QList<FittedLabels::Tell>{{12, 13}} << 5 << "2760981062345…";
    }
    void aShortenedTextShowsEachTell()
    {
        QFETCH(QString, text);
        QFETCH(QList<FittedLabels::Tell>, tells);
        QFETCH(int, characters);
        QFETCH(QString, shown);
        const FittedLabels::Shortened fitted = FittedLabels::fitTelling(text, tells, room(characters));
        QCOMPARE(fitted.text, shown);
        QVERIFY(FittedLabels::mightShow(fitted.text, text));
        for (const FittedLabels::Tell &tell : tells) {
            for (int i = tell.at - tell.least + 1; i <= tell.at; ++i)
                QVERIFY2(fitted.shows(i), qPrintable(QString::number(i)));
        }
    }

    // What must show of a text to tell it from its rivals, and from one
    // other text it was taken for.
    void whatTellsATextApart_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("rivals");
        QTest::addColumn<QList<FittedLabels::Tell>>("tells");
        QTest::newRow("no rival: the end") << "abcdef" << QStringList{} << QList<FittedLabels::Tell>{{5, 1}};
        QTest::newRow("only itself: the end") << "abcdef" << QStringList{"abcdef"} << QList<FittedLabels::Tell>{{5, 1}};
        QTest::newRow("the nearest rival's difference")
            << "abcdef" << QStringList{"abXdef", "abcdXf"} << QList<FittedLabels::Tell>{{4, 1}};
        QTest::newRow("the beginning of a rival: the end")
            << "abc" << QStringList{"abcdef"} << QList<FittedLabels::Tell>{{2, 1}};
    }
    void whatTellsATextApart()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, rivals);
        QFETCH(QList<FittedLabels::Tell>, tells);
        QCOMPARE(FittedLabels::tellsAmong(text, rivals), tells);
    }

    // Where the text was shortened to the characters kept (runs from, to),
    // what must show to tell it from the other text.
    void whatTellsATextFromAnother_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QList<int>>("kept");
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("least");
        const QString id = QStringLiteral("2760981062345610000000000000000000000000000000000000000000004711");
        const QList<int> ends{0, 4, 60, 64};
        QTest::newRow("the same: none") << id << id << ends << -1 << 0;
        QTest::newRow("a difference not shown") << id << changed(id, 26, u'9') << ends << 26 << 1;
        // Shown, but in a run of zeros the other has elsewhere: pinned to
        // the nearer end.
        QTest::newRow("shown in a run, nearer the beginning")
            << id << changed(id, 26, u'9') << (ends + QList<int>{24, 27}) << 26 << 27;
        QTest::newRow("shown in a run, nearer the end")
            << id << changed(id, 50, u'9') << (ends + QList<int>{48, 51}) << 63 << 14;
        QTest::newRow("the other goes on")
            << QStringLiteral("meyer") << QStringLiteral("meyers") << QList<int>{0, 2} << 4 << 1;
    }
    void whatTellsATextFromAnother()
    {
        QFETCH(QString, text);
        QFETCH(QString, other);
        QFETCH(QList<int>, kept);
        QFETCH(int, at);
        QFETCH(int, least);
        FittedLabels::Shortened shown{QString(), QList<bool>(text.size(), false)};
        for (qsizetype r = 0; r + 1 < kept.size(); r += 2)
            std::fill(shown.kept.begin() + kept.at(r), shown.kept.begin() + kept.at(r + 1), true);
        const std::optional<FittedLabels::Tell> tell = FittedLabels::tellApart(text, other, shown);
        if (at < 0) {
            QVERIFY(!tell);
            return;
        }
        QVERIFY(tell);
        QCOMPARE(tell->at, at);
        QCOMPARE(tell->least, least);
    }

    // What a shortened text may show: each ellipsis stands for one
    // character or more, the runs between them in their order, the first at
    // the beginning and the last at the end.
    void aShownTextMayShowOnlyTextsThatFitIt_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("might");
        QTest::newRow("whole, the same") << "rex" << "rex" << true;
        QTest::newRow("whole, another") << "rex" << "rexa" << false;
        QTest::newRow("the beginning") << "ab…" << "abc" << true;
        QTest::newRow("an ellipsis for nothing") << "ab…" << "ab" << false;
        QTest::newRow("both ends") << "a…z" << "abcz" << true;
        QTest::newRow("both ends, another end") << "a…z" << "abcy" << false;
        QTest::newRow("a run in the middle") << "ab…cd…ef" << "abXcdYef" << true;
        QTest::newRow("the run with nothing left for the end") << "ab…cd…ef" << "abXcdef" << false;
        QTest::newRow("the run later in the text") << "ab…cd…" << "abcdxcdy" << true;
        QTest::newRow("the run nowhere") << "ab…cd…" << "abcxdy" << false;
        QTest::newRow("an ellipsis alone") << "…" << "meyer" << true;
    }
    void aShownTextMayShowOnlyTextsThatFitIt()
    {
        QFETCH(QString, shown);
        QFETCH(QString, text);
        QFETCH(bool, might);
        QCOMPARE(FittedLabels::mightShow(shown, text), might);
    }

    // Parts side by side: whole where all fit; else each its least, then
    // the groups in turn, evenly, a part that needs less giving the rest.
    void partsShareTheRoom_data()
    {
        QTest::addColumn<int>("room");
        QTest::addColumn<QList<int>>("whole");
        QTest::addColumn<QList<int>>("least");
        QTest::addColumn<QList<QList<int>>>("groups");
        QTest::addColumn<QList<int>>("widths");
        const QList<QList<int>> firstTwo{{0, 1}, {2}};
        QTest::newRow("all fit") << 100 << QList<int>{20, 30, 40} << QList<int>{5, 5, 5} << firstTwo
                                 << QList<int>{20, 30, 40};
        QTest::newRow("the first group whole, the last the rest")
            << 80 << QList<int>{20, 30, 40} << QList<int>{5, 5, 5} << firstTwo << QList<int>{20, 30, 30};
        QTest::newRow("the last at its least") << 60 << QList<int>{40, 40, 40} << QList<int>{5, 5, 5} << firstTwo
                                               << QList<int>{28, 27, 5};
        QTest::newRow("a short one gives the rest") << 60 << QList<int>{10, 80, 40} << QList<int>{5, 5, 5}
                                                    << firstTwo << QList<int>{10, 45, 5};
        QTest::newRow("one group of three") << 60 << QList<int>{10, 80, 40} << QList<int>{5, 5, 5}
                                            << QList<QList<int>>{{0, 1, 2}} << QList<int>{10, 25, 25};
        QTest::newRow("less room than the leasts")
            << 10 << QList<int>{40, 40, 40} << QList<int>{5, 5, 5} << firstTwo << QList<int>{5, 5, 5};
    }
    void partsShareTheRoom()
    {
        QFETCH(int, room);
        QFETCH(QList<int>, whole);
        QFETCH(QList<int>, least);
        QFETCH(QList<QList<int>>, groups);
        QFETCH(QList<int>, widths);
        QCOMPARE(FittedLabels::share(room, whole, least, groups), widths);
    }

    // Where the shortened texts of two labels still agree, each shows its
    // last resort, fitted among the others; labels with none stay as they
    // were shortened.
    void theLastResortTellsWhatNothingElseDoes()
    {
        // Too little room for the name, the owner and the character that
        // tells the IDs apart.
        const QList<LabelParts> given = labels({"bella|kim|ID 7001", "bella|kim|ID 7002", "rex"});
        const QList<LabelParts> resorts = labels({"bella|no. 12", "bella|no. 40", ""});
        const QStringList fitted = FittedLabels::fit(given, room(11), resorts);
        QCOMPARE(faults(given, fitted, 11), QString());
        QCOMPARE(fitted, (QStringList{"b… (no. 12)", "b… (no. 40)", "rex"}));
    }

    // Many labels alike in long runs of their parts, in rooms from narrow
    // to wide: every text fits and no two labels that differ look alike.
    void neverTwoAlike_data()
    {
        QTest::addColumn<int>("characters");
        for (const int characters : {16, 22, 30, 40, 60})
            QTest::newRow(qPrintable(QString::number(characters))) << characters;
    }
    void neverTwoAlike()
    {
        QFETCH(int, characters);
        QRandomGenerator random(characters);
        const auto text = [&](const QString &base) {
            QString t = base.left(int(random.bounded(1, int(base.size()) + 1)));
            // A character changed somewhere, or none.
            if (random.bounded(2) && !t.isEmpty())
                t[random.bounded(int(t.size()))] = QChar(u'a' + random.bounded(3));
            return t;
        };
        QList<LabelParts> given;
        QList<LabelParts> resorts;
        for (int i = 0; i < 200; ++i) {
            LabelParts label{text(kLong), {}};
            for (int d = 0, n = int(random.bounded(4)); d < n; ++d)
                label.details << text(d == 0 ? kOwner : kLong);
            given << label;
            resorts << LabelParts{label.head, {QStringLiteral("no. %1").arg(i + 1)}};
        }
        QCOMPARE(faults(given, FittedLabels::fit(given, room(characters), resorts), characters), QString());
    }
};

QTEST_GUILESS_MAIN(TestFittedLabels)
#include "tst_fittedlabels.moc"
