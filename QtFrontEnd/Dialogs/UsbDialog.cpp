#include "UsbDialog.h"

#include "BackupRestoreDialog.h"
#include "ButtonBar.h"
#include "ButtonField.h"
#include "CpfLog.h"
#include "DeviceRoot.h"
#include "ExportFilesDialog.h"
#include "MessageDialog.h"
#include "PatientFilesClear.h"
#include "PatientQuery.h"
#include "SaveTarget.h"
#include "Settings.h"
#include "StoredFiles.h"

#include <QFileInfo>
#include <QPushButton>

using S = Cfg_Settings;

namespace {
const char *const LogName = "UsbDialog";

const QString kSure = QStringLiteral("Are you sure!");
const QString kSuccess = QStringLiteral("Success!");

void addButtonRow(SmartDialog *dialog, const QString &text, void (UsbDialog::*slot)())
{
    auto *field = dialog->AddField(new ButtonField({text}, false), false, Qt::AlignLeft);
    if (field && !field->buttons().isEmpty())
        QObject::connect(field->buttons().constFirst(), &QPushButton::pressed, static_cast<UsbDialog *>(dialog), slot);
}

// A folder may be cleared only when it exists and is not a folder near the
// top of the file system (a last guard against a wrong root).
bool clearableFolder(const QDir &folder)
{
    const QString path = DeviceRoot::devicePath(folder.absolutePath());
    return folder.exists() && !path.isEmpty() && path.count(QLatin1Char('/')) > 2;
}

// Whether folder (a host path), with every link resolved, is the unassigned
// folder of the storage root or a patient's folder directly in "Patients".
// A patient's folder is named after typed data: whatever it holds, nothing
// outside the storage may be reached through it.
bool isPatientFolderOfStorage(const QString &root, const QString &folder)
{
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    if (canonicalRoot.isEmpty() || canonical.isEmpty())
        return false;
    if (canonical == canonicalRoot + QStringLiteral("/Unassigned"))
        return true;
    const QString patients = QFileInfo(canonicalRoot + QStringLiteral("/Patients")).canonicalFilePath();
    return patients == canonicalRoot + QStringLiteral("/Patients") && QFileInfo(canonical).absolutePath() == patients;
}

QString nothingFoundText(const QString &name)
{
    return QStringLiteral("No internal files found for patient '%1'").arg(name);
}

// What the clear of one patient's files tells: the whole folder, nothing
// found, or what stayed, and why.
QString clearedText(const QString &name, const PatientFilesClear::Outcome &outcome)
{
    const bool kept = outcome.keptOfOthers > 0 || outcome.keptOtherDetails > 0 || outcome.keptUnrecorded > 0;
    if (!kept) {
        return outcome.deleted > 0 ? QStringLiteral("All internal files deleted for patient '%1'").arg(name)
                                   : nothingFoundText(name);
    }
    const auto files = [](int count) {
        return count == 1 ? QStringLiteral("1 file") : QStringLiteral("%1 files").arg(count);
    };
    QStringList lines{(outcome.deleted > 0 ? QStringLiteral("Internal files deleted for patient '%1'")
                                           : QStringLiteral("No internal files deleted for patient '%1'"))
                          .arg(name)};
    if (outcome.keptOfOthers > 0) {
        const QString others = outcome.otherPatients > 1
            ? QStringLiteral("%1 other patients").arg(outcome.otherPatients)
            : QStringLiteral("another patient");
        lines << QStringLiteral("Kept %1 of %2 named '%3'.").arg(files(outcome.keptOfOthers), others, name);
    }
    if (outcome.keptOtherDetails > 0) {
        // Such a record may name a patient since deleted or this patient
        // before its owner or ID changed: which of the two, nothing tells.
        lines << QStringLiteral("Kept %1 whose patient data names another patient or other details.")
                     .arg(files(outcome.keptOtherDetails));
    }
    if (outcome.keptUnrecorded > 0) {
        lines << QStringLiteral("Kept %1 without patient data, as another patient is named '%2'.")
                     .arg(files(outcome.keptUnrecorded), name);
    }
    return lines.join(QLatin1Char('\n'));
}

bool removeEntry(const QFileInfo &entry)
{
    if (entry.isSymLink() || !entry.isDir())
        return QFile::remove(entry.absoluteFilePath());
    return QDir(entry.absoluteFilePath()).removeRecursively();
}
} // namespace

