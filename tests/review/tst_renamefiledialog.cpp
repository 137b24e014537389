// The rename dialog of the review browser: the name it offers, the
// extension it keeps, the renames it makes and the ones it refuses.

#include "Catchup.h"
#include "FrontEndTest.h"
#include "MainWindowStart.h"

#include "ButtonBar.h"
#include "DeviceRoot.h"
#include "LineEditField.h"
#include "MessageDialog.h"
#include "RenameFileDialog.h"
#include "StdoutCapture.h"
#include "UsbStatus.h"
#include "UsbStickSim.h"
#include "mainwindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>

#include <memory>

namespace {
// Drives RenameFileDialog inside a running main window and judges it by what is left on disk and
// by the error messages on show. A test makes its files under DeviceRoot, installs the dialog
// through open(), and rename() then fills the field, triggers the rename and lets deferred
// deletions run. The main window, m_unit and the stick simulator are set up once and shared by all
// tests, while kFolder is emptied before each data row and leftover dialogs are removed after it.
// Paths given to the dialog are device paths; only the tests' own file access maps them through
// DeviceRoot::path().
const QString kFolder = QStringLiteral("/home/root/veltrin_data/Patients/Rex/2026Dec12_09.30");

bool makeFile(const QString &name, const QByteArray &content = "x")
{
    QFile file(DeviceRoot::path(kFolder + QLatin1Char('/') + name));
    // write() returns the number of bytes taken, or -1, so a short write counts as failure too.
    // The file closes when it goes out of scope, before a dialog looks at it.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

bool exists(const QString &name)
{
    return QFileInfo::exists(DeviceRoot::path(kFolder + QLatin1Char('/') + name));
}

QStringList errorTexts()
{
    // Callers compare the whole list, so a second, unexpected error message fails a test just as a
    // missing one does.
    return messageTexts(QStringLiteral("ERROR!"));
}
} // namespace

class TestRenameFileDialog : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    // A pointer because the simulator can only be built once m_unit has started; declared after
    // m_unit, it is also destroyed before it.
    std::unique_ptr<sim::UsbStickSim> m_sticks;

    // Returns null when Install() refuses the dialog. The folder is passed as a device path, not
    // mapped through DeviceRoot.
    RenameFileDialog *open(const QString &name, const QString &folder = kFolder)
    {
        auto *dialog = new RenameFileDialog(folder, name);
        return dialog->Install(-1, true) ? dialog : nullptr;
    }

    // Types text into the name field and presses Rename.
    void rename(RenameFileDialog *dialog, const QString &text)
    {
        dialog->nameField()->setValue(text);
        dialog->renameFile();
        // A successful rename closes the dialog, and its deletion is carried out here. The
        // caller's plain pointer may dangle afterwards; hold a QPointer to look at the dialog
        // again.
        drainDeletes();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        // The simulator must be in place before the main window starts, because the window starts
        // the USB watch that reads the simulated mount tables.
        m_sticks = std::make_unique<sim::UsbStickSim>(DeviceRoot::root());
        QVERIFY(m_sticks->install());
        QVERIFY(startMainWindow());
    }

    void init()
    {
        // removeRecursively() also succeeds when the folder does not exist, so the first run needs
        // no special case.
        QVERIFY(QDir(DeviceRoot::path(kFolder)).removeRecursively());
        QVERIFY(QDir().mkpath(DeviceRoot::path(kFolder)));
    }

    void cleanup()
    {
        // Runs after a failed check as well, so an error message left by one row is not counted by
        // errorTexts() in the next.
        bar()->DeleteHandlers<MessageDialog>();
        bar()->DeleteHandlers<RenameFileDialog>();
        drainDeletes();
    }

    void offersTheBaseAndKeepsTheExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("extension");
        QTest::newRow("blank") << "scan 1.jpg" << false << "scan_1"
                               << ".jpg";
        QTest::newRow("upper-case extension") << "clip.AVI" << false << "clip"
                                              << ".AVI";
        QTest::newRow("two dots") << "a.mp4.jpg" << false << "a.mp4"
                                  << ".jpg";
        QTest::newRow("no extension") << "notes" << false << "notes"
                                      << "";
        QTest::newRow("folder with a dot") << "Rex v.2" << true << "Rex_v.2"
                                           << "";
        QTest::newRow("other characters") << "K\u00fch/'1'.mp4" << false << "K_h__1_"
                                          << ".mp4";
        QTest::newRow("kept characters") << "a-b_c.d.jpg" << false << "a-b_c.d"
                                         << ".jpg";
    }
    void offersTheBaseAndKeepsTheExtension()
    {
        QFETCH(QString, name);
        QFETCH(bool, folder);
        QFETCH(QString, offered);
        QFETCH(QString, extension);
        QString split;
        // This call also fills split, so it has to come before the comparison of the extension.
        QCOMPARE(RenameFileDialog::editableName(name, folder, &split), offered);
        QCOMPARE(split, extension);
    }

    void showsTheNameBesideItsExtension()
    {
        QVERIFY(makeFile(QStringLiteral("scan 1.jpg")));
        RenameFileDialog *dialog = open(QStringLiteral("scan 1.jpg"));
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Rename File"));
        QCOMPARE(dialog->nameField()->label(), QStringLiteral("Filename"));
        QCOMPARE(dialog->nameField()->value(), QStringLiteral("scan_1"));
        // The extension is the label of a second field, outside the text that can be edited.
        QCOMPARE(dialog->field(1)->label(), QStringLiteral(".jpg"));
        // The first two slots in the bar's filling order, and no Back key.
        QStringList named;
        for (int slot = 0; slot < dialog->count(); ++slot)
            if (!dialog->getKey(slot)->getName().isEmpty())
                named << dialog->getKey(slot)->getName();
        QCOMPARE(named, (QStringList{QStringLiteral("Rename"), QStringLiteral("Cancel")}));
        // The list above skips empty slots and would look the same if the keys had moved along, so
        // the first slot is checked by itself.
        QCOMPARE(dialog->getKey(0)->getName(), QStringLiteral("Rename"));
        // Only the saving of the picture is checked here, not what it shows.
        QVERIFY(savePicture(
            screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR), QStringLiteral("rename-file")));
    }

    void renamesTheFileUnderTheNewBase()
    {
        QVERIFY(makeFile(QStringLiteral("scan 1.jpg"), "picture"));
        QPointer<RenameFileDialog> dialog(open(QStringLiteral("scan 1.jpg")));
        QVERIFY(dialog);
        // This is the very text the dialog offers for "scan 1.jpg", so accepting the offer
        // unchanged still renames the file, replacing the blank.
        rename(dialog, QStringLiteral("scan_1"));
        QVERIFY(dialog.isNull());
        QVERIFY(!exists(QStringLiteral("scan 1.jpg")));
        QFile renamed(DeviceRoot::path(kFolder + QStringLiteral("/scan_1.jpg")));
        QVERIFY(renamed.open(QIODevice::ReadOnly));
        // The content shows that the original file was moved and not a new one created.
        QCOMPARE(renamed.readAll(), QByteArray("picture"));
        QVERIFY(errorTexts().isEmpty());
    }

    void renamesAFolder()
    {
        QVERIFY(QDir().mkpath(DeviceRoot::path(kFolder + QStringLiteral("/old visit"))));
        RenameFileDialog *dialog = open(QStringLiteral("old visit"));
        QVERIFY(dialog);
        // With no extension split off, nothing is appended and the dot in "first.visit" stays part
        // of the folder's name.
        QVERIFY(dialog->extension().isEmpty());
        rename(dialog, QStringLiteral("first.visit"));
        QVERIFY(QFileInfo(DeviceRoot::path(kFolder + QStringLiteral("/first.visit"))).isDir());
    }

    void theSameNameChangesNothing()
    {
        QVERIFY(makeFile(QStringLiteral("heart.jpg")));
        // "heart" plus the kept ".jpg" is the old name again. The target exists, but it is the
        // entry itself, so no "already exists" message may appear.
        rename(open(QStringLiteral("heart.jpg")), QStringLiteral("heart"));
        QVERIFY(exists(QStringLiteral("heart.jpg")));
        QVERIFY(errorTexts().isEmpty());
    }

    // Never a silent replacement of another entry, never a name that is the
    // folder itself or the one above; a failure is said, not only logged.
    void refusedRenamesLeaveEveryEntryAndSaySo_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // The messages quote the typed text with the kept extension added, so "." is reported as
        // "..jpg" and an empty field as ".jpg".
        QTest::newRow("name in use") << "other"
                                     << "'other.jpg' already exists.";
        QTest::newRow("dot") << "."
                             << "'..jpg' cannot be used as a name.";
        QTest::newRow("dot dot") << ".."
                                 << "'...jpg' cannot be used as a name.";
        QTest::newRow("empty") << ""
                               << "'.jpg' cannot be used as a name.";
    }
    void refusedRenamesLeaveEveryEntryAndSaySo()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QVERIFY(makeFile(QStringLiteral("scan.jpg"), "scan"));
        QVERIFY(makeFile(QStringLiteral("other.jpg"), "other"));
        // Has to exist before the rename so that the logged line is caught.
        StdoutCapture capture;
        rename(open(QStringLiteral("scan.jpg")), typed);
        QVERIFY(capture.text().contains("ERROR: Unable to rename from 'scan.jpg'"));
        QCOMPARE(errorTexts(), QStringList{message});
        QVERIFY(exists(QStringLiteral("scan.jpg")));
        QFile other(DeviceRoot::path(kFolder + QStringLiteral("/other.jpg")));
        QVERIFY(other.open(QIODevice::ReadOnly));
        // That other.jpg exists would not prove it was spared; its content does.
        QCOMPARE(other.readAll(), QByteArray("other"));
    }

    // On a stick the name is one a FAT stick holds, it never meets another
    // entry of the folder that FAT takes for the same (case is not told
    // apart), and no link on the stick leads the rename into the unit's
    // own files.
    void renamesOnAStick_data()
    {
        QTest::addColumn<QString>("folder"); // below the stick
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("entries"); // of the folder, afterwards
        QTest::addColumn<QString>("message");
        // The expected entries are in QDir::Name order, which puts capitals first: "Other.jpg"
        // comes before "heart.jpg".
        QTest::newRow("plain") << "visit" << "scan.jpg" << "heart" << QStringList{"Other.jpg", "heart.jpg", "inner"} << "";
        QTest::newRow("another entry's name in other case")
            << "visit" << "scan.jpg" << "other" << QStringList{"Other.jpg", "inner", "scan.jpg"}
            << "'other.jpg' already exists.";
        // The only entry matching "SCAN.jpg" without regard to case is the one being renamed, so
        // this is allowed and changes just the case.
        QTest::newRow("its own name in other case")
            << "visit" << "scan.jpg" << "SCAN" << QStringList{"Other.jpg", "SCAN.jpg", "inner"} << "";
        // The trailing dot is replaced by an underscore, not dropped, so "inner2." becomes
        // "inner2_".
        QTest::newRow("a trailing dot FAT drops")
            << "visit" << "inner" << "inner2." << QStringList{"Other.jpg", "inner2_", "scan.jpg"} << "";
        // The names the unit keeps for its own files at the top of a stick:
        // a backup or a log export would remove or replace what stood there.
        QTest::newRow("the backup's folder")
            << "" << "visit" << "quendal.backup" << QStringList{"linked", "visit"}
            << "The unit keeps the name 'quendal.backup' for its own files on the USB stick.";
        QTest::newRow("the names record's name in capitals")
            << "" << "visit" << "QUENDAL-NAMES.TXT" << QStringList{"linked", "visit"}
            << "The unit keeps the name 'QUENDAL-NAMES.TXT' for its own files on the USB stick.";
        QTest::newRow("a log export's folder")
            << "" << "visit" << "system_logs_2026_12_12" << QStringList{"linked", "visit"}
            << "The unit keeps the name 'system_logs_2026_12_12' for its own files on the USB stick.";
        // The names are kept only at the top of the stick; inside a folder the same name is
        // accepted.
        QTest::newRow("the backup's name below the top")
            << "visit" << "inner" << "quendal.backup" << QStringList{"Other.jpg", "quendal.backup", "scan.jpg"} << "";
        // Here entries is not compared with the stick; the check of the unit's folder, made for
        // each row, covers this case.
        QTest::newRow("through a link to the unit's folder")
            << "linked" << "settings.ini" << "moved" << QStringList{"settings.ini"}
            << "Unable to rename 'settings.ini' to 'moved.ini'.";
    }
    void renamesOnAStick()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(QStringList, entries);
        QFETCH(QString, message);
        const QString unitFolder = DeviceRoot::path(QStringLiteral("/home/root/unit"));
        QVERIFY(QDir(unitFolder).removeRecursively());
        QVERIFY(QDir().mkpath(unitFolder));
        {
            // The inner scope closes the file, so its content is written out before the dialog
            // works on the folder.
            QFile settings(unitFolder + QStringLiteral("/settings.ini"));
            QVERIFY(settings.open(QIODevice::WriteOnly) && settings.write("[unit]\n") == 7);
        }
        QVERIFY(m_sticks->plug(QStringLiteral("/dev/sda1"), QStringLiteral("VET"), QStringLiteral("AB-12")));
        // A failed check returns from the function early; the guard still unplugs the stick, so
        // the next row can plug in the same device.
        const auto unplug = qScopeGuard([this] { m_sticks->unplug(QStringLiteral("/dev/sda1")); });
        // The stick is noticed some time after plug(), so the test waits for its folder before
        // filling it.
        QTRY_COMPARE_WITH_TIMEOUT(UsbStatus::usbDir(QString()), QStringLiteral("/media/sda1"), 60000);
        const QString visit = DeviceRoot::path(QStringLiteral("/media/sda1/visit"));
        QVERIFY(QDir().mkpath(visit + QStringLiteral("/inner")));
        for (const char *file : {"scan.jpg", "Other.jpg"}) {
            QFile made(visit + QLatin1Char('/') + QLatin1String(file));
            QVERIFY(made.open(QIODevice::WriteOnly));
        }
        QVERIFY(QFile::link(unitFolder, DeviceRoot::path(QStringLiteral("/media/sda1/linked"))));

        // An empty folder column leaves "/media/sda1/", the top of the stick.
        rename(open(name, QStringLiteral("/media/sda1/") + folder), typed);
        QCOMPARE(errorTexts(), message.isEmpty() ? QStringList() : QStringList{message});
        // Checked for each row: whatever was renamed on the stick, the unit's folder still holds
        // settings.ini and nothing else. Hidden and System entries are included so that a dot file
        // or a broken link left behind would show.
        QCOMPARE(QDir(unitFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("settings.ini")});
        // Listing "linked" would follow the link into the unit's folder, which has just been
        // checked.
        if (folder != QLatin1String("linked"))
            QCOMPARE(QDir(DeviceRoot::path(QStringLiteral("/media/sda1/") + folder))
                         .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
                entries);
    }

    void aFailedRenameIsShown()
    {
        // The entry went away meanwhile (a stick pulled, another dialog).
        rename(open(QStringLiteral("gone.jpg")), QStringLiteral("new"));
        // No file was made, yet the dialog opens; the missing entry is only reported once the
        // rename is tried.
        QCOMPARE(errorTexts(), QStringList{QStringLiteral("Unable to rename 'gone.jpg' to 'new.jpg'.")});
    }
};

// QTEST_MAIN supplies main() and runs the slots. The moc output is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestRenameFileDialog)
#include "tst_renamefiledialog.moc"
