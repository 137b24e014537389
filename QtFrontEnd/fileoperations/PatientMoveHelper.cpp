#include "PatientMoveHelper.h"

#include "CommandRunner.h"
#include "CpfLog.h"
#include "DeviceRoot.h"
#include "FileReplace.h"
#include "MediaMetadata.h"
#include "StagedFiles.h"
#include "StoredFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QScopeGuard>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char *const kLogFile = "PatientMoveHelper";

QString host(const QString &devicePath)
{
    return DeviceRoot::path(QDir::cleanPath(devicePath));
}

QString device(const QFileInfo &info)
{
    return DeviceRoot::devicePath(QDir::cleanPath(info.absoluteFilePath()));
}

QString nameOf(const QString &path)
{
    return QFileInfo(QDir::cleanPath(path)).fileName();
}

// Something stands at hostPath; a link that leads nowhere counts, since "mv"
// would replace it.
bool occupied(const QString &hostPath)
{
    const QFileInfo info(hostPath);
    return info.exists() || info.isSymLink();
}

// A folder as the selection means it: a link to a folder is carried as the
// link, never walked.
bool isFolder(const QFileInfo &info)
{
    return info.isDir() && !info.isSymLink();
}

bool isBelow(const QString &path, const QString &folder)
{
    if (folder.isEmpty())
        return true;
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix) && path.size() > prefix.size();
}

// The device paths of the files below hostFolder at any depth, in name order,
// each with its path relative to hostFolder. Links count as files and are not
// followed; hidden entries only when asked.
struct FileBelow {
    QString path;
    QString relative;
};

void collectFiles(
    const QString &hostFolder, const QString &relative, bool withHidden, bool withLinks, QList<FileBelow> &files)
{
    QDir::Filters filters = QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System;
    if (withHidden)
        filters |= QDir::Hidden;
    const QFileInfoList entries = QDir(hostFolder).entryInfoList(filters, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString rel = relative.isEmpty() ? entry.fileName() : relative + QLatin1Char('/') + entry.fileName();
        if (isFolder(entry))
            collectFiles(entry.absoluteFilePath(), rel, withHidden, withLinks, files);
        else if (withLinks || !entry.isSymLink())
            files.append({device(entry), rel});
    }
}

QList<FileBelow> filesBelow(const QString &devicePath, bool withHidden, bool withLinks)
{
    QList<FileBelow> files;
    collectFiles(host(devicePath), QString(), withHidden, withLinks, files);
    return files;
}

void report(PatientMoveHelper::ProgressCallback progress, void *context, int percent)
{
    if (progress)
        progress(percent, context);
}

// Runs work on a thread of its own and returns once it is done; meanwhile the
// event loop turns without user input, as it does while "mv" runs, so that a
// progress dialog shows and repaints.
void runAside(const std::function<void()> &work)
{
    const std::unique_ptr<QThread> thread(QThread::create(work));
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    thread->wait();
}

// The folder a folder target merges into: its counterpart in the destination
// when that is an existing folder, else empty.
QString mergeFolder(const QString &target, const QString &destination)
{
    if (!isFolder(QFileInfo(host(target))))
        return {};
    const QString counterpart = destination + QLatin1Char('/') + nameOf(target);
    return isFolder(QFileInfo(host(counterpart))) ? counterpart : QString();
}

// The folders below hostFolder at any depth (hidden ones too, links not
// followed), relative to it, each after the folder that holds it.
void collectFolders(const QString &hostFolder, const QString &relative, QStringList &folders)
{
    const QFileInfoList entries =
        QDir(hostFolder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (!isFolder(entry))
            continue;
        const QString rel = relative.isEmpty() ? entry.fileName() : relative + QLatin1Char('/') + entry.fileName();
        folders.append(rel);
        collectFolders(entry.absoluteFilePath(), rel, folders);
    }
}

