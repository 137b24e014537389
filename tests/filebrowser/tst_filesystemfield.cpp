// The file-browser field: what it lists (and never lists), where its keys
// take it and which ones it leaves to the dialog, the previews it shows once
// the highlight rests, and a start folder that can never lead it out of its
// root.

#include "FrontEndTest.h"

#include "Cfg_Settings.h"
#include "Ctl_MsgLayouts.h"
#include "DeviceRoot.h"
#include "FileSystemField.h"
#include "SavedMedia.h"
#include "Settings.h"
#include "TreeViewSystemField.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {
using S = Cfg_Settings;
using T = Ctl_MsgTypes;
namespace A = Ctl_Args;

// Both constants are paths as the device sees them. The field is handed them as they stand, while
// each direct file access in the tests must first go through host(), or it would touch the real
// path of the machine running the tests.
const QString kStore = QStringLiteral("/home/root/veltrin_data");
const QString kBrowse = kStore + QStringLiteral("/Browse");

QString host(const QString &devicePath)
{
    return DeviceRoot::path(devicePath);
}

// mkpath makes missing parents too and succeeds when the folder is already there, so a test may
// ask for "/B" and then "/B/x", or repeat a folder that another test left behind.
bool makeDir(const QString &devicePath)
{
    return QDir().mkpath(host(devicePath));
}

// The parent folder must exist already. The size comparison also holds for empty content, where
// write returns 0 and the size is 0, so the empty-file row passes. The file is closed on return,
// so its bytes are on disk before the field looks at it.
bool writeFile(const QString &devicePath, const QByteArray &bytes)
{
    QFile file(host(devicePath));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// QFile::link wants the existing target first and the new link second, and it fails if the link's
// name is taken. Links made under kBrowse find their names free because init() clears that folder
// before each row.
bool link(const QString &target, const QString &linkDevicePath)
{
    return QFile::link(host(target), host(linkDevicePath));
}

// Keeps the order of the rows, so comparing the result with a list checks the sorting as well as
// the contents.
QStringList texts(const QListWidget *list)
{
    QStringList all;
    for (int row = 0; row < list->count(); ++row)
        all << list->item(row)->text();
    return all;
}

// Gives a null string when nothing is highlighted, so that a comparison fails with a message
// instead of reading through a null item.
QString currentText(const QListWidget *list)
{
    return list->currentItem() ? list->currentItem()->text() : QString();
}
} // namespace

