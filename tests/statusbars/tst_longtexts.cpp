// The screen keeps its shape whatever the bars show: the longest owner,
// patient and ID the patient forms take, a long scan session, long probe,
// option and user names, big workflow counters. Each text of the top bar and
// the side bar stays within its place (cut with an ellipsis where it is
// longer), the window keeps the model's screen size, and the clock, the side
// bar and every soft key stay on the screen, also once short texts follow
// the long ones. On the started main window, for both screen sizes.

#include "Catchup.h"
#include "FrontEndTest.h"
#include "MainWindowStart.h"

#include "BaseWorkflow.h"
#include "ButtonBar.h"
#include "Cfg_Settings.h"
#include "ReproWorkflow.h"
#include "Settings.h"
#include "SheepSessionFile.h"
#include "SheepWorkflow.h"
#include "SideBar.h"
#include "TopBar.h"
#include "Veltrin.h"
#include "Workflows.h"
#include "mainwindow.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTextDocument>
#include <QtMath>

#include <functional>
#include <utility>

namespace {
using S = Cfg_Settings;
using Pushes = QList<std::pair<int, QByteArray>>;
// Gives each counter of a workflow the count, by its settings or as the
// workflow itself tells its panel; the workflow, or null when the counts
// could not be given.
using Counting = std::function<BaseWorkflow *(Workflows *, FrontEndTest &, int count)>;

// The longest text the patient forms take (64 characters), of the widest
// letter.
const QByteArray kLongest(64, 'W');
// The longest user name the users dialog takes.
const QByteArray kLongestUser(10, 'W');

const Pushes kShort{{S::PATIENT_OWNER, "Ann"}, {S::PATIENT_NAME, "Bella"}, {S::PATIENT_ID, "A-17"},
    {S::PROBE_TYPE, "C5-2"}, {S::FREQUENCY_OPTIONS, "3500,5000"}, {S::FREQUENCY_INDEX, "1"}, {S::PRESET_0, "Vet"},
    {S::FRAME_NUMBER, "7/120"}, {S::ILC_FRAME_RATE, "30"}};

const Pushes kLongestValues{{S::PATIENT_OWNER, kLongest}, {S::PATIENT_NAME, kLongest}, {S::PATIENT_ID, kLongest},
    {S::PROBE_TYPE, "L38-12 Linear Rectal Probe"}, {S::FREQUENCY_OPTIONS, "Harmonic Penetration Plus,5000"},
    {S::FREQUENCY_INDEX, "0"}, {S::PRESET_0, kLongestUser}, {S::FRAME_NUMBER, "123456/123456"},
    {S::ILC_FRAME_RATE, "123.456 frames a second"}, {S::GAIN, "-100"}, {S::NEAR_GAIN, "-100"}, {S::FAR_GAIN, "-100"},
    {S::EXAM_TYPE_OPTIONS, "Bovine Reproduction Extended Follow-Up Check,Cat"}, {S::EXAM_TYPE_INDEX, "0"}};

// Where a widget lies on the screen: the window's origin is the screen's.
QRect placeOnScreen(const QWidget *widget)
{
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The text a label shows: the part of its text that an eliding label draws
// ("shownText"), or the whole text.
QString shownText(const QLabel *label)
{
    const QVariant shown = label->property("shownText");
    return shown.isValid() ? shown.toString() : label->text();
}

// The width the text a label shows takes, in the label's font.
int shownWidth(const QLabel *label)
{
    const QString shown = shownText(label);
    if (label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(shown))) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        document.setDocumentMargin(0);
        document.setHtml(shown);
        return qCeil(document.idealWidth());
    }
    return QFontMetrics(label->font()).horizontalAdvance(shown);
}

// What is amiss in bar: a label or button that leaves the bar, a label whose
// shown text is wider than the label, a button too narrow for its text.
QStringList misfitsIn(const QWidget *bar)
{
    QStringList found;
    const QRect inside(QPoint(0, 0), bar->size());
    for (const QLabel *label : bar->findChildren<QLabel *>()) {
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        const QRect place(label->mapTo(bar, QPoint(0, 0)), label->size());
        const QString name = label->objectName().isEmpty() ? label->text() : label->objectName();
        if (!inside.contains(place))
            found << QStringLiteral("%1 lies at %2, outside %3").arg(name, describe(place), describe(inside));
        if (shownWidth(label) > label->contentsRect().width())
            found << QStringLiteral("%1 shows \"%2\" (%3 px) in %4 px")
                         .arg(name, shownText(label))
                         .arg(shownWidth(label))
                         .arg(label->contentsRect().width());
    }
    for (const QPushButton *button : bar->findChildren<QPushButton *>()) {
        if (!button->isVisible())
            continue;
        const QRect place(button->mapTo(bar, QPoint(0, 0)), button->size());
        if (!inside.contains(place))
            found << QStringLiteral("button %1 lies at %2, outside %3")
                         .arg(button->objectName(), describe(place), describe(inside));
        if (!button->text().isEmpty() && button->width() < button->sizeHint().width())
            found << QStringLiteral("button %1 \"%2\" is %3 px of the %4 its text needs")
                         .arg(button->objectName(), button->text())
                         .arg(button->width())
                         .arg(button->sizeHint().width());
    }
    return found;
}