// The file (a device path) goes into folder as its rewritten copy (a host
// path): the copy takes the file's name there first, and only then is the
// file removed. Cut short at any moment, each of the two folders holds the
// file with the record of its own patient (both of them between the rename
// and the removal), never the other's. As with "mv -n", nothing that stands
// at the name is replaced. The copy is gone afterwards, whatever happened.
bool carryCopy(const QString &file, const QString &copy, const QString &folder)
{
    const QString arrived = QDir::cleanPath(folder) + QLatin1Char('/') + nameOf(file);
    // Looked at just before the rename: the name may have been taken since
    // the move was planned.
    if (!occupied(host(file)) || !isFolder(QFileInfo(host(folder))) || occupied(host(arrived))) {
        CPF_LOG(ERROR, kLogFile) << "not moving " << file << " into " << folder
                                 << ": the file is missing, the folder is not there or the name is taken";
        FileReplace::discard(copy);
        return false;
    }
    switch (FileReplace::commit(copy, host(arrived))) {
    case FileReplace::Commit::Done: break;
    case FileReplace::Commit::NotReplaced:
        CPF_LOG(ERROR, kLogFile) << file << " stays where it was: its rewritten copy could not take its name as "
                                 << arrived;
        return false;
    case FileReplace::Commit::NotDurable:
        // The copy is whole under its name, but a cut power could still take
        // the name back: the file stays too, and the move is no success.
        CPF_LOG(ERROR, kLogFile) << arrived << " carries its new patient, but its folder could not be flushed; " << file
                                 << " stays where it was";
        return false;
    }
    const UniqueFd from = StagedFiles::openFolder(host(QFileInfo(file).path()));
    const int error = from.isValid() ? StagedFiles::removeAt(from.get(), nameOf(file)) : errno;
    if (error != 0) {
        CPF_LOG(ERROR, kLogFile) << file << " has arrived as " << arrived
                                 << ", but could not be removed from its folder: " << std::strerror(error);
        return false;
    }
    return true;
}

// A name that moves, copies and rewrites give their temporaries (".a.jpg.tmp").
bool isTemporaryName(const QByteArray &name)
{
    return name.size() > 5 && name.startsWith('.') && name.endsWith(".tmp");
}

// Removes the leftovers below the open folder (see removeLeftovers); links
// are never followed. How many went.
int removeLeftoversBelow(int folder)
{
    const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    DIR *dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!dir) {
        if (copy >= 0)
            ::close(copy);
        return 0;
    }
    QList<QByteArray> names;
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.append(QByteArray(entry->d_name));
    }
    ::closedir(dir);

    int removed = 0;
    for (const QByteArray &name : std::as_const(names)) {
        struct stat info {
        };
        if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (isTemporaryName(name)) {
            // A copy's folder, or a copy beside its file; a file alone may be
            // a save being written.
            struct stat beside {
            };
            const QByteArray fileName = name.mid(1, name.size() - 5);
            if (!S_ISREG(info.st_mode) || ::fstatat(folder, fileName.constData(), &beside, AT_SYMLINK_NOFOLLOW) == 0) {
                if (const int error = StagedFiles::removeAt(folder, QFile::decodeName(name)))
                    CPF_LOG(ERROR, kLogFile)
                        << "cannot remove the leftover " << QFile::decodeName(name) << ": " << std::strerror(error);
                else
                    ++removed;
            }
            continue;
        }
        if (!S_ISDIR(info.st_mode))
            continue;
        // O_NOFOLLOW: a link put at the name since the look above is not entered.
        const UniqueFd inner(::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (inner.isValid())
            removed += removeLeftoversBelow(inner.get());
    }
    return removed;
}
} // namespace

PatientMoveHelper::Relabelled::~Relabelled()
{
    for (const QString &copy : std::as_const(m_copies))
        FileReplace::discard(copy);
}

