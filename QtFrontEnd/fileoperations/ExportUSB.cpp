#include "ExportUSB.h"

#include "CpfLog.h"
#include "DeviceRoot.h"
#include "FileCopy.h"
#include "StickPlan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char *const LogName = "ExportUSB";

const char *errorText(int error)
{
    return std::strerror(error);
}

// destination's path below the folder folderPath (host paths); empty when
// it does not lie below it.
QString below(const QString &folderPath, const QString &destination)
{
    const QString folder = QDir::cleanPath(folderPath) + QLatin1Char('/');
    const QString path = QDir::cleanPath(destination);
    return path.startsWith(folder) ? path.mid(folder.size()) : QString();
}
} // namespace

ExportUSB::ExportUSB(const MountedFolder &medium) : m_medium(medium)
{
}

ExportUSB::~ExportUSB()
{
    discard();
}

bool ExportUSB::copy(
    int input, qint64 size, int folder, const QString &name, QString const &source, StagedFiles::Existing existing)
{
    // The permissions a new file of the stick gets; a name of its own,
    // never one that stands on the stick (a PC's file may).
    QString temporary;
    UniqueFd output(StagedFiles::createFreshTemporary(folder, name, 0666, &temporary));
    if (!output.isValid()) {
        CPF_LOG(ERROR, LogName) << "Failed to open output file " << name
                                << " during export operations: " << errorText(errno);
        return false;
    }
    FileCopy::Options options;
    options.chunk = FileCopy::chunkFor(size);
    const qint64 total = std::max<qint64>(1, size);
    int lastPercent = -1;
    options.progress = [&](qint64 copied) {
        const int percent = static_cast<int>((std::min(copied, total) * 100) / total);
        if (percent > lastPercent) {
            lastPercent = percent;
            Q_EMIT updateFileProgress(percent);
        }
    };
    // A copy that fails removes its temporary, which it made itself;
    // whatever stood there before was never touched.
    const auto failed = [&] {
        output.reset();
        StagedFiles::removeAt(folder, temporary);
        m_unflushed = true;
        return false;
    };
    const FileCopy::Result copied = FileCopy::copy(input, 0, size, output.get(), options);
    if (!copied.ok) {
        if (copied.side == FileCopy::Side::Write)
            CPF_LOG(ERROR, LogName) << "Failed to write data: wrote " << copied.copied << " of " << size << " bytes of "
                                    << source << ": " << errorText(copied.error);
        else if (copied.error)
            CPF_LOG(ERROR, LogName) << "Failed to read data from " << source << ": " << errorText(copied.error);
        else
            CPF_LOG(ERROR, LogName) << "Copied " << copied.copied << " of " << size << " bytes of " << source;
        return failed();
    }
    if (const int error = output.close()) {
        CPF_LOG(ERROR, LogName) << "Failed to close " << name << ": " << errorText(error);
        return failed();
    }
    m_staged.addTemporary(folder, temporary, name, size, existing);
    return true;
}

bool ExportUSB::Export(QString const &source, QString const &destination, StagedFiles::Existing existing)
{
    const QString relative = below(m_medium.path(), DeviceRoot::path(destination));
    const QFileInfo target(relative);
    bool ok = false;
    const UniqueFd input(::open(QFile::encodeName(DeviceRoot::path(source)).constData(), O_RDONLY | O_CLOEXEC));
    struct stat inputInfo {
    };
    if (!input.isValid() || ::fstat(input.get(), &inputInfo) != 0) {
        CPF_LOG(ERROR, LogName) << "Failed to open input file " << source << ": " << errorText(errno);
    } else if (relative.isEmpty() || !m_medium.isValid()) {
        CPF_LOG(ERROR, LogName) << destination << " is not on the medium at " << m_medium.path();
    } else if (const int folder = openFolder(target.path()); folder < 0) {
        // A folder missing (the run makes them first), or a link on the
        // stick where a folder goes: never followed.
        CPF_LOG(ERROR, LogName) << "Failed to open the folder of " << destination
                                << " on the stick: " << errorText(errno);
    } else if (m_staged.holds(folder, target.fileName())) {
        CPF_LOG(ERROR, LogName) << "Two files of the run would be " << destination;
    } else {
        ok = copy(input.get(), inputInfo.st_size, folder, target.fileName(), source, existing);
        if (ok)
            m_waiting << relative;
    }
    Q_EMIT updateFileProgress(100);
    return ok;
}

int ExportUSB::replaceNow(const QString &relative, const QByteArray &content, bool *inPlace)
{
    if (inPlace)
        *inPlace = false;
    if (!m_medium.isStillThere()) {
        CPF_LOG(ERROR, LogName) << "The stick at " << m_medium.path() << " went away or was mounted anew";
        return ENODEV;
    }
    const QFileInfo target(relative);
    const QString folderPath = target.path() == QLatin1String(".") ? QString() : target.path();
    const int folder = openFolder(folderPath);
    QString leftover;
    const int error = folder < 0
        ? errno
        : StagedFiles::putFile(
            folder, target.fileName(), content, [this] { return m_medium.flush(); }, inPlace, &leftover);
    if (!leftover.isEmpty())
        m_leftovers << StickPlan::joined(folderPath, leftover);
    if (error != 0) {
        CPF_LOG(ERROR, LogName) << "Failed to put " << relative << " on the stick: " << errorText(error);
        m_unflushed = true;
    }
    return error;
}

int ExportUSB::openFolder(const QString &relative)
{
    // The files of one folder come one after the other: its descriptor
    // serves them all.
    if (!m_folder.isValid() || m_folderPath != relative) {
        m_folder = m_medium.openFolder(relative, false);
        m_folderPath = relative;
    }
    return m_folder.get();
}

int ExportUSB::finish()
{
    // The stick checked once before its names change: a stick seated anew
    // since the run began gets no name from it.
    if (!m_medium.isStillThere()) {
        CPF_LOG(ERROR, LogName) << "The stick at " << m_medium.path() << " went away or was mounted anew";
        discard();
        return ENODEV;
    }
    const StagedFiles::Outcome outcome = m_staged.commit();
    // The entries take their names in the order they came.
    m_placed << m_waiting.mid(0, outcome.renamed);
    m_waiting.clear();
    if (outcome.ok())
        return 0;
    CPF_LOG(ERROR, LogName) << "Failed to put the copies in place on " << m_medium.path() << " (" << outcome.renamed
                            << " renamed): " << errorText(outcome.error);
    // The names given before the failure (all of them, where only their
    // flush failed) go onto the medium with the removal of the rest: a
    // stick pulled afterwards holds the copies under the names the run
    // gave, not as temporaries under hidden names.
    if (outcome.renamed > 0)
        m_unflushed = true;
    discard();
    return outcome.error;
}

void ExportUSB::discard()
{
    m_waiting.clear();
    for (const QString &leftover : std::as_const(m_leftovers)) {
        const QFileInfo entry(leftover);
        if (const int folder = openFolder(entry.path() == QLatin1String(".") ? QString() : entry.path()); folder >= 0)
            StagedFiles::removeAt(folder, entry.fileName());
        m_unflushed = true;
    }
    m_leftovers.clear();
    if (m_staged.isEmpty() && !m_unflushed)
        return;
    m_staged.discard();
    m_unflushed = false;
    if (const int error = m_medium.flush())
        CPF_LOG(WARN, LogName) << "Failed to flush the removal of the temporaries on " << m_medium.path() << ": "
                               << errorText(error);
}
