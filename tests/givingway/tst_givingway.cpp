// The roads that close handlers the vet did not close with Back, on the
// front end's own screen at both models, keys as the keypad delivers them.
// Kalle's exam runs and something is up: a clip or a picture waiting in its
// save dialog, a report with its text typed, a WARNING not yet read, a USB
// export under way, a backup under way, or the clinic's name being typed in
// the options. Then a road is taken: a tag no stored patient has is read
// (and then Back, or Create of the new animal), or the status bar's USB icon
// is clicked. After each, the vet's work is still there or named in one
// message, a message still stands, and work under way goes on to its end
// and tells its result. The other roads of the same kind (the WiFi and
// Bluetooth icons, the fullscreen key, the lid-closed gain and freeze keys)
// keep a standing message and name the work they drop.

#include "Catchup.h"
#include "FrontEndTest.h"
#include "FrozenPicture.h"
#include "MainWindowStart.h"
#include "ModelScreenMain.h"
#include "PatientLineOnScreen.h"

#include "BackupRestoreDialog.h"
#include "BackupRestoreThread.h"
#include "BluetoothDialog.h"
#include "BluetoothStatus.h"
#include "ButtonBar.h"
#include "ButtonField.h"
#include "CreatePatientDialog.h"
#include "Ctl_MgrIf.h"
#include "DeviceRoot.h"
#include "FileExportManager.h"
#include "FileFaults.h"
#include "HomeMenu.h"
#include "KeyContainer.h"
#include "LineEditField.h"
#include "LoadFileDialog.h"
#include "MessageDialog.h"
#include "MiscOptionsDialog.h"
#include "PartitionSim.h"
#include "PatientDatabase.h"
#include "PatientDialog.h"
#include "PatientInsert.h"
#include "ProcessingDialog.h"
#include "RenameFileDialog.h"
#include "ReportDialog.h"
#include "SaveFileDialog.h"
#include "Settings.h"
#include "SheepWorkflowDialog.h"
#include "SideBar.h"
#include "SmallUiCineDialog.h"
#include "StoredFiles.h"
#include "TGCDialog.h"
#include "TextEditField.h"
#include "TransferFiles.h"
#include "UsbDialog.h"
#include "UsbStatus.h"
#include "UsbStickSim.h"
#include "VeltrinApplication.h"
#include "VeltrinFbScreen.h"
#include "WifiDialog.h"
#include "WifiStatus.h"
#include "mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QTextEdit>
#include <QtPlugin>

#include <atomic>

Q_IMPORT_PLUGIN(VeltrinPlatformPlugin)

namespace {
using S = Cfg_Settings;
using K = KeyContainer;

// Only stops a hang: a loaded machine runs the event loop late.
constexpr int kWaitMs = 60000;
const QString kRoot = QStringLiteral("/home/root/veltrin_data");
const QString kKallesTag = QStringLiteral("982000000000011");
const QString kCleosTag = QStringLiteral("982000000000022");
// The tag of an animal no stored patient has.
const QString kNewTag = QStringLiteral("982000000000777");
const QString kWarning = QStringLiteral("WARNING!");
const QString kMtd = QStringLiteral("/dev/mtdblock7");
const QString kMmc = QStringLiteral("/dev/mmcblk0p1");
// What the unit tells when cleo's exam ended while she was being recorded.
const QString kCleosClip = QStringLiteral("The exam of 'cleo' ended. Not saved:\n\nthe clip being recorded");

// A medium that takes its first block only once the test lets it: an export
// or a backup is still under way when the road is taken.
QSemaphore s_writing;
QSemaphore s_mayWrite;
std::atomic<bool> s_held{false};
int writeWhenLet(FileFaults::Step step, int, const char *)
{
    if (step == FileFaults::Step::Write && s_held.exchange(false)) {
        s_writing.release();
        s_mayWrite.acquire();
    }
    return 0;
}

void type(const QString &text)
{
    typeOnKeypad(text);
    drainEvents();
}

template <class T>
bool onTop()
{
    return dynamic_cast<T *>(bar()->ActiveHandler()) != nullptr;
}
} // namespace