PatientMoveHelper::SelectionSet PatientMoveHelper::buildSelectionSet(const QStringList &selection) const
{
    SelectionSet set;
    for (const QString &path : selection) {
        if (path.isEmpty())
            continue;
        const QFileInfo info(host(path));
        // An entry gone since it was checked has nothing left to move.
        if (!occupied(info.absoluteFilePath()))
            continue;
        set.entries.append(info);
        if (isFolder(info))
            set.holdsFolder = true;
        else
            set.parentFolders.insert(DeviceRoot::devicePath(QDir::cleanPath(info.absolutePath())));
    }
    return set;
}

QStringList PatientMoveHelper::buildMoveTargets(const QStringList &selection, const QString &sourceRoot) const
{
    const SelectionSet set = buildSelectionSet(selection);
    const bool filesOfOneFolder = !set.holdsFolder && set.parentFolders.size() == 1;
    const QString root = sourceRoot.isEmpty() ? QString() : QDir::cleanPath(sourceRoot);

    QStringList targets;
    for (const QFileInfo &entry : set.entries) {
        QString target = device(entry);
        if (!filesOfOneFolder && !isFolder(entry))
            target = DeviceRoot::devicePath(QDir::cleanPath(entry.absolutePath()));
        // Only what lies inside the source root moves; the root itself never.
        if (target.isEmpty() || targets.contains(target) || !isBelow(target, root))
            continue;
        targets.append(target);
    }
    // A folder checked together with the folder around it travels inside
    // it; moving it again would find it gone.
    QStringList outer;
    for (const QString &target : std::as_const(targets)) {
        const bool inside = std::any_of(targets.cbegin(), targets.cend(),
            [&target](const QString &other) { return other != target && isBelow(target, other); });
        if (!inside)
            outer.append(target);
    }
    return outer;
}

QString PatientMoveHelper::resolveDestinationDir(
    const QStringList &selection, const QString &sourceRoot, const QString &destinationRoot) const
{
    const SelectionSet set = buildSelectionSet(selection);
    const QString root = QDir::cleanPath(destinationRoot);
    if (!set.holdsFolder && set.parentFolders.size() == 1 && !sourceRoot.isEmpty()) {
        const QString folder = *set.parentFolders.cbegin();
        const QString name = nameOf(folder);
        if (folder != QDir::cleanPath(sourceRoot) && !name.isEmpty())
            return root + QLatin1Char('/') + name;
    }
    return root;
}

QStringList PatientMoveHelper::buildMetadataTargets(const QStringList &selection, const QStringList &moveTargets,
    const QString &sourceRoot, const QString &destinationRoot) const
{
    const QString destination = resolveDestinationDir(selection, sourceRoot, destinationRoot);
    QStringList files;
    for (const QString &target : moveTargets) {
        if (target.isEmpty())
            continue;
        const QFileInfo info(host(target));
        const QString counterpart = destination + QLatin1Char('/') + nameOf(target);
        if (isFolder(info)) {
            const QFileInfo there(host(counterpart));
            if (occupied(there.absoluteFilePath()) && !isFolder(there))
                continue;
            for (const FileBelow &file : filesBelow(target, false, false)) {
                if (!occupied(host(counterpart + QLatin1Char('/') + file.relative)))
                    files.append(file.path);
            }
        } else if (!info.isSymLink() && !occupied(host(counterpart))) {
            files.append(QDir::cleanPath(target));
        }
    }
    return files;
}

bool PatientMoveHelper::updateMetadata(
    const QStringList &paths, const PatientQuery::Result &patient, bool *carried) const
{
    // The rewrite works on the files themselves.
    QStringList files;
    files.reserve(paths.size());
    for (const QString &path : paths)
        files.append(host(path));
    return MediaMetadata(files).updateMetadata(patient, carried);
}

