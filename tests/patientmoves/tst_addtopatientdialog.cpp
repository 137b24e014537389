// The checkable file tree and the add-data-to-patient dialog on real folder
// trees under the device root: what checking a folder marks, the keypad's
// keys on the tree, the dialog's refusals, its moves through the "mv" wrapper
// with their notice and progress, a failing "mv" and a collision (nothing
// overwritten), and the dialog taken away while "mv" still runs.

#include "DeviceFiles.h"
#include "FrontEndTest.h"

#include "AddToPatientDialog.h"
#include "ButtonBar.h"
#include "CheckableFileSystemModel.h"
#include "DeviceRoot.h"
#include "FileFaults.h"
#include "HelpPages.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "ProcessingDialog.h"
#include "SavedMedia.h"
#include "ShellTools.h"
#include "StubTool.h"
#include "TreeViewSystemField.h"
#include "Veltrin.h"
#include "mainwindow.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <atomic>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// These are paths as the device sees them. Code that touches the real file system passes them
// through host() first, while the model's root path and the marks it reports stay in device form.
const QString kData = QStringLiteral("/home/root/veltrin_data");
const QString kUnassigned = kData + QStringLiteral("/Unassigned");
const QString kBella = kData + QStringLiteral("/Patients/Bella");
const QString kError = QStringLiteral("ERROR!");

// A file whose content is its own path unless given.
bool makeFile(const QString &devicePath, const QByteArray &content = QByteArray())
{
    // The test is for a null array, not an empty one, so a caller that passes an empty but
    // non-null content gets an empty file rather than the path.
    return writeDeviceFile(devicePath, content.isNull() ? devicePath.toUtf8() : content);
}

// Puts the unassigned folder in front of each name and keeps the order, so "loose.dat" becomes
// "/home/root/veltrin_data/Unassigned/loose.dat". The result can be compared directly with what
// selectedItems returns.
QStringList unassigned(const QStringList &names)
{
    QStringList paths;
    for (const QString &name : names)
        paths << kUnassigned + QLatin1Char('/') + name;
    return paths;
}

QStringList selectedItems(const TreeViewSystemField *tree)
{
    QStringList items;
    tree->getSelectedItems(items);
    return items;
}

QString currentName(const TreeViewSystemField *tree)
{
    return tree->model()->fileName(tree->treeView()->currentIndex());
}

// A JPEG as the control manager saves it for Tess, with her record.
QByteArray savedJpeg()
{
    // Each field of the record ends with a backtick. The tests later search for
    // "PATIENT_NAME=Bella`" with that backtick, so a longer name that merely starts with Bella
    // would not match.
    return sim::SavedMedia::encodeJpeg(sim::SavedMedia::syntheticScan(QSize(64, 48)),
        "Metadat1SCAN_MODE=B`PATIENT_KEY=99`PATIENT_NAME=Tess`PATIENT_OWNER=Lee`PATIENT_ID=T9`");
}

// A fault hook: a non-zero return is the errno the step fails with, and 0 lets the step go ahead.
// It refuses just the rename of ".b.jpg.tmp", so a.jpg still gets through before it. The name is
// checked for null before it is compared.
int refuseRenameOfB(FileFaults::Step step, int, const char *name)
{
    return step == FileFaults::Step::Rename && name && std::strcmp(name, ".b.jpg.tmp") == 0 ? EIO : 0;
}

// The record the dialog writes into the pictures it adds. Its name has to stay "Bella", since the
// tests look for that name in the rewritten metadata.
PatientQuery::Result bella()
{
    PatientQuery::Result patient;
    patient.idKey = QStringLiteral("7");
    patient.name = QStringLiteral("Bella");
    patient.owner = QStringLiteral("Ann Tern");
    patient.species = QStringLiteral("Canine");
    return patient;
}
} // namespace