// Each test fills kBrowse with files, builds a field on it with open(), and then either calls the
// field directly or gives the folder list the focus and sends keys with press(). The front-end
// unit lives as long as the test object, so settings and handlers changed by one test last until
// init() or cleanup() puts them back.
class TestFileSystemField : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    // Declared before the field so that it is destroyed after it. The field is built on this
    // window and its widgets sit in the window's layout.
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<FileSystemField> m_field;
    // Saved files as the control manager writes them, made once.
    QByteArray m_jpeg, m_avi, m_mp4;

    // Replaces the field of any earlier call. The returned pointer is only borrowed from m_field
    // and is dead after the next open() or cleanup(). With the default id, S::INVALID, the field
    // stands for no setting; a test that stores the value must pass a real one.
    FileSystemField *open(const QString &root, const QString &start, bool checkable = false,
        const QStringList &filters = {}, const QString &label = QString(), S::SettingId id = S::INVALID)
    {
        // The old field must go while its window still stands, since the assignment below destroys
        // that window.
        m_field.reset();
        m_window = std::make_unique<QWidget>();
        auto *grid = new QGridLayout(m_window.get());
        m_field = std::make_unique<FileSystemField>(m_window.get(), id, root, start, filters, checkable, label);
        m_field->AddToLayout(grid, 0, 0);
        return m_field.get();
    }

    // Shows the field's window with the folder list focused, as a dialog
    // does once the field is its current one.
    bool focus()
    {
        // Keyboard focus is only given to widgets in an active window, so without this the
        // hasFocus() check below could not hold.
        if (!showActive(m_window.get()))
            return false;
        // The focus is requested from the field but checked on the folder list, because the field
        // takes keys only while that list has the focus.
        return m_field->setFocus() && m_field->folderList()->hasFocus();
    }

    // A key pressed on the focused folder list; true when the field took it.
    bool press(int key)
    {
        // The event goes straight to the filter and not through the application. A key the field
        // refuses therefore never reaches the list's own key handling, and any change of row or
        // folder after press() is the field's own doing.
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        return m_field->eventFilter(m_field->folderList(), &event);
    }

    // Makes the control manager answer requests for the script tests with the given text. The
    // reply starts as a copy of the request, so whatever is not set here stays as it was asked.
    // The text is captured by value because the handler outlives this call; cleanup() takes the
    // handler away.
    void answerLuaTests(const QByteArray &text)
    {
        m_unit.controlManager().setHandler(T::CTL_MSG_GET_LUA_TESTS, [text](const Ctl_Msg &request) {
            Ctl_Msg reply = request;
            reply.status = CPF_OK;
            A::encode(A::Text{text}, reply);
            return std::optional<Ctl_Msg>(reply);
        });
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        // The size matters later: the preview tests expect 64 x 48 back from the clips and the
        // same shape in the scaled preview.
        const QImage picture = sim::SavedMedia::syntheticScan(QSize(64, 48));
        // The literal's own terminator is not part of the byte array, so the zero byte is added
        // explicitly to make the record end with one.
        const QByteArray record = QByteArrayLiteral("Metadat1PATIENT_NAME=Rex`") + '\0';
        m_jpeg = sim::SavedMedia::encodeJpeg(picture, record);
        QVERIFY(!m_jpeg.isEmpty());
        // The folder and the clips in it vanish when this function returns, which is why their
        // bytes are read into members that the tests write out again.
        QTemporaryDir made;
        QString error;
        const QString avi = made.filePath(QStringLiteral("clip.avi"));
        const QString mp4 = made.filePath(QStringLiteral("clip.mp4"));
        QVERIFY2(sim::SavedMedia::encodeClip(picture, avi, "avi", &error), qPrintable(error));
        // Works on the clip already on disk, as tagMp4 does below, so both must come after
        // encodeClip and before the files are read back.
        QVERIFY(sim::SavedMedia::appendAviChunks(avi, sim::SavedMedia::encodeJpeg(picture), record));
        QVERIFY2(sim::SavedMedia::encodeClip(picture, mp4, "mp4", &error), qPrintable(error));
        QVERIFY(sim::SavedMedia::tagMp4(mp4, sim::SavedMedia::encodeJpeg(picture), record));
        QFile a(avi), m(mp4);
        QVERIFY(a.open(QIODevice::ReadOnly) && m.open(QIODevice::ReadOnly));
        m_avi = a.readAll();
        m_mp4 = m.readAll();
    }

    // Runs before every data row, not once for each function. removeRecursively also succeeds on a
    // folder that does not exist, so the first run passes. It removes links without following
    // them. Only kBrowse is cleared: whatever a test makes elsewhere under kStore it has to remove
    // itself.
    void init()
    {
        QVERIFY(QDir(host(kBrowse)).removeRecursively());
        QVERIFY(makeDir(kBrowse));
        // Without this a patient pushed by one row, such as "Zed", would still be set for the
        // tests that follow.
        QVERIFY(m_unit.pushValue(S::PATIENT_DIRECTORY, ""));
    }

    // Runs after failed tests too, so a field left by a check that returned early is still
    // destroyed in the right order, before its window.
    void cleanup()
    {
        m_field.reset();
        m_window.reset();
        m_unit.controlManager().setHandler(T::CTL_MSG_GET_LUA_TESTS, nullptr);
    }

    void previewFollowsTheNameInLowerCase_data()
    {
        // The folder is a subfolder of kBrowse, or kBrowse itself when empty. The content column
        // is a key into the test's table of bytes, and the last column is one of "picture", "mp4
        // text" and "nothing".
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("shows");
        QTest::newRow("image") << ""
                               << "scan.jpg"
                               << "jpeg"
                               << "picture";
        QTest::newRow("AVI clip") << ""
                                  << "clip.avi"
                                  << "avi"
                                  << "picture";
        QTest::newRow("upper-case AVI") << ""
                                        << "clip.AVI"
                                        << "avi"
                                        << "picture";
        QTest::newRow("MP4 clip") << ""
                                  << "clip.mp4"
                                  << "mp4"
                                  << "picture";
        // A ".mp4" anywhere in the name is enough to have the file read as an MP4, even with
        // another extension at the end. The bytes are a good JPEG, but they are no MP4, so the
        // error text appears and not the picture.
        QTest::newRow("image named .mp4 inside") << ""
                                                 << "a.mp4.jpg"
                                                 << "jpeg"
                                                 << "mp4 text";
        QTest::newRow("corrupt MP4") << ""
                                     << "broken.mp4"
                                     << "garbage"
                                     << "mp4 text";
        QTest::newRow("truncated image") << ""
                                         << "cut.jpg"
                                         << "cut jpeg"
                                         << "nothing";
        // Cutting the last 200 bytes damages the end of the file, after the clip itself was
        // written. Unlike a broken MP4, a broken AVI shows no text at all.
        QTest::newRow("truncated AVI") << ""
                                       << "cut.avi"
                                       << "cut avi"
                                       << "nothing";
        QTest::newRow("empty file") << ""
                                    << "empty.jpg"
                                    << ""
                                    << "nothing";
        // The match takes in the folders of the path, not just the file's own name:
        // "old.avi/scan.jpg" is handled as an AVI, and a JPEG read that way gives no preview.
        QTest::newRow("image in a folder named .avi") << "old.avi"
                                                      << "scan.jpg"
                                                      << "jpeg"
                                                      << "nothing";
    }
    void previewFollowsTheNameInLowerCase()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, content);
        QFETCH(QString, shows);
        // value() returns empty bytes for a key that is not in this table, so a mistyped content
        // name in a row would quietly test an empty file.
        const QHash<QString, QByteArray> bytes{{"jpeg", m_jpeg}, {"avi", m_avi}, {"mp4", m_mp4},
            {"garbage", QByteArray(300, 'g')}, {"cut jpeg", m_jpeg.left(m_jpeg.size() / 2)},
            {"cut avi", m_avi.left(m_avi.size() - 200)}, {"", QByteArray()}};
        const QString dir = folder.isEmpty() ? kBrowse : kBrowse + QLatin1Char('/') + folder;
        QVERIFY(makeDir(dir));
        QVERIFY(writeFile(dir + QLatin1Char('/') + name, bytes.value(content)));

        FileSystemField *field = open(kBrowse, dir);
        // The file is alone in its folder, so it must be highlighted as soon as the field opens,
        // without any key or selection.
        QCOMPARE(field->currentFile(), dir + QLatin1Char('/') + name);
        // Called directly, so these rows test what is shown without waiting for the delay that key
        // presses start.
        field->updatePreview();
        QLabel *preview = field->previewLabel();
        QVERIFY(field->innerList()->isHidden());
        if (shows == QLatin1String("nothing")) {
            QVERIFY(preview->isHidden());
        } else if (shows == QLatin1String("mp4 text")) {
            QVERIFY(!preview->isHidden());
            QCOMPARE(preview->text(), QStringLiteral("Invalid or Corrupted MP4"));
        } else {
            QVERIFY(!preview->isHidden());
            // 64 x 48 scaled into the pane's frame, filling it one way, at
            // its shape (within a pixel).
            const QSize frame = preview->contentsRect().size();
            const QSize shown = preview->pixmap().size();
            QVERIFY(!shown.isEmpty());
            QVERIFY(shown.width() <= frame.width() && shown.height() <= frame.height());
            QVERIFY(shown.width() == frame.width() || shown.height() == frame.height());
            // Cross-multiplied to avoid rounding: an exact 64:48 shape gives 0, and one pixel of
            // height is worth 64. A width of 300 wants a height of 225; 226 gives a difference of
            // 64 and passes, 227 gives 128 and fails.
            QVERIFY(qAbs(shown.width() * 48 - shown.height() * 64) <= 64);
        }
    }

    // The statics take device paths, as the browser hands them on.
    void previewStaticsReadDevicePaths()
    {
        const QString avi = kBrowse + QStringLiteral("/clip.avi");
        const QString mp4 = kBrowse + QStringLiteral("/clip.mp4");
        QVERIFY(writeFile(avi, m_avi));
        QVERIFY(writeFile(mp4, m_mp4));
        QImage image;
        FileSystemField::extractAVIPreview(avi, image);
        QCOMPARE(image.size(), QSize(64, 48));
        // Emptied before each call, so that a reader which leaves the image alone cannot pass on
        // the result of the one before.
        image = QImage();
        QVERIFY(FileSystemField::extractMP4Preview(mp4, image));
        QCOMPARE(image.size(), QSize(64, 48));
        image = QImage();
        TreeViewSystemField::extractAVIPreview(avi, image);
        QCOMPARE(image.size(), QSize(64, 48));
        image = QImage();
        TreeViewSystemField::extractMP4Preview(mp4, image);
        QCOMPARE(image.size(), QSize(64, 48));
        image = QImage();
        TreeViewSystemField::extractMP4Preview(avi, image);
        // An AVI given to the MP4 reader must leave the image null. This reader's result is judged
        // by the image alone, here as above.
        QVERIFY(image.isNull());

        FileSystemField *field = open(kBrowse, kBrowse);
        QVERIFY(field->checkMP4Preview(mp4));
        QVERIFY(!field->checkMP4Preview(avi));
    }

    void previewWaitsForTheHighlightToRest()
    {
        for (const char *name : {"a.jpg", "b.jpg", "c.jpg"})
            QVERIFY(writeFile(kBrowse + QLatin1Char('/') + QLatin1String(name), m_jpeg));
        FileSystemField *field = open(kBrowse, kBrowse);
        QVERIFY(focus());
        // A move starts the wait; a move while it is pending keeps it
        // pending, and nothing is read before it ends.
        QVERIFY(press(Qt::Key_Down));
        // Counted after the first move, so that reads made while the field was opening do not
        // matter.
        const int reads = field->previewReads();
        QVERIFY(field->previewPending());
        QVERIFY(press(Qt::Key_Down));
        QCOMPARE(currentText(field->folderList()), QStringLiteral("c.jpg"));
        QVERIFY(field->previewPending());
        QCOMPARE(field->previewReads(), reads);
        // One read when it ends, of the picture the highlight rests on.
        QTRY_VERIFY_WITH_TIMEOUT(!field->previewPending(), 10000);
        // Two moves, from a.jpg over b.jpg to c.jpg, cost a single read: the picture passed on the
        // way is never loaded.
        QCOMPARE(field->previewReads(), reads + 1);
        QVERIFY(!field->previewLabel()->isHidden());
        // A key the field leaves to the dialog starts no wait.
        QVERIFY(!press(Qt::Key_Down));
        QVERIFY(!field->previewPending());
    }

    void keysPassWhenTheyCannotMove_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("consumed");
        QTest::addColumn<int>("rowAfter");
        QTest::newRow("Left at the root") << "" << 0 << int(Qt::Key_Left) << false << 0;
        QTest::newRow("Up on row 0") << "" << 0 << int(Qt::Key_Up) << false << 0;
        QTest::newRow("Down on the last row") << "" << 2 << int(Qt::Key_Down) << false << 2;
        QTest::newRow("Down") << "" << 0 << int(Qt::Key_Down) << true << 1;
        QTest::newRow("Up") << "" << 2 << int(Qt::Key_Up) << true << 1;
        QTest::newRow("another key") << "" << 1 << int(Qt::Key_A) << false << 1;
        // The two row numbers belong to different listings. The field starts in "/B", whose only
        // row is x, and Left takes it up to kBrowse, where B is row 1 of A, B and C.
        QTest::newRow("Left below the root") << "B" << 0 << int(Qt::Key_Left) << true << 1;
    }
    void keysPassWhenTheyCannotMove()
    {
        QFETCH(QString, start);
        QFETCH(int, row);
        QFETCH(int, key);
        QFETCH(bool, consumed);
        QFETCH(int, rowAfter);
        for (const char *name : {"A", "B", "C"})
            QVERIFY(makeDir(kBrowse + QLatin1Char('/') + QLatin1String(name)));
        // Gives "/B" an entry, so that row 0 exists in the case that starts there.
        QVERIFY(makeDir(kBrowse + QStringLiteral("/B/x")));
        // For an empty start this path ends in a slash, yet currentDir() is expected to come back
        // without it.
        FileSystemField *field = open(kBrowse, kBrowse + QLatin1Char('/') + start);
        QVERIFY(focus());
        field->setCurrentRow(row);
        QCOMPARE(press(key), consumed);
        QCOMPARE(field->currentRow(), rowAfter);
        // Holds for all rows: those that start in kBrowse must stay there, and the one that starts
        // in "/B" must have come up to it.
        QCOMPARE(field->currentDir(), kBrowse);
    }

    void onlyKeysAimedAtTheFocusedFolderListAreTaken()
    {
        QVERIFY(makeDir(kBrowse + QStringLiteral("/A")));
        QVERIFY(writeFile(kBrowse + QStringLiteral("/A/x.jpg"), m_jpeg));
        FileSystemField *field = open(kBrowse, kBrowse);
        QVERIFY(focus());
        // Delivered through the application, as the keypad's keys arrive:
        // only the field enters a folder on Return.
        QTest::keyClick(field->folderList(), Qt::Key_Return);
        QCOMPARE(field->currentDir(), kBrowse + QStringLiteral("/A"));
        QTest::keyClick(field->folderList(), Qt::Key_Left);
        QCOMPARE(field->currentDir(), kBrowse);

        // This is a Return press, the key that entered "/A" above. If the filter acted on it in
        // any of the refused cases, the folder would change and the last check of this test would
        // notice.
        QKeyEvent left(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QVERIFY(!field->eventFilter(field->innerList(), &left));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QVERIFY(!field->eventFilter(field->folderList(), &release));
        // Fills and shows the inner list with the contents of "/A". A hidden widget cannot take
        // the focus, so this has to come before setFocus().
        field->updatePreview();
        field->innerList()->setFocus();
        // The same press on the same list is now refused, only because the focus has moved to the
        // inner list.
        QVERIFY(!field->eventFilter(field->folderList(), &left));
        QCOMPARE(field->currentDir(), kBrowse);
    }

    void leftHighlightsTheFolderJustLeft()
    {
        for (const char *name : {"A", "B", "C"})
            QVERIFY(makeDir(kBrowse + QLatin1Char('/') + QLatin1String(name)));
        QVERIFY(writeFile(kBrowse + QStringLiteral("/B/in.jpg"), m_jpeg));
        FileSystemField *field = open(kBrowse, kBrowse);
        QSignalSpy changed(field, &FileSystemField::dirChanged);
        QVERIFY(focus());
        QVERIFY(press(Qt::Key_Down));
        QVERIFY(press(Qt::Key_Return));
        QCOMPARE(field->currentDir(), kBrowse + QStringLiteral("/B"));
        QCOMPARE(texts(field->folderList()), QStringList{QStringLiteral("in.jpg")});
        QVERIFY(press(Qt::Key_Left));
        QCOMPARE(field->currentDir(), kBrowse);
        QCOMPARE(currentText(field->folderList()), QStringLiteral("B"));
        // One signal for entering "/B" and one for coming back. The spy is attached after open(),
        // so nothing sent while the field was being built is counted.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.last().first().toString(), kBrowse);
    }

    void patientFolderIsOfferedFirst_data()
    {
        QTest::addColumn<QByteArray>("patient");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("offered");
        QTest::newRow("no patient") << QByteArray() << kStore << "Unassigned";
        QTest::newRow("new patient") << QByteArray("Zed") << kStore + QStringLiteral("/Patients") << "Zed";
    }
    void patientFolderIsOfferedFirst()
    {
        QFETCH(QByteArray, patient);
        QFETCH(QString, start);
        QFETCH(QString, offered);
        // Both folders lie outside kBrowse, so init() does not clear them. The offered folder must
        // not exist yet, or it would be listed in its sorted place from the start.
        QVERIFY(QDir(host(kStore + QStringLiteral("/Unassigned"))).removeRecursively());
        QVERIFY(QDir(host(kStore + QStringLiteral("/Patients"))).removeRecursively());
        QVERIFY(makeDir(kStore + QStringLiteral("/Patients/Amy")));
        QVERIFY(makeDir(kStore + QStringLiteral("/Patients/Bob")));
        // Gives the store a name that sorts after "Unassigned", so that being offered first and
        // being sorted are different places.
        QVERIFY(makeDir(kStore + QStringLiteral("/Zoo")));
        QVERIFY(m_unit.pushValue(S::PATIENT_DIRECTORY, patient));

        FileSystemField *field = open(kStore, start);
        const QString folder = start + QLatin1Char('/') + offered;
        QCOMPARE(field->folderList()->item(0)->text(), offered);
        QCOMPARE(texts(field->folderList()).count(offered), 1);
        QVERIFY(focus());
        field->setCurrentRow(0);
        QVERIFY(press(Qt::Key_Return));
        // The offered row can be entered although the test has not made its folder yet; it then
        // lists nothing, and Left still finds the way back to it.
        QCOMPARE(field->currentDir(), folder);
        QCOMPARE(field->rowCount(), 0);
        QVERIFY(press(Qt::Key_Left));
        QCOMPARE(currentText(field->folderList()), offered);

        // Once the folder exists, it takes its sorted place.
        QVERIFY(makeDir(folder));
        // The folder now exists, so the extra first row has to give way to an ordinary one. In
        // "/Patients" that moves Zed from the top to below Amy and Bob.
        field->refreshView(true);
        QStringList sorted = texts(field->folderList());
        QVERIFY(sorted.contains(offered));
        QStringList expected = sorted;
        std::sort(expected.begin(), expected.end());
        QCOMPARE(sorted, expected);
        QVERIFY(QDir(host(kStore + QStringLiteral("/Zoo"))).removeRecursively());
    }

    void activatingFilesLeavesNoPatientFoldersInOtherRoots()
    {
        QVERIFY(writeFile(kBrowse + QStringLiteral("/run.lua"), "print(1)"));
        FileSystemField *field = open(kBrowse, kBrowse);
        QSignalSpy activated(field, &FileSystemField::doubleClicked);
        QVERIFY(focus());
        QVERIFY(press(Qt::Key_Return));
        // The second way to activate a file. It must report just as the Return key does, and
        // neither may create a patient folder under this root.
        field->viewDoubleClicked(field->folderList()->currentIndex());
        QCOMPARE(activated.count(), 2);
        QVERIFY(!QFileInfo::exists(host(kBrowse + QStringLiteral("/Unassigned"))));
        QVERIFY(!QFileInfo::exists(host(kBrowse + QStringLiteral("/Patients"))));
    }

    // Every listing shows the same folder and file pictures, not new ones:
    // Qt's pixmap cache keeps the name of every scaled copy of a picture for
    // good, so new pictures at each listing grew the memory.
    void listingsShareTheirPictures()
    {
        QVERIFY(writeFile(kBrowse + QStringLiteral("/scan.jpg"), m_jpeg));
        QVERIFY(makeDir(kBrowse + QStringLiteral("/sub")));
        FileSystemField *field = open(kBrowse, kBrowse, false, {QStringLiteral("*.jpg")});
        const auto pictures = [&] {
            QList<qint64> keys;
            // An icon's cache key stays the same for copies that share their data and differs for
            // one built anew, so equal keys before and after a refresh prove that the pictures
            // were reused.
            for (int i = 0; i < field->folderList()->count(); ++i)
                keys << field->folderList()->item(i)->icon().cacheKey();
            return keys;
        };
        const QList<qint64> first = pictures();
        QCOMPARE(first.size(), 2);
        QVERIFY(first.at(0) != first.at(1));
        field->refreshView(true);
        QCOMPARE(pictures(), first);
    }

    void hiddenSystemAndLinkedEntriesAreNeverListed()
    {
        QVERIFY(writeFile(kBrowse + QStringLiteral("/scan.jpg"), m_jpeg));
        QVERIFY(writeFile(kBrowse + QStringLiteral("/notes.txt"), "x"));
        QVERIFY(writeFile(kBrowse + QStringLiteral("/.hidden.jpg"), m_jpeg));
        // "lost+found" is left out but "Lost+Found" is listed, so the system names are compared
        // with their case. The folder "sub.txt" does not match the *.jpg filter and is listed all
        // the same, because the filter applies to files only.
        for (const char *name : {".hidden", "lost+found", "System Volume Information", "Lost+Found", "sub.txt"})
            QVERIFY(makeDir(kBrowse + QLatin1Char('/') + QLatin1String(name)));
        // This link matches the filter and points to a listed file, so only its being a link can
        // keep it out.
        QVERIFY(link(kBrowse + QStringLiteral("/scan.jpg"), kBrowse + QStringLiteral("/linked.jpg")));
        QVERIFY(link(kBrowse + QStringLiteral("/sub.txt"), kBrowse + QStringLiteral("/linkeddir")));

        FileSystemField *field = open(kBrowse, kBrowse, false, {QStringLiteral("*.jpg")});
        // Folders whatever their names; files only by the filter; mixed in
        // case-sensitive name order.
        QCOMPARE(texts(field->folderList()),
            (QStringList{QStringLiteral("Lost+Found"), QStringLiteral("scan.jpg"), QStringLiteral("sub.txt")}));
        field->sortFlags = QDir::Name | QDir::Reversed;
        field->refreshView(true);
        QCOMPARE(texts(field->folderList()),
            (QStringList{QStringLiteral("sub.txt"), QStringLiteral("scan.jpg"), QStringLiteral("Lost+Found")}));
    }

    void scriptTestsAreAVirtualFolder_data()
    {
        QTest::addColumn<QByteArray>("tests");
        QTest::addColumn<QStringList>("listed");
        // The reply is split at its commas, and the last one leaves an empty row at the end. The
        // row that turns the test mode off is put in front, so "a" is row 1. An empty reply gives
        // no rows at all, not even that one.
        QTest::newRow("a,b,") << QByteArray("a,b,")
                              << QStringList{QStringLiteral("Turn Test Mode Off"), QStringLiteral("a"),
                                     QStringLiteral("b"), QString()};
        QTest::newRow("none") << QByteArray() << QStringList();
    }
    void scriptTestsAreAVirtualFolder()
    {
        QFETCH(QByteArray, tests);
        QFETCH(QStringList, listed);
        // Set before the field is opened, so that the answer is ready whenever the field asks for
        // it.
        answerLuaTests(tests);
        const QString scripts = QStringLiteral("/usr/local/veltrin");
        QVERIFY(makeDir(scripts + QStringLiteral("/lua")));
        QVERIFY(writeFile(scripts + QStringLiteral("/lua/probe.lua"), "print(1)"));
        FileSystemField *field = open(scripts, scripts + QStringLiteral("/lua"), false, {}, QStringLiteral("Scripts"));
        QCOMPARE(texts(field->folderList()), (QStringList{QStringLiteral("Lua Tests"), QStringLiteral("probe.lua")}));
        QCOMPARE(field->currentRow(), 0);
        field->updatePreview();
        QVERIFY(!field->innerList()->isHidden());
        QCOMPARE(texts(field->innerList()), listed);

        QSignalSpy activated(field, &FileSystemField::doubleClicked);
        QVERIFY(focus());
        QVERIFY(press(Qt::Key_Return));
        // The test creates no such folder on disk, yet the field reports it as its current folder
        // and, further down, builds the path of a test inside it.
        QCOMPARE(field->currentDir(), scripts + QStringLiteral("/lua/Lua Tests"));
        QCOMPARE(field->titleLabel()->text(), QStringLiteral("Scripts \u2192 lua \u2192 Lua Tests"));
        QCOMPARE(texts(field->folderList()), listed);
        // Entering the virtual folder is a move and not an activation; only Return on a test
        // inside it reports one.
        QCOMPARE(activated.count(), 0);
        if (!listed.isEmpty()) {
            field->setCurrentRow(1);
            QVERIFY(press(Qt::Key_Return));
            QCOMPARE(activated.count(), 1);
            QCOMPARE(field->currentFile(), scripts + QStringLiteral("/lua/Lua Tests/a"));
        }
        QVERIFY(press(Qt::Key_Left));
        QCOMPARE(currentText(field->folderList()), QStringLiteral("Lua Tests"));
    }

    void returnOnAnEmptyFolderOnlyReports()
    {
        QVERIFY(makeDir(kBrowse + QStringLiteral("/Empty")));
        MultiFileSelectionField *field = nullptr;
        m_window = std::make_unique<QWidget>();
        auto *grid = new QGridLayout(m_window.get());
        // Built by hand because open() only makes the plain field. It is still kept in m_field, so
        // that focus(), press() and cleanup() work on it.
        m_field =
            std::make_unique<MultiFileSelectionField>(m_window.get(), S::INVALID, kBrowse, kBrowse, QStringList());
        field = static_cast<MultiFileSelectionField *>(m_field.get());
        field->AddToLayout(grid, 0, 0);
        QCOMPARE(field->titleLabel()->text(), QString());
        QCOMPARE(field->folderList()->item(0)->checkState(), Qt::Unchecked);
        QSignalSpy activated(field, &FileSystemField::doubleClicked);
        QVERIFY(focus());
        QVERIFY(press(Qt::Key_Return));
        QCOMPARE(field->currentDir(), kBrowse + QStringLiteral("/Empty"));
        QCOMPARE(field->rowCount(), 0);
        QVERIFY(press(Qt::Key_Return));
        // The first Return entered the folder and reported nothing. The second found no row to act
        // on and reported once, without changing the folder.
        QCOMPARE(activated.count(), 1);
        QVERIFY(press(Qt::Key_Left));
        QCOMPARE(field->folderList()->item(0)->checkState(), Qt::Unchecked);
        QCOMPARE(field->checkedFileAt(0), QString());
    }

    void activatingAFileTogglesItsCheckMark_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Right") << int(Qt::Key_Right);
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
    }
    void activatingAFileTogglesItsCheckMark()
    {
        QFETCH(int, key);
        QVERIFY(writeFile(kBrowse + QStringLiteral("/scan.jpg"), m_jpeg));
        FileSystemField *field = open(kBrowse, kBrowse, true);
        QSignalSpy activated(field, &FileSystemField::doubleClicked);
        QVERIFY(focus());
        QVERIFY(press(key));
        QCOMPARE(activated.count(), 1);
        // Activating a file in a checkable field does two things, reporting it and turning its
        // mark over. The second press reports again, making two signals, and clears the mark, so
        // checkedFileAt() is empty once more.
        QCOMPARE(field->folderList()->item(0)->checkState(), Qt::Checked);
        QCOMPARE(field->checkedFileAt(0), kBrowse + QStringLiteral("/scan.jpg"));
        QCOMPARE(field->currentDir(), kBrowse);
        QVERIFY(press(key));
        QCOMPARE(activated.count(), 2);
        QCOMPARE(field->checkedFileAt(0), QString());
    }

    void startFolderNeverLeadsOutOfTheRoot_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("reached");
        QTest::newRow("inside") << "/A/B"
                                << "/A/B";
        // The walk ends at the last folder that exists; the B behind the missing part is not
        // looked for in "/A".
        QTest::newRow("missing part") << "/A/missing/B"
                                      << "/A";
        QTest::newRow(".. inside") << "/A/../C"
                                   << "/C";
        // The folder outside exists in the store, so falling back to the root here is due to the
        // boundary and not to a missing folder.
        QTest::newRow(".. out") << "/../outside"
                                << "";
        // The path leaves the root on its way but ends inside it, and where it ends is what
        // counts.
        QTest::newRow(".. out and back in") << "/A/../../Browse/A"
                                            << "/A";
        QTest::newRow("link out") << "/out"
                                  << "";
        QTest::newRow("below a link out") << "/out/deeper"
                                          << "";
        // Unlike a missing part, which keeps the folders before it, a link out sends the field all
        // the way back to the root and not to "/A".
        QTest::newRow("link out further down") << "/A/out"
                                               << "";
        // kBrowse is four folders deep, so four steps up reach the top of the device and the path
        // names "/etc".
        QTest::newRow("other absolute path") << "/../../../../etc"
                                             << "";
    }
    void startFolderNeverLeadsOutOfTheRoot()
    {
        QFETCH(QString, start);
        QFETCH(QString, reached);
        QVERIFY(makeDir(kBrowse + QStringLiteral("/A/B")));
        QVERIFY(makeDir(kBrowse + QStringLiteral("/C")));
        QVERIFY(makeDir(kStore + QStringLiteral("/outside/deeper")));
        QVERIFY(link(kStore + QStringLiteral("/outside"), kBrowse + QStringLiteral("/out")));
        QVERIFY(link(kStore + QStringLiteral("/outside"), kBrowse + QStringLiteral("/A/out")));

        FileSystemField *field = open(kBrowse, kBrowse + start);
        QCOMPARE(field->currentDir(), kBrowse + reached);
        QVERIFY(field->currentDir().startsWith(field->rootPath()));

        // The same when the field moves to another root.
        open(kStore, kStore);
        // The call to open() above destroyed the earlier field, so only m_field may be used from
        // here on. This field stood in the wider root kStore, where "/outside" was allowed, and
        // must apply the narrower root to the new start folder.
        m_field->setRootDir(kBrowse, kBrowse + start, QStringLiteral("Internal"));
        QCOMPARE(m_field->currentDir(), kBrowse + reached);
        QCOMPARE(m_field->rootPath(), kBrowse);
        // Lies beside kBrowse and not in it, so init() would leave it for other tests that list
        // the store.
        QVERIFY(QDir(host(kStore + QStringLiteral("/outside"))).removeRecursively());
    }

    void selectionAndPathsFollowTheInnerList()
    {
        QVERIFY(makeDir(kBrowse + QStringLiteral("/A")));
        QVERIFY(writeFile(kBrowse + QStringLiteral("/A/x.jpg"), m_jpeg));
        QVERIFY(writeFile(kBrowse + QStringLiteral("/A/y.jpg"), m_jpeg));
        QVERIFY(writeFile(kBrowse + QStringLiteral("/b.jpg"), m_jpeg));
        FileSystemField *field = open(kBrowse, kBrowse, true);
        QVERIFY(focus());

        // Only the last part of the path is used to find the row: b.jpg in this listing is
        // highlighted although the folder given is another one.
        field->setSelectedFile(QStringLiteral("/elsewhere/b.jpg"));
        QCOMPARE(field->currentRow(), 1);
        QCOMPARE(field->currentFile(), kBrowse + QStringLiteral("/b.jpg"));
        // An empty path, row -1 and row 2 of a two-row list are all ignored, so the highlight
        // stays on row 1.
        field->setSelectedFile(QString());
        field->setCurrentRow(-1);
        field->setCurrentRow(field->rowCount());
        QCOMPARE(field->currentRow(), 1);

        field->check(1, true);
        QCOMPARE(field->checkedFileAt(1), kBrowse + QStringLiteral("/b.jpg"));
        QCOMPARE(field->checkedFileAt(0), QString());
        QCOMPARE(field->checkedFileAt(5), QString());
        // Row 5 does not exist; marking it must do nothing, just as asking for its checked file
        // above gives an empty string.
        field->check(5, true);

        field->setSelectedFile(kBrowse + QStringLiteral("/A"));
        field->updatePreview();
        QVERIFY(!field->innerList()->isHidden());
        QCOMPARE(texts(field->innerList()), (QStringList{QStringLiteral("x.jpg"), QStringLiteral("y.jpg")}));
        // The inner list never has check boxes.
        QVERIFY(!field->innerList()->item(0)->data(Qt::CheckStateRole).isValid());
        // While no inner entry is chosen the current file is the folder itself. Choosing one
        // changes the answer to that entry, even though the folder list still has the focus.
        QCOMPARE(field->currentFile(), kBrowse + QStringLiteral("/A"));
        field->innerList()->setCurrentRow(1);
        QCOMPARE(field->currentFile(), kBrowse + QStringLiteral("/A/y.jpg"));
        // Rows are the folder list's until the inner list has the focus.
        QCOMPARE(field->currentRow(), 0);
        field->innerList()->setFocus();
        QCOMPARE(field->currentRow(), 1);
        field->setCurrentRow(0);
        QCOMPARE(field->innerList()->currentRow(), 0);
        QCOMPARE(field->folderList()->currentRow(), 0);

        // Double-clicking an inner entry enters the folder at that entry.
        field->innerList()->setCurrentRow(1);
        field->previewDoubleClicked(field->innerList()->currentIndex());
        QCOMPARE(field->currentDir(), kBrowse + QStringLiteral("/A"));
        QCOMPARE(currentText(field->folderList()), QStringLiteral("y.jpg"));
        // Entering the folder puts the highlight on a new file, so its preview waits like one
        // reached by key.
        QVERIFY(field->previewPending());
    }

    void labelNamesThePathBelowTheRoot_data()
    {
        QTest::addColumn<QString>("rootLabel");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("label");
        QTest::newRow("labelled") << "Internal"
                                  << "/Patients/Rex"
                                  << "Internal \u2192 Patients \u2192 Rex";
        // Without a label for the root the text starts at the first folder below it, with no arrow
        // in front.
        QTest::newRow("unlabelled") << ""
                                    << "/Patients/Rex"
                                    << "Patients \u2192 Rex";
        QTest::newRow("labelled root") << "Internal"
                                       << ""
                                       << "Internal";
    }
    void labelNamesThePathBelowTheRoot()
    {
        QFETCH(QString, rootLabel);
        QFETCH(QString, start);
        QFETCH(QString, label);
        QVERIFY(makeDir(kBrowse + QStringLiteral("/Patients/Rex")));
        FileSystemField *field = open(kBrowse, kBrowse + start, false, {}, rootLabel);
        QCOMPARE(field->titleLabel()->text(), label);
        // The field's value is its root, not the folder it currently shows, which is kBrowse plus
        // the start.
        QCOMPARE(field->value(), kBrowse);
    }

    void placesItsWidgetsAndStoresTheFolder()
    {
        QVERIFY(makeDir(kBrowse + QStringLiteral("/A")));
        // A real setting is needed here, since StoreValue() at the end of the test has to write to
        // one.
        FileSystemField *field = open(kBrowse, kBrowse + QStringLiteral("/A"), false, {}, {}, S::LAST_LOAD_DIR);
        auto *grid = static_cast<QGridLayout *>(m_window->layout());
        const auto at = [grid](QWidget *widget) {
            int row, column, rows, columns;
            grid->getItemPosition(grid->indexOf(widget), &row, &column, &rows, &columns);
            return QList<int>{row, column, rows, columns};
        };
        // Each position reads row, column, row span, column span. The title covers all three
        // columns, and the folder list, inner list and preview share the row below it.
        QCOMPARE(at(field->titleLabel()), (QList<int>{0, 0, 1, 3}));
        QCOMPARE(at(field->folderList()), (QList<int>{1, 0, 1, 1}));
        QCOMPARE(at(field->innerList()), (QList<int>{1, 1, 1, 1}));
        QCOMPARE(at(field->previewLabel()), (QList<int>{1, 2, 1, 1}));
        QCOMPARE(field->folderList()->minimumWidth(), 300);
        QCOMPARE(field->folderList()->maximumWidth(), 300);
        QVERIFY(field->contains(field->folderList()));
        QVERIFY(!field->contains(field->innerList()));

        // Drops whatever was written before, so that the last check sees exactly one write. It
        // carries the folder being shown, "/A", and not the root that value() gives.
        m_unit.clearReceived();
        field->StoreValue();
        QCOMPARE(m_unit.writtenValues(S::LAST_LOAD_DIR), QList<QByteArray>{(kBrowse + QStringLiteral("/A")).toUtf8()});
    }
};

// Creates a full widget application, which the windows, the focus and the pixmaps in these tests
// need.
QTEST_MAIN(TestFileSystemField)
#include "tst_filesystemfield.moc"