bool PatientMoveHelper::relabel(const QStringList &paths, const PatientQuery::Result &patient, Relabelled &copies) const
{
    copies.m_failedFile.clear();
    // Each file as a device path and as the file itself, worked out here: the
    // thread touches nothing but the files.
    QList<std::pair<QString, QString>> files;
    for (const QString &path : paths) {
        if (!path.isEmpty())
            files.append({QDir::cleanPath(path), host(path)});
    }
    QHash<QString, QString> written;
    QString failed;
    runAside([&files, &patient, &written, &failed] {
        for (const auto &[device, file] : files) {
            bool handled = false;
            if (!MediaMetadata::writeRewrittenCopy(file, patient, &handled)) {
                failed = device;
                return;
            }
            if (handled)
                written.insert(device, FileReplace::temporaryPath(file));
        }
    });
    if (!failed.isEmpty()) {
        for (const QString &copy : std::as_const(written))
            FileReplace::discard(copy);
        copies.m_failedFile = failed;
        return false;
    }
    copies.m_copies.insert(written);
    return true;
}

// One run of moveFiles: the single moves, their progress, and the rewritten
// copies that the files with copies go as.
struct PatientMoveHelper::MoveRun {
    QString destination;
    QHash<QString, QString> *copies; // file (device path) to its copy (host path); null without copies
    QSet<QString> waiting; // the copies, as device paths: no files to move
    QString *failedItem;
    ProgressCallback progress;
    void *context;
    int total = 0;
    int done = 0;

    bool isCopy(const FileBelow &file) const { return waiting.contains(file.path); }

    bool fail(const QString &item) const
    {
        if (failedItem)
            *failedItem = item;
        return false;
    }

    void step()
    {
        ++done;
        report(progress, context, std::min(done * 100 / total, 99));
    }

    // A file (a device path) into folder: as its rewritten copy when it has
    // one, else by "mv".
    bool carry(const QString &file, const QString &folder) const
    {
        const QString copy = copies ? copies->take(file) : QString();
        return copy.isEmpty() ? runMoveProcess(file, folder) : carryCopy(file, copy, folder);
    }

    bool holdsCopies(const QString &folder) const
    {
        return copies && std::any_of(copies->keyBegin(), copies->keyEnd(), [&folder](const QString &file) {
            return isBelow(file, folder);
        });
    }

    // The folder that a folder target's files go into one by one: its
    // counterpart when the destination has that folder; a new one when its
    // files have copies (one "mv" of the whole folder would bring them in
    // with the records of the patient they leave); else none.
    QString fillFolder(const QString &target) const
    {
        const QString merge = mergeFolder(target, destination);
        if (!merge.isEmpty())
            return merge;
        const QString arrived = destination + QLatin1Char('/') + nameOf(target);
        const QString item = QDir::cleanPath(target);
        if (isFolder(QFileInfo(host(item))) && holdsCopies(item) && !occupied(host(arrived)))
            return arrived;
        return {};
    }

    // The single moves: each file missing from a folder filled file by
    // file, and each other target whose name is free at the destination.
    void count(const QStringList &targets)
    {
        for (const QString &target : targets) {
            const QString into = fillFolder(target);
            if (into.isEmpty()) {
                total += occupied(host(destination + QLatin1Char('/') + nameOf(target))) ? 0 : 1;
                continue;
            }
            for (const FileBelow &file : filesBelow(target, true, true))
                total += !isCopy(file) && !occupied(host(into + QLatin1Char('/') + file.relative)) ? 1 : 0;
        }
    }

    // A target whose name is free at the destination goes whole; a name
    // taken there leaves it where it is.
    bool moveWhole(const QString &target)
    {
        if (occupied(host(destination + QLatin1Char('/') + nameOf(target))))
            return true;
        const QString item = QDir::cleanPath(target);
        if (!carry(item, destination))
            return fail(item);
        step();
        return true;
    }