// Each test works on a folder tree that init builds afresh and on dialogs that cleanup takes away,
// while the main window and its button bar are shared by all of them. Most tests open the dialog,
// mark entries through the model, press the first soft key and then compare files, messages and
// "mv" calls.
class TestAddToPatientDialog : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;

    QString root() const { return DeviceRoot::root(); }
    // Reads the log of calls kept below the device root. init removes that log, so the counts
    // start from zero in each test.
    QList<QStringList> mvCalls() const { return sim::StubTool::calls(root(), QLatin1String(sim::ShellTools::kMv)); }

    // The dialog installed as the patient dialog installs it, its window
    // active and its tree showing the unassigned folder's entries.
    AddToPatientDialog *open()
    {
        auto *dialog = new AddToPatientDialog(kBella, QStringLiteral("Bella"), bella());
        // The expected row count is read from the disk, so files a test adds to the unassigned
        // folder must be made before open() is called. The plain tree gives 3: two start folders
        // and loose.dat.
        const int entries = QDir(host(kUnassigned)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size();
        // The order matters: the window can become active only once the dialog is installed, and
        // the keys the tests send need an active window. If any step fails the result is nullptr,
        // which callers check before using the dialog.
        if (!dialog->Install(-1, true) || !QTest::qWaitFor([&] { return dialog->dialogWindow()->isActiveWindow(); })
            || !loaded(dialog->tree(), kUnassigned, entries))
            return nullptr;
        return dialog;
    }

    // Waits until the model holds rows entries of folder (a device path).
    static bool loaded(TreeViewSystemField *tree, const QString &folder, int rows)
    {
        // The file system model reads folders lazily and in the background, so a folder that was
        // never opened has no rows until it is fetched. Returns false if the count is not exactly
        // rows before the wait runs out.
        const QModelIndex index = tree->model()->index(host(folder));
        if (tree->model()->canFetchMore(index))
            tree->model()->fetchMore(index);
        // The index is looked up again on each turn of the wait, because the model may change its
        // rows while the event loop runs.
        return QTest::qWaitFor([&] { return tree->model()->rowCount(tree->model()->index(host(folder))) == rows; });
    }

    // The model sorts new rows a moment after it loads them: waits until
    // folder's rows are in order (either way).
    static bool sorted(TreeViewSystemField *tree, const QString &folder)
    {
        // A folder with no rows or one row counts as sorted at once, so call loaded() first. The
        // comparison is by plain string order, which suits names such as scan1.dat to scan4.dat;
        // names like scan2 and scan10 could be ordered differently by the model.
        return QTest::qWaitFor([&] {
            const QModelIndex parent = tree->model()->index(host(folder));
            QStringList names;
            for (int row = 0; row < tree->model()->rowCount(parent); ++row)
                names << tree->model()->fileName(tree->model()->index(row, 0, parent));
            QStringList ordered = names;
            ordered.sort();
            return names == ordered || names == QStringList(ordered.crbegin(), ordered.crend());
        });
    }

    // Sets the mark through the model, as data of the check state role, without any key or mouse
    // event. A QVERIFY that fails here leaves this helper only: the test is marked as failed, but
    // its caller runs on.
    static void check(TreeViewSystemField *tree, const QString &devicePath, bool on = true)
    {
        QVERIFY(tree->model()->setData(
            tree->model()->index(host(devicePath)), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole));
    }

    // Puts "mv" under the device root to sleep before it moves, so that the
    // event loop turns meanwhile.
    void slowMv()
    {
        // Writing over the existing file keeps its permissions, so it stays executable. The new
        // script neither logs its calls nor fails on request, so mvCalls() and failFrom() have no
        // effect on a test after this. Because of exec, the exit status is that of the real "mv".
        QFile file(root() + QLatin1String(sim::ShellTools::kMv));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("#!/bin/sh\nsleep 0.3\nexec /bin/mv \"$@\"\n");
    }

    // The first soft key, through the bar as the keypad presses it.
    void pressAddFiles(AddToPatientDialog *dialog)
    {
        // The handler is checked first because the bar hands the key to whichever dialog is
        // active. The call returns when the add is over, with the event loop turning inside it, so
        // timers meant to act during the move must be started before it.
        QCOMPARE(dialog->getKey(0)->getName(), QStringLiteral("Add Files"));
        QVERIFY(bar()->ActiveHandler() == dialog);
        bar()->functionKeyPressed(Qt::Key_F1);
    }

private Q_SLOTS:
    // Runs once, before all tests. The test environment is started before the main window is first
    // asked for, and the window is shown active so that dialogs and key presses can get the focus.
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        MainWindow *window = MainWindow::Instance();
        QVERIFY(window->start());
        placeOnModelScreen(window);
        QVERIFY(showActive(window));
    }

    // Builds the same starting point for each test, whatever the one before moved, replaced or
    // left behind.
    void init()
    {
        QVERIFY(QDir(host(kData)).removeRecursively());
        // The tools are installed for each test since slowMv writes over "mv".
        QVERIFY(sim::ShellTools::installFileTools(root()));
        // The number is the call from which "mv" fails: 0 means that none does, and 2 lets the
        // first call work and fails the second.
        QVERIFY(sim::StubTool::failFrom(root(), QLatin1String(sim::ShellTools::kMv), 0));
        // The result is not checked, because there is no log when "mv" has not run yet.
        QFile::remove(root() + QStringLiteral("/.stub-calls/_bin_mv.log"));
        // Three entries at the top: a folder with four files, a folder with one file and a loose
        // file. The counts 3, 4 and 1 passed to loaded() come from this list, plus whatever a test
        // adds itself.
        for (const char *name : {"2026Dec12_09.30/scan1.dat", "2026Dec12_09.30/scan2.dat", "2026Dec12_09.30/scan3.dat",
                 "2026Dec12_09.30/scan4.dat", "2026Dec13_08.00/clip.dat", "loose.dat"})
            QVERIFY(makeFile(kUnassigned + QLatin1Char('/') + QLatin1String(name)));
        QVERIFY(QDir().mkpath(host(kBella)));
    }

    // Runs after a failed test too, so a dialog left open by an early return does not become the
    // active handler of the next test. drainDeletes then carries out the deletions that are still
    // pending.
    void cleanup()
    {
        bar()->DeleteHandlers<MessageDialog>();
        bar()->DeleteHandlers<ProcessingDialog>();
        bar()->DeleteHandlers<AddToPatientDialog>();
        drainDeletes();
    }

    // Uses the tree on its own in a plain window, without the dialog, and follows the marks from
    // an unread folder to a loaded one.
    void checkingAFolderMarksItsLoadedEntriesOnly()
    {
        QWidget window;
        auto *grid = new QGridLayout(&window);
        TreeViewSystemField tree(&window, Cfg_Settings::INVALID, kUnassigned, {QString()}, QString());
        tree.AddToLayout(grid, 0, 0);
        tree.setRootPath(kUnassigned);
        QVERIFY(loaded(&tree, kUnassigned, 3));
        const QString start = kUnassigned + QStringLiteral("/2026Dec12_09.30");

        // Never opened: the folder stands for its files.
        check(&tree, start);
        QCOMPARE(selectedItems(&tree), QStringList{start});

        // Once its files are loaded, checking it checks them too; unchecking
        // one leaves the folder and the others checked.
        tree.clearSelectedItems();
        // Loading the four files is what changes the outcome: the same check that marked one entry
        // above now marks five, and taking scan2.dat away leaves four.
        QVERIFY(loaded(&tree, start, 4));
        check(&tree, start);
        check(&tree, start + QStringLiteral("/scan2.dat"), false);
        QCOMPARE(selectedItems(&tree),
            (QStringList{start, start + "/scan1.dat", start + "/scan3.dat", start + "/scan4.dat"}));

        // In path order, whatever the order of checking.
        tree.clearSelectedItems();
        // The spy is set up after the marks are cleared, so it counts just the three checks that
        // follow.
        QSignalSpy checked(tree.model(), &CheckableFileSystemModel::itemChecked);
        check(&tree, kUnassigned + QStringLiteral("/loose.dat"));
        check(&tree, start + QStringLiteral("/scan3.dat"));
        check(&tree, kUnassigned + QStringLiteral("/2026Dec13_08.00"));
        QCOMPARE(checked.size(), 3);
        // The entries were checked in the order loose, scan3, folder, but come back sorted:
        // "2026Dec12" before "2026Dec13" before "loose".
        QCOMPARE(selectedItems(&tree), unassigned({"2026Dec12_09.30/scan3.dat", "2026Dec13_08.00", "loose.dat"}));
        QCOMPARE(tree.model()->data(tree.model()->index(host(start + "/scan3.dat")), Qt::CheckStateRole).toInt(),
            int(Qt::Checked));
        QVERIFY(tree.model()->flags(tree.model()->index(host(start))) & Qt::ItemIsUserCheckable);

        // update reads the folder again and forgets the marks.
        QVERIFY(makeFile(kUnassigned + QStringLiteral("/later.dat")));
        tree.update();
        // The marks must be gone as soon as update returns, before the model has read the folder
        // again. The wait for the fourth entry, later.dat, comes after.
        QVERIFY(selectedItems(&tree).isEmpty());
        QVERIFY(loaded(&tree, kUnassigned, 4));
    }

    void previewsShowWhenEnabledOnly()
    {
        QWidget window;
        auto *grid = new QGridLayout(&window);
        TreeViewSystemField tree(&window, Cfg_Settings::INVALID, kUnassigned, {QString()}, QString());
        tree.AddToLayout(grid, 0, 0);
        tree.setRootPath(kUnassigned);
        // The tree takes at most 300 pixels of the screen's width and the preview is 320 narrower
        // than the screen, so the two fit side by side.
        QCOMPARE(tree.scaledWidth(), Veltrin::getScreenWidth() - 320);
        QCOMPARE(tree.treeView()->maximumWidth(), 300);
        QVERIFY(tree.treeView()->isHeaderHidden());
        QVERIFY(tree.treeView()->isColumnHidden(1) && tree.treeView()->isColumnHidden(3));
        QVERIFY(!tree.treeView()->isColumnHidden(0));
        // A child widget counts as visible only when its window is shown, so the visibility checks
        // below need this.
        QVERIFY(showActive(&window));
        // A real picture for the JPEG road.
        QVERIFY(makeFile(kUnassigned + QStringLiteral("/scan.jpg"),
            sim::SavedMedia::encodeJpeg(sim::SavedMedia::syntheticScan(QSize(64, 48)))));
        QVERIFY(loaded(&tree, kUnassigned, 4));
        const QModelIndex jpeg = tree.model()->index(host(kUnassigned + QStringLiteral("/scan.jpg")));
        tree.updatePreview(jpeg);
        QVERIFY(tree.previewLabel()->isVisible());
        // The picture is 64 pixels wide, so this shows that the preview scales it to the width set
        // aside for it.
        QCOMPARE(tree.previewLabel()->pixmap().width(), tree.scaledWidth());
        // Switching previews off hides what is already on show, and a later updatePreview must not
        // bring it back.
        tree.setPreviewEnabled(false);
        QVERIFY(!tree.previewLabel()->isVisible() && !tree.innerList()->isVisible());
        tree.updatePreview(jpeg);
        QVERIFY(!tree.previewLabel()->isVisible());
    }

    void theKeypadWalksAndChecksTheTree()
    {
        AddToPatientDialog *dialog = open();
        QVERIFY(dialog);
        TreeViewSystemField *tree = dialog->tree();
        QVERIFY(tree->treeView()->hasFocus());
        const QString start = kUnassigned + QStringLiteral("/2026Dec12_09.30");
        // Down to the start folder, whatever the order of the rows.
        for (int i = 0; i < 4 && currentName(tree) != QLatin1String("2026Dec12_09.30"); ++i)
            pressKey(Qt::Key_Down);
        QCOMPARE(currentName(tree), QStringLiteral("2026Dec12_09.30"));
        pressKey(Qt::Key_Right);
        QVERIFY(tree->treeView()->isExpanded(tree->treeView()->currentIndex()));
        QVERIFY(loaded(tree, start, 4));
        // Without this wait the model could still reorder the rows between the key presses, and
        // the current row would not be where the keys put it.
        QVERIFY(sorted(tree, start));
        pressKey(Qt::Key_Down);
        pressKey(Qt::Key_Down);
        // The name is read from the current row rather than assumed, because the rows may be
        // sorted either way. Two presses down from the folder give its second file.
        const QString file = tree->model()->filePath(tree->treeView()->currentIndex());
        QCOMPARE(QFileInfo(file).path(), host(start));
        // Return toggles the mark of the current entry: the first press checks it, the second
        // unchecks it.
        pressKey(Qt::Key_Return);
        QCOMPARE(selectedItems(tree), QStringList{DeviceRoot::devicePath(file)});
        pressKey(Qt::Key_Return);
        QVERIFY(selectedItems(tree).isEmpty());
        // Up moves within the open folder; Left from a file goes to its folder.
        const QModelIndex above = tree->treeView()->indexAbove(tree->treeView()->currentIndex());
        pressKey(Qt::Key_Up);
        QCOMPARE(tree->treeView()->currentIndex(), above);
        pressKey(Qt::Key_Left);
        QCOMPARE(currentName(tree), QStringLiteral("2026Dec12_09.30"));
        QVERIFY(tree->treeView()->isExpanded(tree->treeView()->currentIndex()));
        pressKey(Qt::Key_Return);
        // The folder and its four loaded files make five.
        QCOMPARE(selectedItems(tree).size(), 5);
        // The first Left went from the file to its folder and left it open. On the open folder
        // itself, Left closes it.
        pressKey(Qt::Key_Left);
        QVERIFY(!tree->treeView()->isExpanded(tree->treeView()->currentIndex()));
        // Select checked; it did not close the dialog.
        QVERIFY(bar()->AlreadyThere<AddToPatientDialog>());
    }

    void opensOverTheUnassignedFolder()
    {
        AddToPatientDialog *dialog = open();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Add Data to Patient: Bella"));
        QCOMPARE(dialog->tree()->rootPath(), kUnassigned);
        QVERIFY(!dialog->tree()->previewEnabled());
        QCOMPARE(dialog->getKey(dialog->count() - 1)->getName(), QStringLiteral("Back"));
        QString topic;
        QString anchor;
        // The topic must also name a page that exists, so renaming a help page without changing
        // the dialog fails here.
        QVERIFY(dialog->helpPage(topic, anchor));
        QVERIFY(sim::HelpPages::files().contains(topic + QStringLiteral(".html")));
    }

    // Each row gives the names to check, relative to the unassigned folder, and the full text of
    // the error expected.
    void refusesWhatItCannotAdd_data()
    {
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<QString>("error");
        QTest::newRow("nothing checked") << QStringList{} << "No files or folders selected.";
        QTest::newRow("nothing left to move")
            << QStringList{"2026Dec13_08.00"} << "No movable files found for the selected items.";
        QTest::newRow("a file that cannot take the patient")
            << QStringList{"broken.jpg"} << "Failed to add files. Unable to update metadata.\nbroken.jpg";
    }
    void refusesWhatItCannotAdd()
    {
        QFETCH(QStringList, checked);
        QFETCH(QString, error);
        // Bella already has the clip; the ".jpg" is no picture.
        QVERIFY(makeFile(kBella + QStringLiteral("/2026Dec13_08.00/clip.dat"), "Bella's own"));
        QVERIFY(makeFile(kUnassigned + QStringLiteral("/broken.jpg"), "not a JPEG"));
        AddToPatientDialog *dialog = open();
        QVERIFY(dialog);
        // Loads the folder so that checking it marks the clip as well. The marks compared at the
        // end then cover both the folder and its file.
        QVERIFY(loaded(dialog->tree(), kUnassigned + QStringLiteral("/2026Dec13_08.00"), 1));
        for (const QString &path : unassigned(checked))
            check(dialog->tree(), path);
        const QStringList marks = selectedItems(dialog->tree());
        const QStringList before = filesBelow(kData);
        pressAddFiles(dialog);
        QCOMPARE(messageTexts(kError), QStringList{error});
        QCOMPARE(filesBelow(kData), before);
        // The refusal has to come before the first call of "mv", not after one that failed.
        QVERIFY(mvCalls().isEmpty());
        // The dialog stays, with its marks.
        QVERIFY(bar()->AlreadyThere<AddToPatientDialog>());
        QCOMPARE(selectedItems(dialog->tree()), marks);
    }

    void addsCheckedFilesAndSaysWhich()
    {
        AddToPatientDialog *dialog = open();
        QVERIFY(dialog);
        const QString start = kUnassigned + QStringLiteral("/2026Dec12_09.30");
        QVERIFY(loaded(dialog->tree(), start, 4));
        dialog->tree()->treeView()->expand(dialog->tree()->model()->index(host(start)));
        QVERIFY(sorted(dialog->tree(), start));
        for (const char *name : {"scan1.dat", "scan2.dat", "scan3.dat"})
            check(dialog->tree(), start + QLatin1Char('/') + QLatin1String(name));
        QVERIFY(savePicture(
            screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR), QStringLiteral("add-files-dialog")));

        // The progress dialog shows while "mv" runs.
        slowMv();
        // Becomes null when the dialog is destroyed, so the test can tell a dialog that has merely
        // closed from one that has been deleted.
        QPointer<ProcessingDialog> progress;
        // Fires while the first "mv" is still in its sleep of 0.3 seconds, so the progress dialog
        // should be up by then.
        QTimer::singleShot(100, this, [&] {
            progress = bar()->Find<ProcessingDialog>();
            if (progress)
                savePicture(screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR),
                    QStringLiteral("add-files-progress"));
        });
        pressAddFiles(dialog);
        QVERIFY(progress);
        QCOMPARE(progress->title(), QStringLiteral("Moving files..."));
        // The progress dialog is still there after the press returns, because its deletion is
        // deferred. Its title can be read until this call deletes it.
        drainDeletes();
        QVERIFY(!progress);

        QCOMPARE(filesBelow(kBella),
            (QStringList{"2026Dec12_09.30/scan1.dat", "2026Dec12_09.30/scan2.dat", "2026Dec12_09.30/scan3.dat"}));
        QCOMPARE(filesBelow(start), QStringList{"scan4.dat"});
        // With files of one folder checked, the notice lists the bare file names. When another
        // folder is checked too, it lists folders instead, as the next test shows.
        QCOMPARE(messageTexts(QStringLiteral("Completed!")),
            QStringList{"Added files to patient: Bella\nscan1.dat\nscan2.dat\nscan3.dat"});
        QVERIFY(messageTexts(kError).isEmpty());
        QVERIFY(selectedItems(dialog->tree()).isEmpty());
        // The notice goes by itself.
        QTRY_VERIFY_WITH_TIMEOUT(messageTexts(QStringLiteral("Completed!")).isEmpty(), 4000);
    }

    void addsWholeFoldersAndMerges()
    {
        // Bella has one of the start folders already, with one of its files.
        QVERIFY(makeFile(kBella + QStringLiteral("/2026Dec12_09.30/scan1.dat"), "Bella's own"));
        AddToPatientDialog *dialog = open();
        QVERIFY(dialog);
        // A file stands for its folder when another folder is checked.
        const QString start = kUnassigned + QStringLiteral("/2026Dec12_09.30");
        QVERIFY(loaded(dialog->tree(), start, 4));
        // Just scan2.dat is checked here, yet the whole start folder is added because a second
        // folder is checked as well. scan2, scan3 and scan4 move, while scan1 stays behind because
        // Bella has her own.
        check(dialog->tree(), start + QStringLiteral("/scan2.dat"));
        check(dialog->tree(), kUnassigned + QStringLiteral("/2026Dec13_08.00"));
        pressAddFiles(dialog);
        // The notice names the start folder even though one of its files stayed.
        QCOMPARE(messageTexts(QStringLiteral("Completed!")),
            QStringList{"Added files to patient: Bella\n2026Dec12_09.30\n2026Dec13_08.00"});
        QCOMPARE(filesBelow(kBella),
            (QStringList{"2026Dec12_09.30/scan1.dat", "2026Dec12_09.30/scan2.dat", "2026Dec12_09.30/scan3.dat",
                "2026Dec12_09.30/scan4.dat", "2026Dec13_08.00/clip.dat"}));
        QCOMPARE(readDeviceFile(kBella + QStringLiteral("/2026Dec12_09.30/scan1.dat")), QByteArray("Bella's own"));
        // What is left is the colliding scan1.dat and loose.dat, which was not checked.
        QCOMPARE(filesBelow(kUnassigned), (QStringList{"2026Dec12_09.30/scan1.dat", "loose.dat"}));
    }

    void aFailingMvIsReportedAndReplacesNothing()
    {
        // This file is not among those checked. It shows that a failed add leaves the patient's
        // other files as they were.
        QVERIFY(makeFile(kBella + QStringLiteral("/loose.dat"), "Bella's own"));
        QVERIFY(sim::StubTool::failFrom(root(), QLatin1String(sim::ShellTools::kMv), 2));
        AddToPatientDialog *dialog = open();
        QVERIFY(dialog);
        const QString start = kUnassigned + QStringLiteral("/2026Dec12_09.30");
        QVERIFY(loaded(dialog->tree(), start, 4));
        for (const char *name : {"scan1.dat", "scan2.dat", "scan3.dat"})
            check(dialog->tree(), start + QLatin1Char('/') + QLatin1String(name));
        pressAddFiles(dialog);
        // The error names the file relative to the unassigned folder, with its start folder, so
        // files of the same name in two folders can be told apart.
        QCOMPARE(messageTexts(kError),
            QStringList{"Failed to add files. Unable to move one or more items.\n2026Dec12_09.30/scan2.dat"});
        QVERIFY(messageTexts(QStringLiteral("Completed!")).isEmpty());
        drainDeletes();
        QVERIFY(!bar()->Find<ProcessingDialog>());
        // The first moved, the second failed, the third was never tried.
        QCOMPARE(mvCalls().size(), 2);
        QCOMPARE(filesBelow(kBella), (QStringList{"2026Dec12_09.30/scan1.dat", "loose.dat"}));
        QCOMPARE(filesBelow(start), (QStringList{"scan2.dat", "scan3.dat", "scan4.dat"}));
        QCOMPARE(readDeviceFile(kBella + QStringLiteral("/loose.dat")), QByteArray("Bella's own"));
        QVERIFY(bar()->AlreadyThere<AddToPatientDialog>());
    }

    // An add that fails part-way names the file it failed on, and every
    // picture that stays in the unassigned folder keeps its own record:
    // none is relabelled for a patient it never reached.
    void aFailedAddRelabelsNothingThatStays_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("added");
        QTest::newRow("a picture that cannot take the patient")
            << "broken"
            << "Failed to add files. Unable to update metadata.\n2026Dec14_10.00/b.jpg" << QStringList{};
        QTest::newRow("the second picture cannot take its name")
            << "no name"
            << "Failed to add files. Unable to move one or more items.\n2026Dec14_10.00/b.jpg"
            << QStringList{"2026Dec14_10.00/a.jpg"};
    }
    void aFailedAddRelabelsNothingThatStays()
    {
        QFETCH(QString, fault);
        QFETCH(QString, error);
        QFETCH(QStringList, added);
        const QString start = kUnassigned + QStringLiteral("/2026Dec14_10.00");
        for (const char *name : {"a.jpg", "b.jpg", "c.jpg"})
            QVERIFY(makeFile(start + QLatin1Char('/') + QLatin1String(name), savedJpeg()));
        if (fault == QLatin1String("broken"))
            QVERIFY(makeFile(start + QStringLiteral("/b.jpg"), "not a JPEG"));
        // The picture goes as its rewritten copy, whose rename is refused.
        FileFaults::setHook(fault == QLatin1String("no name") ? &refuseRenameOfB : nullptr);
        // Clears the hook on each way out, including the return from a failed QVERIFY or QCOMPARE.
        // Otherwise the refused rename would carry over into later tests.
        const auto noFaults = qScopeGuard([] { FileFaults::setHook(nullptr); });
        // The bytes of each picture before the add, taken after b.jpg may have been broken, so
        // that the files that stay can be compared with their exact content.
        QHash<QString, QByteArray> saved;
        for (const QString &name : filesBelow(start))
            saved.insert(name, readDeviceFile(start + QLatin1Char('/') + name));

        AddToPatientDialog *dialog = open();
        QVERIFY(dialog);
        QVERIFY(loaded(dialog->tree(), start, 3));
        for (const char *name : {"a.jpg", "b.jpg", "c.jpg"})
            check(dialog->tree(), start + QLatin1Char('/') + QLatin1String(name));
        pressAddFiles(dialog);

        QCOMPARE(filesBelow(kBella), added);
        // A picture that arrived must carry the new patient's record, not Tess's.
        for (const QString &path : added) {
            const QByteArray record = sim::SavedMedia::readMetadataBlock(host(kBella + QLatin1Char('/') + path));
            QVERIFY2(record.contains("PATIENT_NAME=Bella`"), record.constData());
        }
        const QStringList stayed = filesBelow(start);
        // Added and remaining pictures must together make the three made above, so none is lost or
        // left in both places.
        QCOMPARE(stayed.size() + added.size(), 3);
        for (const QString &name : stayed)
            QVERIFY2(readDeviceFile(start + QLatin1Char('/') + name) == saved.value(name), qPrintable(name));
        QCOMPARE(messageTexts(kError), QStringList{error});
        QVERIFY(messageTexts(QStringLiteral("Completed!")).isEmpty());
    }

    // Rewriting the patient data of a damaged clip can take long: it runs
    // beside the progress dialog, which shows and repaints meanwhile. A
    // named pipe stands for such a file: it is read only as fast as this
    // test writes into it, and the test writes once it has seen the progress
    // dialog.
    void theRewriteRunsWhileTheProgressDialogShows()
    {
        const QString start = kUnassigned + QStringLiteral("/2026Dec14_10.00");
        QVERIFY(makeFile(start + QStringLiteral("/a.jpg"), savedJpeg()));
        // mkfifo and open take the name as bytes in the file system's encoding, not as a QString.
        const QByteArray fifo = QFile::encodeName(host(start + QStringLiteral("/slow.jpg")));
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        const QByteArray picture = readDeviceFile(start + QStringLiteral("/a.jpg"));

        QSemaphore seen;
        // Set on the writer's thread and read on the test's own, so it has to be atomic.
        std::atomic<bool> writerOpened{false};
        std::thread writer([&] {
            // Opening waits for the reader; the bytes wait for the dialog.
            const int fd = ::open(fifo.constData(), O_WRONLY | O_CLOEXEC);
            writerOpened = true;
            // The limit of 60 seconds lets the thread go on even if the progress dialog is not
            // seen. If the rewrite blocked the event loop, the timer could not fire, the writer
            // would run into this limit and progressShown would stay false.
            seen.tryAcquire(1, 60000);
            if (fd >= 0) {
                const char junk[] = "not a JPEG";
                (void)!::write(fd, junk, sizeof junk - 1);
                ::close(fd);
            }
        });
        bool progressShown = false;
        QTimer watch;
        // Runs on the test's own thread, so progressShown needs no lock. It fires only while the
        // event loop turns, which is what shows that the rewrite does not hold it up.
        connect(&watch, &QTimer::timeout, this, [&] {
            if (!progressShown && bar()->Find<ProcessingDialog>()) {
                progressShown = true;
                seen.release();
            }
        });
        watch.start(10);

        // From here to the join no check may return from the test: destroying a std::thread that
        // has not been joined ends the program, and the writer uses local variables of this
        // function. The results are therefore checked after the join.
        AddToPatientDialog *dialog = open();
        if (dialog && loaded(dialog->tree(), kUnassigned, 4))
            check(dialog->tree(), start);
        if (dialog)
            pressAddFiles(dialog);
        watch.stop();
        // Whatever happened, the writer is let go: a reader for its open,
        // and the release it waits for.
        if (!writerOpened) {
            // Opening the reading end without blocking succeeds at once, and it releases a writer
            // that is still waiting in its own open.
            const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (!QTest::qWaitFor([&] { return writerOpened.load(); }))
                qWarning("the writer of the pipe is still waiting to open it");
            if (reader >= 0)
                ::close(reader);
        }
        // If the dialog was seen, this is a second release and merely leaves one permit unused.
        seen.release();
        writer.join();

        QVERIFY(dialog);
        QVERIFY(progressShown);
        // The bytes from the pipe are no JPEG, so the rewrite fails in the end. Nothing may have
        // moved by then, and a.jpg must still hold the bytes it had before.
        QCOMPARE(messageTexts(kError),
            QStringList{"Failed to add files. Unable to update metadata.\n2026Dec14_10.00/slow.jpg"});
        QVERIFY(filesBelow(kBella).isEmpty());
        QCOMPARE(readDeviceFile(start + QStringLiteral("/a.jpg")), picture);
    }

    void aCollisionLeavesBothFilesAlone()
    {
        QVERIFY(makeFile(kBella + QStringLiteral("/loose.dat"), "Bella's own"));
        QVERIFY(makeFile(kUnassigned + QStringLiteral("/loose2.dat")));
        AddToPatientDialog *dialog = open();
        QVERIFY(dialog);
        check(dialog->tree(), kUnassigned + QStringLiteral("/loose.dat"));
        check(dialog->tree(), kUnassigned + QStringLiteral("/loose2.dat"));
        pressAddFiles(dialog);
        // makeFile gave each unassigned file its own path as content, so the content tells which
        // file lies where: Bella's own loose.dat is untouched, and the new loose2.dat is the one
        // from the unassigned folder.
        QCOMPARE(readDeviceFile(kBella + QStringLiteral("/loose.dat")), QByteArray("Bella's own"));
        QCOMPARE(readDeviceFile(kUnassigned + QStringLiteral("/loose.dat")),
            QByteArray(qPrintable(kUnassigned + "/loose.dat")));
        QCOMPARE(readDeviceFile(kBella + QStringLiteral("/loose2.dat")),
            QByteArray(qPrintable(kUnassigned + "/loose2.dat")));
        // Two files were checked, but "mv" ran once: the colliding file is left out before the
        // move rather than handed to "mv".
        QCOMPARE(mvCalls().size(), 1);
    }

    void survivesBeingClosedWhileMvRuns()
    {
        AddToPatientDialog *dialog = open();
        QVERIFY(dialog);
        // The dialog is deleted while pressAddFiles is still running, so the plain pointer must
        // not be used after that call.
        QPointer<AddToPatientDialog> alive(dialog);
        check(dialog->tree(), kUnassigned + QStringLiteral("/2026Dec13_08.00"));
        slowMv();
        // Something that turns with the event loop takes every dialog away.
        QTimer::singleShot(100, this, [] {
            bar()->DeleteHandlers<ProcessingDialog>();
            bar()->DeleteHandlers<AddToPatientDialog>();
            drainDeletes();
        });
        pressAddFiles(dialog);
        drainDeletes();
        QVERIFY(!alive);
        // The move already under way is finished, and its notice still appears although the dialog
        // that began it is gone.
        QCOMPARE(filesBelow(kBella), QStringList{"2026Dec13_08.00/clip.dat"});
        QCOMPARE(
            messageTexts(QStringLiteral("Completed!")), QStringList{"Added files to patient: Bella\n2026Dec13_08.00"});
    }
};

// Supplies the main function, which creates the application object and runs the slots above. The
// moc file is included below because the class with Q_OBJECT is defined in this source file and
// not in a header.
QTEST_MAIN(TestAddToPatientDialog)
#include "tst_addtopatientdialog.moc"