class TestGivingWay : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    std::unique_ptr<sim::UsbStickSim> m_sticks;
    std::unique_ptr<sim::PartitionSim> m_partitions;
    int m_kalle = -1;
    int m_cleo = -1;
    // What the clinic's name field held once the vet typed into it.
    QString m_typedClinic;

    sim::ControlManagerSim &cm() { return m_unit.controlManager(); }

    // A tag read, as the reader's daemon hands it to the window.
    static void readTag(const QString &tag)
    {
        MainWindow::Instance()->newRfidTag(tag);
        drainEvents();
        drainDeletes();
    }

    // The status bar's icon clicked where the screen shows it.
    static void clickIcon(QWidget *icon)
    {
        QVERIFY(icon && icon->isVisible());
        QTest::mouseClick(icon, Qt::LeftButton, Qt::NoModifier, icon->rect().center());
        drainEvents();
        drainDeletes();
    }
    static QWidget *usbIcon() { return SideBar::Instance()->findChild<UsbStatus *>(); }

    // Presses OK of every WARNING on top, newest first, as the vet reads
    // them; their texts, oldest first.
    static QStringList readWarnings()
    {
        QStringList texts;
        for (int i = 0; i < 8; ++i) {
            auto *message = dynamic_cast<MessageDialog *>(bar()->ActiveHandler());
            if (!message || message->title() != kWarning)
                break;
            texts.prepend(messageTexts(kWarning).constLast());
            keypadKey(Qt::Key_F1);
            drainDeletes();
        }
        return texts;
    }

    // Goes on the keypad from the home menu through the soft keys named.
    static bool throughMenus(const QStringList &keys)
    {
        keypadKey(K::Key_Super);
        for (const QString &key : keys) {
            if (!pressSoftKey(key))
                return false;
        }
        return true;
    }

    // The USB dialog's row of text pressed on the keypad: Down to it, Select.
    static bool pressRow(SmartDialog *dialog, const QString &text)
    {
        for (int i = 0; dialog->field(i); ++i) {
            auto *row = qobject_cast<ButtonField *>(dialog->field(i));
            if (row && row->buttons().constFirst()->text() == text) {
                if (!focusOnKeypad(row->buttons().constFirst(), dialog->fieldCount() + 2))
                    return false;
                keypadKey(K::Key_Select);
                return true;
            }
        }
        return false;
    }

    // What kalle's exam is made to hold, on the keypad.
    void hold(const QString &holding)
    {
        if (holding == QLatin1String("clip")) {
            keypadKey(K::Key_Record);
            QVERIFY(SideBar::Instance()->isRecording());
            keypadKey(K::Key_Record);
            QTRY_VERIFY2_WITH_TIMEOUT(onTop<SaveFileDialog>(), qPrintable(stackAndFocus()), kWaitMs);
            QCOMPARE(bar()->Find<SaveFileDialog>()->type(), SaveFileDialog::SAVE_VIDEO);
        } else if (holding == QLatin1String("picture")) {
            keypadKey(K::Key_Save);
            QVERIFY2(onTop<SaveFileDialog>(), qPrintable(stackAndFocus()));
            QCOMPARE(bar()->Find<SaveFileDialog>()->type(), SaveFileDialog::SAVE_IMAGE);
        } else if (holding == QLatin1String("report")) {
            keypadKey(K::Key_Review);
            QVERIFY(onTop<LoadFileDialog>());
            QVERIFY(pressSoftKey(QStringLiteral("Report")));
            QVERIFY(onTop<ReportDialog>());
            type(QStringLiteral("befund"));
            QCOMPARE(reportText(), QStringLiteral("befund"));
        } else if (holding == QLatin1String("warning")) {
            // Made as the unit makes one: cleo's exam ends with kalle's tag
            // while she is being recorded.
            keypadKey(K::Key_Record);
            QVERIFY(SideBar::Instance()->isRecording());
            readTag(kKallesTag);
            QCOMPARE(Settings::value(S::PATIENT_NAME).toString(), QStringLiteral("kalle"));
            QCOMPARE(messageTexts(kWarning), QStringList{kCleosClip});
            QVERIFY(onTop<MessageDialog>());
        } else if (holding == QLatin1String("export")) {
            // One of kalle's pictures onto the stick from the review browser.
            const QString saved = saveOnKeypad(m_unit);
            QVERIFY2(saved.startsWith(kRoot + QStringLiteral("/Patients/kalle/")), qPrintable(saved));
            s_held = true;
            keypadKey(K::Key_Review);
            QVERIFY(onTop<LoadFileDialog>());
            QVERIFY(pressSoftKey(QStringLiteral("Export")));
            QVERIFY2(QTest::qWaitFor([] { return s_writing.tryAcquire(); }, kWaitMs), qPrintable(stackAndFocus()));
            QVERIFY2(onTop<FileExportManager>(), qPrintable(stackAndFocus()));
            QVERIFY(bar()->Find<FileExportManager>()->isRunning());
        } else if (holding == QLatin1String("backup")) {
            s_held = true;
            QVERIFY(throughMenus({QStringLiteral("Setup"), QStringLiteral("USB")}));
            auto *usb = dynamic_cast<UsbDialog *>(bar()->ActiveHandler());
            QVERIFY(usb);
            QVERIFY(pressRow(usb, QStringLiteral("Backup all to USB")));
            drainDeletes();
            QVERIFY2(onTop<BackupRestoreDialog>(), qPrintable(stackAndFocus()));
            QVERIFY(pressSoftKey(QStringLiteral("Backup")));
            QVERIFY2(QTest::qWaitFor([] { return s_writing.tryAcquire(); }, kWaitMs), qPrintable(stackAndFocus()));
            QVERIFY2(onTop<ProcessingDialog>(), qPrintable(stackAndFocus()));
        } else if (holding == QLatin1String("clinic name")) {
            QVERIFY(throughMenus({QStringLiteral("Options"), QStringLiteral("Misc")}));
            QVERIFY(onTop<MiscOptionsDialog>());
            type(QStringLiteral("nord"));
            m_typedClinic = clinicField()->value();
            QVERIFY2(m_typedClinic.endsWith(QLatin1String("nord")), qPrintable(m_typedClinic));
            // Typed, not yet taken: the field has not been left.
            QVERIFY(Settings::value(S::CLINIC_NAME).toString() != m_typedClinic);
        } else {
            qFatal("no such holding: %s", qPrintable(holding));
        }
    }

    static QString reportText()
    {
        auto *report = bar()->Find<ReportDialog>();
        return report ? report->reportField()->textEdit()->toPlainText() : QStringLiteral("<no report>");
    }
    static LineEditField *clinicField()
    {
        auto *dialog = bar()->Find<MiscOptionsDialog>();
        return dialog ? qobject_cast<LineEditField *>(dialog->field(QStringLiteral("Clinic Name"))) : nullptr;
    }

    // The holding's handlers still on the stack.
    bool held(const QString &holding) const
    {
        if (holding == QLatin1String("clip") || holding == QLatin1String("picture"))
            return bar()->AlreadyThere<SaveFileDialog>();
        if (holding == QLatin1String("report"))
            return bar()->AlreadyThere<ReportDialog>() && reportText() == QLatin1String("befund");
        if (holding == QLatin1String("warning"))
            return messageTexts(kWarning).contains(kCleosClip);
        if (holding == QLatin1String("export"))
            return bar()->AlreadyThere<FileExportManager>() && bar()->Find<FileExportManager>()->isRunning();
        if (holding == QLatin1String("backup"))
            return bar()->AlreadyThere<ProcessingDialog>() && bar()->AlreadyThere<BackupRestoreDialog>();
        if (holding == QLatin1String("clinic name"))
            return clinicField() && clinicField()->value() == m_typedClinic;
        return false;
    }

    // The holding is on top again and has the keys: what the vet types
    // reaches it, a message's OK answers it.
    void onTopWithTheKeys(const QString &holding)
    {
        if (holding == QLatin1String("clip") || holding == QLatin1String("picture")) {
            auto *dialog = dynamic_cast<SaveFileDialog *>(bar()->ActiveHandler());
            QVERIFY2(dialog, qPrintable(stackAndFocus()));
            // The proposed name is selected, so that what is typed replaces
            // it.
            QLineEdit *name = dialog->nameField()->lineEdit();
            const QString kept = name->text().remove(name->selectionStart(), name->selectedText().size());
            type(QStringLiteral("x"));
            QCOMPARE(name->text(), kept + QLatin1Char('x'));
        } else if (holding == QLatin1String("report")) {
            QVERIFY2(onTop<ReportDialog>(), qPrintable(stackAndFocus()));
            type(QStringLiteral("x"));
            QCOMPARE(reportText(), QStringLiteral("befundx"));
        } else if (holding == QLatin1String("warning")) {
            QVERIFY2(onTop<MessageDialog>(), qPrintable(stackAndFocus()));
            keypadKey(Qt::Key_F1);
            QCOMPARE(messageTexts(kWarning), QStringList());
        } else if (holding == QLatin1String("export")) {
            QVERIFY2(onTop<FileExportManager>(), qPrintable(stackAndFocus()));
        } else if (holding == QLatin1String("backup")) {
            QVERIFY2(onTop<ProcessingDialog>(), qPrintable(stackAndFocus()));
        } else if (holding == QLatin1String("clinic name")) {
            QVERIFY2(onTop<MiscOptionsDialog>(), qPrintable(stackAndFocus()));
            type(QStringLiteral("x"));
            QCOMPARE(clinicField()->value(), m_typedClinic + QLatin1Char('x'));
        }
    }

    // Work under way goes on to its end and tells how it ended: the export
    // its result, the backup its copy on the stick with no error.
    void workUnderWayEnds(const QString &holding)
    {
        s_mayWrite.release(1);
        if (holding == QLatin1String("export")) {
            QTRY_VERIFY_WITH_TIMEOUT(!TransferFiles::isRunActive(), kWaitMs);
            QTRY_VERIFY2_WITH_TIMEOUT(
                !messageTexts(QStringLiteral("USB transfer")).isEmpty(), qPrintable(stackAndFocus()), kWaitMs);
            QVERIFY2(messageTexts(QStringLiteral("ERROR!")).isEmpty(), qPrintable(stackAndFocus()));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!BackupRestoreThread::instance()->isRunning(), kWaitMs);
            QTRY_VERIFY2_WITH_TIMEOUT(!bar()->AlreadyThere<ProcessingDialog>(), qPrintable(stackAndFocus()), kWaitMs);
            QVERIFY2(messageTexts(QStringLiteral("ERROR!")).isEmpty(), qPrintable(stackAndFocus()));
            QVERIFY(QFileInfo::exists(DeviceRoot::path(QStringLiteral("/media/sda1/quendal.backup/mtd/settings/user.cfg"))));
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        m_sticks = std::make_unique<sim::UsbStickSim>(DeviceRoot::root());
        QVERIFY(m_sticks->install());
        m_partitions = std::make_unique<sim::PartitionSim>(DeviceRoot::root());
        QVERIFY(m_partitions->install());
        QVERIFY(QDir().mkpath(m_partitions->fixture(kMtd) + QStringLiteral("/settings")));
        QFile cfg(m_partitions->fixture(kMtd) + QStringLiteral("/settings/user.cfg"));
        QVERIFY(cfg.open(QIODevice::WriteOnly) && cfg.write("gain=40\n") == 8);
        cfg.close();
        QVERIFY(QDir().mkpath(m_partitions->fixture(kMmc) + QStringLiteral("/veltrin_data")));
        QVERIFY(QDir().mkpath(DeviceRoot::path(QStringLiteral("/home/root"))));
        QVERIFY(m_unit.pushChange(S::QUICK_STORE, "Off"));
        QVERIFY(m_unit.pushChange(S::PACS_UPLOAD, "Off"));
        QVERIFY(m_unit.pushChange(S::EXPORT_FORMAT, "Native"));
        QVERIFY(startMainWindow());
        PatientDatabase::Instance();
        m_sticks->plug(
            {QStringLiteral("/dev/sda1"), QStringLiteral("STICK"), QStringLiteral("1234-ABCD"), "/media/sda1"});
        QVERIFY(waitForDrives([] { return UsbStatus::usbDir(QString()) == QLatin1String("/media/sda1"); }));
    }

    void init()
    {
        QVERIFY(QDir(DeviceRoot::path(kRoot)).removeRecursively());
        QVERIFY(QDir().mkpath(DeviceRoot::path(kRoot + QStringLiteral("/Patients"))));
        QDir(DeviceRoot::path(QStringLiteral("/media/sda1/quendal.backup"))).removeRecursively();
        PatientDatabase::Recreate();
        PatientDialog::ClearPatient();
        backToHomeMenu();
        FileFaults::setHook(writeWhenLet);
        PatientInsert kalle(QStringLiteral("kalle"), QStringLiteral("weber"), QStringLiteral("3001"),
            QStringLiteral("Canine"), QStringLiteral("05/02/19"), kKallesTag, QStringLiteral("M"), QStringLiteral("N"),
            QStringLiteral("31"));
        QVERIFY2(!kalle.hasError(), qPrintable(kalle.error()));
        m_kalle = kalle.idKey();
        PatientInsert cleo(QStringLiteral("cleo"), QStringLiteral("schwarz"), QStringLiteral("3002"),
            QStringLiteral("Feline"), QStringLiteral("07/11/21"), kCleosTag, QStringLiteral("F"), QStringLiteral("Y"),
            QStringLiteral("4"));
        QVERIFY2(!cleo.hasError(), qPrintable(cleo.error()));
        m_cleo = cleo.idKey();
    }

    void cleanup()
    {
        // A run still held goes on to its end before the next row.
        s_held = false;
        s_mayWrite.release(4);
        QTRY_VERIFY_WITH_TIMEOUT(!TransferFiles::isRunActive(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!BackupRestoreThread::instance()->isRunning(), kWaitMs);
        drainEvents();
        drainDeletes();
        while (s_mayWrite.tryAcquire()) {
        }
        while (s_writing.tryAcquire()) {
        }
        FileFaults::setHook(nullptr);
        if (SideBar::Instance()->isRecording())
            SideBar::Instance()->stopRecording();
        if (ButtonBar::Instance()->mode() != ButtonBar::BUTTON_MODE)
            QVERIFY(m_unit.pushChange(S::LID_OPEN, "1"));
        bar()->DeleteHandlers<MessageDialog>();
        bar()->DeleteHandlers<SmartDialog>();
        drainDeletes();
        if (Settings::fullscreen())
            Settings::setViewMode(Qdm_ViewMode_t(Settings::viewMode()), false, true);
        QVERIFY(switchWorkflow(m_unit, QByteArray()));
        PatientDialog::ClearPatient();
        backToHomeMenu();
    }

    // Kalle's exam holds something, then a road that closes handlers is
    // taken.
    void nothingIsDroppedUntold_data()
    {
        QTest::addColumn<QString>("holding");
        QTest::addColumn<QString>("road");
        for (const char *holding :
            {"clip", "picture", "report", "warning", "export", "backup", "clinic name"}) {
            for (const char *road : {"tag", "tag, Back", "tag, Create", "USB icon"})
                QTest::addRow("%s, %s", holding, road) << QString::fromLatin1(holding) << QString::fromLatin1(road);
        }
        // Home clears the whole stack for the home menu.
        for (const char *holding : {"clip", "report", "export"})
            QTest::addRow("%s, Home key", holding) << QString::fromLatin1(holding) << QStringLiteral("Home key");
    }
    void nothingIsDroppedUntold()
    {
        QFETCH(QString, holding);
        QFETCH(QString, road);
        startExamOnKeypad(holding == QLatin1String("warning") ? m_cleo : m_kalle);
        if (QTest::currentTestFailed())
            return;
        hold(holding);
        if (QTest::currentTestFailed())
            return;
        const QStringList warningsBefore = messageTexts(kWarning);

        if (road.startsWith(QLatin1String("tag"))) {
            // An animal no stored patient has: its search opens over what is
            // up, which stays, and kalle's exam goes on.
            readTag(kNewTag);
            auto *search = dynamic_cast<PatientDialog *>(bar()->ActiveHandler());
            QVERIFY2(search, qPrintable(stackAndFocus()));
            QCOMPARE(search->rfidText(), kNewTag);
            QCOMPARE(Settings::value(S::PATIENT_NAME).toString(), QStringLiteral("kalle"));
            QVERIFY2(held(holding), qPrintable(stackAndFocus()));
            QCOMPARE(messageTexts(kWarning), warningsBefore);
            // The progress of a backup is the unit's one modal progress: the
            // keys wait for its end, and so does the vet.
            if (holding == QLatin1String("backup") && road != QLatin1String("tag")) {
                workUnderWayEnds(holding);
                if (QTest::currentTestFailed())
                    return;
                QVERIFY2(onTop<PatientDialog>(), qPrintable(stackAndFocus()));
            }
            if (road == QLatin1String("tag")) {
                QVERIFY(savePicture(screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR),
                    QStringLiteral("tag-over-") + QString(holding).replace(QLatin1Char(' '), QLatin1Char('-'))));
            } else if (road == QLatin1String("tag, Back")) {
                QVERIFY(pressSoftKey(QStringLiteral("Back")));
                drainDeletes();
                QVERIFY(!bar()->AlreadyThere<PatientDialog>());
                if (holding == QLatin1String("backup"))
                    return;
                QVERIFY2(held(holding), qPrintable(stackAndFocus()));
                onTopWithTheKeys(holding);
            } else {
                // The new animal created: kalle's exam ends by its own road,
                // which takes what was kalle's and names what the vet made.
                QVERIFY(pressSoftKey(QStringLiteral("Create")));
                QCOMPARE(messageTexts(QStringLiteral("End Exam?")).size(), 1);
                keypadKey(Qt::Key_F1); // Yes, in the first slot on both layouts
                drainDeletes();
                const QStringList told = readWarnings();
                auto *form = dynamic_cast<CreatePatientDialog *>(bar()->ActiveHandler());
                QVERIFY2(form, qPrintable(stackAndFocus()));
                QCOMPARE(form->rfidText(), kNewTag);
                QLineEdit *name = form->patientField()->lineEdit();
                QVERIFY(focusOnKeypad(name, form->fieldCount() + 2));
                for (qsizetype i = name->text().size(); i > 0; --i)
                    keypadKey(Qt::Key_Backspace);
                type(QStringLiteral("bella"));
                QVERIFY(pressSoftKey(QStringLiteral("Create")));
                drainDeletes();
                QCOMPARE(Settings::value(S::PATIENT_NAME).toString(), QStringLiteral("bella"));
                QCOMPARE(Settings::value(S::PATIENT_RFID_TAG).toString(), kNewTag);
                QVERIFY(!bar()->AlreadyThere<PatientDialog>());
                QStringList dropped;
                if (holding == QLatin1String("clip"))
                    dropped << QStringLiteral("The exam of 'kalle' ended. Not saved:\n\nthe recorded clip");
                else if (holding == QLatin1String("picture"))
                    dropped << QStringLiteral("The exam of 'kalle' ended. Not saved:\n\nthe picture to be saved");
                else if (holding == QLatin1String("report"))
                    dropped << QStringLiteral("The exam of 'kalle' ended. Not saved:\n\nthe report's text");
                // The WARNING that stood is not read yet: it stays under what
                // was told now.
                QCOMPARE(told + messageTexts(kWarning), dropped + warningsBefore);
                QVERIFY(!bar()->AlreadyThere<SaveFileDialog>() && !bar()->AlreadyThere<ReportDialog>());
                if (holding == QLatin1String("backup"))
                    return;
                if (holding == QLatin1String("export") || holding == QLatin1String("clinic name"))
                    QVERIFY2(held(holding), qPrintable(stackAndFocus()));
            }
        } else if (road == QLatin1String("Home key")) {
            // Everything goes for the home menu; what the vet made is named
            // over it, and an export goes on unseen to its end.
            keypadKey(K::Key_Super);
            QStringList dropped;
            if (holding == QLatin1String("clip"))
                dropped << QStringLiteral("Closed for the home menu. Not saved:\n\nthe recorded clip");
            else if (holding == QLatin1String("report"))
                dropped << QStringLiteral("Closed for the home menu. Not saved:\n\nthe report's text");
            QCOMPARE(readWarnings(), dropped);
            QVERIFY2(onTop<HomeMenu>(), qPrintable(stackAndFocus()));
            if (holding == QLatin1String("export")) {
                QVERIFY(TransferFiles::isRunActive());
                // A second export meanwhile says why it does not start.
                keypadKey(K::Key_Review);
                QVERIFY(pressSoftKey(QStringLiteral("Export")));
                drainEvents();
                auto *second = dynamic_cast<FileExportManager *>(bar()->ActiveHandler());
                QVERIFY2(second, qPrintable(stackAndFocus()));
                QTRY_COMPARE_WITH_TIMEOUT(
                    second->statusText(), QStringLiteral("Another export is under way. Wait for its end."), kWaitMs);
                QVERIFY(!second->isRunning());
                // The first run ends and tells its result, though its dialog
                // is gone.
                s_mayWrite.release(1);
                QTRY_VERIFY_WITH_TIMEOUT(!TransferFiles::isRunActive(), kWaitMs);
                QTRY_COMPARE_WITH_TIMEOUT(messageTexts(QStringLiteral("USB transfer")).size(), 1, kWaitMs);
                QVERIFY2(messageTexts(QStringLiteral("ERROR!")).isEmpty(), qPrintable(stackAndFocus()));
            }
            return;
        } else {
            // The USB icon makes room for its dialog: what the vet made and
            // did not save is named, a message stays, work under way goes on,
            // and a setting typed is taken as Back would take it.
            clickIcon(usbIcon());
            QStringList dropped;
            if (holding == QLatin1String("clip"))
                dropped << QStringLiteral("Closed for the USB dialog. Not saved:\n\nthe recorded clip");
            else if (holding == QLatin1String("picture"))
                dropped << QStringLiteral("Closed for the USB dialog. Not saved:\n\nthe picture to be saved");
            else if (holding == QLatin1String("report"))
                dropped << QStringLiteral("Closed for the USB dialog. Not saved:\n\nthe report's text");
            if (!dropped.isEmpty()) {
                // Told where the vet looks: over the dialog the icon opened.
                QVERIFY2(onTop<MessageDialog>(), qPrintable(stackAndFocus()));
                if (holding == QLatin1String("clip"))
                    QVERIFY(savePicture(screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR),
                        QStringLiteral("usb-icon-not-saved-clip")));
            }
            QCOMPARE(readWarnings(), dropped);
            QVERIFY2(onTop<UsbDialog>(), qPrintable(stackAndFocus()));
            QCOMPARE(messageTexts(kWarning), warningsBefore);
            QCOMPARE(Settings::value(S::PATIENT_NAME).toString(), QStringLiteral("kalle"));
            if (holding == QLatin1String("clinic name")) {
                QVERIFY(!bar()->AlreadyThere<MiscOptionsDialog>());
                QCOMPARE(Settings::value(S::CLINIC_NAME).toString(), m_typedClinic);
            } else if (holding == QLatin1String("export") || holding == QLatin1String("backup")) {
                QVERIFY2(held(holding), qPrintable(stackAndFocus()));
            } else if (holding != QLatin1String("warning")) {
                QVERIFY2(!held(holding), qPrintable(stackAndFocus()));
            }
        }
        if (holding == QLatin1String("export") || holding == QLatin1String("backup"))
            workUnderWayEnds(holding);
    }

    // A key or a switch that closes what it opened closes it through the
    // same door: what the vet typed there is named.
    void whatClosesWhatItOpenedNamesTheWork_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("Review key over a name typed in Rename") << "Review key";
        QTest::newRow("sheep workflow switched off over a session typed") << "sheep workflow off";
    }
    void whatClosesWhatItOpenedNamesTheWork()
    {
        QFETCH(QString, road);
        QString expected;
        if (road == QLatin1String("Review key")) {
            startExamOnKeypad(m_kalle);
            if (QTest::currentTestFailed())
                return;
            const QString saved = saveOnKeypad(m_unit);
            QVERIFY2(saved.startsWith(kRoot + QStringLiteral("/Patients/kalle/")), qPrintable(saved));
            keypadKey(K::Key_Review);
            QVERIFY(onTop<LoadFileDialog>());
            QVERIFY(pressSoftKey(QStringLiteral("Rename")));
            auto *rename = dynamic_cast<RenameFileDialog *>(bar()->ActiveHandler());
            QVERIFY2(rename, qPrintable(stackAndFocus()));
            const QString entry = QFileInfo(saved).fileName();
            type(QStringLiteral("x"));
            QVERIFY(rename->nameField()->lineEdit()->isModified());
            keypadKey(K::Key_Review);
            QVERIFY(!bar()->AlreadyThere<LoadFileDialog>() && !bar()->AlreadyThere<RenameFileDialog>());
            expected = QStringLiteral("Closed with the review browser. Not saved:\n\nthe new name typed for '%1'")
                           .arg(entry);
        } else {
            QVERIFY(switchWorkflow(m_unit, "Sheep"));
            keypadKey(K::Key_Patient);
            auto *sheep = dynamic_cast<SheepWorkflowDialog *>(bar()->ActiveHandler());
            QVERIFY2(sheep, qPrintable(stackAndFocus()));
            type(QStringLiteral("herdnord"));
            QVERIFY(switchWorkflow(m_unit, QByteArray()));
            drainDeletes();
            QVERIFY(!bar()->AlreadyThere<SheepWorkflowDialog>());
            expected = QStringLiteral("Closed with the sheep workflow. Not saved:\n\nthe new session 'HERDNORD'");
        }
        QCOMPARE(messageTexts(kWarning), QStringList{expected});
        QVERIFY2(onTop<MessageDialog>(), qPrintable(stackAndFocus()));
    }

    // A picture frozen and measured, the Save key pressed over the caliper
    // menu, then the freeze key: the measurement goes with the picture and
    // what was opened over it, and the picture waiting in the save dialog
    // is named.
    void theImageGoingLiveNamesThePictureDropped()
    {
        QVERIFY(m_unit.pushChange(S::CALIPER_AFTER_FREEZE_ENABLED, "Off"));
        startExamOnKeypad(m_kalle);
        if (QTest::currentTestFailed())
            return;
        freezeAndDraw(m_unit, true, QString());
        if (QTest::currentTestFailed())
            return;
        keypadKey(K::Key_Save);
        QVERIFY2(onTop<SaveFileDialog>(), qPrintable(stackAndFocus()));
        keypadKey(K::Key_Freeze);
        QTRY_VERIFY_WITH_TIMEOUT(!Settings::ultrasoundFrozen(), kWaitMs);
        drainEvents();
        drainDeletes();
        QVERIFY2(!bar()->AlreadyThere<SaveFileDialog>(), qPrintable(stackAndFocus()));
        QCOMPARE(messageTexts(kWarning),
            QStringList{QStringLiteral("Closed as the image went live. Not saved:\n\nthe picture to be saved")});
    }

    // The other roads that make room for a dialog: a standing message stays
    // and a clip waiting in the save dialog is named when it goes.
    void theOtherRoadsKeepMessagesAndNameTheWork_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("WiFi icon") << "WiFi icon";
        QTest::newRow("Bluetooth icon") << "Bluetooth icon";
        QTest::newRow("fullscreen key") << "fullscreen key";
        QTest::newRow("lid closed, gain key") << "lid closed, gain key";
        QTest::newRow("lid closed, freeze key") << "lid closed, freeze key";
    }
    void theOtherRoadsKeepMessagesAndNameTheWork()
    {
        QFETCH(QString, road);
        const bool lidClosed = road.startsWith(QLatin1String("lid closed"));
        if (lidClosed) {
            QVERIFY(m_unit.pushChange(S::LID_OPEN, "0"));
            QTRY_COMPARE_WITH_TIMEOUT(ButtonBar::Instance()->mode(), ButtonBar::TAB_MODE, kWaitMs);
        }
        // The WARNING as the unit makes one: cleo's exam ends with kalle's
        // tag while she is being recorded.
        readTag(kCleosTag);
        QCOMPARE(Settings::value(S::PATIENT_NAME).toString(), QStringLiteral("cleo"));
        keypadKey(K::Key_Record);
        QVERIFY(SideBar::Instance()->isRecording());
        readTag(kKallesTag);
        QCOMPARE(messageTexts(kWarning), QStringList{kCleosClip});
        QString expected;
        if (!lidClosed) {
            // Kalle's clip waiting in its save dialog over the WARNING.
            keypadKey(K::Key_Record);
            QVERIFY(SideBar::Instance()->isRecording());
            keypadKey(K::Key_Record);
            QTRY_VERIFY2_WITH_TIMEOUT(onTop<SaveFileDialog>(), qPrintable(stackAndFocus()), kWaitMs);
        }

        if (road == QLatin1String("WiFi icon")) {
            clickIcon(SideBar::Instance()->findChild<WifiStatus *>());
            expected = QStringLiteral("Closed for the WiFi dialog. Not saved:\n\nthe recorded clip");
        } else if (road == QLatin1String("Bluetooth icon")) {
            clickIcon(BluetoothStatus::Instance(nullptr));
            expected = QStringLiteral("Closed for the Bluetooth dialog. Not saved:\n\nthe recorded clip");
        } else if (road == QLatin1String("fullscreen key")) {
            keypadKey(K::Key_Fullscreen);
            expected = QStringLiteral("Closed for full screen. Not saved:\n\nthe recorded clip");
        } else if (road == QLatin1String("lid closed, gain key")) {
            keypadKey(K::Key_GainPlus);
            QVERIFY2(bar()->AlreadyThere<TGCDialog>(), qPrintable(stackAndFocus()));
        } else {
            keypadKey(K::Key_Freeze);
            QTRY_VERIFY2_WITH_TIMEOUT(bar()->AlreadyThere<SmallUiCineDialog>(), qPrintable(stackAndFocus()), kWaitMs);
        }
        QVERIFY(!bar()->AlreadyThere<SaveFileDialog>());
        QStringList wanted{kCleosClip};
        if (!expected.isEmpty())
            wanted << expected;
        QCOMPARE(messageTexts(kWarning), wanted);
        if (!expected.isEmpty())
            QVERIFY2(onTop<MessageDialog>(), qPrintable(stackAndFocus()));
    }
};

VELTRIN_MODEL_SCREEN_TEST_MAIN(TestGivingWay, VeltrinApplication)

#include "tst_givingway.moc"
