#include "ExportUSB.h"

#include "CpfLog.h"
#include "DeviceRoot.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char *const LogName = "ExportUSB";

std::atomic<ExportUSB::FlushFunction> s_fileSystemFlush{&::syncfs};
std::atomic<ExportUSB::FlushFunction> s_folderFlush{&::fsync};

// Closes a descriptor however the copy of one file ends.
struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

const char *errorText(int error)
{
    return std::strerror(error);
}
} // namespace

ExportUSB::ExportUSB(const MountedFolder &medium) : m_medium(medium)
{
}

ExportUSB::~ExportUSB()
{
    discard();
}

void ExportUSB::setFileSystemFlush(FlushFunction flush)
{
    s_fileSystemFlush = flush ? flush : &::syncfs;
}

void ExportUSB::setFolderFlush(FlushFunction flush)
{
    s_folderFlush = flush ? flush : &::fsync;
}

bool ExportUSB::copyData(int input, int output, qint64 size, QString const &source)
{
    const qint64 total = std::max<qint64>(1, size);
    // The kernel copies without passing the bytes through this process where
    // both ends allow it; otherwise a plain read and write loop. Block by
    // block either way, for the progress; the kernel's blocks grow to a
    // percent of a large file, since each call is a round trip through its
    // pipe machinery and a percent is the finest step shown.
    bool kernelCopy = true;
    const size_t kernelBlock = size_t(std::max<qint64>(BlockSize, size / 100));
    static thread_local QByteArray buffer(int(BlockSize), Qt::Uninitialized);
    qint64 copied = 0;
    int lastPercent = -1;
    for (;;) {
        ssize_t done = -1;
        if (kernelCopy) {
            done = ::copy_file_range(input, nullptr, output, nullptr, kernelBlock, 0);
            if (done < 0 && errno != EINTR) {
                if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
                    CPF_LOG(ERROR, LogName) << "Failed to copy " << source << ": " << errorText(errno);
                    return false;
                }
                kernelCopy = false;
            }
        }
        if (!kernelCopy) {
            done = ::read(input, buffer.data(), size_t(BlockSize));
            if (done < 0 && errno != EINTR) {
                // A read error is no end of file: the copy would be cut short.
                CPF_LOG(ERROR, LogName) << "Failed to read data from " << source << ": " << errorText(errno);
                return false;
            }
            for (ssize_t written = 0; written < done;) {
                const ssize_t put = ::write(output, buffer.constData() + written, size_t(done - written));
                if (put < 0 && errno == EINTR)
                    continue;
                if (put <= 0) {
                    CPF_LOG(ERROR, LogName)
                        << "Failed to write data: wrote " << written << " vs " << done << ": " << errorText(errno);
                    return false;
                }
                written += put;
            }
        }
        if (done < 0)
            continue; // interrupted
        if (done == 0)
            break;
        copied += done;
        const int percent = static_cast<int>((std::min(copied, total) * 100) / total);
        if (percent > lastPercent) {
            lastPercent = percent;
            Q_EMIT updateFileProgress(percent);
        }
    }
    if (copied != size) {
        CPF_LOG(ERROR, LogName) << "Copied " << copied << " of " << size << " bytes of " << source;
        return false;
    }
    return true;
}

