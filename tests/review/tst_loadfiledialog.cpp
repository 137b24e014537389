// The review browser: what it loads and what it refuses, where it opens,
// the storage locations it offers, and what Delete, Rename, Export and
// Report do on the highlighted entry. Fixtures are written here by the
// stand-in's own writers.

#include "Catchup.h"
#include "FolderListing.h"
#include "FrontEndTest.h"
#include "MainWindowStart.h"
#include "PictureChecks.h"

#include "ButtonBar.h"
#include "CineMenu.h"
#include "Cfg_Settings.h"
#include "Ctl_Msg.h"
#include "DeviceRoot.h"
#include "EnumField.h"
#include "FileSystemField.h"
#include "Ilc_MetaData.h"
#include "LineEditField.h"
#include "LoadFileDialog.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "OemConfig.h"
#include "RenameFileDialog.h"
#include "ReportDialog.h"
#include "ReviewDialog.h"
#include "ReviewMenu.h"
#include "SavedMedia.h"
#include "Settings.h"
#include "UsbStatus.h"
#include "UsbDrives.h"
#include "UsbStickSim.h"
#include "Veltrin.h"
#include "mainwindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

using S = Cfg_Settings;
using T = Ctl_MsgTypes;

namespace {
// The internal store as a device path. init() empties it before each row, so nothing a test needs
// later may be kept below it.
const QString kRoot = QStringLiteral("/home/root/veltrin_data");
// Lies three folders below the store's root, which gives the Up Dir test something to climb.
// init() creates it anew, empty, for each row.
const QString kFolder = kRoot + QStringLiteral("/Patients/Rex/2026Dec12_09.30");

// Creates the missing parent folders, then writes over any file of that name. Returns true only
// when every byte was taken; empty content succeeds too, since zero bytes written equal zero
// wanted.
bool writeFile(const QString &devicePath, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(DeviceRoot::path(devicePath)).absolutePath());
    QFile file(DeviceRoot::path(devicePath));
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The record a unit of model writes into its files; a null model leaves the
// id out.
QByteArray recordBlock(const char *model)
{
    // The gain is set in any case, so a record without a model still holds something. That
    // separates it from a file with no record at all, which is refused for another reason.
    Ilc_MetaData record(Ilc_MetaData::DefaultCapacity);
    record.setStringForKey("GAIN", "50");
    if (model)
        record.setStringForCfgSetting(S::MODEL_ID, model);
    return record.block();
}

// Every file and folder below a device folder, hidden ones too, relative to
// it and sorted.
QStringList entriesBelow(const QString &devicePath)
{
    // The leading colons are needed: inside this namespace the plain name finds only this function
    // and hides the global helper with the filter argument. Hidden and system entries are listed
    // so that a stray deletion or a leftover file shows up too.
    return ::entriesBelow(DeviceRoot::path(devicePath), QDir::AllEntries | QDir::Hidden | QDir::System);
}

// An empty block gives a picture without a record, which can be browsed and previewed but not
// loaded.
QByteArray jpegOf(const QByteArray &block, const QSize &size = QSize(320, 240))
{
    return sim::SavedMedia::encodeJpeg(sim::SavedMedia::syntheticScan(size), block);
}

// A stored screen of size: the scan, with the side bar down its right edge
// and the soft keys along its bottom drawn white.
QImage storedScreen(const QSize &size)
{
    // Converted first because QPainter cannot paint on an indexed image, whatever format the scan
    // comes in.
    QImage screen = sim::SavedMedia::syntheticScan(size).convertToFormat(QImage::Format_RGB32);
    QPainter painter(&screen);
    // The width is what remains after seven eighths, not an eighth of its own, so rounding leaves
    // no gap at the edge. At 1366 pixels the bar starts at 1195 and is 171 wide; 1366 / 8 would
    // give 170 and leave the last column unpainted. The soft keys below are worked out the same
    // way.
    painter.fillRect(QRect(size.width() * 7 / 8, 0, size.width() - size.width() * 7 / 8, size.height()), Qt::white);
    painter.fillRect(QRect(0, size.height() * 15 / 16, size.width(), size.height() - size.height() * 15 / 16), Qt::white);
    return screen;
}

// The model the unit under test reports, taken from the environment so that the same tests run for
// several models. An unset and an empty variable both fall back to ZOL3.
QString thisModel()
{
    return QString::fromLatin1(qgetenv("VELTRIN_TEST_MODEL_ID")).isEmpty()
        ? QStringLiteral("ZOL3")
        : QString::fromLatin1(qgetenv("VELTRIN_TEST_MODEL_ID"));
}

// Must differ from thisModel(), or the refusal of foreign files would test nothing. The comparison
// ignores case, so zol3 in the environment also leads to the other name.
QString otherModel()
{
    return thisModel().compare(QLatin1String("ZOL3"), Qt::CaseInsensitive) == 0 ? QStringLiteral("DEVEVADE2")
                                                                                : QStringLiteral("ZOL3");
}

// Leaves out empty slots and keys without a name, so the result can be compared with a plain list
// of names. The names keep the order of the slots.
QStringList namedKeys(SoftKeyBar *handler)
{
    QStringList named;
    for (int slot = 0; slot < handler->count(); ++slot)
        if (handler->getKey(slot) && !handler->getKey(slot)->getName().isEmpty())
            named << handler->getKey(slot)->getName();
    return named;
}

// Gives the slot of the first key with that name, or -1. Looking slots up by name keeps a test
// independent of whether the keys lie in one row or two.
int keySlot(SoftKeyBar *handler, const QString &name)
{
    for (int slot = 0; slot < handler->count(); ++slot)
        if (handler->getKey(slot) && handler->getKey(slot)->getName() == name)
            return slot;
    return -1;
}
} // namespace

// The unit, the window and the encoded clips are made once for the whole run, while init()
// rebuilds the store and the remembered settings before each data row. Most tests write files,
// open the browser through open(), openAt() or openOn(), call one of its methods, drain deletions
// and events, and then look at the message boxes, the active handler and what reached the control
// manager.
class TestLoadFileDialog : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    // Created in initTestCase() once the unit runs and kept until the end, since tests plug and
    // pull sticks in the middle of their work and cleanup() pulls what is left.
    std::unique_ptr<sim::UsbStickSim> m_sticks;
    // The finished clips as bytes, tag data included. Tests write copies of them, so each clip is
    // encoded just once.
    QByteArray m_avi;
    QByteArray m_mp4;

    // Installs a browser and drains deletions and events before returning, so that work put off
    // during opening is done when the test takes its first look. Returns null when the
    // installation is refused.
    LoadFileDialog *open(Qdm_ScreenLocation_t location = QDM_SCREEN_LOCATION_WHOLE)
    {
        auto *dialog = new LoadFileDialog(location);
        if (!dialog->Install(-1, true))
            return nullptr;
        drainDeletes();
        drainEvents();
        return dialog;
    }

    // A browser opened on the file at devicePath, as after a load of it.
    LoadFileDialog *openAt(const QString &devicePath, Qdm_ScreenLocation_t location = QDM_SCREEN_LOCATION_WHOLE)
    {
        // The browser opens where LAST_LOAD_DIR points. A path to a file highlights that file; a
        // path ending in a slash opens the folder itself. The sync below lets the setting reach
        // the control manager before the browser is built.
        Settings::setValue(S::LAST_LOAD_DIR, devicePath, Ctl_MsgPayload::APPLY_NORMAL);
        m_unit.sync();
        return open(location);
    }

    // A browser opened in folder with name highlighted.
    LoadFileDialog *openOn(const QString &folder, const QString &name)
    {
        // The slash added here marks the path as a folder. The highlight is set only after
        // opening, and a browser that failed to open is passed on as null.
        LoadFileDialog *dialog = openAt(folder + QLatin1Char('/'));
        if (dialog)
            dialog->fileField()->setSelectedFile(name);
        return dialog;
    }

    // Syncs first, so requests still under way are included, and copies the messages in the order
    // in which they were received. Tests clear the record beforehand when only a later step
    // matters.
    QList<Ctl_Msg> received(int kind)
    {
        m_unit.sync();
        QList<Ctl_Msg> found;
        for (const Ctl_Msg &message : m_unit.controlManager().received())
            if (message.type == kind)
                found << message;
        return found;
    }

    // Collects only boxes titled exactly ERROR!. A refused show request uses the title "ERROR:
    // loading clip!" and has to be asked for separately.
    QStringList errors() { return messageTexts(QStringLiteral("ERROR!")); }

    // Returns the name on success and an empty string otherwise, so a caller checks the size of
    // the result.
    QString picture(const QString &name)
    {
        return savePicture(screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR), name) ? name : QString();
    }

