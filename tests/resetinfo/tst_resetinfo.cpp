// The information dialog's run times, uptime file and power-log dump
// against stand-in tools under the device root; the reset dialog's three
// roads with their questions, refusals and the backup offered before a
// factory reset (last: a reset changes the unit's state).

#include "DeviceFiles.h"
#include "FrontEndTest.h"
#include "MainWindowStart.h"

#include "BackupRestoreDialog.h"
#include "UsbStatus.h"
#include "UsbStickSim.h"
#include "ButtonBar.h"
#include "ButtonField.h"
#include "Ctl_MsgTypes.h"
#include "DeviceRoot.h"
#include "InfoDialog.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "ResetDialog.h"
#include "Settings.h"
#include "StaticTextField.h"
#include "StdoutCapture.h"
#include "StubTool.h"
#include "mainwindow.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {
using S = Cfg_Settings;
using T = Ctl_MsgTypes;

// Device paths, not host ones: each use goes through host() or a helper that takes a device path,
// so nothing is read or removed outside the device root.
const QString kSystemFolder = QStringLiteral("/home/root/veltrin_data/.local_system");
const QString kDumpTool = QStringLiteral("/usr/local/bin/ltcLogDump");
const QString kWarning = QStringLiteral("WARNING!");
const QString kTelinit = QStringLiteral("/sbin/telinit");

// Lists the logs relative to the system folder, subfolders included. The name filter ignores case
// because QDir::CaseSensitive is not passed, so old/LTC_2.LOG matches as well as ltc_0.log. A
// missing folder gives an empty list. Sorting makes the result independent of the order in which
// the directory is read.
QStringList powerLogs()
{
    QStringList names;
    QDirIterator it(host(kSystemFolder), {QStringLiteral("ltc_*.log")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(host(kSystemFolder)).relativeFilePath(it.next());
    names.sort();
    return names;
}

// The newest question titled title, or null.
MessageDialog *question(const QString &title)
{
    // Both warnings of the system reset carry the same title, so the search runs from the back of
    // the list and stops at the first match.
    const QList<MessageDialog *> messages = bar()->FindAll<MessageDialog>();
    for (auto it = messages.crbegin(); it != messages.crend(); ++it)
        if ((*it)->title() == title)
            return *it;
    return nullptr;
}


// Syncs before counting, so that requests still on their way are included. The count runs on
// across calls: a caller either clears the received messages first or compares with a count taken
// earlier.
int requestsOf(FrontEndTest &unit, int kind)
{
    unit.sync();
    return unit.controlManager().receivedKinds().count(kind);
}
} // namespace

// One started unit and one main window serve all the tests, which Qt Test runs in the order they
// are declared. What a row changes is put back by init() and cleanup(), which run around each data
// row and not just around each function. State that neither of them touches, such as the telinit
// call log or the run level folder, carries over from row to row, so the tests that use it set it
// up or take a count beforehand.
class TestResetInfo : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    // The gain the unit held right after it started, kept as raw bytes. theSettingsResets() uses
    // it as the value a reset has to bring back.
    QByteArray m_deliveredGain;

    QString root() const { return DeviceRoot::root(); }

    // Builds a dialog and installs it, returning null when the installation is refused, so callers
    // verify the pointer before using it. They do not delete the dialog themselves: it closes in
    // the course of the test, or cleanup() removes it through the button bar.
    template <class Dialog>
    Dialog *open()
    {
        auto *dialog = new Dialog;
        if (!dialog->Install(-1, true))
            return nullptr;
        return dialog;
    }

    // Saves the whole main window and not just the dialog. The result is false when the picture
    // could not be saved, which lets a test wrap the call in QVERIFY.
    bool picture(const QString &name)
    {
        return savePicture(screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR), name);
    }