bool ExportUSB::Export(QString const &source, QString const &destination)
{
    const QString sourcePath = DeviceRoot::path(source);
    const QFileInfo target(DeviceRoot::path(destination));
    const QString finalPath = target.absoluteFilePath();
    const QString temporaryPath =
        target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".part");

    Descriptor input;
    input.fd = ::open(QFile::encodeName(sourcePath).constData(), O_RDONLY | O_CLOEXEC);
    struct stat inputInfo {
    };
    if (input.fd < 0 || ::fstat(input.fd, &inputInfo) != 0) {
        CPF_LOG(ERROR, LogName) << "Failed to open input file " << source << ": " << errorText(errno);
        return false;
    }
    Descriptor output;
    output.fd = ::open(QFile::encodeName(temporaryPath).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (output.fd < 0) {
        CPF_LOG(ERROR, LogName) << "Failed to open output file " << destination
                                << " during export operations: " << errorText(errno);
        return false;
    }
    struct stat outputInfo {
    };
    bool ok = ::fstat(output.fd, &outputInfo) == 0;
    if (ok && m_medium.isValid() && outputInfo.st_dev != m_medium.device()) {
        CPF_LOG(ERROR, LogName) << destination << " is not on the medium at " << m_medium.path();
        ok = false;
    }
    ok = ok && copyData(input.fd, output.fd, inputInfo.st_size, source);
    // Only a regular file keeps what was written into it: a pipe or a device
    // found under the temporary name is no copy.
    if (ok && (::fstat(output.fd, &outputInfo) != 0 || !S_ISREG(outputInfo.st_mode))) {
        CPF_LOG(ERROR, LogName) << destination << ": the copy is not a regular file";
        ok = false;
    }
    const int closed = ::close(output.fd);
    const int closeError = errno;
    output.fd = -1;
    if (ok && closed != 0) {
        CPF_LOG(ERROR, LogName) << "Failed to close " << destination << ": " << errorText(closeError);
        ok = false;
    }
    if (!ok) {
        // A stick that went away took the temporary with it.
        if (!m_medium.isValid() || m_medium.isStillThere())
            QFile::remove(temporaryPath);
    } else if (!m_finals.contains(finalPath)) {
        // A second copy to the same name has written over the first one's
        // temporary: one rename for both.
        m_finals.insert(finalPath);
        m_pending.append({temporaryPath, finalPath});
    }
    Q_EMIT updateFileProgress(100);
    return ok;
}

int ExportUSB::finish()
{
    // The data of every copy on the stick before any final name points to
    // it; the stick's identity is checked on the same descriptor.
    if (const int error = m_medium.flush(s_fileSystemFlush.load())) {
        CPF_LOG(ERROR, LogName) << "Failed to flush " << m_medium.path() << " onto the stick: " << errorText(error);
        discard();
        return error;
    }
    QSet<QString> folders;
    int error = 0;
    while (!m_pending.isEmpty()) {
        // A stick pulled and another medium mounted at its place between two
        // renames: nothing there is ours to rename.
        if (!m_medium.isStillThere()) {
            error = ENODEV;
            break;
        }
        const Pending &pending = m_pending.constFirst();
        // rename(2) replaces an existing file of that name in one step.
        if (::rename(QFile::encodeName(pending.temporary).constData(), QFile::encodeName(pending.final).constData())
            != 0) {
            error = errno;
            break;
        }
        folders.insert(QFileInfo(pending.final).absolutePath());
        m_finals.remove(pending.final);
        m_pending.removeFirst();
    }
    if (error) {
        CPF_LOG(ERROR, LogName) << "Failed to move the copies into place on " << m_medium.path() << ": "
                                << errorText(error);
        discard();
        return error;
    }
    // The new names on the stick before the run says it is done.
    for (const QString &folder : std::as_const(folders)) {
        Descriptor descriptor;
        descriptor.fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (descriptor.fd < 0 || s_folderFlush.load()(descriptor.fd) != 0) {
            error = errno;
            CPF_LOG(ERROR, LogName) << "Failed to flush the folder " << folder << ": " << errorText(error);
            return error;
        }
    }
    return 0;
}

void ExportUSB::discard()
{
    // A stick that went away took its temporaries with it; whatever is now
    // at its place is not ours to remove from.
    if (!m_pending.isEmpty() && m_medium.isStillThere()) {
        for (const Pending &pending : std::as_const(m_pending))
            QFile::remove(pending.temporary);
    }
    m_pending.clear();
    m_finals.clear();
}
