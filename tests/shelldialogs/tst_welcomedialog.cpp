// The first-run welcome dialog after START and its setup form: the fields,
// the clock set through the clock's one checked setter, and the unit marked
// as initialised only by Done.

#include "Catchup.h"
#include "FrontEndTest.h"
#include "ShellDialogTest.h"

#include "ButtonBar.h"
#include "ButtonField.h"
#include "DeviceRoot.h"
#include "DialogBackKey.h"
#include "HomeMenu.h"
#include "LineEditField.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "OemConfig.h"
#include "Settings.h"
#include "ShellTools.h"
#include "StubTool.h"
#include "VeltrinApplication.h"
#include "WelcomeDialog.h"
#include "mainwindow.h"

#include <QApplication>
#include <QDate>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {
using S = Cfg_Settings;
} // namespace

// Checks that the dialog sets the clock and marks the unit only when it should. initTestCase()
// starts the main window on a unit whose SYSTEM_INITIALIZED is "false", so the first test must
// take the dialog that start put up before cleanup() deletes it; the later tests install their
// own. They set fields by label, leave through the Done button, done() or the back key, and then
// compare the date runs recorded under m_root and the values the control manager received.
// cleanup() restores what the tests share: the handlers on the button bar, the stub tools and the
// setting.
class TestWelcomeDialog : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    // Not owned. The tests use it to find the active dialog and its parent, and to press the back
    // key.
    ButtonBar *m_bar = nullptr;
    // The same root goes to ShellTools::install() and StubTool::calls(), so the recorded runs are
    // those of the tools installed here.
    QString m_root;

    // One argument list per run of the date tool. Tests note the size first and compare
    // mid(before), so runs recorded earlier do not count.
    QList<QStringList> dates() const { return sim::StubTool::calls(m_root, QLatin1String(sim::ShellTools::kDate)); }
    // The values the control manager received for SYSTEM_INITIALIZED.
    QList<QByteArray> initialisedWrites() { return m_unit.writtenValues(S::SYSTEM_INITIALIZED); }

    // Labels in field order, so one comparison checks the order and number of the fields as well
    // as their names.
    QStringList labels(SmartDialog *dialog) const
    {
        QStringList names;
        for (int i = 0; i < dialog->fieldCount(); ++i)
            names << dialog->field(i)->label();
        return names;
    }
    // Relies on the buttons being the dialog's last field and on Done being the first of them.
    // Returns nullptr if the last field is of another type; the dialog needs at least one field
    // and that field at least one button.
    QPushButton *doneButton(SmartDialog *dialog) const
    {
        auto *buttons = qobject_cast<ButtonField *>(dialog->field(dialog->fieldCount() - 1));
        return buttons ? buttons->buttons().constFirst() : nullptr;
    }
    // Returns nullptr when the dialog cannot be installed. QVERIFY would not compile here, as it
    // leaves with a plain return, so callers have to check the result themselves.
    WelcomeDialog *openFirstRun()
    {
        auto *dialog = new WelcomeDialog(true);
        if (!dialog->Install(-1, true))
            return nullptr;
        return dialog;
    }
    // Month is entered by its English name, while day and minute have a single digit. With the
    // hour "14" this has to reach the date tool as "2027.3.9-14:7", without leading zeros.
    void fillClock(SmartDialog *dialog, const QString &hour)
    {
        dialog->field(QStringLiteral("Year"))->setValue(QStringLiteral("2027"));
        dialog->field(QStringLiteral("Month"))->setValue(QStringLiteral("March"));
        dialog->field(QStringLiteral("Day"))->setValue(QStringLiteral("9"));
        dialog->field(QStringLiteral("Hour"))->setValue(hour);
        dialog->field(QStringLiteral("Min"))->setValue(QStringLiteral("7"));
    }

