// The USB storage dialog and the backup of the internal storage, in this
// process on the offscreen platform against the control-manager stand-in,
// the stand-in USB stick and the stand-in data partitions.

#include "Catchup.h"
#include "FrontEndTest.h"

#include "HelpDialog.h"
#include "HelpPages.h"

#include "BackupRestoreDialog.h"
#include "BackupRestoreThread.h"
#include "BasePatientDialog.h"
#include "ButtonBar.h"
#include "ButtonField.h"
#include "Cfg_Settings.h"
#include "Ctl_MgrIf.h"
#include "Ctl_Msg.h"
#include "DeviceRoot.h"
#include "EnumField.h"
#include "ExportFilesDialog.h"
#include "FileFaults.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "PartitionSim.h"
#include "PatientDatabase.h"
#include "PatientDelete.h"
#include "PatientDialog.h"
#include "PatientInsert.h"
#include "PatientQuery.h"
#include "PatientSave.h"
#include "ProcessingDialog.h"
#include "SavedMedia.h"
#include "Settings.h"
#include "StoredFiles.h"
#include "UsbDialog.h"
#include "UsbDrives.h"
#include "UsbStatus.h"
#include "UsbStick.h"
#include "UsbStickSim.h"
#include "mainwindow.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <unistd.h>

using S = Cfg_Settings;

namespace {
const QString kRoot = QStringLiteral("/home/root/veltrin_data");
const QString kError = QStringLiteral("ERROR!");
const QString kSure = QStringLiteral("Are you sure!");
const QString kSuccess = QStringLiteral("Success!");
const QString kMtd = QStringLiteral("/dev/mtdblock7");
const QString kMmc = QStringLiteral("/dev/mmcblk0p1");
// The clear of max's files when one file whose record names max with other
// details stays.
const QString kKeptOneOfOtherDetails = QStringLiteral(
    "Internal files deleted for patient 'max'\nKept 1 file whose patient data names another patient or other details.");

QString host(const QString &devicePath)
{
    return DeviceRoot::path(devicePath);
}

bool writeHostFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray readHostFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every entry below folder (a host path), relative and sorted; folders end
// in "/", links in "@".
QStringList tree(const QString &folder)
{
    QStringList entries;
    QDirIterator it(
        folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        QString name = QDir(folder).relativeFilePath(info.filePath());
        if (info.isSymLink())
            name += QLatin1Char('@');
        else if (info.isDir())
            name += QLatin1Char('/');
        entries << name;
    }
    entries.sort();
    return entries;
}

MessageDialog *newestMessage(const QString &title)
{
    const QList<MessageDialog *> messages = bar()->FindAll<MessageDialog>();
    for (auto it = messages.crbegin(); it != messages.crend(); ++it)
        if ((*it)->title() == title)
            return *it;
    return nullptr;
}

bool answer(const QString &title, const QString &text)
{
    const bool answered = answerQuestion(title, text);
    drainEvents();
    return answered;
}

// The texts of the dialog's button rows, in order.
QStringList buttonRows(SmartDialog *dialog)
{
    QStringList rows;
    for (int i = 0; dialog->field(i); ++i)
        if (auto *buttons = qobject_cast<ButtonField *>(dialog->field(i)))
            rows << buttons->buttons().constFirst()->text();
    return rows;
}

bool pressRow(SmartDialog *dialog, const QString &text)
{
    for (int i = 0; dialog->field(i); ++i) {
        auto *buttons = qobject_cast<ButtonField *>(dialog->field(i));
        if (buttons && buttons->buttons().constFirst()->text() == text) {
            Q_EMIT buttons->buttons().constFirst()->pressed();
            drainDeletes();
            drainEvents();
            return true;
        }
    }
    return false;
}

// A medium that runs full once a budget of blocks is written: every later
// write fails with ENOSPC.
std::atomic<int> s_budget{0};
int writeUntilFull(FileFaults::Step step, int, const char *)
{
    return step == FileFaults::Step::Write && s_budget.fetch_sub(1) <= 0 ? ENOSPC : 0;
}

// The stick pulled right after the first block written to it.
std::atomic<sim::UsbStickSim *> s_pulledStick{nullptr};
std::atomic<int> s_writes{0};
int writeThenPull(FileFaults::Step step, int, const char *)
{
    if (step == FileFaults::Step::Write && s_writes.fetch_add(1) == 1) {
        if (sim::UsbStickSim *sticks = s_pulledStick.exchange(nullptr))
            sticks->unplug(QStringLiteral("/dev/sda1"));
    }
    return 0;
}

// A medium that takes its first block only once the test lets it: a run is
// still going when the test acts.
QSemaphore s_writing;
QSemaphore s_mayWrite;
int writeWhenLet(FileFaults::Step step, int, const char *)
{
    static std::atomic<bool> first{true};
    if (step == FileFaults::Step::Write && first.exchange(false)) {
        s_writing.release();
        s_mayWrite.acquire();
    }
    return 0;
}
} // namespace