    // A folder's files go one by one into into, each missing there; those
    // whose counterpart stands there stay. A folder made for them takes the
    // folders below the target too, and the target goes once it is empty.
    bool fillInto(const QString &target, const QString &into)
    {
        const bool made = !occupied(host(into));
        QStringList folders;
        if (made) {
            collectFolders(host(target), QString(), folders);
            MakeDir(QDir(into));
            for (const QString &folder : std::as_const(folders))
                MakeDir(QDir(into + QLatin1Char('/') + folder));
        }
        for (const FileBelow &file : filesBelow(target, true, true)) {
            const QString counterpart = into + QLatin1Char('/') + file.relative;
            if (isCopy(file) || occupied(host(counterpart)))
                continue;
            const QString folder = QFileInfo(counterpart).path();
            if (!isFolder(QFileInfo(host(folder))))
                MakeDir(QDir(folder));
            if (!carry(file.path, folder))
                return fail(file.path);
            step();
        }
        if (made) {
            // The deepest first; a folder that still holds anything stays.
            std::reverse(folders.begin(), folders.end());
            for (const QString &folder : std::as_const(folders))
                QDir().rmdir(host(target + QLatin1Char('/') + folder));
            QDir().rmdir(host(target));
        }
        return true;
    }
};

bool PatientMoveHelper::moveFiles(const QStringList &selection, const QStringList &moveTargets,
    const QString &sourceRoot, const QString &destinationRoot, ProgressCallback progress, void *context,
    Relabelled *copies, QString *failedItem) const
{
    MoveRun run{resolveDestinationDir(selection, sourceRoot, destinationRoot), copies ? &copies->m_copies : nullptr, {},
        failedItem, progress, context};
    MakeDir(QDir(run.destination));
    if (run.copies) {
        for (const QString &copy : std::as_const(*run.copies))
            run.waiting.insert(DeviceRoot::devicePath(copy));
    }
    QStringList targets = moveTargets;
    targets.removeAll(QString());
    run.count(targets);
    report(progress, context, run.total > 0 ? 1 : 100);
    for (const QString &target : std::as_const(targets)) {
        const QString into = run.fillFolder(target);
        if (!(into.isEmpty() ? run.moveWhole(target) : run.fillInto(target, into)))
            return false;
    }
    report(progress, context, 100);
    return true;
}

bool PatientMoveHelper::runMoveProcess(const QString &source, const QString &destinationFolder)
{
    return runFileProcess(
        QStringLiteral("mv"), {QStringLiteral("-n"), QStringLiteral("-T")}, source, destinationFolder, false);
}

PatientMoveHelper::Outcome PatientMoveHelper::moveFile(
    const QString &source, const QString &destinationFolder, const PatientQuery::Result *patient)
{
    const QString file = QDir::cleanPath(source);
    Relabelled copies;
    if (patient && !PatientMoveHelper().relabel({file}, *patient, copies))
        return Outcome::NotRelabelled;
    const QString copy = copies.m_copies.take(file);
    if (copy.isEmpty())
        return runMoveProcess(file, destinationFolder) ? Outcome::Made : Outcome::Failed;
    return carryCopy(file, copy, destinationFolder) ? Outcome::Made : Outcome::Failed;
}

