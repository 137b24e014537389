// Random sequences of what happens to a real FAT stick between and during
// exports: the unit exports patients whose names meet on the stick ("Rex.",
// "Rex_", "rex_", "Rex?", "REX"; "Zoé." and "ZOÉ_", which the stick holds
// apart; and one of another name), as copies and as
// DICOM files, some runs stopped, failed or cut off by a pull in the worst
// write order (the stick then checked with fsck.vfat -a and seated again);
// a PC deletes, empties, cuts short, re-saves or edits the names record,
// changes a folder's case, renames, removes or makes folders and files at
// the names the unit's rule gives, or removes a patient's folder the record
// lists and a patient whose name the rule spells the same is exported
// before the folder's own patient again; the unit renames entries on the
// stick.
// After every step the stick is read whole:
// - every file of the unit's on the stick is one version of its entry, whole;
// - no folder holds files of two entries of the unit;
// - no file a PC made has changed, and none is gone but by the PC's hand;
// - no name that held a copy of one entry holds another entry's afterwards;
// - every export that told success has its files on the stick;
// - every export nothing stopped, failed or cut off told success.
// A failure prints the seed and the whole sequence. The seeds below run
// everywhere; VELTRIN_FAT_SEQUENCES=N runs N more sequences (from seed 1000
// on), VELTRIN_FAT_SEQUENCE_SEED=S only seed S, VELTRIN_FAT_SEQUENCE_STEPS
// the steps of each; VELTRIN_FAT_SEQUENCE_LOG prints every sequence;
// VELTRIN_FAT_SEQUENCE_PART=k/n runs every n-th seed from the k-th (CTest
// runs the seeds in four such parts).
//
// What a PC does here is what the unit can tell apart: it never puts an
// entry of its own at a name the stick's whole names record lists. Such an
// entry (a PC that removes the unit's "Rex_" and makes its own "Rex_" in
// its place before any export looks again) stands, by name, for what the
// record says; no names record can tell it from the unit's.

#include "ExportFixtures.h"
#include "TransferFiles.h"
#include "UsbDrives.h"
#include "UsbStick.h"

#include "FatStick.h"
#include "FileFaults.h"
#include "StickNameRecord.h"
#include "StickNames.h"
#include "TestDeviceRoot.h"
#include "UsbStickSim.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <tuple>
#include <unistd.h>

using namespace ExportFixtures;

namespace {
const QString kStick = QStringLiteral("/media/sda1");
// The patients of the unit: their names meet on the stick, but the last.
const QStringList kPatients{QStringLiteral("Rex."), QStringLiteral("Rex_"), QStringLiteral("rex_"),
    QStringLiteral("Rex?"), QStringLiteral("REX"), QStringLiteral("Zoé."), QStringLiteral("ZOÉ_"),
    QStringLiteral("Tom")};
const QStringList kFiles{QStringLiteral("a.jpg"), QStringLiteral("b.jpg")};
// Every sequence the suite runs everywhere, and its steps. Seed 1329 fails
// the flush of the names an export gave, and pulls the stick two exports
// later.
const QList<quint32> kSeeds{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 1329};
constexpr int kSteps = 40;

// A version of a file of the unit, as its bytes say: the patient, the file,
// the version. A DICOM file carries it as its patient id.
const QRegularExpression kUnitMark(QStringLiteral("QTK([0-9]+)x([0-9]+)x([0-9]+)Z"));
const QRegularExpression kPcMark(QStringLiteral("PCFILE([0-9]+)Z"));

// Whether the stick holds a and b as one entry, as the unit mounts it
// (ISO 8859-1 over UTF-8 names: ASCII letters in either case, trailing dots
// left out): the test's own, so that it judges the unit's comparison
// instead of sharing it.
QString fatKey(const QString &path)
{
    QStringList levels;
    for (QString level : path.split(QLatin1Char('/'))) {
        while (level.endsWith(QLatin1Char('.')))
            level.chop(1);
        for (QChar &c : level) {
            if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                c = QChar(c.unicode() + 32);
        }
        levels << level;
    }
    return levels.join(QLatin1Char('/'));
}
bool fatSame(const QString &a, const QString &b)
{
    return fatKey(a) == fatKey(b);
}

QString unitMark(int patient, int file, int version)
{
    return QStringLiteral("QTK%1x%2x%3Z").arg(patient).arg(file).arg(version);
}

// A run's status as a reader of a failure wants it: its code and its name.
QString statusName(int status)
{
    static const QHash<int, const char *> names{{ExportTransfer::Complete, "Complete"},
        {ExportTransfer::DicomDirFailed, "DicomDirFailed"}, {ExportTransfer::PacsConnectFailed, "PacsConnectFailed"},
        {ExportTransfer::PacsUploadFailed, "PacsUploadFailed"}, {ExportTransfer::InvalidHost, "InvalidHost"},
        {ExportTransfer::InvalidPort, "InvalidPort"}, {ExportTransfer::InvalidScuScp, "InvalidScuScp"},
        {ExportTransfer::NoFilesSelected, "NoFilesSelected"},
        {ExportTransfer::DicomConversionFailed, "DicomConversionFailed"},
        {ExportTransfer::UsbTransferFailed, "UsbTransferFailed"}, {ExportTransfer::UsbReadOnly, "UsbReadOnly"},
        {ExportTransfer::SameUsbStick, "SameUsbStick"}, {ExportTransfer::NamesRecordBlocked, "NamesRecordBlocked"}};
    if (status < 0)
        return QStringLiteral("none (the run never ended)");
    return QStringLiteral("%1 (%2)").arg(status).arg(QLatin1String(names.value(status, "unknown")));
}

// The fault seam's part in a run: after countdown steps, fail that step
// (EIO), or cut the stick off before it.
struct Interruption {
    enum Kind { None, Fail, Pull, WorstOrderPull } kind = None;
    int countdown = 0;
    FatStick::Stick *stick = nullptr;
    bool happened = false;
};
Interruption s_interruption;

int interrupt(FileFaults::Step, int, const char *)
{
    if (s_interruption.kind == Interruption::None || s_interruption.happened || s_interruption.countdown-- > 0)
        return 0;
    s_interruption.happened = true;
    switch (s_interruption.kind) {
    case Interruption::Fail: return EIO;
    case Interruption::Pull: s_interruption.stick->cut(); return 0;
    case Interruption::WorstOrderPull: s_interruption.stick->cutWithAllButTheTopFolderWritten(); return 0;
    case Interruption::None: break;
    }
    return 0;
}
} // namespace