class TestUsbStorage : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    std::unique_ptr<sim::UsbStickSim> m_sticks;
    std::unique_ptr<sim::PartitionSim> m_partitions;
    QString m_stick = QStringLiteral("/media/sda1");

    bool picture(const QString &name)
    {
        return savePicture(screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR), name);
    }

    bool plug(const QString &folder = QStringLiteral("/media/sda1"))
    {
        m_stick = folder;
        m_sticks->plug({QStringLiteral("/dev/sda1"), QStringLiteral("STICK"), QStringLiteral("1234-ABCD"), folder});
        return waitForDrives([&] { return UsbStatus::usbDir(QString()) == folder; });
    }

    bool unplug()
    {
        m_sticks->unplug(QStringLiteral("/dev/sda1"));
        return waitForDrives([] { return UsbStatus::usbDir(QString()).isEmpty(); });
    }

    void setPatient(const QString &name, const QString &folder)
    {
        Settings::setValue(S::PATIENT_NAME, name, Ctl_MsgPayload::APPLY_NORMAL);
        Settings::setValue(S::PATIENT_DIRECTORY, folder, Ctl_MsgPayload::APPLY_NORMAL);
        m_unit.sync();
    }

    // A patient named "max" (or name) of the owner, added to the database:
    // its key.
    static int addMax(const QString &owner, const QString &id, const QString &name = QStringLiteral("max"),
        const QString &species = QStringLiteral("Canine"))
    {
        PatientInsert insert(name, owner, id, species, QStringLiteral("01/15/2021"), QString(), QStringLiteral("M"),
            QStringLiteral("N"), QStringLiteral("12"));
        return insert.hasError() ? -1 : insert.idKey();
    }

    // Gives the patient of key a new name and ID, as its form's Update does.
    static bool editMax(int key, const QString &name, const QString &id)
    {
        PatientQuery query(key);
        if (query.hasError() || !query.next())
            return false;
        const PatientQuery::Result row = query.result();
        PatientSave save(
            key, name, row.owner, id, row.species, row.birthdate, row.rfidTag, row.gender, row.neutered, row.weight);
        return !save.hasError();
    }

    // Clears the current patient's files from the USB dialog, as the vet
    // does: the row, then Yes.
    bool clearCurrentPatient()
    {
        const QString name = Settings::value(S::PATIENT_NAME).toString();
        UsbDialog *dialog = openUsbDialog();
        return dialog && pressRow(dialog, QStringLiteral("Clear patient '%1'' internal memory").arg(name))
            && answer(kSure, QStringLiteral("Yes"));
    }

    // Makes the patient of key current and has the control manager save a
    // file of each name into the patient's save folder, as the save dialog
    // does: images and clips by their extension, each carrying the record of
    // the patient (with keyless, a record without PATIENT_KEY, as older
    // units wrote). Returns the folder (a device path), empty on failure.
    QString saveFor(int key, const QStringList &names, bool keyless = false)
    {
        if (!BasePatientDialog::setPatientAttributes(key))
            return QString();
        if (keyless && !m_unit.pushValue(S::PATIENT_KEY, QByteArray()))
            return QString();
        m_unit.sync();
        const QString folder = StoredFiles::saveDir(StoredFiles::rootDir(), true);
        MakeDir(QDir(folder));
        for (const QString &name : names) {
            const QByteArray path = (folder + name).toUtf8();
            const bool clip = name.endsWith(QLatin1String(".avi")) || name.endsWith(QLatin1String(".mp4"));
            Ctl_MgrIf *manager = Ctl_MgrIf::Instance();
            if ((clip ? manager->saveVideo(path.constData()) : manager->saveScreenShot(path.constData())) != CPF_OK)
                return QString();
            m_unit.controlManager().waitForSave();
            if (m_unit.controlManager().lastSaveResult() != CPF_OK || !QFileInfo::exists(host(folder + name)))
                return QString();
        }
        return folder;
    }

    // What a patient's folder holds when only files of the start folder
    // start (a device path ending in "/") are left: that folder and them,
    // or nothing when there are none.
    static QStringList startFolderWith(const QString &start, const QStringList &files)
    {
        if (files.isEmpty())
            return {};
        const QString name = QFileInfo(start.chopped(1)).fileName();
        QStringList entries{name + QLatin1Char('/')};
        for (const QString &file : files)
            entries << name + QLatin1Char('/') + file;
        entries.sort();
        return entries;
    }

    UsbDialog *openUsbDialog()
    {
        auto *dialog = new UsbDialog;
        if (!dialog->Install(-1, true))
            return nullptr;
        drainDeletes();
        drainEvents();
        return dialog;
    }

    // The two partitions' fixtures: files, hidden files, an empty file,
    // "lost+found", "training" and links.
    void fillPartitions()
    {
        const QString mtd = m_partitions->fixture(kMtd);
        const QString mmc = m_partitions->fixture(kMmc);
        QDir(mtd).removeRecursively();
        QDir(mmc).removeRecursively();
        QVERIFY(writeHostFile(mtd + QStringLiteral("/settings/user.cfg"), "gain=40\n"));
        QVERIFY(writeHostFile(mtd + QStringLiteral("/.hidden"), "h"));
        QVERIFY(writeHostFile(mtd + QStringLiteral("/lost+found/#123"), "lost"));
        QVERIFY(writeHostFile(mmc + QStringLiteral("/veltrin_data/Patients/Bella/scan.jpg"), QByteArray(200000, 'j')));
        QVERIFY(writeHostFile(mmc + QStringLiteral("/veltrin_data/empty.txt"), ""));
        QVERIFY(writeHostFile(mmc + QStringLiteral("/veltrin_data/.config/x"), "x"));
        QVERIFY(writeHostFile(mmc + QStringLiteral("/training/clip.avi"), "t"));
        QVERIFY(writeHostFile(mmc + QStringLiteral("/lost+found/y"), "y"));
        QVERIFY(QFile::link(QStringLiteral("veltrin_data/empty.txt"), mmc + QStringLiteral("/link")));
    }

    QString backupFolder() const { return host(m_stick + QStringLiteral("/quendal.backup")); }

    // Opens the backup dialog and presses Backup; true once the run ended
    // with finished().
    bool runBackup(bool *succeeded = nullptr)
    {
        auto *dialog = new BackupRestoreDialog(true);
        QSignalSpy finished(dialog, &BackupRestoreDialog::finished);
        bool success = false;
        connect(
            dialog, &BackupRestoreDialog::finished, this, [&success, dialog] { success = dialog->backupSucceeded(); });
        if (!dialog->Install(-1, true))
            return false;
        drainDeletes();
        drainEvents();
        dialog->start();
        // A run flushes the whole file system it writes on: on a busy
        // machine that takes a while.
        if (!QTest::qWaitFor([&] { return finished.count() > 0; }, 120000))
            return false;
        drainDeletes();
        drainEvents();
        if (succeeded)
            *succeeded = success;
        return finished.count() == 1;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        m_sticks = std::make_unique<sim::UsbStickSim>(DeviceRoot::root());
        QVERIFY(m_sticks->install());
        QVERIFY(sim::HelpPages::install(DeviceRoot::root()));
        m_partitions = std::make_unique<sim::PartitionSim>(DeviceRoot::root());
        QVERIFY(m_partitions->install());
        MainWindow *window = MainWindow::Instance();
        QVERIFY(window->start());
        // One drive service, the window's, which the side bar's USB button
        // shows too: a second would list the drives on its own time, and a
        // key could find the stick the button already shows missing.
        QCOMPARE(window->findChildren<UsbDrives *>().size(), 1);
        QCOMPARE(UsbDrives::instance()->parent(), window);
        placeOnModelScreen(window);
        QVERIFY(showActive(window));
    }

    void init()
    {
        QDir(host(kRoot)).removeRecursively();
        QDir().mkpath(host(kRoot));
        setPatient(QString(), QString());
        for (S::SettingId id : {S::PATIENT_KEY, S::PATIENT_OWNER, S::PATIENT_ID})
            Settings::setValue(id, QString(), Ctl_MsgPayload::APPLY_NORMAL);
        m_partitions->setMountFails(kMtd, false);
        m_partitions->setMountFails(kMmc, false);
        FileFaults::setHook(nullptr);
    }

    void cleanup()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!BackupRestoreThread::instance()->isRunning(), 120000);
        drainDeletes();
        drainEvents();
        bar()->DeleteHandlers<MessageDialog>();
        bar()->DeleteHandlers<SmartDialog>();
        drainDeletes();
        drainEvents();
        QVERIFY(unplug());
    }

    void rowsAndPictures()
    {
        UsbDialog *dialog = openUsbDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("USB File Storage"));
        const QStringList four{QStringLiteral("Export Files"), QStringLiteral("Clear all internal memory"),
            QStringLiteral("Backup all to USB"), QStringLiteral("Restore from USB")};
        QCOMPARE(buttonRows(dialog), four);
        QVERIFY(picture(QStringLiteral("usb-dialog")));
        QString topic;
        QString anchor;
        QVERIFY(dialog->helpPage(topic, anchor));
        QCOMPARE(topic, QStringLiteral("UsbDialog"));
        QVERIFY(HelpDialog::FileExists(topic));
        bar()->DeleteHandlers<SmartDialog>();
        drainDeletes();
        drainEvents();

        setPatient(QStringLiteral("Bella"), QStringLiteral("Bella"));
        dialog = openUsbDialog();
        QVERIFY(dialog);
        QCOMPARE(buttonRows(dialog), four + QStringList{QStringLiteral("Clear patient 'Bella'' internal memory")});
        QVERIFY(picture(QStringLiteral("usb-dialog-patient")));
    }

    void restoreOnlyShowsTheHint()
    {
        UsbDialog *dialog = openUsbDialog();
        QVERIFY(pressRow(dialog, QStringLiteral("Restore from USB")));
        QCOMPARE(messageTexts(kError),
            QStringList{
                QStringLiteral("Restore is only availabe from Maintenance mode.\n\n"
                               "Please reboot into maintenance mode and select 'Restore' to restore from USB.")});
        QVERIFY(!bar()->AlreadyThere<BackupRestoreDialog>());
        QVERIFY(m_partitions->mountCalls().isEmpty());
    }

    void clearAllKeepsPatientsUnassignedLostFoundAndHidden()
    {
        const QString root = host(kRoot);
        const QString outside = host(QStringLiteral("/home/root/outside"));
        QDir(outside).removeRecursively();
        QVERIFY(writeHostFile(outside + QStringLiteral("/keep.txt"), "k"));
        for (const char *file :
            {"Patients/Bella/1/a.jpg", "Patients/Bella/.b", "Patients/Max Power/c.avi", "Unassigned/2/u.jpg",
                "Unassigned/.u", "root.txt", "Other/deep/o.jpg", "lost+found/#1", ".hidden/h", ".hiddenfile"})
            QVERIFY(writeHostFile(root + QLatin1Char('/') + QLatin1String(file), "x"));
        QVERIFY(QFile::link(outside, root + QStringLiteral("/outsideLink")));
        QVERIFY(QFile::link(outside, root + QStringLiteral("/Patients/Rex")));

        UsbDialog *dialog = openUsbDialog();
        QVERIFY(pressRow(dialog, QStringLiteral("Clear all internal memory")));
        QCOMPARE(newestMessage(kSure)->answers(), (QStringList{QStringLiteral("Yes"), QStringLiteral("No")}));
        QCOMPARE(messageTexts(kSure), QStringList{QStringLiteral("Really clear *all* internal storage?")});
        QVERIFY(answer(kSure, QStringLiteral("Yes")));

        QCOMPARE(tree(root),
            (QStringList{".hidden/", ".hidden/h", ".hiddenfile", "Patients/", "Unassigned/", "Unassigned/.u",
                "lost+found/", "lost+found/#1"}));
        // Links were removed, not followed.
        QCOMPARE(tree(outside), QStringList{QStringLiteral("keep.txt")});
        QCOMPARE(messageTexts(kSuccess), QStringList{QStringLiteral("All internal files deleted")});
        QVERIFY(messageTexts(kError).isEmpty());
    }

    void clearAllAnsweredNoKeepsEverything()
    {
        QVERIFY(writeHostFile(host(kRoot + QStringLiteral("/root.txt")), "x"));
        UsbDialog *dialog = openUsbDialog();
        QVERIFY(pressRow(dialog, QStringLiteral("Clear all internal memory")));
        QVERIFY(answer(kSure, QStringLiteral("No")));
        QCOMPARE(tree(host(kRoot)), QStringList{QStringLiteral("root.txt")});
        QVERIFY(messageTexts(kSuccess).isEmpty());
    }

    // Clearing the current patient: that folder's entries go (not hidden
    // ones, not the folder), nothing else; a name that would reach outside
    // deletes nothing outside; no shell ever runs.
    void clearPatient_data()
    {
        QTest::addColumn<QString>("patientDirectory");
        QTest::addColumn<QString>("cleared"); // the folder emptied, relative to the root; empty: none
        QTest::addColumn<QString>("message"); // the title of the one message shown
        QTest::newRow("patient") << "Bella"
                                 << "Patients/Bella" << kSuccess;
        QTest::newRow("blanks") << "Max Power"
                                << "Patients/Max Power" << kSuccess;
        QTest::newRow("shell text") << "Bella; touch x"
                                    << "Patients/Bella; touch x" << kSuccess;
        QTest::newRow("climbing") << "../.."
                                  << "Patients/.._.." << kSuccess;
        QTest::newRow("no patient") << ""
                                    << "Unassigned" << kSuccess;
        QTest::newRow("link outside") << "Rex"
                                      << "" << kError;
        QTest::newRow("link to nothing") << "Gone"
                                         << "" << kError;
    }
    void clearPatient()
    {
        QFETCH(QString, patientDirectory);
        QFETCH(QString, cleared);
        QFETCH(QString, message);
        const QString root = host(kRoot);
        const QString outside = host(QStringLiteral("/home/root/outside"));
        QDir(outside).removeRecursively();
        QVERIFY(writeHostFile(outside + QStringLiteral("/keep.txt"), "k"));
        const QStringList folders{QStringLiteral("Patients/Bella"), QStringLiteral("Patients/Max Power"),
            QStringLiteral("Patients/Bella; touch x"), QStringLiteral("Patients/.._.."), QStringLiteral("Unassigned")};
        for (const QString &folder : folders) {
            QVERIFY(writeHostFile(root + QLatin1Char('/') + folder + QStringLiteral("/1/a.jpg"), "x"));
            QVERIFY(writeHostFile(root + QLatin1Char('/') + folder + QStringLiteral("/b.jpg"), "x"));
            QVERIFY(writeHostFile(root + QLatin1Char('/') + folder + QStringLiteral("/.keep"), "x"));
        }
        QVERIFY(writeHostFile(root + QStringLiteral("/root.txt"), "x"));
        QVERIFY(QFile::link(outside, root + QStringLiteral("/Patients/Rex")));
        QVERIFY(QFile::link(root + QStringLiteral("/nowhere"), root + QStringLiteral("/Patients/Gone")));
        QStringList expected = tree(root);
        for (const QString &entry : tree(root + QLatin1Char('/') + cleared))
            if (!cleared.isEmpty() && entry != QStringLiteral(".keep"))
                expected.removeAll(cleared + QLatin1Char('/') + entry);
        const QString cwd = QDir::currentPath();

        const QString name = patientDirectory.isEmpty() ? QStringLiteral("Unnamed") : patientDirectory;
        setPatient(name, patientDirectory);
        UsbDialog *dialog = openUsbDialog();
        QVERIFY(pressRow(dialog, QStringLiteral("Clear patient '%1'' internal memory").arg(name)));
        QCOMPARE(
            messageTexts(kSure), QStringList{QStringLiteral("Really clear patient '%1'' internal storage?").arg(name)});
        QVERIFY(answer(kSure, QStringLiteral("Yes")));

        QCOMPARE(tree(root), expected);
        QCOMPARE(tree(outside), QStringList{QStringLiteral("keep.txt")});
        QVERIFY(!QFile::exists(cwd + QStringLiteral("/x")));
        QVERIFY(!QFile::exists(root + QStringLiteral("/Patients/x")));
        if (message == kSuccess) {
            QCOMPARE(messageTexts(kSuccess),
                QStringList{QStringLiteral("All internal files deleted for patient '%1'").arg(name)});
            QVERIFY(messageTexts(kError).isEmpty());
        } else {
            const QStringList errors = messageTexts(kError);
            QCOMPARE(errors.size(), 1);
            QVERIFY2(
                errors.constFirst().startsWith(
                    QStringLiteral("ERROR! Failed to delete files from %1/Patients/%2").arg(kRoot, patientDirectory)),
                qPrintable(errors.constFirst()));
            QVERIFY(messageTexts(kSuccess).isEmpty());
        }
    }

    // Patients of one name share the folder named after it. Clearing meier's
    // max deletes the images and clips whose record names meier's max (by
    // key, or by name, owner and ID in a record without key), keeps those of
    // every other max, and keeps files without a record (BMP, YUV, CSV)
    // while another patient of the database has this folder. The folders
    // stay as the browsers know them; the message counts what stayed.
    void clearPatientKeepsTheOtherPatientsOfItsName_data()
    {
        QTest::addColumn<QStringList>("meier"); // saved for meier's max, the patient cleared
        QTest::addColumn<QStringList>("others"); // saved for the others: "owner:file", "-" for a keyless record
        QTest::addColumn<QStringList>("deleted"); // owners removed from the database before the clear
        QTest::addColumn<QStringList>("kept"); // the files that stay
        QTest::addColumn<QString>("message");
        const QStringList meier{"m.jpg", "m.avi", "m.mp4", "m.bmp", "m.yuv"};
        QTest::newRow("two other maxes")
            << meier
            << QStringList{"-meier:mk.jpg", "huber:h.jpg", "huber:h.avi", "huber:h.mp4", "-huber:hk.jpg",
                   "schmidt:s.jpg"}
            << QStringList{} << QStringList{"h.avi", "h.jpg", "h.mp4", "hk.jpg", "m.bmp", "m.yuv", "notes.csv", "s.jpg"}
            << "Internal files deleted for patient 'max'\nKept 5 files of 2 other patients named 'max'.\n"
               "Kept 3 files without patient data, as another patient is named 'max'.";
        // Weber's "Max" is left: a folder of its own, no namesake of "max".
        QTest::newRow("the other maxes deleted from the database")
            << meier << QStringList{"huber:h.jpg", "Max:x.jpg"} << QStringList{"huber", "schmidt"}
            << QStringList{"h.jpg"}
            << "Internal files deleted for patient 'max'\nKept 1 file of another patient named 'max'.";
        QTest::newRow("only meier's files beside other maxes")
            << meier.mid(0, 3) << QStringList{} << QStringList{} << QStringList{}
            << "All internal files deleted for patient 'max'";
    }
    void clearPatientKeepsTheOtherPatientsOfItsName()
    {
        QFETCH(QStringList, meier);
        QFETCH(QStringList, others);
        QFETCH(QStringList, deleted);
        QFETCH(QStringList, kept);
        QFETCH(QString, message);
        PatientDatabase::Recreate();
        QMap<QString, int> keys;
        keys.insert(QStringLiteral("meier"), addMax(QStringLiteral("meier"), QStringLiteral("111")));
        keys.insert(QStringLiteral("huber"), addMax(QStringLiteral("huber"), QStringLiteral("222")));
        keys.insert(QStringLiteral("schmidt"), addMax(QStringLiteral("schmidt"), QStringLiteral("333")));
        keys.insert(
            QStringLiteral("Max"), addMax(QStringLiteral("weber"), QStringLiteral("444"), QStringLiteral("Max")));
        QVERIFY(!keys.values().contains(-1));

        for (const QString &other : others) {
            const bool keyless = other.startsWith(QLatin1Char('-'));
            const QStringList parts = other.mid(keyless ? 1 : 0).split(QLatin1Char(':'));
            const QString saved = saveFor(keys.value(parts.at(0)), {parts.at(1)}, keyless);
            QVERIFY(!saved.isEmpty());
            const QByteArray record = sim::SavedMedia::readMetadataBlock(host(saved + parts.at(1)));
            const QByteArray key = keyless ? QByteArray() : QByteArray::number(keys.value(parts.at(0)));
            QVERIFY2(record.contains("`PATIENT_KEY=" + key + '`'), record.constData());
        }
        const QString start = saveFor(keys.value(QStringLiteral("meier")), meier);
        QVERIFY(!start.isEmpty());
        QVERIFY(start.startsWith(kRoot + QStringLiteral("/Patients/max/")));
        if (kept.contains(QStringLiteral("notes.csv")))
            QVERIFY(writeHostFile(host(start + QStringLiteral("notes.csv")), "ewe;2\n"));
        QVERIFY(writeHostFile(host(kRoot + QStringLiteral("/Patients/max/.keep")), "x"));
        // The record each kind carries, or none.
        for (const QString &name : meier) {
            const bool recorded = !name.endsWith(QLatin1String(".bmp")) && !name.endsWith(QLatin1String(".yuv"));
            QCOMPARE(sim::SavedMedia::readMetadataBlock(host(start + name)).contains("PATIENT_OWNER=meier`"), recorded);
        }
        for (const QString &owner : deleted)
            QVERIFY(!PatientDelete(keys.value(owner)).hasError());
        // meier's max again, as the vet chose it.
        QVERIFY(BasePatientDialog::setPatientAttributes(keys.value(QStringLiteral("meier"))));
        m_unit.sync();
        const auto otherFolders = [this] {
            QStringList entries = tree(host(kRoot + QStringLiteral("/Patients")));
            entries.removeIf([](const QString &entry) { return entry.startsWith(QLatin1String("max/")); });
            return entries;
        };
        const QStringList elsewhere = otherFolders();

        UsbDialog *dialog = openUsbDialog();
        QVERIFY(pressRow(dialog, QStringLiteral("Clear patient 'max'' internal memory")));
        QVERIFY(answer(kSure, QStringLiteral("Yes")));

        const QString folder = host(kRoot + QStringLiteral("/Patients/max"));
        const QString startName = QFileInfo(start.chopped(1)).fileName();
        QStringList expected{QStringLiteral(".keep")};
        if (!kept.isEmpty())
            expected << startName + QLatin1Char('/');
        for (const QString &name : kept)
            expected << startName + QLatin1Char('/') + name;
        expected.sort();
        QCOMPARE(tree(folder), expected);
        QCOMPARE(otherFolders(), elsewhere);
        QCOMPARE(messageTexts(kSuccess), QStringList{message});
        QVERIFY(messageTexts(kError).isEmpty());
        if (QTest::currentDataTag() == QLatin1String("two other maxes"))
            QVERIFY(picture(QStringLiteral("usb-clear-patient-kept")));
    }

    // Patients of one name share its folder, and each check of a record
    // is the only one that tells the two animals of a row apart: a dog and
    // a cat of one owner without ID by their keys; records without a key by
    // owner, or by ID. A record holds a backtick of the patient's data as an
    // apostrophe. The first patient is cleared.
    void clearPatientTellsTheAnimalsOfOneFolderApart_data()
    {
        QTest::addColumn<QStringList>("patients"); // "name|owner|ID|species"
        QTest::addColumn<QStringList>("saved"); // "n:file" saved for patient n; "-n:file" with a record without key
        QTest::addColumn<QStringList>("kept");
        QTest::addColumn<QString>("message");
        QTest::newRow("a dog and a cat without ID")
            << QStringList{"max|meier||Canine", "max|meier||Feline"}
            << QStringList{"0:dog.jpg", "0:dog.mp4", "1:cat.jpg", "1:cat.avi"} << QStringList{"cat.avi", "cat.jpg"}
            << "Internal files deleted for patient 'max'\nKept 2 files of another patient named 'max'.";
        QTest::newRow("no key, another owner")
            << QStringList{"max|meier|111|Canine", "max|huber|111|Canine"} << QStringList{"-0:m.jpg", "-1:h.jpg"}
            << QStringList{"h.jpg"}
            << "Internal files deleted for patient 'max'\nKept 1 file of another patient named 'max'.";
        QTest::newRow("no key, another ID")
            << QStringList{"max|meier|111|Canine", "max|meier|222|Canine"} << QStringList{"-0:m.avi", "-1:o.avi"}
            << QStringList{"o.avi"}
            << "Internal files deleted for patient 'max'\nKept 1 file of another patient named 'max'.";
        QTest::newRow("a backtick in the ID")
            << QStringList{"max|meier|1`2|Canine"} << QStringList{"0:m.jpg", "-0:k.jpg"} << QStringList{}
            << "All internal files deleted for patient 'max'";
    }
    void clearPatientTellsTheAnimalsOfOneFolderApart()
    {
        QFETCH(QStringList, patients);
        QFETCH(QStringList, saved);
        QFETCH(QStringList, kept);
        QFETCH(QString, message);
        PatientDatabase::Recreate();
        QList<int> keys;
        for (const QString &patient : patients) {
            const QStringList fields = patient.split(QLatin1Char('|'));
            keys << addMax(fields.at(1), fields.at(2), fields.at(0), fields.at(3));
            QVERIFY(keys.constLast() > 0);
        }
        QString start;
        for (const QString &file : saved) {
            const bool keyless = file.startsWith(QLatin1Char('-'));
            const QStringList parts = file.mid(keyless ? 1 : 0).split(QLatin1Char(':'));
            start = saveFor(keys.at(parts.at(0).toInt()), {parts.at(1)}, keyless);
            QVERIFY(!start.isEmpty());
        }
        QVERIFY(BasePatientDialog::setPatientAttributes(keys.constFirst()));
        m_unit.sync();

        QVERIFY(clearCurrentPatient());

        QCOMPARE(tree(host(kRoot + QStringLiteral("/Patients/max"))), startFolderWith(start, kept));
        QCOMPARE(messageTexts(kSuccess), QStringList{message});
        QVERIFY(messageTexts(kError).isEmpty());
    }

    // The database gives the key of its newest patient, once deleted, to the
    // next patient made, while the deleted one's files stay with that key in
    // their records: clearing the new patient keeps them, and says so.
    void clearPatientKeepsTheFilesOfADeletedPatientWhoseKeyCameAgain()
    {
        PatientDatabase::Recreate();
        QVERIFY(addMax(QStringLiteral("meier"), QString()) > 0);
        const int vogel = addMax(QStringLiteral("vogel"), QString());
        QVERIFY(vogel > 0);
        const QString start = saveFor(vogel, {QStringLiteral("vogel.jpg")});
        QVERIFY(!start.isEmpty());
        PatientDialog::ClearPatient();
        QVERIFY(!PatientDelete(vogel).hasError());
        const int kurz = addMax(QStringLiteral("kurz"), QString());
        QCOMPARE(kurz, vogel);
        QCOMPARE(saveFor(kurz, {QStringLiteral("kurz.jpg"), QStringLiteral("kurz.avi")}), start);

        QVERIFY(clearCurrentPatient());

        QCOMPARE(
            tree(host(kRoot + QStringLiteral("/Patients/max"))), startFolderWith(start, {QStringLiteral("vogel.jpg")}));
        QCOMPARE(messageTexts(kSuccess), QStringList{kKeptOneOfOtherDetails});
        QVERIFY(messageTexts(kError).isEmpty());
        QVERIFY(picture(QStringLiteral("usb-clear-patient-other-details")));
    }

    // A patient's own files saved before its ID was corrected carry the ID
    // of then: they stay, with or without a key in their records, and the
    // message does not call them another patient's.
    void clearPatientKeepsItsFilesOfOlderDetails_data()
    {
        QTest::addColumn<bool>("keyless");
        QTest::newRow("record with key") << false;
        QTest::newRow("record without key") << true;
    }
    void clearPatientKeepsItsFilesOfOlderDetails()
    {
        QFETCH(bool, keyless);
        PatientDatabase::Recreate();
        const int key = addMax(QStringLiteral("meier"), QStringLiteral("111"));
        QVERIFY(key > 0);
        const QString start = saveFor(key, {QStringLiteral("before.jpg")}, keyless);
        QVERIFY(!start.isEmpty());
        QVERIFY(editMax(key, QStringLiteral("max"), QStringLiteral("112")));
        QCOMPARE(saveFor(key, {QStringLiteral("after.jpg")}), start);
        QCOMPARE(Settings::value(S::PATIENT_ID).toString(), QStringLiteral("112"));

        QVERIFY(clearCurrentPatient());

        QCOMPARE(tree(host(kRoot + QStringLiteral("/Patients/max"))),
            startFolderWith(start, {QStringLiteral("before.jpg")}));
        QCOMPARE(messageTexts(kSuccess), QStringList{kKeptOneOfOtherDetails});
    }

    // A patient renamed has, once its exam is started again, a folder
    // nothing was saved into: the clear says that nothing of it was there,
    // and the files of its old name stay.
    void clearPatientWithoutItsFolderSaysNothingWasThere()
    {
        PatientDatabase::Recreate();
        const int key = addMax(QStringLiteral("meier"), QStringLiteral("111"));
        QVERIFY(key > 0);
        QVERIFY(!saveFor(key, {QStringLiteral("m.jpg")}).isEmpty());
        QVERIFY(editMax(key, QStringLiteral("maxi"), QStringLiteral("111")));
        QVERIFY(BasePatientDialog::setPatientAttributes(key));
        m_unit.sync();
        const QStringList before = tree(host(kRoot));
        QVERIFY(!QFileInfo::exists(host(kRoot + QStringLiteral("/Patients/maxi"))));

        QVERIFY(clearCurrentPatient());

        QCOMPARE(messageTexts(kSuccess), QStringList{QStringLiteral("No internal files found for patient 'maxi'")});
        QVERIFY(messageTexts(kError).isEmpty());
        QCOMPARE(tree(host(kRoot)), before);
    }

    void backupWithoutStickShowsOnlyTheError()
    {
        const int mounts = m_partitions->mountCalls().size();
        auto *dialog = new BackupRestoreDialog(true);
        QPointer<BackupRestoreDialog> guard(dialog);
        QVERIFY(!dialog->Install(-1, true));
        drainDeletes();
        drainEvents();
        QCOMPARE(messageTexts(kError), QStringList{QStringLiteral("Please insert USB drive")});
        QCOMPARE(m_partitions->mountCalls().size(), mounts);
        bar()->DeleteHandlers<MessageDialog>();
        drainDeletes();
        drainEvents();
        QVERIFY(guard.isNull());
    }

    // A backup mirrors both partitions under "quendal.backup" (no
    // "lost+found", "training" or links; hidden and empty files in), mounts
    // and unmounts with the right arguments, and a second run replaces the
    // first; also onto a mount folder with blanks.
    void backupMirrorsThePartitions_data()
    {
        QTest::addColumn<QString>("stick");
        QTest::newRow("sda1") << "/media/sda1";
        QTest::newRow("blanks") << "/media/My Stick";
    }
    void backupMirrorsThePartitions()
    {
        QFETCH(QString, stick);
        fillPartitions();
        QVERIFY(plug(stick));
        // What a backup of another day left.
        QVERIFY(writeHostFile(backupFolder() + QStringLiteral("/mtd/old-only.txt"), "old"));
        const int mounts = m_partitions->mountCalls().size();
        const int umounts = m_partitions->umountCalls().size();

        UsbDialog *usb = openUsbDialog();
        QVERIFY(pressRow(usb, QStringLiteral("Backup all to USB")));
        QPointer<BackupRestoreDialog> dialog(bar()->Find<BackupRestoreDialog>());
        QVERIFY(dialog);
        QVERIFY(!bar()->AlreadyThere<UsbDialog>());
        QCOMPARE(dialog->title(), QStringLiteral("Backup To USB"));
        QCOMPARE(UsbStick::named(dialog->locationField()->value()).readOnlyPath(), stick);
        QCOMPARE(dialog->locationField()->label(), QStringLiteral("Backup Location"));
        QVERIFY(picture(QStringLiteral("backup-to-usb")));
        QString topic;
        QString anchor;
        QVERIFY(dialog->helpPage(topic, anchor));
        QCOMPARE(topic, QStringLiteral("BackupRestoreDialog"));
        QVERIFY(HelpDialog::FileExists(topic));
        QSignalSpy finished(dialog.data(), &BackupRestoreDialog::finished);
        bool succeeded = false;
        connect(dialog.data(), &BackupRestoreDialog::finished, this, [&] { succeeded = dialog->backupSucceeded(); });
        dialog->start();
        QVERIFY(bar()->AlreadyThere<ProcessingDialog>());
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 120000);
        QVERIFY(succeeded);
        drainDeletes();
        drainEvents();
        QVERIFY(dialog.isNull());
        QVERIFY(!bar()->AlreadyThere<ProcessingDialog>());
        QVERIFY(messageTexts(kError).isEmpty());

        QCOMPARE(tree(backupFolder()),
            (QStringList{"mmc/", "mmc/veltrin_data/", "mmc/veltrin_data/.config/", "mmc/veltrin_data/.config/x",
                "mmc/veltrin_data/Patients/", "mmc/veltrin_data/Patients/Bella/",
                "mmc/veltrin_data/Patients/Bella/scan.jpg", "mmc/veltrin_data/empty.txt", "mtd/", "mtd/.hidden",
                "mtd/settings/", "mtd/settings/user.cfg", "quendal-names.txt"}));
        QCOMPARE(readHostFile(backupFolder() + QStringLiteral("/mmc/veltrin_data/Patients/Bella/scan.jpg")),
            QByteArray(200000, 'j'));
        QCOMPARE(readHostFile(backupFolder() + QStringLiteral("/mtd/settings/user.cfg")), QByteArray("gain=40\n"));
        QVERIFY(!QFileInfo::exists(backupFolder() + QStringLiteral(".incomplete")));

        QCOMPARE(m_partitions->mountCalls().mid(mounts),
            (QList<QStringList>{
                {"-t", "jffs2", "/dev/mtdblock7", "/tmp/backup/mtd"}, {"/dev/mmcblk0p1", "/tmp/backup/mmc"}}));
        QCOMPARE(
            m_partitions->umountCalls().mid(umounts), (QList<QStringList>{{"/tmp/backup/mtd"}, {"/tmp/backup/mmc"}}));
        QVERIFY(m_partitions->mounted().isEmpty());
        QVERIFY(!QFileInfo::exists(host(QStringLiteral("/tmp/backup"))));

        // A second run replaces the first whole.
        QVERIFY(QFile::remove(m_partitions->fixture(kMtd) + QStringLiteral("/.hidden")));
        QVERIFY(runBackup(&succeeded));
        QVERIFY(succeeded);
        QVERIFY(!QFileInfo::exists(backupFolder() + QStringLiteral("/mtd/.hidden")));
        QVERIFY(QFileInfo::exists(backupFolder() + QStringLiteral("/mtd/settings/user.cfg")));
    }

    // A stick that runs full: the message, finished() with no success, and
    // the previous backup still whole.
    void fullStickKeepsThePreviousBackup()
    {
        fillPartitions();
        QVERIFY(plug());
        QVERIFY(writeHostFile(backupFolder() + QStringLiteral("/mtd/previous.txt"), "previous"));
        s_budget = 1;
        FileFaults::setHook(&writeUntilFull);
        bool succeeded = true;
        QVERIFY(runBackup(&succeeded));
        QVERIFY(!succeeded);
        QCOMPARE(messageTexts(kError),
            QStringList{QStringLiteral("Backup/Restore files failed. Destination device ran out of space.")});
        QCOMPARE(tree(backupFolder()), (QStringList{"mtd/", "mtd/previous.txt"}));
        QVERIFY(!QFileInfo::exists(backupFolder() + QStringLiteral(".incomplete")));
        QVERIFY(m_partitions->mounted().isEmpty());
    }

    // The stick pulled during a backup: a failed backup (the reset dialog
    // offers the factory reset only after a good one), and its mount folder
    // is not made again on the internal storage.
    void stickPulledDuringBackupFails()
    {
        fillPartitions();
        QVERIFY(plug());
        s_pulledStick = m_sticks.get();
        s_writes = 0;
        FileFaults::setHook(&writeThenPull);
        bool succeeded = true;
        QVERIFY(runBackup(&succeeded));
        QVERIFY(s_pulledStick.load() == nullptr);
        QVERIFY(!succeeded);
        QCOMPARE(messageTexts(kError),
            QStringList{QStringLiteral("A file system error occurred during the copy. Please try again.")});
        QVERIFY(!QFileInfo::exists(host(m_stick)));
        QVERIFY(m_partitions->mounted().isEmpty());
    }

    void failingMountEndsTheBackup_data()
    {
        QTest::addColumn<QString>("device");
        QTest::newRow("flash") << kMtd;
        QTest::newRow("card") << kMmc;
    }
    void failingMountEndsTheBackup()
    {
        QFETCH(QString, device);
        fillPartitions();
        QVERIFY(plug());
        QVERIFY(m_partitions->setMountFails(device, true));
        bool succeeded = true;
        QVERIFY(runBackup(&succeeded));
        QVERIFY(!succeeded);
        const QStringList errors = messageTexts(kError);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.constFirst().contains(device), qPrintable(errors.constFirst()));
        QVERIFY(!QFileInfo::exists(backupFolder()));
        QVERIFY(m_partitions->mounted().isEmpty());
        QVERIFY(!QFileInfo::exists(host(QStringLiteral("/tmp/backup"))));
        QVERIFY(!BackupRestoreThread::instance()->isRunning());
    }

    // Home during a run takes the dialogs away; the run still ends with
    // the partitions unmounted and "/tmp/backup" gone.
    void homeDuringBackupLeavesNothingMounted()
    {
        fillPartitions();
        QVERIFY(plug());
        FileFaults::setHook(&writeWhenLet);
        auto *dialog = new BackupRestoreDialog(true);
        QVERIFY(dialog->Install(-1, true));
        drainDeletes();
        drainEvents();
        dialog->start();
        // The run holds at its first block until Home has been handled, and
        // is let go whatever happens below.
        bool held = true;
        const auto letGo = qScopeGuard([&held] {
            if (held)
                s_mayWrite.release();
        });
        QTRY_VERIFY_WITH_TIMEOUT(s_writing.available() > 0, 120000);
        s_writing.acquire();
        QVERIFY(BackupRestoreThread::instance()->isRunning());
        QCOMPARE(m_partitions->mounted().size(), 2);
        // Home on the progress the user sees.
        QTRY_VERIFY(
            bar()->Find<ProcessingDialog>() && bar()->Find<ProcessingDialog>()->dialogWindow()->isActiveWindow());
        pressKey(Qt::Key_Home);
        QTRY_VERIFY_WITH_TIMEOUT(!bar()->AlreadyThere<BackupRestoreDialog>(), 5000);
        QVERIFY(!bar()->AlreadyThere<ProcessingDialog>());
        // Home came in the middle of the run: it waits on the held medium.
        QVERIFY(BackupRestoreThread::instance()->isRunning());
        held = false;
        s_mayWrite.release();
        QTRY_VERIFY_WITH_TIMEOUT(!BackupRestoreThread::instance()->isRunning(), 120000);
        QTRY_VERIFY_WITH_TIMEOUT(m_partitions->mounted().isEmpty(), 5000);
        QVERIFY(!QFileInfo::exists(host(QStringLiteral("/tmp/backup"))));
    }

    // Two sticks: the backup goes to the drive the dialog shows as its
    // "Backup Location", also when the drives changed while it stood (the
    // first choice then names another drive); the other is not touched.
    void backupGoesToTheDriveTheDialogShows_data()
    {
        QTest::addColumn<bool>("drivesChange");
        QTest::addColumn<QString>("chosen"); // empty: what the dialog shows first
        QTest::newRow("the second one chosen") << false << "USBOWNER";
        QTest::newRow("the first one after the drives changed") << true << "";
    }
    void backupGoesToTheDriveTheDialogShows()
    {
        QFETCH(bool, drivesChange);
        QFETCH(QString, chosen);
        // The owner's stick is shown chosen; the clinic's must stay as it was.
        const QString expected = QStringLiteral("/media/sdb1");
        fillPartitions();
        const QString clinic = QStringLiteral("/dev/sda1");
        const QString owner = QStringLiteral("/dev/sdb1");
        const auto names = [] { return UsbStatus::setupDriveButtons(nullptr, false); };
        const auto unplugBoth = qScopeGuard([&] {
            m_sticks->unplug(owner);
            m_sticks->unplug(clinic);
        });
        for (const char *folder : {"/media/sda1", "/media/sdb1"})
            QVERIFY(QDir(host(QLatin1String(folder))).removeRecursively());
        QVERIFY(m_sticks->plug(clinic, QStringLiteral("CLINIC"), QStringLiteral("1111-AAAA")));
        if (!drivesChange)
            QVERIFY(m_sticks->plug(owner, QStringLiteral("OWNER"), QStringLiteral("2222-BBBB")));
        QVERIFY2(
            waitForDrives([&] { return names().size() == (drivesChange ? 1 : 2); }), qPrintable(names().join(u' ')));

        auto *dialog = new BackupRestoreDialog(true);
        QSignalSpy finished(dialog, &BackupRestoreDialog::finished);
        QVERIFY(dialog->Install(-1, true));
        drainDeletes();
        drainEvents();
        if (drivesChange) {
            // The clinic's stick pulled, the owner's plugged, the clinic's
            // plugged again: now listed after the owner's.
            QVERIFY(m_sticks->unplug(clinic));
            QVERIFY(waitForDrives([&] { return names().isEmpty(); }));
            QVERIFY(m_sticks->plug(owner, QStringLiteral("OWNER"), QStringLiteral("2222-BBBB")));
            QVERIFY(m_sticks->plug(clinic, QStringLiteral("CLINIC"), QStringLiteral("1111-AAAA")));
            const QStringList both{QStringLiteral("USBOWNER"), QStringLiteral("USBCLINIC")};
            QVERIFY2(waitForDrives([&] { return names() == both; }), qPrintable(names().join(u' ')));
            drainEvents();
        } else {
            dialog->locationField()->setValue(chosen);
        }
        QCOMPARE(dialog->locationField()->value(), QStringLiteral("USBOWNER"));
        dialog->start();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 120000);
        drainDeletes();
        drainEvents();
        QVERIFY(messageTexts(kError).isEmpty());
        QVERIFY(
            tree(host(expected + QStringLiteral("/quendal.backup"))).contains(QStringLiteral("mtd/settings/user.cfg")));
        QCOMPARE(QDir(host(QStringLiteral("/media/sda1")))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList());
    }

    void backupTwiceFromTheUsbDialogOpensOne()
    {
        QVERIFY(plug());
        auto *first = new BackupRestoreDialog(true);
        QVERIFY(first->Install(-1, true));
        drainDeletes();
        drainEvents();
        UsbDialog *usb = openUsbDialog();
        QPointer<UsbDialog> guard(usb);
        QVERIFY(pressRow(usb, QStringLiteral("Backup all to USB")));
        QVERIFY(guard.isNull());
        QCOMPARE(bar()->FindAll<BackupRestoreDialog>().size(), 1);
    }
};

QTEST_MAIN(TestUsbStorage)
#include "tst_usbstorage.moc"