// Everything that keeps the screen from looking as it should, or nothing.
QStringList misfits()
{
    // The layouts follow the last texts first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QStringList found;
    MainWindow *window = MainWindow::Instance();
    const QRect screen(0, 0, Veltrin::getScreenWidth(), Veltrin::getScreenHeight());
    if (window->size() != screen.size())
        found << QStringLiteral("the window is %1 x %2 on a screen of %3 x %4")
                     .arg(window->width())
                     .arg(window->height())
                     .arg(screen.width())
                     .arg(screen.height());
    const QList<const QWidget *> parts{window->getTopBar(), SideBar::Instance(), ButtonBar::Instance()};
    for (const QWidget *part : parts) {
        if (!screen.contains(placeOnScreen(part)))
            found << QStringLiteral("%1 lies at %2, off the screen")
                         .arg(QString::fromLatin1(part->metaObject()->className()), describe(placeOnScreen(part)));
    }
    for (const QPushButton *key : ButtonBar::Instance()->findChildren<QPushButton *>()) {
        if (key->isVisible() && !screen.contains(placeOnScreen(key)))
            found << QStringLiteral("soft key \"%1\" lies at %2, off the screen")
                         .arg(key->text(), describe(placeOnScreen(key)));
    }
    found << misfitsIn(window->getTopBar()) << misfitsIn(SideBar::Instance());
    return found;
}

// The label of bar named name.
QLabel *labelOf(const QWidget *bar, const char *name)
{
    return bar->findChild<QLabel *>(QLatin1String(name));
}
} // namespace