bool deleteDir(const QString &path)
{
    CPF_LOG(DEBUG, LogName) << "deleting " << DeviceRoot::devicePath(path);
    bool ok = true;
    static const QString kAll = QStringLiteral("/*");
    if (path.endsWith(kAll)) {
        const QDir folder(path.chopped(kAll.size()));
        // Hidden entries are not named by the pattern: they stay.
        const QFileInfoList entries =
            folder.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        for (const QFileInfo &entry : entries)
            ok = removeEntry(entry) && ok;
    } else {
        const QFileInfo entry(path);
        if (entry.exists() || entry.isSymLink())
            ok = removeEntry(entry);
    }
    if (!ok) {
        MessageDialog::createError(
            QStringLiteral("ERROR! Failed to delete files from %1").arg(DeviceRoot::devicePath(path)),
            QStringLiteral("ERROR!"));
    }
    return ok;
}

bool clearInternalMem(QDir &root)
{
    const QString base = root.absolutePath();
    bool ok = true;
    for (const char *name : {"Patients", "Unassigned"}) {
        const QString folder = base + QLatin1Char('/') + QLatin1String(name);
        const QFileInfo info(folder);
        if (info.isSymLink()) {
            // Emptying it would empty whatever it points at.
            ok = QFile::remove(folder) && ok;
            continue;
        }
        if (info.isDir())
            ok = deleteDir(folder + QStringLiteral("/*")) && ok;
    }
    const QFileInfoList files = root.entryInfoList(QDir::Files | QDir::System, QDir::Unsorted);
    for (const QFileInfo &file : files)
        ok = root.remove(file.fileName()) && ok;
    const QFileInfoList folders = root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &folder : folders) {
        const QString name = folder.fileName();
        if (name == QLatin1String("Patients") || name == QLatin1String("Unassigned")
            || name == QLatin1String("lost+found"))
            continue;
        ok = deleteDir(base + QLatin1Char('/') + name) && ok;
    }
    return ok;
}

UsbDialog::UsbDialog() : SmartDialog(QStringLiteral("USB File Storage"), DialogField::OPAQUE, false, true)
{
    m_target.patient = PatientFilesClear::Patient{Settings::value(S::PATIENT_KEY).toString(),
        Settings::value(S::PATIENT_NAME).toString(), Settings::value(S::PATIENT_OWNER).toString(),
        Settings::value(S::PATIENT_ID).toString(), Settings::value(S::PATIENT_DIRECTORY).toString(),
        !SaveTarget::session().isEmpty()};
    if (!m_target.patient.name.isEmpty())
        m_target.folder = StoredFiles::patientDir(StoredFiles::rootDir(), true);
    addButtonRow(this, QStringLiteral("Export Files"), &UsbDialog::Export);
    addButtonRow(this, QStringLiteral("Clear all internal memory"), &UsbDialog::AskClearAllInternalStorage);
    addButtonRow(this, QStringLiteral("Backup all to USB"), &UsbDialog::BackupAllToUsb);
    addButtonRow(this, QStringLiteral("Restore from USB"), &UsbDialog::RestoreFromUsb);
    if (!m_target.patient.name.isEmpty()) {
        addButtonRow(this, QStringLiteral("Clear patient '%1'' internal memory").arg(m_target.patient.name),
            &UsbDialog::AskClearPatientInternalStorage);
    }
}

void UsbDialog::Export()
{
    auto *dialog = new ExportFilesDialog;
    if (!dialog->Install(-1, true)) {
        // Without a stick it has shown its message and goes with it.
        CPF_LOG(DEBUG, LogName) << "export files dialog not opened";
    }
}

void UsbDialog::AskClearAllInternalStorage()
{
    MessageDialog *question = MessageDialog::createYesNo(QStringLiteral("Really clear *all* internal storage?"), kSure);
    if (question)
        connect(question, &MessageDialog::yes, this, &UsbDialog::ClearAllInternalStorage);
}

