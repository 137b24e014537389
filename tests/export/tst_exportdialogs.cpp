// The export manager and the export files dialog, in this process on the
// offscreen platform against the control-manager stand-in, with the
// stand-in USB stick.

#include "Catchup.h"
#include "FrontEndTest.h"
#include "MainWindowStart.h"

#include "ButtonBar.h"
#include "Cfg_Settings.h"
#include "Ctl_Msg.h"
#include "DeviceRoot.h"
#include "ExportFilesDialog.h"
#include "FileExportManager.h"
#include "FileFaults.h"
#include "FileSystemField.h"
#include "LineEditField.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "SaveFileDialog.h"
#include "Settings.h"
#include "TransferFiles.h"
#include "UsbDrives.h"
#include "UsbStatus.h"
#include "UsbStickSim.h"
#include "mainwindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>

#include <atomic>

using S = Cfg_Settings;

namespace {
// This is a path as the device sees it. Disk access in this document maps it through
// DeviceRoot::path() first, while the dialogs and their target lists get it unmapped.
const QString kRoot = QStringLiteral("/home/root/veltrin_data");

// Creates the missing parent folders first, so a test can name a deep path in an empty tree. An
// existing file is truncated. The result is false when the file does not open or when fewer bytes
// than given were taken.
bool writeFile(const QString &devicePath, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(DeviceRoot::path(devicePath)).absolutePath());
    QFile file(DeviceRoot::path(devicePath));
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A file that does not open and an empty file both give an empty array. Callers therefore compare
// against content that is not empty, so that a missing copy fails the comparison.
QByteArray readFile(const QString &devicePath)
{
    QFile file(DeviceRoot::path(devicePath));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives the first slot whose key has this name, or -1. A slot may hold no key, hence the null
// check before getName(). The slot number stays useful after the key is renamed, which
// selectAllTwiceAndUpDir() relies on.
int keySlot(SoftKeyBar *handler, const QString &name)
{
    for (int slot = 0; slot < handler->count(); ++slot)
        if (handler->getKey(slot) && handler->getKey(slot)->getName() == name)
            return slot;
    return -1;
}
} // namespace

class TestExportDialogs : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    // Built in initTestCase() and not with the object, because DeviceRoot::root() is read only
    // after m_unit has started. Being declared after m_unit, it is also destroyed before it.
    std::unique_ptr<sim::UsbStickSim> m_sticks;

    // Tests compare the whole list with a single text, so a second error message fails them just
    // as a missing one does.
    QStringList errors() { return messageTexts(QStringLiteral("ERROR!")); }