class TestLongTexts : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;

    bool push(const Pushes &pushes)
    {
        for (const auto &[id, value] : pushes) {
            if (!m_unit.pushValue(id, value))
                return false;
        }
        return true;
    }

    // A shown text is the whole text, or parts of it in their order with
    // "…" where characters were left out: its beginning first (or nothing
    // but "…", where the others took all the room), and the tail the label
    // keeps whole at its end.
    static void verifyShownPart(const QLabel *label, const QString &whole, const QString &tail = QString())
    {
        QCOMPARE(label->text(), whole);
        const QString shown = shownText(label);
        if (shown == whole)
            return;
        const QString why = QStringLiteral("%1 shows \"%2\" of \"%3\"").arg(label->objectName(), shown, whole);
        QVERIFY2(shown.endsWith(tail) && whole.endsWith(tail) && shown.contains(QChar(0x2026)), qPrintable(why));
        const QStringList parts = shown.chopped(tail.size()).split(QChar(0x2026));
        QVERIFY2(parts.first().isEmpty() ? shown == QChar(0x2026) + tail : whole.startsWith(parts.first()),
            qPrintable(why));
        qsizetype from = 0;
        for (const QString &part : parts) {
            from = whole.indexOf(part, from);
            QVERIFY2(from >= 0, qPrintable(why));
            from += part.size();
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        QVERIFY(startMainWindow());
        QVERIFY(m_unit.pushValue(S::CURRENT_USER, "0"));
        QVERIFY(m_unit.pushValue(S::SCAN_MODE, "B"));
        QVERIFY(push(kShort));
        QVERIFY2(misfits().isEmpty(), qPrintable(misfits().join(QLatin1Char('\n'))));
    }

    // Each step's texts, then the checks of the whole screen; a picture of
    // the screen after the rows that name one.
    void longTextsKeepTheScreensShape_data()
    {
        QTest::addColumn<QList<Pushes>>("steps");
        QTest::addColumn<QString>("picture");
        QTest::newRow("a farm's names") << QList<Pushes>{{{S::PATIENT_OWNER, "Agrargenossenschaft Oberes Tal"},
            {S::PATIENT_NAME, "Kuh Nummer 4711 Berta"}, {S::PATIENT_ID, "DE 09 123 45678 9"}}}
                                        << "topbar-farm";
        QTest::newRow("the longest texts, live")
            << QList<Pushes>{kLongestValues, {{S::SCANNING_FROZEN, "0"}}} << "topbar-longest";
        QTest::newRow("the longest texts, frozen") << QList<Pushes>{kLongestValues, {{S::SCANNING_FROZEN, "2"}},
            {{S::FRAME_NUMBER, "654321/654321"}, {S::PLAYBACK_STATUS, "50"}}}
                                                   << "sidebar-longest-frozen";
        QTest::newRow("short texts after the longest")
            << QList<Pushes>{kLongestValues, {{S::SCANNING_FROZEN, "0"}}, kShort} << "topbar-short-after-longest";
    }
    void longTextsKeepTheScreensShape()
    {
        QFETCH(QList<Pushes>, steps);
        QFETCH(QString, picture);
        for (const Pushes &step : steps) {
            QVERIFY(push(step));
            const QStringList found = misfits();
            QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        }
        // What the bars show of each text is its beginning.
        const QWidget *top = MainWindow::Instance()->getTopBar();
        const auto value = [](int id) { return Settings::value(S::SettingId(id)).toString(); };
        verifyShownPart(labelOf(top, "owner"), value(S::PATIENT_OWNER) + QStringLiteral(" / "), QStringLiteral(" / "));
        verifyShownPart(labelOf(top, "patient"), value(S::PATIENT_NAME));
        verifyShownPart(labelOf(top, "patientId"), value(S::PATIENT_ID));
        const QWidget *side = SideBar::Instance();
        verifyShownPart(labelOf(side, "probe"), value(S::PROBE_TYPE));
        verifyShownPart(labelOf(side, "userName"), value(S::PRESET_0));
        if (steps.last() == kShort) {
            // Short texts show whole.
            for (const char *name : {"owner", "patient", "patientId"})
                QCOMPARE(shownText(labelOf(top, name)), labelOf(top, name)->text());
            for (const char *name : {"probe", "userName", "bFrequency"})
                QCOMPARE(shownText(labelOf(side, name)), labelOf(side, name)->text());
        }
        QVERIFY(savePicture(screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR), picture));
    }

    // A workflow's panel counts in the side bar: big counts stay within it.
    // Each row counts for its workflow and names it.
    void workflowCountersStayInTheSideBar_data()
    {
        QTest::addColumn<Counting>("count");
        QTest::addColumn<int>("big");
        QTest::addColumn<QString>("picture");
        QTest::newRow("reproduction, five digits") << Counting(
            [](Workflows *workflows, FrontEndTest &unit, int count) -> BaseWorkflow * {
                for (const S::SettingId id : {S::REPRO_WORKFLOW_G1_NUMBER, S::REPRO_WORKFLOW_G2_NUMBER,
                         S::REPRO_WORKFLOW_G3_NUMBER, S::REPRO_WORKFLOW_G4_NUMBER, S::REPRO_WORKFLOW_B_NUMBER,
                         S::REPRO_WORKFLOW_O_NUMBER, S::CARCASS_MERIT_ANIMAL_COUNT}) {
                    if (!unit.pushValue(id, QByteArray::number(count)))
                        return nullptr;
                }
                return workflows->findChild<ReproWorkflow *>();
            }) << 99999 << "sidebar-counters-repro";
        QTest::newRow("sheep session, four digits") << Counting(
            [](Workflows *workflows, FrontEndTest &, int count) -> BaseWorkflow * {
                auto *sheep = workflows->findChild<SheepWorkflow *>();
                for (int counter = 0; sheep && counter < SheepSessionFile::kCounterCount; ++counter)
                    Q_EMIT sheep->updateCounter(counter, count);
                if (sheep) {
                    Q_EMIT sheep->updateLambs(count);
                    Q_EMIT sheep->updateTotal(count);
                }
                return sheep;
            }) << 9999 << "sidebar-counters-sheep";
    }
    void workflowCountersStayInTheSideBar()
    {
        QFETCH(Counting, count);
        QFETCH(int, big);
        QFETCH(QString, picture);
        auto *workflows = MainWindow::Instance()->findChild<Workflows *>();
        QVERIFY(workflows);
        BaseWorkflow *workflow = count(workflows, m_unit, 1);
        QVERIFY(workflow);
        Q_EMIT workflows->workflowActivated(workflow->getId());
        // The big counts come while the panel shows.
        QVERIFY(count(workflows, m_unit, big));
        const QStringList found = misfits();
        QVERIFY(savePicture(screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR), picture));
        Q_EMIT workflows->workflowActivated(-1);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // A carcass scan session takes the patient's place in the top bar (and
    // keeps it for the rest of the run: last).
    void aLongScanSessionStaysInTheTopBar()
    {
        QVERIFY(m_unit.pushValue(S::CARCASS_SCAN_SESSION, kLongest));
        const QWidget *top = MainWindow::Instance()->getTopBar();
        QTRY_COMPARE(labelOf(top, "caption")->text(), QStringLiteral("Scan Session:"));
        const QStringList found = misfits();
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        verifyShownPart(labelOf(top, "patient"), QString::fromLatin1(kLongest));
        QVERIFY(savePicture(screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR), "topbar-session"));
    }
};

QTEST_MAIN(TestLongTexts)
#include "tst_longtexts.moc"