void UsbDialog::ClearAllInternalStorage()
{
    QDir root(DeviceRoot::path(StoredFiles::rootDir()));
    if (!clearableFolder(root))
        return;
    if (clearInternalMem(root))
        MessageDialog::createSuccess(QStringLiteral("All internal files deleted"), kSuccess);
}

void UsbDialog::AskClearPatientInternalStorage()
{
    MessageDialog *question = MessageDialog::createYesNo(
        QStringLiteral("Really clear patient '%1'' internal storage?").arg(m_target.patient.name), kSure);
    // The answer clears the patient the question names, also once this
    // dialog went with that patient's exam and another patient is current.
    if (question)
        connect(question, &MessageDialog::yes, question, [target = m_target] { clearPatientFiles(target); });
}

void UsbDialog::ClearPatientInternalStorage()
{
    clearPatientFiles(m_target);
}

void UsbDialog::clearPatientFiles(const ClearTarget &target)
{
    const PatientFilesClear::Patient &patient = target.patient;
    if (patient.name.isEmpty() || target.folder.isEmpty())
        return;
    if (!patient.key.isEmpty()) {
        // The database may hand a deleted patient's key to the next patient
        // made: a key whose row is gone, or names another patient now,
        // clears nothing.
        PatientQuery query(patient.key.toInt());
        if (query.hasError()) {
            CPF_LOG(ERROR, LogName) << query.error();
            MessageDialog::createError(
                QStringLiteral("Patient '%1' could not be looked up.\n\nNo files were deleted.").arg(patient.name),
                QStringLiteral("ERROR!"));
            return;
        }
        if (!query.next() || query.result().name != patient.name) {
            MessageDialog::createError(
                QStringLiteral("Patient '%1' no longer exists.\n\nNo files were deleted.").arg(patient.name),
                QStringLiteral("ERROR!"));
            return;
        }
    }
    const QString root = DeviceRoot::path(StoredFiles::rootDir());
    const QString &devicePath = target.folder;
    const QDir folder(DeviceRoot::path(devicePath));
    const QFileInfo entry(folder.absolutePath());
    if (!entry.exists() && !entry.isSymLink()) {
        // Nothing was ever saved under this name: a patient renamed has its
        // exam started again with a folder of the new name.
        MessageDialog::createSuccess(nothingFoundText(patient.name), kSuccess);
        return;
    }
    // A link where the folder should be (also one that leads nowhere) is
    // refused with a word, not passed over.
    if (!isPatientFolderOfStorage(root, folder.absolutePath())) {
        CPF_LOG(ERROR, LogName) << "refusing to clear " << devicePath << ": not a patient folder of the storage";
        MessageDialog::createError(
            QStringLiteral("ERROR! Failed to delete files from %1").arg(devicePath), QStringLiteral("ERROR!"));
        return;
    }
    if (!clearableFolder(folder))
        return;
    if (patient.directory.isEmpty()) {
        // The folder of files saved without a patient: nobody else's.
        if (deleteDir(folder.absolutePath() + QStringLiteral("/*")))
            MessageDialog::createSuccess(
                QStringLiteral("All internal files deleted for patient '%1'").arg(patient.name), kSuccess);
        return;
    }
    const PatientFilesClear::Outcome outcome =
        PatientFilesClear::clear(folder.absolutePath(), patient, PatientFilesClear::folderShared(patient));
    if (!outcome.ok) {
        MessageDialog::createError(
            QStringLiteral("ERROR! Failed to delete files from %1/*").arg(devicePath), QStringLiteral("ERROR!"));
        return;
    }
    MessageDialog::createSuccess(clearedText(patient.name, outcome), kSuccess);
}

void UsbDialog::BackupAllToUsb()
{
    ButtonBar *bar = ButtonBar::Instance();
    if (!bar || !bar->AlreadyThere<BackupRestoreDialog>()) {
        auto *backup = new BackupRestoreDialog(true);
        backup->Install(-1, true);
    }
    deleteLater();
}

void UsbDialog::RestoreFromUsb()
{
    MessageDialog::createError(
        QStringList{QStringLiteral("Restore is only availabe from Maintenance mode."), QString(),
            QStringLiteral("Please reboot into maintenance mode and select 'Restore' to restore from USB.")},
        QStringLiteral("ERROR!"));
}
