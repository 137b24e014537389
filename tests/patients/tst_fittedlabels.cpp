// The texts a list shows of labels wider than its room: whole where they
// fit; else shortened where they tell least, the details that tell namesakes
// apart kept longest; and never two alike for labels that differ, however
// long their parts, the last resort shown where nothing shorter tells them
// apart. The room here counts characters.

#include "FittedLabels.h"

#include <QRandomGenerator>
#include <QSet>
#include <QTest>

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