private Q_SLOTS:
    // Runs once. The stick simulator is installed before the main window starts, and the clips are
    // read into memory at the end, after both kinds have been tagged.
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        m_sticks = std::make_unique<sim::UsbStickSim>(DeviceRoot::root());
        QVERIFY(m_sticks->install());
        QVERIFY(startMainWindow());

        // One clip of each kind, tagged as the unit tags them, copied where a
        // test wants one.
        const QByteArray preview = jpegOf(QByteArray(), QSize(160, 120));
        // Kept in /tmp, outside the store that init() removes before each row.
        const QString avi = DeviceRoot::path(QStringLiteral("/tmp/fixture.avi"));
        const QString mp4 = DeviceRoot::path(QStringLiteral("/tmp/fixture.mp4"));
        QVERIFY(QDir().mkpath(QFileInfo(avi).absolutePath()));
        QString error;
        // The clip must be complete before it is tagged, since the preview and the record are
        // added to the finished file. On failure the encoder's own message is printed.
        QVERIFY2(sim::SavedMedia::encodeClip(sim::SavedMedia::syntheticScan(QSize(64, 48)), avi, "avi", &error),
            qPrintable(error));
        // The record names the unit's own model, otherwise the browser would refuse the clip as
        // one from a foreign model.
        QVERIFY(sim::SavedMedia::appendAviChunks(avi, preview, recordBlock(thisModel().toLatin1())));
        QVERIFY2(sim::SavedMedia::encodeClip(sim::SavedMedia::syntheticScan(QSize(64, 48)), mp4, "mp4", &error),
            qPrintable(error));
        QVERIFY(sim::SavedMedia::tagMp4(mp4, preview, recordBlock(thisModel().toLatin1())));
        QFile a(avi), m(mp4);
        QVERIFY(a.open(QIODevice::ReadOnly) && m.open(QIODevice::ReadOnly));
        m_avi = a.readAll();
        m_mp4 = m.readAll();
    }

    // Each row starts with an empty visit folder, the internal location, no patient, PACS upload
    // off, single view and a control manager that accepts each show request.
    void init()
    {
        QVERIFY(QDir(DeviceRoot::path(kRoot)).removeRecursively());
        QVERIFY(QDir().mkpath(DeviceRoot::path(kFolder)));
        // These three are static and outlive the dialogs. Left alone, a stick or a file used by
        // one row would decide where the next row's browser opens.
        LoadFileDialog::s_lastDrive = QStringLiteral("Internal");
        LoadFileDialog::s_lastLoadLocation = QStringLiteral("Internal");
        LoadFileDialog::s_lastFile.clear();
        Settings::setValue(S::LAST_LOAD_DIR, QString(), Ctl_MsgPayload::APPLY_NORMAL);
        Settings::setValue(S::PACS_UPLOAD, QStringLiteral("Off"), Ctl_MsgPayload::APPLY_NORMAL);
        // Without a patient key the Report key stays disabled; tests that need a patient set one
        // themselves.
        Settings::setValue(S::PATIENT_KEY, QString(), Ctl_MsgPayload::APPLY_NORMAL);
        Settings::setValue(S::PATIENT_NAME, QString(), Ctl_MsgPayload::APPLY_NORMAL);
        Settings::setViewMode(QDM_VIEW_MODE_SINGLE, Settings::fullscreen(), false);
        // Status 0 accepts the file. refusedShowsKeepTheBrowserAndUnfreeze() sets other values,
        // which must not carry over.
        m_unit.controlManager().setShowFileStatus(0);
        // The order matters: the sync lets the settings written above arrive, and only then is the
        // record cleared. The other way round they would turn up among the test's own messages.
        m_unit.sync();
        m_unit.clearReceived();
    }

    void cleanup()
    {
        // Sticks a test left plugged are pulled, and seen pulled.
        const bool second = m_sticks->unplug(QStringLiteral("/dev/sdb1"));
        // The second stick was pulled in a statement of its own, because || would skip that call
        // whenever the first stick was there. The wait for an empty USB folder happens only when a
        // stick was really pulled.
        if (m_sticks->unplug(QStringLiteral("/dev/sda1")) || second)
            QTRY_VERIFY_WITH_TIMEOUT(UsbStatus::usbDir(QString()).isEmpty(), 60000);
        // Takes out the handler malformedExtractsAreRefused() puts in; otherwise later loads would
        // be answered with its faulty extract.
        m_unit.controlManager().setHandler(T::CTL_MSG_EXTRACT_METADATA, nullptr);
        bar()->DeleteHandlers<MessageDialog>();
        bar()->DeleteHandlers<RenameFileDialog>();
        bar()->DeleteHandlers<ReviewMenu>();
        bar()->DeleteHandlers<ReviewDialog>();
        bar()->DeleteHandlers<ReportDialog>();
        bar()->DeleteHandlers<SmartDialog>();
        drainDeletes();
        drainEvents();
    }

    // Follows the browser from opening to closing: it freezes scanning when it opens and takes
    // back its own freeze when it closes.
    void opensFrozenWithItsFieldsAndKeys()
    {
        LoadFileDialog *dialog = open();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Review"));
        QCOMPARE(dialog->locationField()->label(), QStringLiteral("Storage Location"));
        QCOMPARE(dialog->locationField()->value(), QStringLiteral("Internal"));
        QCOMPARE(dialog->field(1)->label(), QStringLiteral("PACS Upload"));
        QCOMPARE(dialog->field(2)->label(), QStringLiteral("Sort by"));
        QCOMPARE(dialog->fileField()->rootPath(), kRoot);
        // Listed in slot order. Tests that call a key's method with a fixed number use these
        // positions: Report 2, Delete 4, Rename 6.
        QStringList expected{QStringLiteral("Search"), QStringLiteral("Up Dir"), QStringLiteral("Report"),
            QStringLiteral("Export"), QStringLiteral("Delete"), QStringLiteral("Load"), QStringLiteral("Rename")};
        // One row holds the seven keys and no Back key; two rows keep Back.
        QStringList named = namedKeys(dialog);
        // With one row the list must match in order as well. With two rows only the presence of
        // the seven names and a total of eight are checked, since the order differs there.
        if (Veltrin::SoftKeyRows() == 1) {
            QCOMPARE(named, expected);
        } else {
            QVERIFY(named.size() == 8);
            for (const QString &key : expected)
                QVERIFY2(named.contains(key), qPrintable(key));
        }
        // value(0) gives an empty array when nothing was written, so a missing freeze fails the
        // comparison and does not read past the list.
        QCOMPARE(m_unit.writtenValues(S::SCANNING_FROZEN).value(0), QByteArray("1"));

        // Closing unfreezes what the browser froze.
        m_unit.clearReceived();
        dialog->close(true);
        drainDeletes();
        drainEvents();
        // The whole list is compared: closing must write the setting exactly once, with 0.
        QCOMPARE(m_unit.writtenValues(S::SCANNING_FROZEN), QList<QByteArray>{"0"});
    }

    void keysFollowTheHighlightAndThePatient()
    {
        // A record without a model is enough here, because the file is only highlighted and never
        // loaded.
        QVERIFY(writeFile(kFolder + QStringLiteral("/scan.jpg"), jpegOf(recordBlock(nullptr))));
        LoadFileDialog *dialog = openAt(kFolder + QStringLiteral("/scan.jpg"));
        QVERIFY(dialog);
        FileSystemField *field = dialog->fileField();
        QCOMPARE(field->currentFile(), kFolder + QStringLiteral("/scan.jpg"));
        QVERIFY(dialog->isButtonEnabled(keySlot(dialog, QStringLiteral("Up Dir"))));
        QVERIFY(dialog->isButtonEnabled(keySlot(dialog, QStringLiteral("Rename"))));
        QVERIFY(!dialog->isButtonEnabled(keySlot(dialog, QStringLiteral("Report"))));

        // A report is of a patient of the database: a name alone (a
        // workflow's session) offers none.
        Settings::setValue(S::PATIENT_NAME, QStringLiteral("Rex"), Ctl_MsgPayload::APPLY_NORMAL);
        QVERIFY(!dialog->isButtonEnabled(keySlot(dialog, QStringLiteral("Report"))));
        // The key alone enables Report. The open dialog has to follow the changed setting by
        // itself, for it is neither reopened nor told.
        Settings::setValue(S::PATIENT_KEY, QStringLiteral("3"), Ctl_MsgPayload::APPLY_NORMAL);
        QVERIFY(dialog->isButtonEnabled(keySlot(dialog, QStringLiteral("Report"))));

        // Climbs until cdUp() reports that there is no way up: from the visit folder that is three
        // steps, over Rex and Patients to the root.
        while (field->cdUp()) { }
        QVERIFY(field->atRoot());
        // Up Dir goes off at the location's root, so the browser cannot leave the store.
        QVERIFY(!dialog->isButtonEnabled(keySlot(dialog, QStringLiteral("Up Dir"))));
    }

    void reportNeedsACurrentPatient()
    {
        LoadFileDialog *dialog = open();
        QVERIFY(dialog);
        // Called directly although the key is disabled without a patient, so the method has to
        // make the check itself.
        dialog->report(2);
        drainDeletes();
        drainEvents();
        QCOMPARE(errors(), QStringList{QStringLiteral("No Patient Selected, Please select a Patient")});
        QVERIFY(!bar()->AlreadyThere<ReportDialog>());
        // Removes the error box, so that what follows starts with none open.
        bar()->DeleteHandlers<MessageDialog>();

        // No name is set this time: the key of the patient is all that report() asks for.
        Settings::setValue(S::PATIENT_KEY, QStringLiteral("7"), Ctl_MsgPayload::APPLY_NORMAL);
        dialog->report(2);
        drainDeletes();
        drainEvents();
        QVERIFY(bar()->AlreadyThere<ReportDialog>());
    }

    void searchOpensOnePatientSearch()
    {
        LoadFileDialog *dialog = open();
        QVERIFY(dialog);
        dialog->search();
        drainDeletes();
        drainEvents();
        // The cast gives null when another handler is on top, so this checks that the search both
        // opened and took over the keys.
        auto *search = qobject_cast<ReviewDialog *>(bar()->ActiveHandler());
        QVERIFY(search);
        QCOMPARE(search->mode(), ReviewDialog::REVIEW);
        // The first search is still open; the second call must not put another one on top of it.
        dialog->search();
        drainDeletes();
        drainEvents();
        QCOMPARE(bar()->FindAll<ReviewDialog>().size(), 1);
    }

    // Every refusal before the show request, with the reason under the
    // file's name; the try is remembered all the same.
    void refusedLoadsSayWhy_data()
    {
        // The rows follow the checks from the outside in: the type, the clip's artwork, the
        // record, the model named in it. An empty content stands for a folder, and viewMode 1 for
        // dual view.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("viewMode");
        QTest::addColumn<QString>("reason");
        const QByteArray own = jpegOf(recordBlock(thisModel().toLatin1()));
        // Only folders pass the list's filters without a known extension.
        QTest::newRow("folder") << "visit" << QByteArray() << 0 << "Unsupported file type!";
        QTest::newRow("mp4 without artwork") << "clip.mp4" << QByteArray(4096, 'm') << 0 << "File is corrupted!";
        QTest::newRow("jpeg without record")
            << "plain.jpg" << jpegOf(QByteArray()) << 0 << "Failed to extract meta data";
        QTest::newRow("record without model")
            << "nomodel.jpg" << jpegOf(recordBlock(nullptr)) << 0 << "Failed to load model ID from meta data";
        QTest::newRow("other model") << "foreign.jpg" << jpegOf(recordBlock(otherModel().toLatin1())) << 0
                                     << QStringLiteral("Incompatible file from model %1").arg(otherModel());
        QTest::newRow("unknown model") << "odd.JPG" << jpegOf(recordBlock("XR9")) << 0
                                       << "Incompatible file from model XR9";
        QTest::newRow("bmp in dual view") << "frame.bmp" << QByteArray("BM") << 1 << "File not supported for dual mode";
        Q_UNUSED(own);
    }
    // Each row goes through load() itself, so a refusal must come before any request to show the
    // file. Afterwards the browser is still there to choose something else.
    void refusedLoadsSayWhy()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(int, viewMode);
        QFETCH(QString, reason);
        const QString path = kFolder + QLatin1Char('/') + name;
        // Empty content makes a folder of that name, anything else a file.
        QVERIFY(content.isEmpty() ? QDir().mkpath(DeviceRoot::path(path)) : writeFile(path, content));
        // Pushed before the browser opens, so it is dual view from the start.
        if (viewMode == 1)
            QVERIFY(m_unit.pushValue(S::VIEW_MODE, "1"));
        LoadFileDialog *dialog = openOn(kFolder, name);
        QVERIFY(dialog);
        QCOMPARE(dialog->fileField()->currentFile(), path);
        // Cleared once the browser is open, so the writes and requests checked below come from
        // load() alone.
        m_unit.clearReceived();
        dialog->load();
        drainDeletes();
        drainEvents();
        // The message puts a dot between base name and suffix in any case, so the folder visit,
        // which has no suffix, is reported as "visit." with the dot.
        const QFileInfo info(name);
        QCOMPARE(errors().size(), 1);
        QCOMPARE(errors(),
            (QStringList{
                QStringLiteral("Failed to load %1.%2\n\n%3").arg(info.completeBaseName(), info.suffix(), reason)}));
        // No request to show the file may go out, or the refused file would appear behind the
        // message.
        QVERIFY(received(T::CTL_MSG_SET_SOURCE).isEmpty());
        QVERIFY(bar()->AlreadyThere<LoadFileDialog>());
        // The folder and the corrupted clip are left out of this check. For the other rows the
        // first write since the clearing must be the full device path.
        if (reason != QLatin1String("Unsupported file type!") && reason != QLatin1String("File is corrupted!"))
            QCOMPARE(m_unit.writtenValues(S::LAST_LOAD_DIR).value(0), path.toUtf8());
        if (name == QLatin1String("foreign.jpg"))
            QVERIFY(picture(QStringLiteral("review-load-error")).size());
        QVERIFY(m_unit.pushValue(S::VIEW_MODE, "0"));
    }

    // The extract's count line is checked before any record is read.
    void malformedExtractsAreRefused_data()
    {
        // "too long" really carries the 5000 bytes it announces, so it is turned down for its size
        // and not for a wrong count. "not a number" goes on with a readable MODEL_ID, so only the
        // first line is at fault.
        QTest::addColumn<QByteArray>("extract");
        QTest::newRow("zero") << QByteArray("0\n");
        QTest::newRow("too long") << QByteArray("5000\n") + QByteArray(5000, 'a');
        QTest::newRow("not a number") << QByteArray("x\nMODEL_ID=ZOL3`");
    }
    // The picture itself is sound and of the right model. Only the extract put in its place can
    // cause the refusal, and all three rows must end in the same message.
    void malformedExtractsAreRefused()
    {
        QFETCH(QByteArray, extract);
        const QString path = kFolder + QStringLiteral("/scan.jpg");
        QVERIFY(writeFile(path, jpegOf(recordBlock(thisModel().toLatin1()))));
        // Stands in for the control manager's own extraction. The extract is captured by value
        // because the handler stays installed until cleanup() and so outlives this function's
        // locals.
        m_unit.controlManager().setHandler(T::CTL_MSG_EXTRACT_METADATA, [extract](const Ctl_Msg &request) {
            QFile file(DeviceRoot::path(QStringLiteral("/tmp/meta.raw")));
            if (file.open(QIODevice::WriteOnly))
                file.write(extract);
            // The reply repeats the request with status CPF_OK: the extraction counts as
            // successful, so the browser has to find the fault in the content itself.
            Ctl_Msg reply = request;
            reply.status = CPF_OK;
            return std::optional<Ctl_Msg>(reply);
        });
        LoadFileDialog *dialog = openAt(path);
        QVERIFY(dialog);
        dialog->load();
        drainDeletes();
        drainEvents();
        QCOMPARE(errors(), QStringList{QStringLiteral("Failed to load scan.jpg\n\nFailed to extract meta data")});
        QVERIFY(received(T::CTL_MSG_SET_SOURCE).isEmpty());
    }

    // Covers a blank in the name and extensions in capitals. Of the kind column only one thing is
    // used below: whether it is empty, which means that no record is asked for.
    void aFileOfThisModelIsShownUnderTheReviewMenu_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("kind");
        QTest::newRow("image") << "SCAN 1.JPG" << QByteArray("J");
        QTest::newRow("avi clip") << "clip.avi" << QByteArray("M");
        QTest::newRow("avi clip in capitals") << "CLIP.AVI" << QByteArray("M");
        QTest::newRow("mp4 clip") << "clip.mp4" << QByteArray("M");
        QTest::newRow("bmp without record") << "frame.bmp" << QByteArray();
    }
    // A loaded file puts the review menu on top and only hides the browser, which must come back
    // unchanged when the menu goes.
    void aFileOfThisModelIsShownUnderTheReviewMenu()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, kind);
        const QString path = kFolder + QLatin1Char('/') + name;
        // Ignores case because one row is named CLIP.AVI. The mp4 and bmp rows have lower case
        // names only, so a plain comparison does for them below.
        const bool avi = name.endsWith(QLatin1String(".avi"), Qt::CaseInsensitive);
        const QByteArray content = avi             ? m_avi
            : name.endsWith(QLatin1String(".mp4")) ? m_mp4
            : name.endsWith(QLatin1String(".bmp")) ? QByteArray("BM")
                                                   : jpegOf(recordBlock(thisModel().toLatin1()));
        QVERIFY(writeFile(path, content));
        // Guarded, because the test has to tell a browser that is hidden from one that was
        // deleted.
        QPointer<LoadFileDialog> dialog(openAt(path));
        QVERIFY(dialog);
        m_unit.clearReceived();
        dialog->load();
        drainDeletes();
        drainEvents();
        QVERIFY2(errors().isEmpty(), qPrintable(errors().join(QLatin1Char('|'))));
        // Exactly one extraction for a file with a record and none for the bitmap, which is shown
        // without one.
        QCOMPARE(received(T::CTL_MSG_EXTRACT_METADATA).size(), kind.isEmpty() ? 0 : 1);
        QCOMPARE(received(T::CTL_MSG_SET_SOURCE).size(), 1);
        auto *menu = qobject_cast<ReviewMenu *>(bar()->ActiveHandler());
        QVERIFY(menu);
        // A stored .avi clip, in any case, takes no measuring.
        QCOMPARE(menu->noMeasuring(), avi);
        // The first key is Annotate except for an .avi clip, in step with the menu taking no
        // measuring there.
        QCOMPARE(menu->getButtonName(0) == QLatin1String("Annotate"), !avi);
        QVERIFY(dialog && dialog->dialogWindow()->isHidden());
        QCOMPARE(LoadFileDialog::s_lastFile, path);
        // Only the last value counts: opening has already written 1, and the shown file has to
        // leave the setting at 3.
        QCOMPARE(m_unit.writtenValues(S::SCANNING_FROZEN).last(), QByteArray("3"));
        QCOMPARE(Settings::value(S::LAST_LOAD_DIR).toString(), path);

        // Back on the review menu brings the browser back where it was.
        bar()->DeleteHandlers<ReviewMenu>();
        // The deletion of the menu is carried out here; what brings the browser back follows from
        // it and from the events drained next.
        drainDeletes();
        drainEvents();
        QVERIFY(dialog && dialog->dialogWindow()->isVisible());
        QCOMPARE(dialog->fileField()->currentFile(), path);
    }

    void aHalfOfDualViewClosesTheBrowser()
    {
        const QString path = kFolder + QStringLiteral("/scan.jpg");
        QVERIFY(writeFile(path, jpegOf(recordBlock(thisModel().toLatin1()))));
        // The left half as location is all that differs from a load on the whole screen, where the
        // browser stays hidden behind the menu.
        QPointer<LoadFileDialog> dialog(openAt(path, QDM_SCREEN_LOCATION_LEFT));
        QVERIFY(dialog);
        dialog->load();
        drainDeletes();
        drainEvents();
        // Closed for good and not hidden: no review menu opens in this case, so nothing would
        // bring the browser back.
        QVERIFY(dialog.isNull());
        QVERIFY(!bar()->AlreadyThere<ReviewMenu>());
        // The file shows in its half; the browser's own freeze goes with it,
        // so the other half scans live again.
        const QList<QByteArray> freezes = m_unit.writtenValues(S::SCANNING_FROZEN);
        // The order matters. The load writes 3, and closing then writes 0; with the two swapped
        // the setting would end at 3.
        QCOMPARE(freezes.mid(freezes.size() - 2), (QList<QByteArray>{"3", "0"}));
    }

    // Status 2 and 8 have texts of their own. Any other, here 5, is shown by its number.
    void refusedShowsKeepTheBrowserAndUnfreeze_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("dual") << 2 << "Cannot load this type of file into dual mode.";
        QTest::newRow("decoder busy") << 8
                                      << "Unable to load AVI file. Decoder is in use.\n\nPlease stop the currently "
                                         "running video and try again.";
        QTest::newRow("other") << 5 << "Failed to load with error 5";
    }
    // The file passes the browser's own checks and is turned down by the control manager, so the
    // browser has to undo its freeze and stay open.
    void refusedShowsKeepTheBrowserAndUnfreeze()
    {
        QFETCH(int, status);
        QFETCH(QString, text);
        const QString path = kFolder + QStringLiteral("/clip.avi");
        QVERIFY(writeFile(path, m_avi));
        LoadFileDialog *dialog = openAt(path);
        QVERIFY(dialog);
        m_unit.controlManager().setShowFileStatus(status);
        // Drops the 1 written at opening, so that the single 0 expected below is the answer to the
        // refusal.
        m_unit.clearReceived();
        dialog->load();
        drainDeletes();
        drainEvents();
        // This title differs from the one errors() looks for, so an empty errors() would say
        // nothing here.
        QCOMPARE(messageTexts(QStringLiteral("ERROR: loading clip!")), QStringList{text});
        QVERIFY(bar()->AlreadyThere<LoadFileDialog>());
        QVERIFY(!bar()->AlreadyThere<ReviewMenu>());
        QCOMPARE(m_unit.writtenValues(S::SCANNING_FROZEN), QList<QByteArray>{"0"});
    }

    // The browser opened over an image the freeze key froze, and its show
    // refused: scanning is live again without the key, so the cine menu
    // goes and the key's setting follows the image.
    void aRefusedShowOverAFrozenImageLetsTheFreezeKeyGo()
    {
        const QString path = kFolder + QStringLiteral("/clip.avi");
        QVERIFY(writeFile(path, m_avi));
        // What the freeze key does: it toggles the setting the window follows.
        Settings::setValue(S::FREEZE_BUTTON, true);
        // Makes sure of the starting point: the image is frozen and the cine menu is up before the
        // browser opens. Otherwise the checks at the end could pass with nothing done.
        QVERIFY(Settings::ultrasoundFrozen());
        QVERIFY(bar()->AlreadyThere<CineMenu>());
        LoadFileDialog *dialog = openAt(path);
        QVERIFY(dialog);
        m_unit.controlManager().setShowFileStatus(5);
        dialog->load();
        drainDeletes();
        drainEvents();
        // The three results are stored first and checked last. A failing QVERIFY leaves the
        // function at once, and the freeze and the cine menu would then stay for the next test.
        const bool frozen = Settings::ultrasoundFrozen();
        const bool cineMenu = bar()->AlreadyThere<CineMenu>();
        const bool keyPressed = Settings::value(S::FREEZE_BUTTON).toBool();
        // Takes the freeze back in any case, so that the next test starts with live scanning.
        Settings::setValue(S::FREEZE_BUTTON, false);
        bar()->DeleteHandlers<CineMenu>();
        QVERIFY(!frozen);
        QVERIFY(!cineMenu);
        QVERIFY(!keyPressed);
    }

    void reopensAtTheLastFile()
    {
        // The file in the middle of three: a browser that simply highlighted the first or the last
        // entry would fail.
        const QString path = kFolder + QStringLiteral("/b.jpg");
        QVERIFY(writeFile(kFolder + QStringLiteral("/a.jpg"), jpegOf(recordBlock(thisModel().toLatin1()))));
        QVERIFY(writeFile(path, jpegOf(recordBlock(thisModel().toLatin1()))));
        QVERIFY(writeFile(kFolder + QStringLiteral("/c.jpg"), jpegOf(recordBlock(thisModel().toLatin1()))));
        LoadFileDialog *dialog = openAt(path);
        QVERIFY(dialog);
        // The load, not the opening, is what makes the file the last one used.
        dialog->load();
        drainDeletes();
        drainEvents();
        // The menu goes first, which brings the browser back; then the browser itself is removed.
        // The drains after them make sure that a new one is built below.
        bar()->DeleteHandlers<ReviewMenu>();
        bar()->DeleteHandlers<LoadFileDialog>();
        drainDeletes();
        drainEvents();

        // Opened without a path, so the place has to come from what the earlier load left behind.
        LoadFileDialog *again = open();
        QVERIFY(again);
        QCOMPARE(again->locationField()->value(), QStringLiteral("Internal"));
        QCOMPARE(again->fileField()->currentDir(), kFolder);
        QCOMPARE(again->fileField()->currentFile(), path);
    }

    // Never the whole store: a highlight is needed, and the location's root
    // itself is never offered for deletion.
    void deleteRemovesExactlyTheHighlightedEntry()
    {
        // The blank in the name and a neighbour called "first visit 2" are chosen with care: a
        // deletion that split the path at the blank or matched by its beginning would take the
        // wrong folder.
        const QString visit = kRoot + QStringLiteral("/Patients/Rex/first visit");
        QVERIFY(writeFile(visit + QStringLiteral("/a.jpg"), "a"));
        // A file one level further down, so the whole tree has to go and not just the files
        // directly in the folder.
        QVERIFY(writeFile(visit + QStringLiteral("/inner/b.jpg"), "b"));
        QVERIFY(writeFile(kRoot + QStringLiteral("/Patients/Rex/first visit 2/c.jpg"), "c"));
        LoadFileDialog *dialog = openOn(kRoot + QStringLiteral("/Patients/Rex"), QStringLiteral("first visit"));
        QVERIFY(dialog);
        FileSystemField *field = dialog->fileField();
        QCOMPARE(field->currentFile(), visit);

        dialog->askDelete(4);
        drainDeletes();
        drainEvents();
        // The question names the path from the store's root, without the device folders above it.
        QCOMPARE(messageTexts(QStringLiteral("Delete?")),
            QStringList{QStringLiteral("Really delete /Patients/Rex/first visit?")});
        auto *question = bar()->Find<MessageDialog>();
        QVERIFY(question);
        // Answers by the method's name, as the Yes key would. Both objects live in the same
        // thread, so the call has returned before the drain starts.
        QMetaObject::invokeMethod(question, "yes");
        drainDeletes();
        drainEvents();
        // The folder must be gone while the similar neighbour and the other visit folder remain.
        QVERIFY(!QFileInfo::exists(DeviceRoot::path(visit)));
        QVERIFY(QFileInfo::exists(DeviceRoot::path(kRoot + QStringLiteral("/Patients/Rex/first visit 2/c.jpg"))));
        QVERIFY(QFileInfo::exists(DeviceRoot::path(kFolder)));
    }

    void deleteRefusesTheRootAndNoHighlight()
    {
        // Empties the store, the visit folder from init() included, so that the only folder at
        // hand is an empty one.
        QVERIFY(QDir(DeviceRoot::path(kRoot)).removeRecursively());
        QVERIFY(QDir().mkpath(DeviceRoot::path(kRoot + QStringLiteral("/Patients/Rex/empty"))));
        LoadFileDialog *dialog = openAt(kRoot + QStringLiteral("/Patients/Rex/empty/"));
        QVERIFY(dialog);
        FileSystemField *field = dialog->fileField();
        QCOMPARE(field->currentDir(), kRoot + QStringLiteral("/Patients/Rex/empty"));
        // No rows means no highlight, the condition this test needs.
        QCOMPARE(field->rowCount(), 0);
        dialog->askDelete(4);
        drainDeletes();
        drainEvents();
        QCOMPARE(errors().size(), 1);
        QVERIFY(messageTexts(QStringLiteral("Delete?")).isEmpty());
        // Skips the question on purpose. With nothing highlighted, the deletion must not fall back
        // on the folder shown or on the root.
        dialog->deleteFiles();
        QVERIFY(QFileInfo::exists(DeviceRoot::path(kRoot + QStringLiteral("/Patients/Rex/empty"))));
        QVERIFY(QFileInfo::exists(DeviceRoot::path(kRoot)));
    }

    // A stick plugged or pulled while "Really delete ...?" stands: Yes
    // removes what the question named and nothing else. A stick plugged
    // leaves the internal list and its highlight as they were; the stick
    // shown pulled lists the browser anew at the internal root, with
    // something else highlighted at Yes, and a file gone with its stick is
    // reported, never taken for deleted.
    void deleteRemovesWhatTheQuestionNamedAfterADriveChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("stick plugged") << "plug";
        QTest::newRow("stick pulled") << "unplug";
    }
    // The two rows plug or pull the stick at the same point, between question and answer. The
    // files below both places are listed before Yes and compared after it.
    void deleteRemovesWhatTheQuestionNamedAfterADriveChange()
    {
        QFETCH(QString, change);
        const bool unplug = change == QLatin1String("unplug");
        const QString stick = QStringLiteral("/dev/sda1");
        // The pull row plugs the stick before the browser opens, the plug row only while the
        // question stands.
        const auto plug = [&] {
            return m_sticks->plug(stick, QStringLiteral("KINGSTON"), QStringLiteral("1234-ABCD"));
        };
        // b.jpg lies between two others, so a highlight that slipped by one entry would remove a
        // neighbour and be noticed.
        for (const char *name : {"a.jpg", "b.jpg", "c.jpg"})
            QVERIFY(writeFile(kFolder + QLatin1Char('/') + QLatin1String(name), "x"));
        QVERIFY(writeFile(QStringLiteral("/media/sda1/on stick.jpg"), "x"));
        QString named = kFolder + QStringLiteral("/b.jpg");
        LoadFileDialog *dialog = nullptr;
        if (unplug) {
            QVERIFY(plug());
            QTRY_VERIFY_WITH_TIMEOUT(!UsbStatus::usbDir(QString()).isEmpty(), 60000);
            named = QStringLiteral("/media/sda1/on stick.jpg");
            dialog = open();
            QVERIFY(dialog);
            // Chooses the first stick offered. value(0) yields an empty name if there is none, and
            // the check of the current file below then fails.
            dialog->locationField()->setValue(UsbStatus::setupDriveButtons(nullptr, false).value(0));
            drainDeletes();
            drainEvents();
            dialog->fileField()->setSelectedFile(named);
        } else {
            dialog = openOn(kFolder, QStringLiteral("b.jpg"));
            QVERIFY(dialog);
        }
        FileSystemField *field = dialog->fileField();
        // The question will name this entry, so the highlight has to be right before it is asked.
        QCOMPARE(field->currentFile(), named);
        dialog->askDelete(4);
        drainDeletes();
        drainEvents();
        QCOMPARE(messageTexts(QStringLiteral("Delete?")).size(), 1);

        if (unplug) {
            // The list is read anew at the change: the highlight moves away.
            QVERIFY(m_sticks->unplug(stick));
            // Yes may be given only after the highlight has moved; before that the test could not
            // tell the named file from the highlighted one.
            QTRY_VERIFY(field->currentFile() != named);
        } else {
            // The scan that lists the stick has ended once it is offered.
            QVERIFY(plug());
            QTRY_VERIFY_WITH_TIMEOUT(!UsbStatus::usbDir(QString()).isEmpty(), 60000);
            drainEvents();
            // Plugging a stick must not move the highlight in the internal list.
            QCOMPARE(field->currentFile(), named);
        }
        // Both lists are taken after the drive change and before the answer, so any difference
        // later is the work of Yes alone.
        const QStringList internal = entriesBelow(kRoot);
        const QStringList media = entriesBelow(QStringLiteral("/media"));

        auto *question = bar()->Find<MessageDialog>();
        QVERIFY(question);
        QMetaObject::invokeMethod(question, "yes");
        drainDeletes();
        drainEvents();
        QStringList left = internal;
        if (unplug) {
            // The file went with its stick. The message names it without its folder, and nothing
            // else may be removed in its place.
            QCOMPARE(errors(), QStringList{QStringLiteral("Unable to delete on stick.jpg")});
        } else {
            QVERIFY(errors().isEmpty());
            // Cuts the root and the slash after it, leaving Patients/Rex/2026Dec12_09.30/b.jpg,
            // the form in which the list holds it. removeOne() is false if the file was missing
            // even before Yes, which would make the comparison worthless.
            QVERIFY(left.removeOne(named.mid(kRoot.size() + 1)));
        }
        QCOMPARE(entriesBelow(kRoot), left);
        // On the media side nothing may change in either row.
        QCOMPARE(entriesBelow(QStringLiteral("/media")), media);
    }

    void renameOffersTheHighlightedName()
    {
        const QString path = kFolder + QStringLiteral("/scan 1.jpg");
        QVERIFY(writeFile(path, jpegOf(QByteArray())));
        LoadFileDialog *dialog = openAt(path);
        QVERIFY(dialog);
        // Slot 6 is Rename when the keys lie in one row.
        dialog->rename(6);
        drainDeletes();
        drainEvents();
        auto *rename = qobject_cast<RenameFileDialog *>(bar()->ActiveHandler());
        QVERIFY(rename);
        // The dialog offers the base name with the blank turned into an underscore and keeps the
        // extension apart, so that it stays as it was: scan 1.jpg becomes scan_1 and .jpg.
        QCOMPARE(rename->nameField()->value(), QStringLiteral("scan_1"));
        QCOMPARE(rename->extension(), QStringLiteral(".jpg"));
        rename->nameField()->setValue(QStringLiteral("scan_1"));
        rename->renameFile();
        drainDeletes();
        drainEvents();
        QVERIFY(QFileInfo::exists(DeviceRoot::path(kFolder + QStringLiteral("/scan_1.jpg"))));
        // The list is read again once the rename dialog is gone.
        QVERIFY(
            !dialog->fileField()->folderList()->findItems(QStringLiteral("scan_1.jpg"), Qt::MatchExactly).isEmpty());
    }

    // Rename acts on the highlighted entry: with none (an empty folder, an
    // empty stick) it is not offered, and does nothing if called.
    void renameNeedsAHighlightedEntry_data()
    {
        // An empty stick differs from an empty folder in that the location's root itself has no
        // entries.
        QTest::addColumn<bool>("onStick");
        QTest::newRow("empty folder") << false;
        QTest::newRow("empty stick") << true;
    }
    // Checks both ways in: the key is disabled, and the method, called all the same, opens no
    // dialog and reports no error.
    void renameNeedsAHighlightedEntry()
    {
        QFETCH(bool, onStick);
        LoadFileDialog *dialog = nullptr;
        if (onStick) {
            QVERIFY(m_sticks->plug(QStringLiteral("/dev/sda1"), QStringLiteral("KINGSTON"), QStringLiteral("1")));
            QTRY_VERIFY_WITH_TIMEOUT(!UsbStatus::usbDir(QString()).isEmpty(), 60000);
            dialog = open();
            QVERIFY(dialog);
            dialog->locationField()->setValue(UsbStatus::setupDriveButtons(nullptr, false).value(0));
            drainDeletes();
            drainEvents();
            // Confirms that the browser really changed over to the stick, so the empty list below
            // is the stick's and not that of the internal store.
            QCOMPARE(dialog->fileField()->rootPath(), QStringLiteral("/media/sda1"));
        } else {
            QVERIFY(QDir().mkpath(DeviceRoot::path(kFolder + QStringLiteral("/empty"))));
            dialog = openAt(kFolder + QStringLiteral("/empty/"));
            QVERIFY(dialog);
            QCOMPARE(dialog->fileField()->currentDir(), kFolder + QStringLiteral("/empty"));
        }
        QCOMPARE(dialog->fileField()->rowCount(), 0);
        const int rename = keySlot(dialog, QStringLiteral("Rename"));
        QVERIFY(!dialog->isButtonEnabled(rename));
        // Called past the disabled key, so the method's own check for a highlight is tested.
        dialog->rename(rename);
        drainDeletes();
        drainEvents();
        QVERIFY(!bar()->AlreadyThere<RenameFileDialog>());
        QVERIFY(errors().isEmpty());
    }

    // A drive scan while the browser is open leaves the storage location
    // the user chose, the folder shown and the entry the user highlighted
    // there (not the one the browser opened on): every scan ends with
    // drivesChanged(), a change found or not, and Select must load what
    // the user picked.
    void aDriveScanKeepsTheChosenLocation_data()
    {
        // The second stick is used and not the first, so a browser that fell back on the first
        // drive offered would be noticed.
        QTest::addColumn<int>("drive"); // of the mounted drives; -1: internal
        QTest::addColumn<QString>("folder"); // the folder browsed, under the location's root
        QTest::newRow("internal") << -1 << kFolder;
        QTest::newRow("second stick") << 1 << QStringLiteral("/media/sdb1/visit");
    }
    // Picks an entry by keypad, runs a scan in which no stick changes, and expects location, root,
    // folder and highlight to be the same as before.
    void aDriveScanKeepsTheChosenLocation()
    {
        QFETCH(int, drive);
        QFETCH(QString, folder);
        QVERIFY(m_sticks->plug(QStringLiteral("/dev/sda1"), QStringLiteral("KINGSTON"), QStringLiteral("1")));
        QVERIFY(m_sticks->plug(QStringLiteral("/dev/sdb1"), QStringLiteral("SANDISK"), QStringLiteral("2")));
        // Waits for both sticks, since the choice below goes by their position in this list.
        QTRY_COMPARE_WITH_TIMEOUT(UsbStatus::setupDriveButtons(nullptr, false).size(), 2, 60000);
        QVERIFY(writeFile(kFolder + QStringLiteral("/scan.jpg"), jpegOf(QByteArray())));
        QVERIFY(writeFile(folder + QStringLiteral("/a first.jpg"), jpegOf(QByteArray())));
        QVERIFY(writeFile(folder + QStringLiteral("/picked.jpg"), jpegOf(QByteArray())));
        // Opens on scan.jpg, the entry that must not return as the highlight after the scan.
        LoadFileDialog *dialog = openAt(kFolder + QStringLiteral("/scan.jpg"));
        QVERIFY(dialog);
        const QString location =
            drive < 0 ? QStringLiteral("Internal") : UsbStatus::setupDriveButtons(nullptr, false).value(drive);
        dialog->locationField()->setValue(location);
        drainDeletes();
        drainEvents();
        QCOMPARE(dialog->locationField()->value(), location);
        FileSystemField *field = dialog->fileField();
        const QString root = field->rootPath();
        // Guards the table: the folder named in the row has to lie below the root of the location
        // chosen.
        QVERIFY(folder.startsWith(root + QLatin1Char('/')));
        // Into the folder with the keypad, then down its list from the
        // first entry to the next.
        if (field->currentDir() != folder) {
            // Reached when the browser stands at the location's root, as on the stick just chosen.
            // The folder is highlighted and the right arrow key goes into it.
            QCOMPARE(field->currentDir(), root);
            field->setSelectedFile(folder);
            keypadKey(Qt::Key_Right);
        }
        QCOMPARE(field->currentDir(), folder);
        field->setSelectedFile(QStringLiteral("a first.jpg"));
        // The highlight is moved with the key, as a user would do it, from "a first.jpg" to the
        // next entry, picked.jpg.
        keypadKey(Qt::Key_Down);
        QCOMPARE(field->currentFile(), folder + QStringLiteral("/picked.jpg"));

        // The spy is connected before the scan is asked for, so the signal cannot come too early
        // to be seen.
        QSignalSpy scanned(UsbDrives::instance(), &UsbDrives::drivesChanged);
        // Asks for a scan without plugging or pulling anything, the case in which the browser has
        // no reason to change.
        UsbDrives::instance()->mountChanged();
        QVERIFY(scanned.wait(60000));
        // The signal only marks the end of the scan; events the browser posted in answer to it
        // still have to run before the checks.
        drainEvents();
        QCOMPARE(dialog->locationField()->value(), location);
        QCOMPARE(LoadFileDialog::s_lastDrive, location);
        QCOMPARE(field->rootPath(), root);
        QCOMPARE(field->currentDir(), folder);
        QCOMPARE(field->currentFile(), folder + QStringLiteral("/picked.jpg"));
    }

    void exportNeedsAStickOrSomethingToSend()
    {
        // A folder whose only file is a text file: there is something highlighted but no picture
        // or clip in it.
        QVERIFY(writeFile(kFolder + QStringLiteral("/visit/notes.txt"), "x"));
        LoadFileDialog *dialog = openOn(kFolder, QStringLiteral("visit"));
        QVERIFY(dialog);
        dialog->exportFiles();
        drainDeletes();
        drainEvents();
        QCOMPARE(errors(), QStringList{QStringLiteral("Please insert USB drive")});
        // Without this the first error would still be among the results of the second call.
        bar()->DeleteHandlers<MessageDialog>();

        // With PACS upload on, no stick is asked for any more. The export now gets as far as
        // looking for files to send, and finds none.
        Settings::setValue(S::PACS_UPLOAD, QStringLiteral("On"), Ctl_MsgPayload::APPLY_NORMAL);
        dialog->exportFiles();
        drainDeletes();
        drainEvents();
        QCOMPARE(errors(), QStringList{QStringLiteral("Nothing to export!")});
    }

    void aStickIsOfferedAndItsLossFallsBackToInternal()
    {
        QVERIFY(m_sticks->plug(QStringLiteral("/dev/sda1"), QStringLiteral("KINGSTON"), QStringLiteral("1234-ABCD")));
        QTRY_VERIFY_WITH_TIMEOUT(!UsbStatus::usbDir(QString()).isEmpty(), 60000);
        QVERIFY(writeFile(QStringLiteral("/media/sda1/from stick.jpg"), jpegOf(QByteArray())));
        LoadFileDialog *dialog = open();
        QVERIFY(dialog);
        // Also checks that the one stick is offered once, so drives.at(0) below is safe to read.
        const QStringList drives = UsbStatus::setupDriveButtons(nullptr, false);
        QCOMPARE(drives.size(), 1);
        dialog->locationField()->setValue(drives.at(0));
        drainDeletes();
        drainEvents();
        FileSystemField *field = dialog->fileField();
        QCOMPARE(field->rootPath(), QStringLiteral("/media/sda1"));
        QVERIFY(field->titleLabel()->text().startsWith(QStringLiteral("USB")));
        // The choice is kept in the static, too, which is what a browser opened later goes by.
        QCOMPARE(LoadFileDialog::s_lastDrive, drives.at(0));

        QVERIFY(m_sticks->unplug(QStringLiteral("/dev/sda1")));
        // Waits for the remembered drive and then checks the location field and the root without
        // waiting, so all three have to change together.
        QTRY_COMPARE(LoadFileDialog::s_lastDrive, QStringLiteral("Internal"));
        QCOMPARE(dialog->locationField()->value(), QStringLiteral("Internal"));
        QCOMPARE(field->rootPath(), kRoot);
    }

    // The pictures of the browser: each preview kind, whole in its frame and
    // on the screen, a folder's inner list, and a clip whose artwork cannot
    // be read.
    void pictures_data()
    {
        // One row for each kind of preview. The shot column is the name under which the picture is
        // saved.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shot");
        QTest::newRow("jpeg") << "scan.jpg"
                              << "review-jpeg";
        // A stored screen of this model, side bar, date and soft keys and all.
        QTest::newRow("stored screen") << "screen.jpg"
                                       << "review-stored-screen";
        QTest::newRow("avi") << "clip.avi"
                             << "review-avi";
        QTest::newRow("mp4") << "clip.mp4"
                             << "review-mp4";
        QTest::newRow("broken mp4") << "broken.mp4"
                                    << "review-invalid-mp4";
        QTest::newRow("folder") << "visit"
                                << "review-folder";
    }
    // Each row writes the same set of files and highlights another one, so the saved pictures
    // differ in the highlight and the preview and not in the list.
    void pictures()
    {
        QFETCH(QString, name);
        QFETCH(QString, shot);
        const QSize screen(Veltrin::getScreenWidth(), Veltrin::getScreenHeight());
        QVERIFY(writeFile(kFolder + QStringLiteral("/scan.jpg"), jpegOf(QByteArray())));
        QVERIFY(writeFile(kFolder + QStringLiteral("/screen.jpg"),
            sim::SavedMedia::encodeJpeg(storedScreen(screen), QByteArray())));
        QVERIFY(writeFile(kFolder + QStringLiteral("/clip.avi"), m_avi));
        QVERIFY(writeFile(kFolder + QStringLiteral("/clip.mp4"), m_mp4));
        // Sixty-four bytes of filler with the right extension: the file passes the list's filter,
        // but no artwork can be read from it.
        QVERIFY(writeFile(kFolder + QStringLiteral("/broken.mp4"), QByteArray(64, 'x')));
        QVERIFY(writeFile(kFolder + QStringLiteral("/visit/inner.jpg"), jpegOf(QByteArray())));
        LoadFileDialog *dialog = openOn(kFolder, name);
        QVERIFY(dialog);
        FileSystemField *field = dialog->fileField();
        QCOMPARE(field->currentFile(), kFolder + QLatin1Char('/') + name);
        // Asks for the preview directly, so the test need not wait for the browser to come round
        // to it.
        field->updatePreview();
        drainDeletes();
        drainEvents();
        // Taken once and used again below, so the pixels counted there are the ones in the saved
        // picture.
        const QImage shown = screenPicture(MainWindow::Instance());
        QVERIFY(savePicture(shown, QStringLiteral(SCREENS_DIR), shot));
        if (name == QLatin1String("visit")) {
            QVERIFY(field->innerList()->isVisible());
            // The inner list shows what the highlighted folder holds, here just inner.jpg.
            QCOMPARE(field->innerList()->count(), 1);
        } else if (name == QLatin1String("broken.mp4")) {
            QCOMPARE(field->previewLabel()->text(), QStringLiteral("Invalid or Corrupted MP4"));
        } else {
            QLabel *preview = field->previewLabel();
            QVERIFY(preview->isVisible());
            QVERIFY(!preview->pixmap().isNull());
            // The whole picture lies in its frame, inside the browser's rows
            // and on the screen, at the stored picture's proportions.
            const QSize scaled = preview->pixmap().deviceIndependentSize().toSize();
            const QRect frame = preview->contentsRect();
            // A label does not tell where it draws its pixmap, so the place is worked out from its
            // alignment and layout direction in the same manner.
            const QRect drawn = QStyle::alignedRect(preview->layoutDirection(),
                QStyle::visualAlignment(preview->layoutDirection(), preview->alignment()), scaled, frame);
            // A pixmap larger than the label's contents would be cut off when drawn. Its aligned
            // rectangle then sticks out of the frame and fails here, with both sizes in the
            // message.
            QVERIFY2(frame.contains(drawn),
                qPrintable(QStringLiteral("%1x%2 in %3x%4")
                               .arg(scaled.width())
                               .arg(scaled.height())
                               .arg(frame.width())
                               .arg(frame.height())));
            const QRect placed = Picture::placeOf(preview, drawn);
            const QWidget *rows = dialog->dialogWindow()->rowsArea()->viewport();
            // The label could lie whole in its frame and still be scrolled partly out of sight, so
            // the place is also checked against the visible part of the rows.
            QVERIFY(Picture::placeOf(rows).contains(placed));
            QVERIFY2(QRect(QPoint(0, 0), screen).contains(placed),
                qPrintable(QStringLiteral("(%1, %2) %3x%4")
                               .arg(placed.x())
                               .arg(placed.y())
                               .arg(placed.width())
                               .arg(placed.height())));
            // Only stills can be loaded again here to compare their proportions; the clips show
            // artwork stored inside them.
            if (name.endsWith(QLatin1String(".jpg"))) {
                QImage stored;
                // The products are compared crosswise to avoid dividing. A 320x240 picture shown
                // at 200x150 gives 48000 on both sides; at 200x151 the difference is 320, just
                // within the limit, and at 200x152 it is 640 and fails.
                QVERIFY(stored.load(DeviceRoot::path(kFolder + QLatin1Char('/') + name)));
                // Within a pixel either way.
                QVERIFY(qAbs(scaled.width() * stored.height() - scaled.height() * stored.width())
                    <= qMax(stored.width(), stored.height()));
            }
            if (name == QLatin1String("screen.jpg")) {
                // The stored side bar and soft keys are on the screen, down
                // the preview's right edge and along its bottom.
                const QRect rightEdge(placed.right() - 1, placed.top(), 1, placed.height());
                // Both strips are one pixel thick and lie one pixel inside the outermost row or
                // column, since QRect's right() and bottom() already name the last pixel.
                const QRect bottomEdge(placed.left(), placed.bottom() - 1, placed.width(), 1);
                // Nine tenths are enough, which leaves room for pixels blended by the scaling. A
                // preview 200 pixels high needs 180 white ones; one cut off at the right would
                // show the scan there.
                QVERIFY(Picture::whitePixels(shown, rightEdge) >= placed.height() * 9 / 10);
                QVERIFY(Picture::whitePixels(shown, bottomEdge) >= placed.width() * 9 / 10);
            }
        }
    }
};

// QTEST_MAIN creates the application object the widgets need. The moc output is included after it
// because the class is declared in this source file.
QTEST_MAIN(TestLoadFileDialog)
#include "tst_loadfiledialog.moc"
