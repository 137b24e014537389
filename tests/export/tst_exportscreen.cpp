// A workflow session's folder exported on the front end's own screen at the
// model's size, with keys as the keypad delivers them: Setup, USB, "Export
// Files", format DICOM, Select All, Export turns the session's image and
// clip into DICOM files on the stand-in stick through the real conversion
// tools, and its counts (Sheep.csv), which have no DICOM form, go beside
// them as they are; the review browser's PACS upload of the same folder
// stores the image and the clip on storescp and leaves the counts out. Each
// result says what became of the counts.

#include "Catchup.h"
#include "ExportFixtures.h"
#include "FrontEndTest.h"
#include "MainWindowStart.h"
#include "ModelScreenMain.h"
#include "PacsPeer.h"
#include "ScreenPixels.h"

#include "ButtonBar.h"
#include "DeviceRoot.h"
#include "ExportFilesDialog.h"
#include "ExportTools.h"
#include "FileExportManager.h"
#include "FileSystemField.h"
#include "HomeMenu.h"
#include "KeyContainer.h"
#include "LoadFileDialog.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "PatientDialog.h"
#include "SaveFileDialog.h"
#include "Settings.h"
#include "SoftKeyBar.h"
#include "SuperMenu.h"
#include "TransferFiles.h"
#include "UsbStatus.h"
#include "UsbStickSim.h"
#include "Veltrin.h"
#include "VeltrinApplication.h"
#include "VeltrinFbScreen.h"
#include "mainwindow.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QtPlugin>

#include <memory>

Q_IMPORT_PLUGIN(VeltrinPlatformPlugin)

namespace {
using S = Cfg_Settings;
using namespace ExportFixtures;

// Only stops a hang: the conversions run real tools on a machine that may
// be loaded.
constexpr int kRunWaitMs = 120000;
constexpr int kScreenWaitMs = 20000;

const QString kRoot = QStringLiteral("/home/root/veltrin_data");
const QString kSession = QStringLiteral("SCHAFHERDE TALWEIDE");
const QByteArray kCounts = "ZOL Sheep Workflow Results\nVet Clinic,2026Mar05_14.30,SCHAFHERDE TALWEIDE\n\n"
                           "Empty,One,Two,Three,Four,Five,Six,Seven,Eight,Nine,Unclear,Lambs,Total\n"
                           "1,5,3,0,0,0,0,0,0,0,0,11,9\n";

QByteArray readDevice(const QString &devicePath)
{
    return readFile(DeviceRoot::path(devicePath));
}
// The rows' frame of a window that shows its rows in a frame, in the
// window's coordinates: its contents, below the title.
QRect frameContents(MyDialog *window)
{
    const auto *frame = window->findChild<QGroupBox *>(QString(), Qt::FindDirectChildrenOnly);
    return frame ? QRect(frame->mapTo(window, frame->contentsRect().topLeft()), frame->contentsRect().size()) : QRect();
}

// A window's pixels within its rounded, translucent edge.
QRect inside(QWidget *window)
{
    return window->rect().adjusted(8, 8, -8, -8);
}
} // namespace