private Q_SLOTS:
    // The unit has to run before the window starts, and the stick is plugged only once the window
    // is up. The stick stays in for the whole run: theSystemReset() counts on it after this local
    // simulator object has gone out of scope.
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        // Read before any test pushes a gain of its own; later it could be a changed value.
        m_deliveredGain = m_unit.controlManager().value(S::GAIN);
        // The backup dialog opens only with a stick in.
        sim::UsbStickSim sticks(DeviceRoot::root());
        QVERIFY(sticks.install());
        QVERIFY(startMainWindow());
        QVERIFY(sticks.plug(QStringLiteral("/dev/sda1"), QStringLiteral("STICK"), QStringLiteral("1234-ABCD")));
        // Plugging does not list the stick at once, so the wait ends when a USB folder is
        // reported.
        QVERIFY(waitForDrives([] { return !UsbStatus::usbDir(QString()).isEmpty(); }));
    }

    // Runs before each data row. It leaves no logs, no dump tool, an uptime just under a minute, a
    // control manager that accepts resets, and a run time that stands still at a known figure.
    void init()
    {
        // Removes logs of earlier rows, which would otherwise be counted in the power log row of
        // the next dialog.
        QDir(host(kSystemFolder)).removeRecursively();
        QFile::remove(host(kDumpTool));
        QFile::remove(root() + QStringLiteral("/.stub-calls/_usr_local_bin_ltcLogDump.log"));
        // The fraction shows that the uptime is cut and not rounded: 59.99 seconds must appear as
        // 00:00:59, not as 00:01:00.
        QVERIFY(writeDeviceFile(QStringLiteral("/proc/uptime"), "59.99 120.50\n"));
        m_unit.controlManager().setResetsRefused(false);
        m_unit.controlManager().setRuntimeCounting(false);
        // 3725 seconds are 3600 + 2 * 60 + 5, so the dialog shows 01:02:05.
        m_unit.controlManager().setValue(S::TOTAL_RUNTIME, "3725");
        // Comes last, so that messages caused by the set-up above are not counted as the test's
        // own.
        m_unit.clearReceived();
    }

    // Runs after a failed row too, so a dialog left open by a failing check does not reach the
    // next row. The final drain carries out the pending deletions before init() starts again.
    void cleanup()
    {
        bar()->DeleteHandlers<MessageDialog>();
        bar()->DeleteHandlers<BackupRestoreDialog>();
        bar()->DeleteHandlers<ResetDialog>();
        bar()->DeleteHandlers<InfoDialog>();
        drainDeletes();
    }

    // ---- Info ----

    void runTimes_data()
    {
        // 360000 seconds are exactly 100 hours: the hours grow to three digits and do not turn
        // over into days. Zero still gives all three parts.
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("1 h 2 min 5 s") << qint64(3725) << "01:02:05";
        QTest::newRow("100 hours") << qint64(360000) << "100:00:00";
        QTest::newRow("59 s") << qint64(59) << "00:00:59";
        QTest::newRow("none") << qint64(0) << "00:00:00";
    }
    // Calls the static formatter directly, so no dialog is opened and the control manager plays no
    // part.
    void runTimes()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(InfoDialog::runTimeText(seconds), text);
    }

    // The rows, the run time asked of the control manager (not the cache)
    // at opening and on every tick, and the uptime file.
    void theInfoRows()
    {
        // Both values are pushed before the dialog opens, so rows 0 and 7 must be filled by the
        // opening itself.
        QVERIFY(m_unit.pushValue(S::SERIAL_NUMBER, "SN-1042"));
        QVERIFY(m_unit.pushValue(S::PROBE_TYPE, "L7"));
        // Taken before opening and compared afterwards: showing the run time must read the setting
        // and never write it.
        const int before = m_unit.writesOf(S::TOTAL_RUNTIME);
        // The guarded pointer turns null when the dialog is destroyed, which the last check of
        // this test relies on.
        QPointer<InfoDialog> dialog(open<InfoDialog>());
        QVERIFY(dialog);
        // Thirteen fields have the indexes 0 to 12; the last one holds the button that closes the
        // dialog further down.
        QCOMPARE(dialog->fieldCount(), 13);
        QCOMPARE(dialog->field(0)->value(), QStringLiteral("SN-1042"));
        QCOMPARE(dialog->field(7)->value(), QStringLiteral("L7"));
        QCOMPARE(dialog->totalRuntimeField()->value(), QStringLiteral("01:02:05"));
        QCOMPARE(dialog->uptimeField()->value(), QStringLiteral("00:00:59"));
        // init() removed both the tool and the logs, and in that state the row reads OK.
        QCOMPARE(dialog->ltcField()->value(), QStringLiteral("OK"));
        QVERIFY(picture(QStringLiteral("info")));
        QCOMPARE(m_unit.writesOf(S::TOTAL_RUNTIME), before);

        // The count runs on at the control manager; the next tick shows it.
        m_unit.controlManager().setValue(S::TOTAL_RUNTIME, "360000");
        // 7384 seconds are 2 * 3600 + 3 * 60 + 4, shown as 02:03:04; the .20 is dropped.
        QVERIFY(writeDeviceFile(QStringLiteral("/proc/uptime"), "7384.20 1.00\n"));
        // Counted before the wait, so that a higher count afterwards proves the dialog asked again
        // and did not just repaint a cached value.
        const int asked = requestsOf(m_unit, T::CFG_MSG_GET);
        // qWaitFor keeps the event loop running, which the dialog's timer needs in order to tick.
        // Three seconds are the limit for the new figure to appear.
        QVERIFY(
            QTest::qWaitFor([&] { return dialog->totalRuntimeField()->value() == QLatin1String("100:00:00"); }, 3000));
        // Has no wait of its own, so the uptime row must be up to date by the time the run time
        // row is.
        QCOMPARE(dialog->uptimeField()->value(), QStringLiteral("02:03:04"));
        QVERIFY(requestsOf(m_unit, T::CFG_MSG_GET) > asked);

        // An unreadable uptime keeps the last figure.
        QFile::remove(host(QStringLiteral("/proc/uptime")));
        // Set up before the tick, since the message about the failed read goes to standard output
        // while the tick runs.
        StdoutCapture out;
        // Called directly, so the failed read happens at a known moment and its output falls into
        // the capture.
        dialog->uptimeTick();
        QVERIFY(out.text().contains("READ EXCEPTION!\n"));
        QCOMPARE(dialog->uptimeField()->value(), QStringLiteral("02:03:04"));

        dialog->field(12)->setFocus();
        // The cast holds only as long as field 12 is a button field; a new row in the dialog would
        // shift the index and the count checked above.
        static_cast<ButtonField *>(dialog->field(12))->buttons().constFirst()->click();
        // The click only schedules the deletion. Without the drain the guarded pointer could still
        // be set.
        drainDeletes();
        QVERIFY(dialog.isNull());
    }

    // The power-log dump runs once at opening: a failure keeps what the tool
    // printed in a new log, and the row counts the logs when there are any.
    void thePowerLogDump_data()
    {
        // Where the tool fails, one log more is expected afterwards than before, and the row
        // counts the new one: three become four. The wording has no singular, so a single log
        // reads "1 power logs".
        QTest::addColumn<bool>("tool");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("logsBefore");
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("logsAfter");
        QTest::newRow("no tool") << false << 0 << 0 << "OK" << 0;
        QTest::newRow("tool fine, no logs") << true << 0 << 0 << "OK" << 0;
        QTest::newRow("tool fine, three logs") << true << 0 << 3 << "3 power logs" << 3;
        QTest::newRow("tool failed, three logs") << true << 1 << 3 << "4 power logs" << 4;
        QTest::newRow("tool failed, no logs") << true << 1 << 0 << "1 power logs" << 1;
    }
    void thePowerLogDump()
    {
        QFETCH(bool, tool);
        QFETCH(int, exitCode);
        QFETCH(int, logsBefore);
        QFETCH(QString, row);
        QFETCH(int, logsAfter);
        if (tool)
            QVERIFY(sim::StubTool::install(root(), kDumpTool, "cell 1: 3.61 V\ncell 2: 0.02 V\n", exitCode));
        // For three logs this writes ltc_0.log, ltc_1.log and old/LTC_2.LOG. The third lies in a
        // subfolder and is in capitals, so the dialog has to search below the folder and ignore
        // case to reach three.
        for (int i = 0; i < logsBefore; ++i)
            QVERIFY(writeDeviceFile(
                kSystemFolder + (i == 2 ? QStringLiteral("/old/LTC_%1.LOG") : QStringLiteral("/ltc_%1.log")).arg(i),
                "x"));

        InfoDialog *dialog = open<InfoDialog>();
        QVERIFY(dialog);
        // Read straight after opening with no wait: the dump and the count must be finished when
        // the installation returns.
        QCOMPARE(dialog->ltcField()->value(), row);
        const QStringList logs = powerLogs();
        QCOMPARE(logs.size(), logsAfter);
        // A list holding one empty list means one call without arguments. A second run of the
        // tool, or an added option, fails here.
        if (tool)
            QCOMPARE(sim::StubTool::calls(root(), kDumpTool), QList<QStringList>{QStringList()});
        if (exitCode != 0) {
            QStringList fresh = logs;
            // The new log is named by the time in seconds: ten digits.
            fresh.removeIf(
                [](const QString &name) { return name.size() != QStringLiteral("ltc_1234567890.log").size(); });
            QCOMPARE(fresh.size(), 1);
            QFile log(host(kSystemFolder + QLatin1Char('/') + fresh.constFirst()));
            QVERIFY(log.open(QIODevice::ReadOnly));
            // Compared byte for byte, so nothing may be added to the tool's output or cut from it.
            QCOMPARE(log.readAll(), QByteArray("cell 1: 3.61 V\ncell 2: 0.02 V\n"));
        }
    }

    // A log that cannot be kept still shows the failure.
    void aFailedDumpThatCannotBeKeptShowsF()
    {
        QVERIFY(sim::StubTool::install(root(), kDumpTool, "out\n", 2));
        // A plain file at the folder's path makes it impossible to create the folder or a log in
        // it, so the failure has nowhere to be kept.
        QVERIFY(writeDeviceFile(kSystemFolder, "a file where the folder belongs"));
        InfoDialog *dialog = open<InfoDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->ltcField()->value(), QStringLiteral("F"));
        // init() clears this path with removeRecursively(), which works on directories and leaves
        // a plain file alone. Left here, the file would block the folder in later tests.
        QFile::remove(host(kSystemFolder));
    }

    // ---- Reset ----

    void theUserRowNamesTheCurrentPreset_data()
    {
        // The number in CURRENT_USER picks the preset whose name is shown. With 9 the name stays
        // empty, so the button reads Reset User '' and the soft key is "Reset " with its trailing
        // blank.
        QTest::addColumn<QByteArray>("user");
        QTest::addColumn<QString>("name");
        QTest::newRow("user 2") << QByteArray("2") << "Equine";
        QTest::newRow("user 0") << QByteArray("0") << "Small Animal";
        // No preset has that number: no other setting is read as its name.
        QTest::newRow("user 9") << QByteArray("9") << "";
    }
    void theUserRowNamesTheCurrentPreset()
    {
        QFETCH(QByteArray, user);
        QFETCH(QString, name);
        // Both presets are set for each row, so a wrong choice shows up as the other name and not
        // as an empty one.
        QVERIFY(m_unit.pushValue(S::PRESET_0, "Small Animal"));
        QVERIFY(m_unit.pushValue(S::PRESET_2, "Equine"));
        QVERIFY(m_unit.pushValue(S::CURRENT_USER, user));
        ResetDialog *dialog = open<ResetDialog>();
        QVERIFY(dialog);
        QCOMPARE(static_cast<ButtonField *>(dialog->field(0))->buttons().constFirst()->text(),
            QStringLiteral("Reset User '%1'").arg(name));
        for (const QString &key :
            {QStringLiteral("Reset %1").arg(name), QStringLiteral("Reset All"), QStringLiteral("Reset System")})
            QVERIFY2(slotOf(dialog, key) >= 0, qPrintable(key));
        // Back takes the last slot, whatever number of slots the bar has.
        QCOMPARE(dialog->getKey(dialog->count() - 1)->getName(), QStringLiteral("Back"));
        if (user == "2")
            QVERIFY(picture(QStringLiteral("reset")));
    }

    // Yes resets through the control manager and closes the dialog; a
    // refused user reset says so and the dialog stays (the all-settings
    // reset is never answered, so only a request that cannot be sent shows
    // as refused); No changes nothing.
    void theSettingsResets_data()
    {
        // The refused rows differ in one flag of the control manager. The kind column holds the
        // message type to be counted, so a user reset sent as an all-settings reset would fail.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("refused");
        const int user = T::CTL_MSG_RESET_USER_SETTINGS;
        const int all = T::CTL_MSG_RESET_ALL_SETTINGS;
        QTest::newRow("user") << "Reset Equine"
                              << "Really reset User 'Equine'?" << user << "Yes" << false;
        QTest::newRow("user refused") << "Reset Equine"
                                      << "Really reset User 'Equine'?" << user << "Yes" << true;
        QTest::newRow("user, no") << "Reset Equine"
                                  << "Really reset User 'Equine'?" << user << "No" << false;
        QTest::newRow("all") << "Reset All"
                             << "Really reset *all* settings?" << all << "Yes" << false;
        QTest::newRow("all, no") << "Reset All"
                                 << "Really reset *all* settings?" << all << "No" << false;
    }
    void theSettingsResets()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(QString, reply);
        QFETCH(bool, refused);
        QVERIFY(m_unit.pushValue(S::PRESET_2, "Equine"));
        QVERIFY(m_unit.pushValue(S::CURRENT_USER, "2"));
        m_unit.controlManager().setResetsRefused(refused);
        // A setting changed since delivery comes back with a reset.
        const QByteArray delivered = m_deliveredGain;
        // Seven more than the delivered gain differs from it in any case, so finding the delivered
        // value again later can only come from the reset.
        QVERIFY(m_unit.pushValue(S::GAIN, QByteArray::number(delivered.toInt() + 7)));
        QPointer<ResetDialog> dialog(open<ResetDialog>());
        QVERIFY(dialog);
        // Cleared after the dialog is open, so the count below covers just what the answer sends.
        m_unit.clearReceived();

        dialog->ButtonClicked(slotOf(dialog, key));
        QCOMPARE(messageTexts(QStringLiteral("Are you sure!")), QStringList{text});
        // The traces are printed while the answer is handled, so the capture has to be in place
        // before it.
        StdoutCapture out;
        QVERIFY(answerQuestion(QStringLiteral("Are you sure!"), reply));
        const QByteArray traces = out.text();
        const bool yes = reply == QLatin1String("Yes");
        // A refused reset still counts as one request: it reached the control manager and was
        // turned down there. After No the count must be zero.
        QCOMPARE(requestsOf(m_unit, kind), yes ? 1 : 0);
        QCOMPARE(dialog.isNull(), yes && !refused);
        QCOMPARE(messageTexts(QStringLiteral("ERROR!")).size(), yes && refused ? 1 : 0);
        const bool restored = yes && !refused;
        // For a restored row this waits until the delivered gain is back. For the others the
        // condition already holds when the changed gain is still there, so it passes at once.
        QVERIFY(QTest::qWaitFor([&] { return (Settings::value(S::GAIN).toByteArray() == delivered) == restored; }));
        if (kind == T::CTL_MSG_RESET_ALL_SETTINGS && yes) {
            QVERIFY(traces.contains("TRACE: resetAll:: Starting resetAllSettings through Ctl_MgrIf.\n"));
            QCOMPARE(traces.contains("TRACE: resetAll:: ERROR! NOT CPF_OK!\n"), refused);
            QVERIFY(traces.contains("TRACE: resetAll:: resetAllSettings done.\n"));
        }
    }

    // Reset System: the backup question first; No goes to the factory
    // question, Yes to the backup, whose end leads there only when the
    // backup succeeded; leaving the backup unstarted ends the road.
    void theSystemReset_data()
    {
        // Only "No" and a succeeded backup lead on to the factory question. The other three rows
        // must end with no warning open and the reset dialog still there.
        QTest::addColumn<QString>("first");
        QTest::addColumn<int>("backup"); // -1 none, 0 left unstarted, 1 failed, 2 succeeded
        QTest::addColumn<bool>("factoryAsked");
        QTest::newRow("no backup") << "No" << -1 << true;
        QTest::newRow("cancel") << "Cancel" << -1 << false;
        QTest::newRow("backup left unstarted") << "Yes" << 0 << false;
        QTest::newRow("backup failed") << "Yes" << 1 << false;
        QTest::newRow("backup made") << "Yes" << 2 << true;
    }
    void theSystemReset()
    {
        QFETCH(QString, first);
        QFETCH(int, backup);
        QFETCH(bool, factoryAsked);
        QPointer<ResetDialog> dialog(open<ResetDialog>());
        QVERIFY(dialog);
        dialog->ButtonClicked(slotOf(dialog, QStringLiteral("Reset System")));
        QCOMPARE(messageTexts(kWarning),
            QStringList{"Resetting your system will erase all your data, including stored images and patient data.\n"
                        "Do you want to create a backup first?"});
        // The order of the answers matters as well, since the list is compared as a whole.
        QCOMPARE(question(kWarning)->answers(), (QStringList{"Yes", "No", "Cancel"}));
        QVERIFY(answerQuestion(kWarning, first));

        QPointer<BackupRestoreDialog> backupDialog(bar()->Find<BackupRestoreDialog>());
        // The backup dialog must exist for each row that answered Yes and for no other; -1 stands
        // for the rows that never open it.
        QCOMPARE(!backupDialog.isNull(), backup >= 0);
        if (backup == 0) {
            QVERIFY(backupDialog->close(true));
            drainDeletes();
        } else if (backup > 0) {
            QCOMPARE(backupDialog->title(), QStringLiteral("Backup To USB"));
            // The outcome is set before finished() is emitted, because whoever handles the signal
            // has to tell success from failure. No real backup runs.
            backupDialog->setBackupSucceeded(backup == 2);
            Q_EMIT backupDialog->finished();
        }
        const QString factory =
            QStringLiteral("Resetting the system will stop running applications and can take several minutes.\n"
                           "The system will reboot upon completion.\nDo you want to continue?");
        // The first question bore the same title, so this comparison also shows that it is gone.
        QCOMPARE(messageTexts(kWarning), factoryAsked ? QStringList{factory} : QStringList());
        QVERIFY(dialog);
        if (!factoryAsked)
            return;
        // The factory reset links itself into this folder, and without the folder it fails, as
        // aFactoryResetThatFailsKeepsTheDialog() shows.
        QVERIFY(QDir().mkpath(host(QStringLiteral("/etc/rc4.d"))));
        QVERIFY(QDir().mkpath(host(QStringLiteral("/tmp"))));
        QVERIFY(sim::StubTool::install(root(), kTelinit));
        // init() does not clear telinit's call log, so calls are counted from here on and earlier
        // ones are skipped with mid().
        const qsizetype telinitBefore = sim::StubTool::calls(root(), kTelinit).size();
        QVERIFY(answerQuestion(kWarning, QStringLiteral("Yes")));
        // Exactly one call with the single argument 4: the change to the run level that carries
        // out the reset.
        QCOMPARE(sim::StubTool::calls(root(), kTelinit).mid(telinitBefore), QList<QStringList>{{"4"}});
        QVERIFY(dialog.isNull());
    }

    // A factory reset that cannot be set up (here: no folder for run level
    // 4's links) says so, enters no run level and leaves the dialog open.
    void aFactoryResetThatFailsKeepsTheDialog()
    {
        // theSystemReset() created this folder, so it has to be taken away again to bring about
        // the failure.
        QVERIFY(QDir(host(QStringLiteral("/etc/rc4.d"))).removeRecursively());
        QVERIFY(QDir().mkpath(host(QStringLiteral("/tmp"))));
        QVERIFY(sim::StubTool::install(root(), kTelinit));
        const qsizetype telinitBefore = sim::StubTool::calls(root(), kTelinit).size();
        QPointer<ResetDialog> dialog(open<ResetDialog>());
        QVERIFY(dialog);
        // Goes straight to the reset step, past both questions, since only its failure matters
        // here.
        dialog->resetSystem();
        drainDeletes();
        QCOMPARE(
            messageTexts(QStringLiteral("ERROR!")), QStringList{"Failed to link the factory reset into run level 4."});
        // A run level entered without the link would stop the unit with no reset to carry out, so
        // telinit must not be called at all.
        QVERIFY(sim::StubTool::calls(root(), kTelinit).mid(telinitBefore).isEmpty());
        QVERIFY(dialog);
    }
};

// The test class is declared in a source file, so its moc output has to be included after it for
// the slots to be found.
QTEST_MAIN(TestResetInfo)
#include "tst_resetinfo.moc"
