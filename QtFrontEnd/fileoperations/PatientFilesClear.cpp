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

// A value of the patient's data as a record holds it: the record closes each
// entry with a backtick, so a backtick of the value stands there as an
// apostrophe.
QString asRecorded(QString value)
{
    return value.replace(QLatin1Char('`'), QLatin1Char('\''));
}

bool namesDetails(const QMap<QString, QString> &record, const QString &name, const QString &owner, const QString &id)
{
    return record.value(kName) == asRecorded(name) && record.value(kOwner) == asRecorded(owner)
        && record.value(kId) == asRecorded(id);
}

// The patients whose name is name, ASCII case ignored (the database's LIKE):
// "\" and "%" are made literal here, "_" by the search itself. False when
// the database cannot be read.
bool patientsNamed(const QString &name, QList<PatientQuery::Result> &rows)
{
    PatientDatabase::Instance();
    QString literal = name;
    literal.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('%'), QLatin1String("\\%"));
    PatientQuery query(false, literal, QString(), QString(), QString(), QString(), QString());
    if (query.hasError()) {
        CPF_LOG(ERROR, kSource) << "cannot search the patients named " << name << ": " << query.error();
        return false;
    }
    while (query.next())
        rows << query.result();
    return true;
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
            const QString other = otherPatient(record);
            if (other.isEmpty()) {
                ++m_outcome.keptOtherDetails;
            } else {
                ++m_outcome.keptOfOthers;
                m_others.insert(other);
            }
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

    // The key of the other patient of this patient's name that a kept
    // file's record names; empty when the record may name this patient with
    // details it no longer has, or a patient no longer in the database. A
    // key that is not this patient's was never this patient's; a record
    // without a key names another patient when the database holds one of
    // exactly its name, owner and ID.
    QString otherPatient(const QMap<QString, QString> &record)
    {
        if (record.value(kName) != asRecorded(m_patient.name))
            return QString();
        const QString key = record.value(kKey);
        if (!key.isEmpty())
            return key == m_patient.key ? QString() : key;
        if (!m_namesakesRead) {
            m_namesakesRead = true;
            if (!patientsNamed(m_patient.name, m_namesakes))
                m_namesakes.clear();
        }
        for (const PatientQuery::Result &row : std::as_const(m_namesakes)) {
            if (row.idKey != m_patient.key && namesDetails(record, row.name, row.owner, row.id))
                return row.idKey;
        }
        return QString();
    }

    const PatientFilesClear::Patient &m_patient;
    const bool m_shared;
    FileMetadataExtractor m_extractor;
    // The keys of the other patients whose files stay.
    QSet<QString> m_others;
    // The patients of this patient's name, read once when first needed.
    bool m_namesakesRead = false;
    QList<PatientQuery::Result> m_namesakes;
    PatientFilesClear::Outcome m_outcome;
};
} // namespace

bool PatientFilesClear::namesPatient(const QMap<QString, QString> &record, const Patient &patient)
{
    // The key tells apart the patients of one folder whose name, owner and
    // ID agree (a dog and a cat of one owner, without ID). It is no proof
    // alone: the database gives a deleted patient's key to the next patient
    // made, while the deleted one's files keep it. Files saved before
    // records carried the key have name, owner and ID only.
    const QString key = record.value(kKey);
    if (patient.session) {
        return key.isEmpty() && record.value(kName) == asRecorded(patient.name) && record.value(kOwner).isEmpty();
    }
    if (!key.isEmpty() && key != patient.key)
        return false;
    return namesDetails(record, patient.name, patient.owner, patient.id);
}

bool PatientFilesClear::folderShared(const Patient &patient)
{
    if (patient.directory.isEmpty())
        return false;
    // The folder names decide among the patients of that name.
    QList<PatientQuery::Result> rows;
    if (!patientsNamed(patient.directory, rows))
        return true;
    const QString folder = StoredFiles::patientFolderName(patient.directory);
    for (const PatientQuery::Result &row : std::as_const(rows)) {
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
                           << outcome.keptOtherDetails << " of other details kept, " << outcome.keptUnrecorded
                           << " without a record kept";
    return outcome;
}