private Q_SLOTS:
    // The order matters: the tools are installed and the setting is "false" before
    // window->start(), so that the start meets a new unit and puts up the dialog the first test
    // looks for.
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        m_root = DeviceRoot::root();
        QVERIFY(sim::ShellTools::install(m_root));
        // A new unit.
        m_unit.controlManager().setValue(S::SYSTEM_INITIALIZED, "false");
        m_bar = ButtonBar::Instance();
        MainWindow *window = MainWindow::Instance();
        QVERIFY(window->start());
        placeOnModelScreen(window);
    }
    void cleanup()
    {
        m_bar->DeleteHandlers<MessageDialog>(false);
        // invalidDateKeepsTheDialogOpen() ends with its dialog still open; it must not be there
        // for the next test.
        m_bar->DeleteHandlers<WelcomeDialog>(false);
        drainDeletes();
        // Replaces the failing date tool that failingClockToolIsReportedAndTheUnitIsSetUp() leaves
        // behind.
        QVERIFY(sim::ShellTools::install(m_root));
        // Uninitialised again, so that a write of "true" is a change.
        QVERIFY(m_unit.pushValue(S::SYSTEM_INITIALIZED, "false"));
        // Comes last, so that initialisedWrites() starts empty in the next test.
        m_unit.clearReceived();
    }

    // Runs first: the dialog START put up.
    void firstRunAfterStartDoneInitialisesTheUnit()
    {
        auto *dialog = dynamic_cast<WelcomeDialog *>(m_bar->ActiveHandler());
        QVERIFY(dialog);
        // The home menu is the handler below the dialog, which is why it is the active one again
        // at the end of this test.
        QVERIFY(dynamic_cast<HomeMenu *>(m_bar->Parent(dialog)));
        QCOMPARE(dialog->title(), OemConfig::Instance()->getWelcomeTitle());
        QCOMPARE(labels(dialog),
            (QStringList{dialog->title(), "Hostname:", "Clinic Name:", "Year", "Month", "Day", "Hour", "Min",
                "Display Format", "Button Group"}));
        // The greeting is field 0 and carries the dialog's title as its label, hence the title at
        // the head of the list above.
        QCOMPARE(dialog->field(0)->value(),
            QStringLiteral("Please take a moment to initialize some\nunit-specific settings."));
        QCOMPARE(dialog->field(QStringLiteral("Hostname:"))->settingId(), S::SAMBA_HOSTNAME);
        QCOMPARE(dialog->field(QStringLiteral("Clinic Name:"))->settingId(), S::CLINIC_NAME);
        QCOMPARE(dialog->field(QStringLiteral("Display Format"))->settingId(), S::TIME_FORMAT);
        QCOMPARE(dialog->field(QStringLiteral("Hostname:"))->value(), Settings::value(S::SAMBA_HOSTNAME).toString());
        QCOMPARE(doneButton(dialog)->text(), QStringLiteral("Done"));
        // The keypad starts in the host name (the greeting takes no focus)
        // and moves on with Down.
        auto *hostname = static_cast<LineEditField *>(dialog->field(QStringLiteral("Hostname:")));
        // Focus arrives through the event loop, so this polls; after the key press below a single
        // comparison is enough.
        QTRY_COMPARE(QApplication::focusWidget(), hostname->lineEdit());
        pressKey(Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(),
            static_cast<LineEditField *>(dialog->field(QStringLiteral("Clinic Name:")))->lineEdit());

        // Done without changes sets the clock to what the fields show.
        const QDate today = QDate::currentDate();
        QCOMPARE(dialog->field(QStringLiteral("Year"))->value(), QString::number(today.year()));
        QCOMPARE(dialog->field(QStringLiteral("Month"))->value(), QLocale::c().monthName(today.month()));
        QCOMPARE(dialog->field(QStringLiteral("Day"))->value(), QString::number(today.day()));
        const QString hour = dialog->field(QStringLiteral("Hour"))->value();
        const QString minute = dialog->field(QStringLiteral("Min"))->value();
        // Both "am" and "pm" contain an m, so a value without one is not in twelve-hour form.
        QVERIFY(!hour.contains(QLatin1String("m"))); // 24-hour form
        // "7" and "0" pass, "07" and "00" do not: the field shows no padding, and the expected
        // argument below is built from it as it stands.
        QVERIFY(!minute.startsWith(QLatin1Char('0')) || minute == QLatin1String("0"));
        // Hour and minute come from the fields, not from the clock, so a minute that passes before
        // the click does not matter.
        const QString expected =
            QStringLiteral("%1.%2.%3-%4:%5").arg(today.year()).arg(today.month()).arg(today.day()).arg(hour, minute);

        savePicture(screenShot(MainWindow::Instance()), QStringLiteral("welcome"));
        // Becomes null when the dialog is destroyed. That happens only once the pending deletes
        // are drained, so the check follows drainDeletes().
        const QPointer<WelcomeDialog> guard(dialog);
        const qsizetype before = dates().size();
        doneButton(dialog)->click();
        QCOMPARE(dates().mid(before), (QList<QStringList>{{"-s", expected}}));
        QCOMPARE(initialisedWrites(), (QList<QByteArray>{"true"}));
        QVERIFY(Settings::value(S::SYSTEM_INITIALIZED).toBool());
        QVERIFY(!findMessage(QStringLiteral("ERROR!")));
        drainDeletes();
        QVERIFY(!guard);
        QVERIFY(dynamic_cast<HomeMenu *>(m_bar->ActiveHandler()));
    }

    // 12am has to become hour 0 and 12pm has to stay 12, the two cases that simply adding 12 for
    // pm gets wrong. 2pm gives 14, and 23 passes through unchanged.
    void hourMayBeTypedInTwelveHourForm_data()
    {
        QTest::addColumn<QString>("hour");
        QTest::addColumn<QString>("argument");
        QTest::newRow("2pm") << "2pm"
                             << "2027.3.9-14:7";
        QTest::newRow("12am") << "12am"
                              << "2027.3.9-0:7";
        QTest::newRow("12pm") << "12pm"
                              << "2027.3.9-12:7";
        QTest::newRow("23") << "23"
                            << "2027.3.9-23:7";
    }
    void hourMayBeTypedInTwelveHourForm()
    {
        QFETCH(QString, hour);
        QFETCH(QString, argument);
        WelcomeDialog *dialog = openFirstRun();
        QVERIFY(dialog);
        fillClock(dialog, hour);
        const qsizetype before = dates().size();
        const auto hwclocks = [this] { return sim::StubTool::calls(m_root, QLatin1String(sim::ShellTools::kHwclock)); };
        const qsizetype hwclocksBefore = hwclocks().size();
        dialog->done();
        QCOMPARE(dates().mid(before), (QList<QStringList>{{"-s", argument}}));
        // One setting of the time also writes the system time to both hardware clocks, rtc0 before
        // rtc1.
        QCOMPARE(
            hwclocks().mid(hwclocksBefore), (QList<QStringList>{{"-f", "/dev/rtc0", "-w"}, {"-f", "/dev/rtc1", "-w"}}));
    }

    // A date that does not exist sets nothing: the user corrects it, and the
    // unit is not yet initialised.
    void invalidDateKeepsTheDialogOpen()
    {
        WelcomeDialog *dialog = openFirstRun();
        QVERIFY(dialog);
        fillClock(dialog, QStringLiteral("10"));
        // Overrides the valid month and day from fillClock(), giving 30 February 2027.
        dialog->field(QStringLiteral("Month"))->setValue(QStringLiteral("February"));
        dialog->field(QStringLiteral("Day"))->setValue(QStringLiteral("30"));
        const QPointer<WelcomeDialog> guard(dialog);
        const qsizetype before = dates().size();
        dialog->done();
        // Drained before the guard is read, so that a dialog already scheduled for deletion would
        // be noticed.
        drainDeletes();
        QVERIFY(guard);
        QCOMPARE(dates().size(), before);
        QVERIFY(initialisedWrites().isEmpty());
        QVERIFY(messageText(QStringLiteral("ERROR!")).startsWith(QLatin1String("Invalid date")));
    }

    // A clock tool that fails is reported, but the set-up is finished: the
    // clock dialog can set the time again later.
    void failingClockToolIsReportedAndTheUnitIsSetUp()
    {
        // The last argument makes the date tool fail; cleanup() installs the working one again.
        QVERIFY(sim::StubTool::install(m_root, QLatin1String(sim::ShellTools::kDate), "", 1));
        WelcomeDialog *dialog = openFirstRun();
        QVERIFY(dialog);
        fillClock(dialog, QStringLiteral("10"));
        const QPointer<WelcomeDialog> guard(dialog);
        dialog->done();
        QCOMPARE(messageText(QStringLiteral("ERROR!")), QStringLiteral("The date and time could not be set."));
        QCOMPARE(initialisedWrites(), (QList<QByteArray>{"true"}));
        drainDeletes();
        QVERIFY(!guard);
    }

    void backLeavesTheUnitUninitialised()
    {
        WelcomeDialog *dialog = openFirstRun();
        QVERIFY(dialog);
        const QPointer<WelcomeDialog> guard(dialog);
        const qsizetype before = dates().size();
        // Goes through the button bar with the back key's own index. The clock fields are filled
        // at this point, so the checks below show that leaving this way drops them.
        m_bar->clickHandler(dialog, dialog->backKey()->getIndex());
        drainDeletes();
        QVERIFY(!guard);
        QCOMPARE(dates().size(), before);
        QVERIFY(initialisedWrites().isEmpty());
        QVERIFY(!Settings::value(S::SYSTEM_INITIALIZED).toBool());
    }

    // With false the form has neither greeting nor clock fields, and its Done only closes it: no
    // date run and no write of SYSTEM_INITIALIZED.
    void setupFormOnlyNamesTheUnit()
    {
        auto *dialog = new WelcomeDialog(false);
        QVERIFY(dialog->Install(-1, true));
        QCOMPARE(dialog->title(), OemConfig::Instance()->getSetupTitle());
        QCOMPARE(labels(dialog), (QStringList{"Hostname:", "Clinic Name:", "Button Group"}));
        QVERIFY(dialog->dialogWindow()->isBottom());
        const QPointer<WelcomeDialog> guard(dialog);
        const qsizetype before = dates().size();
        doneButton(dialog)->click();
        drainDeletes();
        QVERIFY(!guard);
        QCOMPARE(dates().size(), before);
        QVERIFY(initialisedWrites().isEmpty());
    }
};

// Written out because QTEST_MAIN would create a plain QApplication. The application is constructed
// before the test object and so outlives it and its members.
int main(int argc, char **argv)
{
    VeltrinApplication app(argc, argv);
    TestWelcomeDialog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_welcomedialog.moc"