class TestExportScreen : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    std::unique_ptr<sim::UsbStickSim> m_sticks;

    bool push(S::SettingId id, const QByteArray &value)
    {
        return m_unit.pushValue(id, value + "-") && m_unit.pushValue(id, value);
    }

    // The session's folder of this start, as the workflow fills it: an
    // image, the counts, a clip (in the order the browser lists them).
    QString sessionFolder() const { return QDir::cleanPath(SaveFileDialog::saveDir(kRoot, true)); }
    bool fillSession()
    {
        const QString folder = sessionFolder();
        return makeJpeg(DeviceRoot::path(folder + QStringLiteral("/ewe_0001.jpg")), bellaRecord())
            && writeFile(DeviceRoot::path(folder + QStringLiteral("/Sheep.csv")), kCounts)
            && makeClip(DeviceRoot::path(folder + QStringLiteral("/ewe_0002.mp4")), "mp4", bellaRecord());
    }

    bool plug()
    {
        if (!UsbStatus::usbDir(QString()).isEmpty())
            return true;
        m_sticks->plug(QStringLiteral("/dev/sda1"), QStringLiteral("STICK"), QStringLiteral("1234-ABCD"));
        return waitForDrives([] { return !UsbStatus::usbDir(QString()).isEmpty(); });
    }

    // The run of manager to its end: the manager gone (a run that went
    // through closes it) or showing why it stopped.
    static bool runEnded(const QPointer<FileExportManager> &manager)
    {
        return QTest::qWaitFor(
            [&] {
                return !TransferFiles::isRunActive()
                    && (!manager || (!manager->isRunning() && manager->statusText() != QLatin1String("Idle")));
            },
            kRunWaitMs);
    }

    // The newest message titled title, on the screen as its window painted
    // it, pictured as name.
    void pictureOfMessage(const QString &title, const QString &name)
    {
        MessageDialog *message = nullptr;
        for (MessageDialog *dialog : bar()->FindAll<MessageDialog>())
            message = dialog->title() == title ? dialog : message;
        QVERIFY(message);
        MyDialog *window = message->dialogWindow();
        // Over the full-screen export dialog the message shows in a frame.
        const QRect shown = window->isFramed() ? frameContents(window) : inside(window);
        QTRY_COMPARE_WITH_TIMEOUT(pixelsNotShown(window, shown), 0, kScreenWaitMs);
        // The whole message within the screen.
        const QRect screen(0, 0, Veltrin::getScreenWidth(), Veltrin::getScreenHeight());
        QVERIFY2(screen.contains(shown.translated(window->windowHandle()->geometry().topLeft())),
            qPrintable(QStringLiteral("%1x%2").arg(shown.width()).arg(shown.height())));
        // The soft keys as the bar painted them, its last change of texts
        // among them.
        drainEvents();
        QTRY_COMPARE_WITH_TIMEOUT(pixelsNotShownOf(bar()), 0, kScreenWaitMs);
        QVERIFY(savePicture(VeltrinFbScreen::primary()->image(), QStringLiteral(SCREENS_DIR), name));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        QVERIFY(VeltrinFbScreen::primary());
        QVERIFY(sim::ExportTools::install(DeviceRoot::root()));
        m_sticks = std::make_unique<sim::UsbStickSim>(DeviceRoot::root());
        QVERIFY(m_sticks->install());
        QVERIFY(QDir().mkpath(DeviceRoot::path(kRoot + QStringLiteral("/Unassigned"))));
        QVERIFY(startMainWindow());
    }

    void init()
    {
        QDir(DeviceRoot::path(kRoot + QStringLiteral("/Patients"))).removeRecursively();
        QVERIFY(push(S::FULLSCREEN, "0"));
        QVERIFY(push(S::SCANNING_FROZEN, "0"));
        QVERIFY(push(S::EXPORT_FORMAT, "Standard"));
        QVERIFY(push(S::PACS_UPLOAD, "Off"));
        // The session is where the next files go, as the sheep dialog
        // leaves it.
        QVERIFY(push(S::CARCASS_SCAN_SESSION, kSession.toUtf8()));
        QVERIFY(push(S::PATIENT_DIRECTORY, kSession.toUtf8()));
        QVERIFY(fillSession());
    }

    void cleanup()
    {
        QVERIFY(QTest::qWaitFor([] { return !TransferFiles::isRunActive(); }, kRunWaitMs));
        backToHomeMenu();
    }

    // Setup, USB, "Export Files", DICOM, Select All, Export.
    void aSessionExportedAsDicomKeepsItsCountsBesideIt()
    {
        QVERIFY(plug());
        // The super key opens the super menu, or closes one left open.
        for (int i = 0; i < 2 && !dynamic_cast<SuperMenu *>(bar()->ActiveHandler()); ++i)
            keypadKey(KeyContainer::Key_Super);
        QVERIFY(pressSoftKey(QStringLiteral("Setup")));
        QVERIFY(pressSoftKey(QStringLiteral("USB")));
        auto *usb = dynamic_cast<SmartDialog *>(bar()->ActiveHandler());
        QVERIFY(usb);
        QPushButton *exportFiles = nullptr;
        for (QPushButton *button : usb->dialogWindow()->findChildren<QPushButton *>())
            exportFiles = button->text() == QStringLiteral("Export Files") ? button : exportFiles;
        QVERIFY(exportFiles && focusOnKeypad(exportFiles));
        keypadKey(KeyContainer::Key_Select);
        auto *dialog = dynamic_cast<ExportFilesDialog *>(bar()->ActiveHandler());
        QVERIFY(dialog);
        QCOMPARE(QDir::cleanPath(dialog->fileField()->currentDir()), sessionFolder());
        // The format is the first row: Right chooses DICOM.
        keypadKey(Qt::Key_Right);
        QCOMPARE(dialog->field(QStringLiteral("Export Format"))->value(), QStringLiteral("DICOM"));
        QVERIFY(pressSoftKey(QStringLiteral("Select All")));
        QVERIFY(pressSoftKey(QStringLiteral("Export")));
        QPointer<FileExportManager> manager = bar()->Find<FileExportManager>();
        QVERIFY(manager);
        QCOMPARE(manager->uploadTargets().size(), 3);
        QVERIFY(runEnded(manager));
        QVERIFY2(!manager, qPrintable(manager ? manager->statusText() : QString()));
        QCOMPARE(messageTexts(QStringLiteral("USB transfer")),
            QStringList{QStringLiteral("Transferred 3 file(s) to USB.\n1 file(s) with no DICOM form copied as they "
                                       "are: Sheep.csv")});

        // The stick's folders are the unit's, blanks made "_".
        QString onStick = sessionFolder().mid(kRoot.size());
        onStick.replace(QLatin1Char(' '), QLatin1Char('_'));
        onStick.prepend(UsbStatus::usbDir(QString()));
        QCOMPARE(QDir(DeviceRoot::path(onStick)).entryList(QDir::Files, QDir::Name),
            (QStringList{QStringLiteral("Sheep.csv"), QStringLiteral("ewe_0001.dcm"), QStringLiteral("ewe_0002.dcm")}));
        QCOMPARE(readDevice(onStick + QStringLiteral("/Sheep.csv")), kCounts);
        for (const QString &dicom : {QStringLiteral("/ewe_0001.dcm"), QStringLiteral("/ewe_0002.dcm")})
            QCOMPARE(readDevice(onStick + dicom).mid(128, 4), QByteArray("DICM"));
        pictureOfMessage(QStringLiteral("USB transfer"), QStringLiteral("export-session-dicom"));
    }

    // The review browser on the session, PACS Upload on: Export, Upload.
    void aSessionsPacsUploadLeavesOutItsCounts()
    {
        PacsPeer peer;
        QVERIFY(peer.start());
        QVERIFY(push(S::PACS_UPLOAD, "On"));
        QVERIFY(push(S::WIFI_CONNECTED, "On"));
        QVERIFY(push(S::PACS_HOST, "127.0.0.1"));
        QVERIFY(push(S::PACS_PORT, QByteArray::number(peer.port())));
        QVERIFY(push(S::PACS_CALLING_AET, "SCANNER"));
        QVERIFY(push(S::PACS_CALLED_AET, "ARCHIVE"));
        keypadKey(KeyContainer::Key_Review);
        auto *browser = dynamic_cast<LoadFileDialog *>(bar()->ActiveHandler());
        QVERIFY(browser);
        FileSystemField *files = nullptr;
        for (int i = 0; !files && i < browser->fieldCount(); ++i)
            files = dynamic_cast<FileSystemField *>(browser->field(i));
        QVERIFY(files);
        // The browser opens in the session's folder, its start-time folder
        // highlighted.
        QCOMPARE(QDir::cleanPath(files->currentFile()), sessionFolder());
        QVERIFY(pressSoftKey(QStringLiteral("Export")));
        QPointer<FileExportManager> manager = bar()->Find<FileExportManager>();
        QVERIFY(manager);
        QCOMPARE(manager->type(), FileExportManager::PacsUpload);
        QVERIFY(pressSoftKey(QStringLiteral("Upload")));
        QVERIFY(runEnded(manager));
        QVERIFY2(!manager, qPrintable(manager ? manager->statusText() : QString()));
        QCOMPARE(messageTexts(QStringLiteral("PACS Upload")),
            QStringList{QStringLiteral("Uploaded 2 file(s) to PACS.\n1 file(s) with no DICOM form left out (a PACS "
                                       "stores DICOM only): Sheep.csv")});
        QCOMPARE(peer.received().size(), 2);
        pictureOfMessage(QStringLiteral("PACS Upload"), QStringLiteral("pacs-upload-session"));
    }
};

VELTRIN_MODEL_SCREEN_TEST_MAIN(TestExportScreen, VeltrinApplication)

#include "tst_exportscreen.moc"