    // Takes the whole main window, not the dialog alone. SCREENS_DIR has to be a string literal
    // set by the build, as QStringLiteral needs one.
    bool picture(const QString &name)
    {
        return savePicture(screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR), name);
    }

    // Returns at once when a stick is already found, so tests can call it without knowing what ran
    // before. Otherwise it waits until UsbStatus reports a folder. The result of the simulated
    // plug itself is not looked at: if it fails, the wait is what tells.
    bool plug()
    {
        if (!UsbStatus::usbDir(QString()).isEmpty())
            return true;
        m_sticks->plug(QStringLiteral("/dev/sda1"), QStringLiteral("STICK"), QStringLiteral("1234-ABCD"));
        return waitForDrives([] { return !UsbStatus::usbDir(QString()).isEmpty(); });
    }

    // Takes away only /dev/sda1 but waits until no stick folder is reported at all. A test that
    // plugs a second stick has to remove that one first.
    bool unplug()
    {
        m_sticks->unplug(QStringLiteral("/dev/sda1"));
        return waitForDrives([] { return UsbStatus::usbDir(QString()).isEmpty(); });
    }

    // The start folder of the export dialog's browser.
    QString startFolder() const { return QDir::cleanPath(SaveFileDialog::saveDir(kRoot, true)); }

    // Opens a PACS dialog and fills its fields: 1 host, 2 port, 3 calling title, 4 called title.
    // The queues are drained before the values go in, so that events left over from Install() are
    // handled first. Gives nullptr when Install() fails. No test creates the target x.jpg: the
    // tests using this helper look at what happens before a file would be sent.
    FileExportManager *pacsManager(
        const QString &host, const QString &port, const QString &calling, const QString &called)
    {
        auto *manager = new FileExportManager(FileExportManager::PacsUpload);
        manager->setUploadTargets({kRoot + QStringLiteral("/x.jpg")});
        if (!manager->Install(-1, true))
            return nullptr;
        drainDeletes();
        drainEvents();
        manager->field(1)->setValue(host);
        manager->field(2)->setValue(port);
        manager->field(3)->setValue(calling);
        manager->field(4)->setValue(called);
        return manager;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        m_sticks = std::make_unique<sim::UsbStickSim>(DeviceRoot::root());
        QVERIFY(m_sticks->install());
        QVERIFY(startMainWindow());
    }

    // Runs before each data row too, so every row begins with an empty data folder, Wi-Fi on and
    // the standard export format. This also undoes the Wi-Fi setting that noWifiClosesTheDialog()
    // changes.
    void init()
    {
        QDir(DeviceRoot::path(kRoot)).removeRecursively();
        QDir().mkpath(DeviceRoot::path(kRoot));
        Settings::setValue(S::WIFI_CONNECTED, QStringLiteral("On"), Ctl_MsgPayload::APPLY_NORMAL);
        Settings::setValue(S::EXPORT_FORMAT, QStringLiteral("Standard"), Ctl_MsgPayload::APPLY_NORMAL);
        // Sync first, then clear: the two settings written above are then dropped from the record
        // and cannot be taken for values a test caused.
        m_unit.sync();
        m_unit.clearReceived();
    }

    // Also runs after a failed test. It waits for the run before removing dialogs, because a run
    // outlives its dialog, as homeDuringRunFreesThePowerButton() shows. Without the wait, the next
    // init() could delete the source files under a copy still going.
    void cleanup()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!TransferFiles::isRunActive(), 20000);
        bar()->DeleteHandlers<MessageDialog>();
        bar()->DeleteHandlers<SmartDialog>();
        drainDeletes();
        drainEvents();
    }

    // Opens the three dialogs one after the other, each removed before the next so that the
    // pictures do not show two at once. No transfer is started; only titles, labels, keys and the
    // idle status are checked.
    void dialogsAndPictures()
    {
        QVERIFY(plug());
        auto *usb = new FileExportManager(FileExportManager::UsbTransfer);
        QCOMPARE(usb->title(), QStringLiteral("USB transfer"));
        QVERIFY(usb->Install(-1, true));
        drainDeletes();
        drainEvents();
        QCOMPARE(usb->statusText(), QStringLiteral("Idle"));
        QVERIFY(keySlot(usb, QStringLiteral("Transfer")) >= 0);
        QVERIFY(keySlot(usb, QStringLiteral("Cancel")) >= 0);
        QVERIFY(picture(QStringLiteral("usb-transfer")));
        usb->cancelDialog(); // nothing runs: it closes
        drainDeletes();
        drainEvents();

        auto *pacs = new FileExportManager(FileExportManager::PacsUpload);
        QCOMPARE(pacs->title(), QStringLiteral("PACS Connection"));
        QVERIFY(pacs->Install(-1, true));
        drainDeletes();
        drainEvents();
        QCOMPARE(pacs->field(1)->label(), QStringLiteral("Host or IP"));
        QCOMPARE(pacs->field(2)->label(), QStringLiteral("Port"));
        QVERIFY(keySlot(pacs, QStringLiteral("Upload")) >= 0);
        QVERIFY(picture(QStringLiteral("pacs-connection")));
        bar()->DeleteHandlers<SmartDialog>();
        drainDeletes();
        drainEvents();

        // Written before the dialog is installed, so that the browser has a file to list in the
        // picture.
        QVERIFY(writeFile(startFolder() + QStringLiteral("/scan_0001.jpg"), "x"));
        auto *dialog = new ExportFilesDialog;
        QVERIFY(dialog->Install(-1, true));
        drainDeletes();
        drainEvents();
        QCOMPARE(dialog->field(0)->label(), QStringLiteral("Export Format"));
        QCOMPARE(dialog->field(1)->label(), QStringLiteral("Export Location"));
        QVERIFY(picture(QStringLiteral("export-files")));
    }

    // The stick's own refusals of a run, told in the status row, which keeps
    // the dialog on the screen.
    void theSticksRefusalsAreTold_data()
    {
        // The status travels as an int, so the enum needs no registration with Qt's meta-type
        // system; the test casts it back. The last column is the picture's file name and has to
        // differ per row, or one row would overwrite another's picture.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("picture");
        QTest::newRow("read-only") << int(ExportTransfer::UsbReadOnly)
                                   << "The USB stick cannot be written: it is read-only or damaged. Check it on a PC."
                                   << "usb-transfer-read-only";
        QTest::newRow("the stick the files are on")
            << int(ExportTransfer::SameUsbStick) << "The files are on this USB stick already: nothing was copied."
            << "usb-transfer-same-stick";
        QTest::newRow("a folder where the names record goes")
            << int(ExportTransfer::NamesRecordBlocked)
            << "A folder quendal-names.txt on the USB stick is in the way. Move it on a PC."
            << "usb-transfer-record-blocked";
    }
    void theSticksRefusalsAreTold()
    {
        QFETCH(int, status);
        QFETCH(QString, text);
        QFETCH(QString, picture);
        QVERIFY(plug());
        auto *usb = new FileExportManager(FileExportManager::UsbTransfer);
        QVERIFY(usb->Install(-1, true));
        drainDeletes();
        drainEvents();
        // The status is handed straight to the dialog, without a run. That way the rows need no
        // damaged stick or blocked folder, only the dialog's reaction to the status.
        usb->handleStatusUpdate(ExportTransfer::Status(status));
        drainEvents();
        QCOMPARE(usb->statusText(), text);
        // The whole text in its row, and the dialog on the screen.
        QLabel *label = nullptr;
        // The label is found by its exact text, since the dialog gives no direct access to it
        // here. If none matches, the pointer stays null and the check after the loop stops the
        // test before it is used.
        for (QLabel *candidate : usb->dialogWindow()->findChildren<QLabel *>()) {
            if (candidate->text() == text)
                label = candidate;
        }
        QVERIFY(label);
        // heightForWidth() tells how tall the wrapped text gets at the label's present width. If
        // the text needs 48 pixels and the row has 32, the end would be cut off and the test fails
        // with "48 of 32 pixels".
        QVERIFY2(label->heightForWidth(label->width()) <= label->height(),
            qPrintable(
                QStringLiteral("%1 of %2 pixels").arg(label->heightForWidth(label->width())).arg(label->height())));
        const QRect screen = MainWindow::Instance()->geometry();
        QVERIFY2(screen.contains(usb->dialogWindow()->geometry()),
            qPrintable(QStringLiteral("%1x%2").arg(usb->dialogWindow()->width()).arg(usb->dialogWindow()->height())));
        // The this-> is needed: QFETCH has declared a local string named picture, which hides the
        // method.
        QVERIFY(this->picture(picture));
    }

    // The pre-checks of a PACS upload: each refusal's text, the dialog kept.
    void pacsChecks_data()
    {
        // Each row has one bad value and good ones elsewhere, so the status text shows which check
        // refused it.
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("calling");
        QTest::addColumn<QString>("called");
        QTest::addColumn<QString>("status");
        // 0 and 65536 lie just outside the valid port range 1 to 65535. "1a" further down begins
        // with a digit but is not a number as a whole.
        QTest::newRow("port 0") << "pacs"
                                << "0"
                                << "A"
                                << "B"
                                << "Invalid Port";
        QTest::newRow("port 65536") << "pacs"
                                    << "65536"
                                    << "A"
                                    << "B"
                                    << "Invalid Port";
        QTest::newRow("port 1a") << "pacs"
                                 << "1a"
                                 << "A"
                                 << "B"
                                 << "Invalid Port";
        // Three spaces, not an empty string: a host of blanks only has to count as missing. The
        // called title of one space below checks the same for the titles.
        QTest::newRow("blank host") << "   "
                                    << "104"
                                    << "A"
                                    << "B"
                                    << "Invalid Host";
        QTest::newRow("no calling title") << "pacs"
                                          << "104"
                                          << ""
                                          << "B"
                                          << "Invalid SCU/SCP";
        QTest::newRow("no called title") << "pacs"
                                         << "104"
                                         << "A"
                                         << " "
                                         << "Invalid SCU/SCP";
    }
    void pacsChecks()
    {
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(QString, calling);
        QFETCH(QString, called);
        QFETCH(QString, status);
        // A QPointer turns null when the dialog is deleted, so the test can ask whether it
        // survived without touching freed memory.
        QPointer<FileExportManager> manager = pacsManager(host, port, calling, called);
        QVERIFY(manager);
        manager->requestTransfer();
        drainDeletes();
        drainEvents();
        // Checked only after the drains. A dialog closing itself by a deferred delete would still
        // look alive straight after requestTransfer().
        QVERIFY(manager);
        QCOMPARE(manager->statusText(), status);
        QVERIFY(!manager->isRunning());
    }

    void noWifiClosesTheDialog()
    {
        // init() has switched Wi-Fi on, so it is switched off here, and synced, before the dialog
        // is built.
        Settings::setValue(S::WIFI_CONNECTED, QStringLiteral("Off"), Ctl_MsgPayload::APPLY_NORMAL);
        m_unit.sync();
        QPointer<FileExportManager> manager =
            pacsManager(QStringLiteral("pacs"), QStringLiteral("104"), QStringLiteral("A"), QStringLiteral("B"));
        manager->requestTransfer();
        drainDeletes();
        drainEvents();
        // Unlike the field checks in pacsChecks(), this refusal removes the dialog, so its text
        // has to come in a separate error message.
        QVERIFY(!manager);
        QCOMPARE(errors(), QStringList{QStringLiteral("No Internet Connection")});
    }

    // Changed values are stored before the echo, which fails here: nothing
    // listens on that port.
    void settingsReachTheControlManagerBeforeTheEcho()
    {
        QPointer<FileExportManager> manager = pacsManager(
            QStringLiteral(" 127.0.0.1 "), QStringLiteral("1"), QStringLiteral("SCANNER"), QStringLiteral("ARCHIVE"));
        // Drops what opening the dialog may have written, so that the values read below come from
        // requestTransfer().
        m_unit.clearReceived();
        manager->requestTransfer();
        drainDeletes();
        drainEvents();
        QVERIFY(manager);
        QCOMPARE(manager->statusText(), QStringLiteral("Failed to connect to PACS server"));
        m_unit.sync();
        // value(0) is the first value written for the setting. It is an empty array when nothing
        // was written, so a missing write fails the comparison instead of reading past the end.
        QCOMPARE(m_unit.writtenValues(S::PACS_HOST).value(0), QByteArray("127.0.0.1"));
        QCOMPARE(m_unit.writtenValues(S::PACS_PORT).value(0), QByteArray("1"));
        QCOMPARE(m_unit.writtenValues(S::PACS_CALLING_AET).value(0), QByteArray("SCANNER"));
        QCOMPARE(m_unit.writtenValues(S::PACS_CALLED_AET).value(0), QByteArray("ARCHIVE"));
    }

    // Install() succeeds without a stick; the refusal comes with requestTransfer(), which closes
    // the dialog. ExportFilesDialog differs: there Install() itself fails, see
    // exportDialogWithoutStick().
    void usbRunWithoutStick()
    {
        QVERIFY(unplug());
        QPointer<FileExportManager> manager = new FileExportManager(FileExportManager::UsbTransfer);
        manager->setUploadTargets({kRoot + QStringLiteral("/x.jpg")});
        QVERIFY(manager->Install(-1, true));
        manager->requestTransfer();
        drainDeletes();
        drainEvents();
        QVERIFY(!manager);
        QCOMPARE(errors(), QStringList{QStringLiteral("Please insert USB drive")});
    }

    // Auto-run at the first show: the files land, the success message tells
    // it, the dialog closes itself.
    void usbRunEndsWithSuccess()
    {
        QVERIFY(plug());
        const QByteArray bytes(300000, 'a');
        QVERIFY(writeFile(kRoot + QStringLiteral("/Patients/Bella 2/a.jpg"), bytes));
        QPointer<FileExportManager> manager = new FileExportManager(FileExportManager::UsbTransfer);
        QStringList targets;
        // Expands the folder into the list of files below it, which is what setUploadTargets() is
        // then given.
        QVERIFY(manager->prepareUploadTargets(kRoot + QStringLiteral("/Patients"), &targets));
        manager->setUploadTargets(targets);
        // Has to come before Install(), as the run starts when the dialog is first shown.
        manager->enableAutoRun();
        QVERIFY(manager->Install(-1, true));
        QTRY_VERIFY_WITH_TIMEOUT(!manager, 10000);
        QCOMPARE(
            messageTexts(QStringLiteral("USB transfer")), QStringList{QStringLiteral("Transferred 1 file(s) to USB.")});
        // The path on the stick leaves out kRoot and has underscores for spaces: kRoot +
        // "/Patients/Bella 2/a.jpg" becomes "/Patients/Bella_2/a.jpg" below the stick's folder.
        QCOMPARE(readFile(UsbStatus::usbDir(QString()) + QStringLiteral("/Patients/Bella_2/a.jpg")), bytes);
    }

    // Home removes the dialogs mid-run: the run goes on, and at its end the
    // power button is free again.
    void homeDuringRunFreesThePowerButton()
    {
        QVERIFY(plug());
        for (int i = 0; i < 6; ++i)
            QVERIFY(
                writeFile(startFolder() + QStringLiteral("/clip_%1.mp4").arg(i), QByteArray(3000000, char('a' + i))));
        // The first copy holds at its first block until the test lets it go:
        // the run is still going when the test looks, however fast the
        // machine copies.
        static QSemaphore writing;
        // The semaphores and the flag are static, so the hook can reach them without capturing
        // anything. They keep their state between calls, which is why the flag is set again below.
        static QSemaphore mayWrite;
        static std::atomic<bool> first;
        first = true;
        // exchange(false) returns true to one caller only, so a single Write step is held and
        // later ones pass. The held step signals writing and then blocks its own thread until
        // mayWrite is released. This works only because the copy does not run on the test's
        // thread, which must stay free to release it.
        FileFaults::setHook([](FileFaults::Step step, int, const char *) {
            if (step == FileFaults::Step::Write && first.exchange(false)) {
                writing.release();
                mayWrite.acquire();
            }
            return 0;
        });
        auto *dialog = new ExportFilesDialog;
        QVERIFY(dialog->Install(-1, true));
        drainDeletes();
        drainEvents();
        dialog->exportClicked();
        QVERIFY(qobject_cast<FileExportManager *>(bar()->ActiveHandler()));
        // Let go whatever happens below: a run never stays held.
        bool held = true;
        // Covers a QVERIFY that leaves the function early. The flag is captured by reference, so
        // on the normal path, where held is already false, no second release is made that would
        // leave a permit behind in the static semaphore.
        const auto letGo = qScopeGuard([&held] {
            if (held)
                mayWrite.release();
        });
        // Polls available() instead of blocking in acquire(), so the event loop keeps turning
        // while the run gets going. The acquire() that follows takes the permit back and leaves
        // the count at zero.
        QTRY_VERIFY_WITH_TIMEOUT(writing.available() > 0, 60000);
        writing.acquire();
        QVERIFY(TransferFiles::isRunActive());
        QVERIFY(ExportFilesDialog::isExportRunning());
        // Stands for the Home key: every dialog goes while the first copy is held. After the
        // drains the run must still be active, so it cannot depend on the dialog that started it.
        bar()->DeleteAllMenuHandlers();
        drainDeletes();
        drainEvents();
        QVERIFY(TransferFiles::isRunActive());
        // Cleared before the release, so that the guard does not release a second time.
        held = false;
        mayWrite.release();
        QTRY_VERIFY_WITH_TIMEOUT(!TransferFiles::isRunActive(), 60000);
        // Waited for separately, as the dialog's own flag may follow the end of the run a little
        // later.
        QTRY_VERIFY(!ExportFilesDialog::isExportRunning());
        // Taken out only after the run has ended, so no copy is still calling it.
        FileFaults::setHook(nullptr);
    }

    void exportDialogWithoutStick()
    {
        QVERIFY(unplug());
        QPointer<ExportFilesDialog> dialog = new ExportFilesDialog;
        // A refused Install() also leaves the dialog without a file field. The test never deletes
        // the dialog; the last check waits for it to go by itself.
        QVERIFY(!dialog->Install(-1, true));
        QVERIFY(!dialog->fileField());
        QCOMPARE(errors(), QStringList{QStringLiteral("Please insert USB drive")});
        bar()->DeleteHandlers<MessageDialog>();
        drainDeletes();
        drainEvents();
        QTRY_VERIFY(!dialog);
    }

    // Two ticked folders and one image: every supported file of both trees
    // and the image, in row order; with nothing ticked, the highlighted
    // folder's tree.
    void targetsInRowOrder()
    {
        QVERIFY(plug());
        const QString start = startFolder();
        QVERIFY(writeFile(start + QStringLiteral("/A/a1.jpg"), "1"));
        QVERIFY(writeFile(start + QStringLiteral("/A/sub/a2.mp4"), "2"));
        QVERIFY(writeFile(start + QStringLiteral("/B/b1.jpg"), "3"));
        // Two of the six files must not turn up among the targets: notes.doc, because its type is
        // not supported, and d.jpg, because it is never ticked.
        QVERIFY(writeFile(start + QStringLiteral("/B/notes.doc"), "4"));
        QVERIFY(writeFile(start + QStringLiteral("/c.jpg"), "5"));
        QVERIFY(writeFile(start + QStringLiteral("/d.jpg"), "6"));
        auto *dialog = new ExportFilesDialog;
        QVERIFY(dialog->Install(-1, true));
        drainDeletes();
        drainEvents();
        MultiFileSelectionField *field = dialog->fileField();
        QVERIFY(field);
        QMap<QString, int> rows;
        // checkedFileAt() gives a path only for a ticked row, so each row is ticked, read and
        // unticked again to learn which name stands where.
        for (int row = 0; row < field->rowCount(); ++row) {
            field->check(row, true);
            rows[QFileInfo(field->checkedFileAt(row)).fileName()] = row;
            field->check(row, false);
        }
        QVERIFY(rows.contains(QStringLiteral("A")) && rows.contains(QStringLiteral("c.jpg")));
        // Ticked as B, c.jpg, A on purpose: if the targets followed the order of ticking, the
        // comparison below would fail.
        field->check(rows.value(QStringLiteral("B")), true);
        field->check(rows.value(QStringLiteral("c.jpg")), true);
        field->check(rows.value(QStringLiteral("A")), true);
        dialog->exportClicked();
        auto *manager = qobject_cast<FileExportManager *>(bar()->ActiveHandler());
        QVERIFY(manager);
        QStringList expected{start + QStringLiteral("/A/a1.jpg"), start + QStringLiteral("/A/sub/a2.mp4"),
            start + QStringLiteral("/B/b1.jpg"), start + QStringLiteral("/c.jpg")};
        QStringList got = manager->uploadTargets();
        // The size is checked first, because the iterators two places past the beginning are valid
        // only if that many entries exist.
        QCOMPARE(got.size(), 4);
        // Row order: A before B before c.jpg (a folder's own files in any order).
        QCOMPARE(QSet<QString>(got.begin(), got.begin() + 2), QSet<QString>(expected.begin(), expected.begin() + 2));
        QCOMPARE(got.mid(2), expected.mid(2));
        // The second export needs a clean start: the first run over, its manager gone and its
        // message removed, so that the active handler found below is the new manager.
        QTRY_VERIFY_WITH_TIMEOUT(!TransferFiles::isRunActive(), 10000);
        QTRY_VERIFY(!bar()->Find<FileExportManager>());
        bar()->DeleteHandlers<MessageDialog>();
        drainDeletes();
        drainEvents();

        // Nothing ticked, folder A highlighted.
        for (int row = 0; row < field->rowCount(); ++row)
            field->check(row, false);
        field->setCurrentRow(rows.value(QStringLiteral("A")));
        dialog->exportClicked();
        manager = qobject_cast<FileExportManager *>(bar()->ActiveHandler());
        QVERIFY(manager);
        got = manager->uploadTargets();
        // The order inside a folder is free, so the list is sorted. The first two expected paths
        // already are in sorted order. The run started here is not awaited; cleanup() does that.
        got.sort();
        QCOMPARE(got, expected.mid(0, 2));
    }

    void selectAllTwiceAndUpDir()
    {
        QVERIFY(plug());
        const QString start = startFolder();
        QVERIFY(writeFile(start + QStringLiteral("/a.jpg"), "1"));
        QVERIFY(writeFile(start + QStringLiteral("/b.jpg"), "2"));
        auto *dialog = new ExportFilesDialog;
        QVERIFY(dialog->Install(-1, true));
        drainDeletes();
        drainEvents();
        MultiFileSelectionField *field = dialog->fileField();
        // Looked up once by its first name, then used by number, since the key's name changes with
        // every press.
        const int select = keySlot(dialog, QStringLiteral("Select All"));
        QVERIFY(select >= 0);
        // Despite its name this is a toggle: the first call ticks every row, the second clears
        // them all.
        dialog->deSelectAll();
        for (int row = 0; row < field->rowCount(); ++row)
            QVERIFY(!field->checkedFileAt(row).isEmpty());
        QCOMPARE(dialog->getKey(select)->getName(), QStringLiteral("Deselect All"));
        dialog->deSelectAll();
        for (int row = 0; row < field->rowCount(); ++row)
            QVERIFY(field->checkedFileAt(row).isEmpty());
        QCOMPARE(dialog->getKey(select)->getName(), QStringLiteral("Select All"));

        // Ticks everything again, so that the key reads "Deselect All" before the folder changes
        // and the reset checked at the end is a real change.
        dialog->deSelectAll();
        const int upDir = keySlot(dialog, QStringLiteral("Up Dir"));
        QVERIFY(dialog->isButtonEnabled(upDir));
        // The start folder may lie several levels below the root, so the loop climbs until the
        // field says it is there. Only then must the key be disabled.
        while (!field->atRoot())
            dialog->upDirClicked();
        drainDeletes();
        drainEvents();
        QVERIFY(!dialog->isButtonEnabled(upDir));
        // Another folder resets the selection key.
        QCOMPARE(dialog->getKey(select)->getName(), QStringLiteral("Select All"));
    }

    // Two sticks: the one the dialog shows as its "Export Location" gets the
    // files, whichever the drives list last; the other is not touched.
    void theChosenStickReceivesTheExport_data()
    {
        // Each stick is the chosen one once, so an export that simply took the first or the last
        // drive would fail one of the rows.
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("other");
        QTest::newRow("listed first") << "USBCLINIC"
                                      << "USBOWNER";
        QTest::newRow("listed last") << "USBOWNER"
                                     << "USBCLINIC";
    }
    void theChosenStickReceivesTheExport()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, other);
        // The drive names are "USB" plus the stick's label, while the mount folders follow the
        // device name: CLINIC on /dev/sda1 is USBCLINIC at /media/sda1.
        const QMap<QString, QString> folders{{QStringLiteral("USBCLINIC"), QStringLiteral("/media/sda1")},
            {QStringLiteral("USBOWNER"), QStringLiteral("/media/sdb1")}};
        QVERIFY(unplug());
        // Set up before the sticks are plugged, so a failure halfway is covered too. /dev/sdb1
        // goes first because unplug() waits until no stick is left. If they stayed, plug() in a
        // later test would find one and return at once.
        const auto unplugBoth = qScopeGuard([this] {
            m_sticks->unplug(QStringLiteral("/dev/sdb1"));
            unplug();
        });
        // Files from the row before, or from earlier tests, would make the untouched stick look
        // written to. removeRecursively() also succeeds for a folder that does not exist.
        for (const QString &folder : folders)
            QVERIFY(QDir(DeviceRoot::path(folder)).removeRecursively());
        QVERIFY(m_sticks->plug(QStringLiteral("/dev/sda1"), QStringLiteral("CLINIC"), QStringLiteral("1111-AAAA")));
        QVERIFY(m_sticks->plug(QStringLiteral("/dev/sdb1"), QStringLiteral("OWNER"), QStringLiteral("2222-BBBB")));
        const QStringList both{QStringLiteral("USBCLINIC"), QStringLiteral("USBOWNER")};
        // Waits for exactly these two names in this order, which is what "listed first" and
        // "listed last" rest on.
        QVERIFY2(waitForDrives([&] { return UsbDrives::currentDriveNames() == both; }),
            qPrintable(UsbDrives::currentDriveNames().join(u' ')));

        const QByteArray bytes(5000, 'c');
        QVERIFY(writeFile(startFolder() + QStringLiteral("/scan_0001.jpg"), bytes));
        auto *dialog = new ExportFilesDialog;
        QVERIFY(dialog->Install(-1, true));
        drainDeletes();
        drainEvents();
        // The value is read back at once, so a name the field does not accept shows up here and
        // not as a copy on the wrong stick.
        dialog->field(1)->setValue(chosen);
        QCOMPARE(dialog->field(1)->value(), chosen);
        dialog->fileField()->setSelectedFile(startFolder() + QStringLiteral("/scan_0001.jpg"));
        dialog->exportClicked();
        QTRY_VERIFY_WITH_TIMEOUT(!bar()->Find<FileExportManager>(), 20000);
        QCOMPARE(
            messageTexts(QStringLiteral("USB transfer")), QStringList{QStringLiteral("Transferred 1 file(s) to USB.")});

        // Builds the expected path on the stick: the part of the start folder after kRoot, the
        // file name, and underscores for spaces. For a start folder kRoot + "/My Clips" this would
        // be "/My_Clips/scan_0001.jpg".
        QString relative = QDir::cleanPath(startFolder()).mid(kRoot.size()) + QStringLiteral("/scan_0001.jpg");
        relative.replace(QLatin1Char(' '), QLatin1Char('_'));
        QCOMPARE(readFile(folders.value(chosen) + relative), bytes);
        // Hidden and system entries are listed as well, so a stray dot file on the other stick
        // also counts as a write.
        QCOMPARE(QDir(DeviceRoot::path(folders.value(other)))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList());
    }

    void nothingToExport()
    {
        QVERIFY(plug());
        // init() has emptied the data folder, so this unsupported file is the only one there. The
        // dialog still opens; the refusal comes with exportClicked(), and no export manager may be
        // left behind.
        QVERIFY(writeFile(startFolder() + QStringLiteral("/notes.doc"), "1"));
        auto *dialog = new ExportFilesDialog;
        QVERIFY(dialog->Install(-1, true));
        drainDeletes();
        drainEvents();
        dialog->fileField()->setCurrentRow(0);
        dialog->exportClicked();
        drainDeletes();
        drainEvents();
        QCOMPARE(errors(), QStringList{QStringLiteral("Nothing to export!")});
        QCOMPARE(bar()->Find<FileExportManager>(), nullptr);
    }
};

// Supplies main() with the application object. The moc file is included after it because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestExportDialogs)
#include "tst_exportdialogs.moc"