PatientMoveHelper::Outcome PatientMoveHelper::copyFile(
    const QString &source, const QString &destinationFolder, const PatientQuery::Result *patient)
{
    const QString name = nameOf(source);
    const QString target = QDir::cleanPath(destinationFolder) + QLatin1Char('/') + name;
    if (name.isEmpty() || !occupied(host(source)) || !isFolder(QFileInfo(host(destinationFolder)))
        || occupied(host(target))) {
        CPF_LOG(ERROR, kLogFile) << "not copying " << source << " into " << destinationFolder
                                 << ": the source is missing, the folder is not there or the name is taken";
        return Outcome::Failed;
    }
    // Beside its place, on the same file system, so that one rename puts the
    // finished copy there: in a hidden folder under the temporary name of its
    // target (a leftover of a crash goes first), where the copy keeps its own
    // name, and so its kind, while its patient is written into it.
    const UniqueFd folder = StagedFiles::openFolder(host(destinationFolder));
    const QString aside = StagedFiles::temporaryName(name);
    if (!folder.isValid() || StagedFiles::removeAt(folder.get(), aside) != 0
        || ::mkdirat(folder.get(), QFile::encodeName(aside).constData(), 0700) != 0) {
        CPF_LOG(ERROR, kLogFile) << "not copying " << source << ": no room beside " << destinationFolder;
        return Outcome::Failed;
    }
    // Whatever goes wrong below leaves no part of the copy.
    const auto dropCopy = qScopeGuard([&] { StagedFiles::removeAt(folder.get(), aside); });
    const QString asideFolder = QDir::cleanPath(destinationFolder) + QLatin1Char('/') + aside;
    if (!runFileProcess(QStringLiteral("cp"), {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("-T")},
            source, asideFolder, true))
        return Outcome::Failed;
    const QString copy = host(asideFolder + QLatin1Char('/') + name);
    if (patient) {
        bool relabelled = false;
        // A copy that carries the patient is relabelled, flushed or not: the
        // commit below flushes it with everything else.
        runAside([&copy, patient, &relabelled] {
            bool carried = false;
            relabelled = MediaMetadata({copy}).updateMetadata(*patient, &carried) || carried;
        });
        if (!relabelled)
            return Outcome::NotRelabelled;
    }
    // The name is looked at again: it may have been taken while "cp" ran.
    const FileReplace::Commit commit =
        occupied(host(target)) ? FileReplace::Commit::NotReplaced : FileReplace::commit(copy, host(target));
    if (commit == FileReplace::Commit::NotReplaced) {
        CPF_LOG(ERROR, kLogFile) << "the copy of " << source << " could not be put in place as " << target;
        return Outcome::Failed;
    }
    if (commit == FileReplace::Commit::NotDurable) {
        // Whole under its name, and kept; but a cut power could still take
        // the name back, so it is no success.
        CPF_LOG(ERROR, kLogFile) << "the copy of " << source << " is in place as " << target
                                 << ", but its folder could not be flushed";
        return Outcome::Failed;
    }
    return Outcome::Made;
}

bool PatientMoveHelper::runCopyProcess(const QString &source, const QString &destinationFolder)
{
    return copyFile(source, destinationFolder) == Outcome::Made;
}

void PatientMoveHelper::removeLeftovers()
{
    int removed = 0;
    for (const QString &folder : {QStringLiteral("/Patients"), QStringLiteral("/Unassigned")}) {
        const UniqueFd open = StagedFiles::openFolder(host(StoredFiles::rootDir() + folder));
        if (open.isValid())
            removed += removeLeftoversBelow(open.get());
    }
    if (removed > 0)
        CPF_LOG(WARN, kLogFile) << "removed " << removed << " hidden leftovers of moves, copies or rewrites cut short";
}

bool PatientMoveHelper::runFileProcess(const QString &program, const QStringList &options, const QString &source,
    const QString &destinationFolder, bool keepsSource)
{
    const QString from = host(source);
    const QString name = nameOf(source);
    const QString to = host(destinationFolder) + QLatin1Char('/') + name;
    if (name.isEmpty() || !occupied(from) || !isFolder(QFileInfo(host(destinationFolder))) || occupied(to)) {
        CPF_LOG(ERROR, kLogFile) << "not running " << program << " on " << source << " into " << destinationFolder
                                 << ": the source is missing, the folder is not there or the name is taken";
        return false;
    }

    // The target is named in full and the tool told never to replace
    // anything, so an entry that appears there meanwhile is neither
    // overwritten nor entered; the check afterwards tells whether the item
    // really arrived (and, for a move, really left).
    QProcess process;
    if (!CommandRunner::start(process, program, options + QStringList{QStringLiteral("--"), from, to}))
        return false;
    while (process.state() != QProcess::NotRunning && !process.waitForFinished(100))
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    const bool succeeded = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    const bool arrived = occupied(to) && occupied(from) == keepsSource;
    if (succeeded && arrived)
        return true;
    CPF_LOG(ERROR, kLogFile) << program << " of " << source << " into " << destinationFolder << " failed (exit code "
                             << process.exitCode() << (arrived ? "" : ", not at its target")
                             << "): " << QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    return false;
}