class TestFatSequences : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Environment> m_env;
    std::unique_ptr<sim::UsbStickSim> m_sim;
    std::unique_ptr<UsbDrives> m_drives;
    FatStick::Stick m_stick;

    // One sequence.
    QRandomGenerator m_random;
    QStringList m_log;
    // The version each unit file is at (patient * files + file).
    QList<int> m_versions;
    // What each version's copy holds, by its mark.
    QHash<QString, QByteArray> m_copies;
    // The PC's files: path on the stick to bytes, and how many were made.
    QMap<QString, QByteArray> m_pcFiles;
    int m_pcMade = 0;
    // The folders a PC made, by key: the unit never writes below them.
    QSet<QString> m_pcFolders;
    // Which entry of the unit each name that held a copy held: "<mark
    // without version> copy|dcm", by the name's key.
    QHash<QString, QString> m_held;
    QString m_failure;
    // The step of the sequence being played, from 1.
    int m_step = 0;

    QString host(const QString &device) const { return m_env->hostPath(device); }
    QString stickHost(const QString &relative = QString()) const
    {
        return host(kStick) + (relative.isEmpty() ? QString() : QLatin1Char('/') + relative);
    }
    QString unitRelative(int patient, int file) const
    {
        return QStringLiteral("Patients/%1/S1/%2").arg(kPatients.at(patient), kFiles.at(file));
    }
    QString unitDevice(int patient, int file) const { return m_env->dataPath(unitRelative(patient, file)); }
    int pick(int n) { return int(m_random.bounded(quint32(n))); }

    void note(const QString &step) { m_log << QStringLiteral("%1. %2").arg(m_log.size() + 1).arg(step); }
    void fail(const QString &why)
    {
        if (m_failure.isEmpty())
            m_failure = why;
    }

    // A new version of a file of the unit: a small JPEG whose record names
    // it by its mark.
    bool newVersion(int patient, int file)
    {
        int &version = m_versions[patient * int(kFiles.size()) + file];
        ++version;
        const QString mark = unitMark(patient, file, version);
        const QByteArray record = bellaRecord()
                                      .replace("PATIENT_NAME=Bella", "PATIENT_NAME=" + kPatients.at(patient).toUtf8())
                                      .replace("PATIENT_ID=B-17", "PATIENT_ID=" + mark.toUtf8());
        const QString path = host(unitDevice(patient, file));
        QDir().mkpath(QFileInfo(path).path());
        if (!makeJpeg(path, record, QSize(64, 48)))
            return false;
        m_copies.insert(mark, readFile(path));
        return true;
    }

    // Every file below the stick's top, hidden temporaries left out, by
    // its path.
    QMap<QString, QByteArray> onTheStick() const
    {
        QMap<QString, QByteArray> files;
        QDirIterator it(
            stickHost(), QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString name = it.fileName();
            if (name.startsWith(QLatin1Char('.'))
                && (name.endsWith(QLatin1String(".tmp")) || name.endsWith(QLatin1String(".old"))))
                continue;
            files.insert(path.mid(stickHost().size() + 1), readFile(path));
        }
        return files;
    }

    // The paths a whole record on the stick lists, by the stick's
    // comparison (read here, not through the unit's own reading).
    QSet<QString> listed() const
    {
        QSet<QString> paths;
        for (const QString &path : listedPaths())
            paths.insert(fatKey(path));
        return paths;
    }
    // The paths a whole record on the stick lists, as spelled there.
    QStringList listedPaths() const
    {
        QStringList paths;
        const QByteArray text = readFile(stickHost(StickNameRecord::fileName()));
        if (!StickNameRecord::parse(text).isWhole())
            return paths;
        for (const QString &line : QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (line.startsWith(QLatin1Char('#')))
                continue;
            QString path = line.section(QLatin1Char('\t'), 0, 0);
            if (path.endsWith(QLatin1Char('/')))
                path.chop(1);
            paths << path;
        }
        return paths;
    }
    // Whether a whole record on the stick lists path, or a folder above it
    // that the stick does not hold: a name a PC must not take (see above).
    bool listedAndGone(const QString &path) const
    {
        const QSet<QString> paths = listed();
        QString level;
        for (const QString &part : path.split(QLatin1Char('/'))) {
            level = level.isEmpty() ? part : level + QLatin1Char('/') + part;
            if (paths.contains(fatKey(level)) && !QFileInfo::exists(stickHost(level)))
                return true;
        }
        return paths.contains(fatKey(path));
    }

    void sync() { ::sync(); }

    // A path changed by a rename on the stick: every path the models keep
    // below from now below to.
    void moved(const QString &from, const QString &to)
    {
        const QString prefix = fatKey(from);
        QMap<QString, QByteArray> pcFiles;
        for (auto file = m_pcFiles.cbegin(); file != m_pcFiles.cend(); ++file) {
            const QString key = fatKey(file.key());
            if (key == prefix || key.startsWith(prefix + QLatin1Char('/')))
                pcFiles.insert(to + file.key().mid(from.size()), file.value());
            else
                pcFiles.insert(file.key(), file.value());
        }
        m_pcFiles = pcFiles;
        QHash<QString, QString> held;
        for (auto name = m_held.cbegin(); name != m_held.cend(); ++name) {
            if (name.key() == prefix || name.key().startsWith(prefix + QLatin1Char('/')))
                held.insert(fatKey(to) + name.key().mid(prefix.size()), name.value());
            else
                held.insert(name.key(), name.value());
        }
        m_held = held;
        QSet<QString> pcFolders;
        for (const QString &folder : std::as_const(m_pcFolders)) {
            if (folder == prefix || folder.startsWith(prefix + QLatin1Char('/')))
                pcFolders.insert(fatKey(to) + folder.mid(prefix.size()));
            else
                pcFolders.insert(folder);
        }
        m_pcFolders = pcFolders;
    }
    void removedByHand(const QString &path)
    {
        const QString prefix = fatKey(path);
        m_pcFiles.removeIf([&](const QMap<QString, QByteArray>::iterator file) {
            const QString key = fatKey(file.key());
            return key == prefix || key.startsWith(prefix + QLatin1Char('/'));
        });
        m_held.removeIf([&](const QHash<QString, QString>::iterator name) {
            return name.key() == prefix || name.key().startsWith(prefix + QLatin1Char('/'));
        });
        m_pcFolders.removeIf(
            [&](const QString &folder) { return folder == prefix || folder.startsWith(prefix + QLatin1Char('/')); });
    }

    // The stick read whole against what the sequence did; lastExport: the
    // files of an export that told success just now.
    void check(const QList<QPair<int, int>> &lastExport = {}, bool dicom = false)
    {
        const QMap<QString, QByteArray> files = onTheStick();
        QHash<QString, QString> unitPrefixOf; // a stick folder's key, to the unit path it holds files of
        QSet<QString> present;
        QSet<QString> pcKeys;
        for (auto file = m_pcFiles.cbegin(); file != m_pcFiles.cend(); ++file)
            pcKeys.insert(fatKey(file.key()));
        for (auto file = files.cbegin(); file != files.cend(); ++file) {
            const QString key = fatKey(file.key());
            present.insert(key);
            if (pcKeys.contains(key))
                continue; // a PC's (or what fsck recovered)
            const QRegularExpressionMatch unit = kUnitMark.match(QString::fromLatin1(file.value()));
            if (!unit.hasMatch())
                continue;
            const int patient = unit.captured(1).toInt();
            const int which = unit.captured(2).toInt();
            // Whole: a copy as the unit holds that version, or a DICOM file
            // (whatever its name says: a PC may rename either).
            const bool isDicom = file.value().mid(128, 4) == "DICM";
            if (!isDicom && file.value() != m_copies.value(unit.captured(0)))
                fail(QStringLiteral("%1 holds a part of %2").arg(file.key(), unit.captured(0)));
            // One entry of the unit a name.
            const QString entry = QStringLiteral("%1x%2 %3").arg(patient).arg(which).arg(isDicom ? "dcm" : "copy");
            const QString earlier = m_held.value(key, entry);
            if (earlier != entry)
                fail(QStringLiteral("%1 held %2 and holds %3 now").arg(file.key(), earlier, entry));
            m_held.insert(key, entry);
            // One entry a folder, at every level.
            const QStringList stick = file.key().split(QLatin1Char('/'));
            const QStringList unitPath = unitRelative(patient, which).split(QLatin1Char('/'));
            if (stick.size() != unitPath.size()) {
                fail(QStringLiteral("%1 holds %2 at another depth").arg(file.key(), unitRelative(patient, which)));
                continue;
            }
            for (qsizetype level = 1; level < stick.size(); ++level) {
                const QString folder = fatKey(stick.mid(0, level).join(QLatin1Char('/')));
                // The unit's top folders are its own, whoever made them.
                if (level > 1 && m_pcFolders.contains(folder))
                    fail(QStringLiteral("%1 of the unit lies in a folder a PC made").arg(file.key()));
                const QString prefix = unitPath.mid(0, level).join(QLatin1Char('/'));
                const QString other = unitPrefixOf.value(folder, prefix);
                if (other != prefix)
                    fail(QStringLiteral("%1 holds files of %2 and of %3")
                             .arg(stick.mid(0, level).join('/'), other, prefix));
                unitPrefixOf.insert(folder, prefix);
            }
        }
        // Names that held a copy and are gone went by a hand (the PC's,
        // the unit's own rename), never by an export.
        for (auto name = m_held.cbegin(); name != m_held.cend(); ++name) {
            if (!present.contains(name.key()))
                fail(QStringLiteral("%1 (%2) is gone from the stick").arg(name.key(), name.value()));
        }
        for (auto file = m_pcFiles.cbegin(); file != m_pcFiles.cend(); ++file) {
            QString found;
            for (auto held = files.cbegin(); held != files.cend(); ++held) {
                if (fatSame(held.key(), file.key()))
                    found = held.key();
            }
            if (found.isEmpty())
                fail(QStringLiteral("the PC's %1 is gone").arg(file.key()));
            else if (files.value(found) != file.value())
                fail(QStringLiteral("the PC's %1 changed").arg(file.key()));
        }
        // What a success told is on the stick.
        for (const auto &[patient, which] : lastExport) {
            const QString mark = unitMark(patient, which, m_versions.at(patient * int(kFiles.size()) + which));
            bool there = false;
            for (auto file = files.cbegin(); file != files.cend() && !there; ++file)
                there = (file.value().mid(128, 4) == "DICM") == dicom && file.value().contains(mark.toLatin1());
            if (!there)
                fail(QStringLiteral("%1 was told exported and is not on the stick").arg(mark));
        }
    }

    // The entries below Patients on the stick, folders (ending in "/") and
    // files, as paths below the stick.
    QStringList patientEntries() const
    {
        QStringList entries;
        QDirIterator it(stickHost(QStringLiteral("Patients")),
            QDir::AllEntries | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next().mid(stickHost().size() + 1);
            if (!it.fileName().startsWith(QLatin1Char('.')))
                entries << path + (it.fileInfo().isDir() ? QStringLiteral("/") : QString());
        }
        entries.sort();
        return entries;
    }

    // name with its ASCII letters in the other case: the same entry to the
    // stick.
    static QString otherCase(QString name)
    {
        for (QChar &c : name) {
            if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                c = QChar(c.unicode() - 32);
            else if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                c = QChar(c.unicode() + 32);
        }
        return name;
    }

    // A name the unit's rule gives one of the patients or files: plain or
    // numbered.
    QString ruleShapedFolder()
    {
        const QString plain = StickNames::stickName(kPatients.at(pick(int(kPatients.size()))));
        const int n = 1 + pick(4);
        return n == 1 ? plain : StickNames::numbered(plain, n, true);
    }
    QString ruleShapedFile(bool dicom)
    {
        QString plain = kFiles.at(pick(int(kFiles.size())));
        if (dicom)
            plain = plain.left(plain.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".dcm");
        const int n = 1 + pick(3);
        return n == 1 ? plain : StickNames::numbered(plain, n, false);
    }

    // The steps. An export of given files (as copies), or of a few chosen
    // at random.
    void exportStep(const QList<QPair<int, int>> &given = {})
    {
        QList<QPair<int, int>> chosen = given;
        const int count = 1 + pick(3);
        for (int i = 0; i < count && given.isEmpty(); ++i) {
            const QPair<int, int> file{pick(int(kPatients.size())), pick(int(kFiles.size()))};
            if (!chosen.contains(file))
                chosen << file;
        }
        const bool dicom = given.isEmpty() && pick(8) == 0;
        if (dicom)
            chosen = chosen.mid(0, 1);
        QStringList paths;
        QStringList names;
        for (const auto &[patient, which] : std::as_const(chosen)) {
            const bool stored = m_versions.at(patient * int(kFiles.size()) + which) > 0;
            if ((!stored || pick(2) == 0) && !newVersion(patient, which)) {
                fail(QStringLiteral("cannot store a new version of %1").arg(unitRelative(patient, which)));
                return;
            }
            paths << unitDevice(patient, which);
            names << unitRelative(patient, which);
        }
        // How the run ends.
        const int how = pick(10);
        s_interruption = Interruption();
        s_interruption.stick = &m_stick;
        // A run of a file or two takes some twenty steps of the seam.
        s_interruption.countdown = pick(24);
        int stopAt = -1;
        QString ending = QStringLiteral("to its end");
        if (how == 0) {
            stopAt = pick(int(chosen.size()));
            ending = QStringLiteral("stopped during file %1").arg(stopAt + 1);
        } else if (how == 1) {
            s_interruption.kind = Interruption::Fail;
            ending = QStringLiteral("failing at step %1").arg(s_interruption.countdown);
        } else if (how == 2) {
            s_interruption.kind = Interruption::Pull;
            ending = QStringLiteral("pulled before step %1").arg(s_interruption.countdown);
        } else if (how == 3) {
            s_interruption.kind = Interruption::WorstOrderPull;
            ending = QStringLiteral("pulled in the worst write order before step %1").arg(s_interruption.countdown);
        }
        note(QStringLiteral("export%1 %2, %3")
                 .arg(dicom ? QStringLiteral(" as DICOM") : QString(), names.join(", "), ending));
        TransferFiles worker(paths, ExportTransfer::UsbTransfer, dicom, PacsServer::ConnectionParams());
        worker.setUsbFolder(kStick);
        bool success = false;
        bool stopped = false;
        int status = -1;
        int fileIndex = -1;
        connect(
            &worker, &TransferFiles::successDialog, &worker, [&] { success = true; }, Qt::DirectConnection);
        connect(
            &worker, &TransferFiles::statusUpdate, &worker, [&](ExportTransfer::Status told) { status = told; },
            Qt::DirectConnection);
        connect(
            &worker, &TransferFiles::updateFileProgress, &worker,
            [&](int percent) {
                if (percent == 0) {
                    ++fileIndex;
                } else if (fileIndex == stopAt && !stopped) {
                    stopped = true;
                    worker.stopTransfer();
                }
            },
            Qt::DirectConnection);
        const int exportLine = int(m_log.size());
        FileFaults::setHook(&interrupt);
        worker.startTransferring();
        FileFaults::setHook(nullptr);
        const bool cut = s_interruption.happened
            && (s_interruption.kind == Interruption::Pull || s_interruption.kind == Interruption::WorstOrderPull);
        if (cut) {
            QString report;
            if (!m_stick.reinsertRepaired(&report)) {
                fail(QStringLiteral("the stick cannot be seated again: ") + m_stick.error());
                return;
            }
            note(QStringLiteral("   seated again after fsck.vfat -a"));
            // What fsck made of clusters no entry reached is nobody's: the
            // unit leaves it alone, as a PC's file.
            for (const QString &found : QDir(stickHost()).entryList({QStringLiteral("FSCK*.REC")}, QDir::Files)) {
                if (!m_pcFiles.contains(found))
                    m_pcFiles.insert(found, readFile(stickHost(found)));
            }
        }
        note(QStringLiteral("   %1").arg(success ? QStringLiteral("success told") : QStringLiteral("no success")));
        // A run nothing stopped, failed or cut off has no reason not to
        // succeed: the stick has room, and every name the PC took leaves
        // the unit another.
        if (!success && !stopped && !s_interruption.happened) {
            fail(QStringLiteral("step %1 (line %2 below), %3: a run nothing disturbed%4 told no success, status %5")
                     .arg(m_step)
                     .arg(exportLine)
                     .arg(m_log.at(exportLine - 1).section(QLatin1String(". "), 1),
                         how <= 3 ? QStringLiteral(" (its ending never came)") : QString(), statusName(status)));
        }
        check(success ? chosen : QList<QPair<int, int>>(), dicom);
    }

    void recordStep()
    {
        const QString record = stickHost(StickNameRecord::fileName());
        QByteArray text = readFile(record);
        const int what = pick(6);
        if (what == 0) {
            note(QStringLiteral("a PC deletes the names record"));
            QFile::remove(record);
        } else if (what == 1) {
            note(QStringLiteral("a PC empties the names record"));
            writeFile(record, QByteArray());
        } else if (what == 2) {
            const int at = text.isEmpty() ? 0 : pick(int(text.size()));
            note(QStringLiteral("a PC cuts the names record short at byte %1").arg(at));
            writeFile(record, text.left(at));
        } else if (what == 3) {
            note(QStringLiteral("a PC saves the names record again as UTF-16"));
            const QString decoded = QString::fromUtf8(text);
            writeFile(record,
                QByteArray("\xFF\xFE")
                    + QByteArray(reinterpret_cast<const char *>(decoded.utf16()), decoded.size() * 2));
        } else {
            // Edited by hand: two lines' names swapped, a line's case, or a
            // line of the rule's shape aimed at a name the PC makes.
            QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
            QList<int> names;
            for (int i = 0; i < lines.size(); ++i) {
                if (!lines.at(i).isEmpty() && !lines.at(i).startsWith(QLatin1Char('#')))
                    names << i;
            }
            if (what == 4 && names.size() >= 2) {
                const int a = names.at(pick(int(names.size())));
                const int b = names.at(pick(int(names.size())));
                note(QStringLiteral("a PC swaps the names of two lines of the names record by hand"));
                // A name of its own for a line that has none: its last level.
                const auto unitName = [&lines](int i) {
                    const QString &line = lines.at(i);
                    return line.contains(QLatin1Char('\t'))
                        ? line.section(QLatin1Char('\t'), 1)
                        : line.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
                };
                const QString first = unitName(a);
                const QString second = unitName(b);
                lines[a] = lines.at(a).section(QLatin1Char('\t'), 0, 0) + QLatin1Char('\t') + second;
                lines[b] = lines.at(b).section(QLatin1Char('\t'), 0, 0) + QLatin1Char('\t') + first;
                text = lines.join(QLatin1Char('\n')).toUtf8();
            } else if (names.size() >= 1 && pick(2) == 0) {
                const int a = names.at(pick(int(names.size())));
                note(QStringLiteral("a PC changes the case of a line of the names record by hand"));
                lines[a] = lines.at(a).toUpper();
                text = lines.join(QLatin1Char('\n')).toUtf8();
            } else {
                const QString folder = QStringLiteral("Patients/") + ruleShapedFolder();
                if (QFileInfo::exists(stickHost(folder)) || listedAndGone(folder))
                    return;
                note(QStringLiteral("a PC makes %1 and gives it to %2 in the names record by hand")
                         .arg(folder, kPatients.at(0)));
                makePcFile(folder + QStringLiteral("/S1/") + kFiles.at(0));
                text.replace("# end:",
                    (folder + QStringLiteral("/\t") + kPatients.at(0) + QLatin1Char('\n')).toUtf8() + "# end:");
            }
            writeFile(record, text);
        }
        sync();
        check();
    }

    void makePcFile(const QString &path)
    {
        ++m_pcMade;
        const QByteArray bytes =
            QStringLiteral("PCFILE%1Z ").arg(m_pcMade).toLatin1() + noise(2000 + m_pcMade, quint32(m_pcMade));
        QString level;
        const QStringList folders = path.split(QLatin1Char('/')).mid(0, path.count(QLatin1Char('/')));
        for (const QString &folder : folders) {
            level = level.isEmpty() ? folder : level + QLatin1Char('/') + folder;
            if (!QFileInfo::exists(stickHost(level)))
                m_pcFolders.insert(fatKey(level));
        }
        QDir().mkpath(QFileInfo(stickHost(path)).path());
        writeFile(stickHost(path), bytes);
        m_pcFiles.insert(path, bytes);
    }

    void pcStep()
    {
        const QStringList entries = patientEntries();
        const int what = pick(5);
        if (what == 4) {
            // A folder of the PC's beside a patient's whose name differs
            // only in the case of letters outside ASCII (two entries on the
            // stick), holding files of the same names.
            QStringList patients = entries;
            patients.removeIf([](const QString &entry) {
                const bool outsideAscii = std::any_of(
                    entry.cbegin(), entry.cend(), [](QChar c) { return c.unicode() > 127 && c.isLetter(); });
                return !entry.endsWith(QLatin1Char('/')) || entry.count('/') != 2 || !outsideAscii;
            });
            if (patients.isEmpty())
                return;
            const QString folder = patients.at(pick(int(patients.size()))).chopped(1);
            QString lookAlike = folder.section('/', -1);
            for (QChar &c : lookAlike) {
                if (c.unicode() > 127 && c.isLetter())
                    c = c.isUpper() ? c.toLower() : c.toUpper();
            }
            const QString to = QStringLiteral("Patients/") + lookAlike;
            if (StickNames::stickName(lookAlike) != lookAlike || to == folder || QFileInfo::exists(stickHost(to))
                || listedAndGone(to))
                return;
            note(QStringLiteral("a PC makes %1 beside %2, with files of the same names").arg(to, folder));
            for (const QString &entry : entries) {
                if (entry.startsWith(folder + QLatin1Char('/')) && !entry.endsWith(QLatin1Char('/')))
                    makePcFile(to + entry.mid(folder.size()));
            }
        } else if (what == 0 && !entries.isEmpty()) {
            // A new case of a folder's name, in place.
            QStringList folders = entries;
            folders.removeIf([](const QString &entry) { return !entry.endsWith(QLatin1Char('/')); });
            if (folders.isEmpty())
                return;
            const QString folder = folders.at(pick(int(folders.size()))).chopped(1);
            const QString name = folder.section('/', -1);
            const QString recased = otherCase(name);
            if (recased == name)
                return;
            const QString to = folder.section('/', 0, -2) + QLatin1Char('/') + recased;
            note(QStringLiteral("a PC changes %1 to %2").arg(folder, to));
            // Through a hidden name: the stick takes a new case of an
            // entry's own name for no change.
            const QString between = folder.section('/', 0, -2) + QStringLiteral("/.pc");
            if (!QFile::rename(stickHost(folder), stickHost(between)))
                return;
            if (!QFile::rename(stickHost(between), stickHost(to))) {
                QFile::rename(stickHost(between), stickHost(folder));
                return;
            }
            moved(folder, to);
        } else if (what == 1 && !entries.isEmpty()) {
            const QString entry = someEntry(entries);
            const bool isFolder = entry.endsWith(QLatin1Char('/'));
            const QString path = isFolder ? entry.chopped(1) : entry;
            const QString to = path.section('/', 0, -2) + QLatin1Char('/')
                + (isFolder && path.count('/') == 1 ? ruleShapedFolder()
                        : isFolder                  ? path.section('/', -1) + QStringLiteral("~2")
                                                    : ruleShapedFile(pick(3) == 0));
            if (QFileInfo::exists(stickHost(to)) || listedAndGone(to) || fatSame(to, path))
                return;
            if (!QFile::rename(stickHost(path), stickHost(to)))
                return;
            note(QStringLiteral("a PC renames %1 to %2").arg(path, to));
            moved(path, to);
        } else if (what == 2 && !entries.isEmpty()) {
            const QString entry = someEntry(entries);
            const QString path = entry.endsWith(QLatin1Char('/')) ? entry.chopped(1) : entry;
            note(QStringLiteral("a PC removes %1").arg(path));
            if (entry.endsWith(QLatin1Char('/')))
                QDir(stickHost(path)).removeRecursively();
            else
                QFile::remove(stickHost(path));
            removedByHand(path);
        } else {
            // A folder or a file of the PC's at a name the rule gives.
            QString path;
            if (pick(2) == 0 || entries.isEmpty()) {
                path =
                    QStringLiteral("Patients/") + ruleShapedFolder() + QStringLiteral("/S1/") + ruleShapedFile(false);
            } else {
                QStringList folders = entries;
                // Sessions.
                folders.removeIf(
                    [](const QString &entry) { return !entry.endsWith(QLatin1Char('/')) || entry.count('/') != 3; });
                if (folders.isEmpty())
                    return;
                path = folders.at(pick(int(folders.size()))) + ruleShapedFile(pick(3) == 0);
            }
            if (listedAndGone(path) || QFileInfo::exists(stickHost(path)))
                return;
            // A folder on the way that exists in another case is that one.
            note(QStringLiteral("a PC makes %1").arg(path));
            makePcFile(path);
        }
        sync();
        check();
    }

    // An entry below Patients: a patient's folder every other time (the
    // files outnumber them).
    QString someEntry(const QStringList &entries)
    {
        QStringList patients = entries;
        patients.removeIf(
            [](const QString &entry) { return !entry.endsWith(QLatin1Char('/')) || entry.count('/') != 2; });
        const QStringList &from = !patients.isEmpty() && pick(2) == 0 ? patients : entries;
        return from.at(pick(int(from.size())));
    }

    // A PC deletes a patient's folder the whole record lists, a patient
    // whose name the rule spells as that folder's is exported with
    // the files the record listed there, then the folder's patient again:
    // the second export takes the free name, the record must now give it
    // to that patient, and the third must not find its files there.
    void lookAlikeStep()
    {
        const QByteArray text = readFile(stickHost(StickNameRecord::fileName()));
        const StickNameRecord record = StickNameRecord::parse(text);
        if (!record.isWhole())
            return;
        struct Choice {
            QString folder;
            int owner;
            int lookAlike;
        };
        QList<Choice> choices;
        for (const StickNameRecord::Line *line : record.linesIn(QStringLiteral("Patients"))) {
            const int owner = int(kPatients.indexOf(line->unitName));
            if (!line->isFolder || owner < 0 || !QFileInfo::exists(stickHost(line->stickPath)))
                continue;
            for (int other = 0; other < kPatients.size(); ++other) {
                if (other != owner && StickNames::stickName(kPatients.at(other)) == lastLevel(line->stickPath))
                    choices.append({line->stickPath, owner, other});
            }
        }
        if (choices.isEmpty())
            return;
        // The record's own order of a folder's lines is no order a seed
        // can replay.
        std::sort(choices.begin(), choices.end(), [](const Choice &a, const Choice &b) {
            return std::tie(a.folder, a.lookAlike) < std::tie(b.folder, b.lookAlike);
        });
        const Choice choice = choices.at(pick(int(choices.size())));
        QList<QPair<int, int>> files;
        for (const StickNameRecord::Line *session : record.linesIn(choice.folder)) {
            for (const StickNameRecord::Line *file : record.linesIn(session->stickPath)) {
                const QPair<int, int> chosen{choice.lookAlike, int(kFiles.indexOf(file->unitName))};
                if (chosen.second >= 0 && !files.contains(chosen))
                    files << chosen;
            }
        }
        std::sort(files.begin(), files.end());
        if (files.isEmpty())
            files << QPair<int, int>{choice.lookAlike, pick(int(kFiles.size()))};
        note(QStringLiteral("a PC removes %1, which the names record lists for %2")
                 .arg(choice.folder, kPatients.at(choice.owner)));
        QDir(stickHost(choice.folder)).removeRecursively();
        removedByHand(choice.folder);
        sync();
        check();
        if (!m_failure.isEmpty())
            return;
        exportStep(files);
        if (!m_failure.isEmpty())
            return;
        exportStep({{choice.owner, pick(int(kFiles.size()))}});
    }
    static QString lastLevel(const QString &path) { return path.section(QLatin1Char('/'), -1); }

    void unitRenameStep()
    {
        QStringList entries = patientEntries();
        if (entries.isEmpty())
            return;
        QStringList patients = entries;
        patients.removeIf(
            [](const QString &entry) { return !entry.endsWith(QLatin1Char('/')) || entry.count('/') != 2; });
        if (patients.size() >= 2 && pick(3) == 0) {
            // A PC removes a patient's folder, and the vet gives another
            // patient's folder its name in the review browser.
            const QString gone = patients.takeAt(pick(int(patients.size()))).chopped(1);
            note(QStringLiteral("a PC removes %1").arg(gone));
            QDir(stickHost(gone)).removeRecursively();
            removedByHand(gone);
            sync();
            check();
            const QString path = patients.at(pick(int(patients.size()))).chopped(1);
            QString taken;
            const int error = UsbStick::named(QString()).rename(
                kStick + QStringLiteral("/Patients"), path.section('/', -1), gone.section('/', -1), &taken);
            note(QStringLiteral("the unit renames %1 to %2: %3")
                     .arg(path, gone.section('/', -1),
                         error ? QString::fromLocal8Bit(std::strerror(error)) : QStringLiteral("done")));
            if (error == 0)
                moved(path, QStringLiteral("Patients/") + taken);
            check();
            return;
        }
        const QString entry = someEntry(entries);
        const bool isFolder = entry.endsWith(QLatin1Char('/'));
        const QString path = isFolder ? entry.chopped(1) : entry;
        const QString name = path.section('/', -1);
        QString newName;
        const int how = pick(4);
        // A name the record still lists beside it, of an entry gone (a PC
        // removed it, or a cut run never made it).
        QStringList gone;
        const QString parent = path.section('/', 0, -2);
        for (const QString &listedPath : listedPaths()) {
            if (fatKey(listedPath.section('/', 0, -2)) == fatKey(parent) && !QFileInfo::exists(stickHost(listedPath)))
                gone << listedPath.section('/', -1);
        }
        if (how == 3 && !gone.isEmpty()) {
            newName = gone.at(pick(int(gone.size())));
        } else if (how == 0) {
            newName = otherCase(name);
        } else if (how == 1) {
            // Another spelling the rule gives: another entry's, or a number
            // of its own name's.
            newName = isFolder && path.count('/') == 1
                ? (pick(2) == 0 ? ruleShapedFolder()
                                : StickNames::numbered(name.section(QLatin1Char('~'), 0, 0), 2 + pick(3), true))
                : isFolder ? name + QStringLiteral("~3")
                           : ruleShapedFile(false);
        } else {
            newName = isFolder ? kPatients.last() : QStringLiteral("note.jpg");
        }
        const QString folder = kStick + QLatin1Char('/') + path.section('/', 0, -2);
        QString taken;
        const int error = UsbStick::named(QString()).rename(folder, name, newName, &taken);
        note(QStringLiteral("the unit renames %1 to %2: %3")
                 .arg(path, newName, error ? QString::fromLocal8Bit(std::strerror(error)) : QStringLiteral("done")));
        if (error == 0 && taken != name)
            moved(path, path.section('/', 0, -2) + QLatin1Char('/') + taken);
        check();
    }

    void runSequence(quint32 seed, int steps)
    {
        m_random.seed(seed);
        m_log.clear();
        m_versions = QList<int>(kPatients.size() * kFiles.size(), 0);
        m_copies.clear();
        m_pcFiles.clear();
        m_pcFolders.clear();
        m_pcMade = 0;
        m_held.clear();
        m_failure.clear();
        QDir(host(QStringLiteral("/home/root/veltrin_data"))).removeRecursively();
        FatStick::Format fat16;
        fat16.fatBits = 16;
        fat16.sizeMiB = 32;
        m_stick.remove();
        QVERIFY2(m_stick.insert(stickHost(), fat16), qPrintable(m_stick.error()));
        for (int step = 0; step < steps && m_failure.isEmpty(); ++step) {
            m_step = step + 1;
            const int what = pick(22);
            if (what < 10)
                exportStep();
            else if (what < 15)
                pcStep();
            else if (what < 17)
                recordStep();
            else if (what < 20)
                unitRenameStep();
            else
                lookAlikeStep();
        }
        if (qEnvironmentVariableIsSet("VELTRIN_FAT_SEQUENCE_LOG"))
            qInfo().noquote() << QStringLiteral("seed %1\n%2").arg(seed).arg(m_log.join(QLatin1Char('\n')));
        if (!m_failure.isEmpty()) {
            QFAIL(
                qPrintable(QStringLiteral("seed %1: %2\n%3").arg(seed).arg(m_failure, m_log.join(QLatin1Char('\n')))));
        }
        sync();
        QVERIFY2(m_stick.fsckProblems(FatStick::Stick::LostClustersAllowed).isEmpty(),
            qPrintable(QStringLiteral("seed %1\n%2").arg(seed).arg(m_log.join(QLatin1Char('\n')))));
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_env = std::make_unique<Environment>();
        QVERIFY(m_env->ready());
        m_sim = std::make_unique<sim::UsbStickSim>(m_env->root().path());
        QVERIFY(m_sim->install());
        QVERIFY(m_sim->plug(QStringLiteral("/dev/sda1"), QStringLiteral("STICK"), QStringLiteral("1234-ABCD")));
        m_drives = std::make_unique<UsbDrives>();
        QTRY_COMPARE(m_drives->usbDir(QString()), kStick);
    }

    void cleanupTestCase()
    {
        m_drives.reset();
        m_stick.remove();
    }

    void sequences_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("steps");
        const int steps = qEnvironmentVariableIsSet("VELTRIN_FAT_SEQUENCE_STEPS")
            ? qEnvironmentVariableIntValue("VELTRIN_FAT_SEQUENCE_STEPS")
            : kSteps;
        if (qEnvironmentVariableIsSet("VELTRIN_FAT_SEQUENCE_SEED")) {
            const quint32 seed = quint32(qEnvironmentVariableIntValue("VELTRIN_FAT_SEQUENCE_SEED"));
            QTest::addRow("seed %u", seed) << seed << steps;
            return;
        }
        QList<quint32> seeds = kSeeds;
        const int more = qEnvironmentVariableIntValue("VELTRIN_FAT_SEQUENCES");
        for (int i = 0; i < more; ++i)
            seeds << 1000u + quint32(i);
        // VELTRIN_FAT_SEQUENCE_PART=k/n: every n-th seed from the k-th, so
        // that CTest runs the seeds as n entries, each a kernel of its own
        // with its own time.
        int part = 1;
        int parts = 1;
        if (const QStringList given = qEnvironmentVariable("VELTRIN_FAT_SEQUENCE_PART").split(QLatin1Char('/'));
            given.size() == 2) {
            part = given.at(0).toInt();
            parts = given.at(1).toInt();
        }
        QVERIFY2(parts >= 1 && part >= 1 && part <= parts, "VELTRIN_FAT_SEQUENCE_PART is k/n with 1 <= k <= n");
        for (qsizetype i = part - 1; i < seeds.size(); i += parts)
            QTest::addRow("seed %u", seeds.at(i)) << seeds.at(i) << steps;
    }
    void sequences()
    {
        QFETCH(quint32, seed);
        QFETCH(int, steps);
        runSequence(seed, steps);
    }
};

int main(int argc, char **argv)
{
    const int host = FatStick::runInsideUserModeLinux(argc, argv);
    if (host >= 0)
        return host;
    QCoreApplication app(argc, argv);
    TestFatSequences test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fatsequences.moc"
