#include "PatientFilesClear.h"

#include "CpfLog.h"
#include "DeviceRoot.h"
#include "FileMetadataExtractor.h"
#include "PatientDatabase.h"
#include "PatientQuery.h"
#include "StoredFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {
const char kSource[] = "PatientFilesClear";

const QString kKey = QStringLiteral("PATIENT_KEY");
const QString kName = QStringLiteral("PATIENT_NAME");
const QString kOwner = QStringLiteral("PATIENT_OWNER");
const QString kId = QStringLiteral("PATIENT_ID");

// A record saved while no patient was chosen names nobody: it places its
// file no better than no record at all.
bool namesAnyPatient(const QMap<QString, QString> &record)
{
    return !record.value(kKey).isEmpty() || !record.value(kName).isEmpty() || !record.value(kOwner).isEmpty()
        || !record.value(kId).isEmpty();
}

// The patient a record names, for counting the patients whose files stay:
// by name, owner and ID, which keyed and older records both carry.
QString identity(const QMap<QString, QString> &record)
{
    return QStringList{record.value(kName), record.value(kOwner), record.value(kId)}.join(QLatin1Char('\n'));
}

class Walk
{
public:
    Walk(const PatientFilesClear::Patient &patient, bool shared) : m_patient(patient), m_shared(shared) { }

    // Every entry of the folder; inside the patient's own folder (top) the
    // hidden ones stay unlooked at.
    void folder(const QString &path, bool top)
    {
        QDir::Filters filters = QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot;
        if (!top)
            filters |= QDir::Hidden;
        const QFileInfoList entries = QDir(path).entryInfoList(filters, QDir::Name);
        for (const QFileInfo &entry : entries) {
            if (entry.isSymLink() || !entry.isDir()) {
                file(entry);
                continue;
            }
            const QString below = entry.absoluteFilePath();
            folder(below, false);
            if (QDir(below).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                && !QDir().rmdir(below)) {
                CPF_LOG(ERROR, kSource) << "cannot remove the folder " << DeviceRoot::devicePath(below);
                m_outcome.ok = false;
            }
        }
    }

    PatientFilesClear::Outcome outcome()
    {
        m_outcome.otherPatients = int(m_others.size());
        return m_outcome;
    }

private:
    void file(const QFileInfo &entry)
    {
        const QString path = entry.absoluteFilePath();
        QMap<QString, QString> record;
        // A link is no stored file: what it points at is never read.
        const bool recorded = !entry.isSymLink()
            && FileMetadataExtractor::fileKind(path) != FileMetadataExtractor::FileKind::Unsupported
            && m_extractor.getFileMetadata(DeviceRoot::devicePath(path), &record) && namesAnyPatient(record);
        if (recorded && !PatientFilesClear::namesPatient(record, m_patient)) {
            ++m_outcome.keptOfOthers;
            m_others.insert(identity(record));
            return;
        }
        if (!recorded && m_shared) {
            ++m_outcome.keptUnrecorded;
            return;
        }
        if (QFile::remove(path)) {
            ++m_outcome.deleted;
        } else {
            CPF_LOG(ERROR, kSource) << "cannot remove " << DeviceRoot::devicePath(path);
            m_outcome.ok = false;
        }
    }

    const PatientFilesClear::Patient &m_patient;
    const bool m_shared;
    FileMetadataExtractor m_extractor;
    QSet<QString> m_others;
    PatientFilesClear::Outcome m_outcome;
};
} // namespace

bool PatientFilesClear::namesPatient(const QMap<QString, QString> &record, const Patient &patient)
{
    const QString key = record.value(kKey);
    if (!key.isEmpty())
        return key == patient.key;
    // Files saved before records carried the key: name, owner and ID
    // together tell the patients of one folder apart.
    return record.value(kName) == patient.name && record.value(kOwner) == patient.owner
        && record.value(kId) == patient.id;
}

bool PatientFilesClear::folderShared(const Patient &patient)
{
    if (patient.directory.isEmpty())
        return false;
    PatientDatabase::Instance();
    // An exact search, ASCII case ignored: "\" and "%" are made literal here,
    // "_" by the search itself. The folder names then decide.
    QString name = patient.directory;
    name.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('%'), QLatin1String("\\%"));
    PatientQuery query(false, name, QString(), QString(), QString(), QString(), QString());
    if (query.hasError()) {
        CPF_LOG(ERROR, kSource) << "cannot search the patients of folder " << patient.directory << ": "
                                << query.error();
        return true;
    }
    const QString folder = StoredFiles::patientFolderName(patient.directory);
    while (query.next()) {
        const PatientQuery::Result row = query.result();
        if (row.idKey != patient.key && StoredFiles::patientFolderName(row.name) == folder)
            return true;
    }
    return false;
}

PatientFilesClear::Outcome PatientFilesClear::clear(const QString &folder, const Patient &patient, bool folderShared)
{
    Walk walk(patient, folderShared);
    walk.folder(folder, true);
    const Outcome outcome = walk.outcome();
    CPF_LOG(INFO, kSource) << "cleared " << DeviceRoot::devicePath(folder) << ": " << outcome.deleted << " deleted, "
                           << outcome.keptOfOthers << " of " << outcome.otherPatients << " other patients kept, "
                           << outcome.keptUnrecorded << " without a record kept";
    return outcome;
}
