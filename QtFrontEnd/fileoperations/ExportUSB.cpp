#include "ExportUSB.h"

#include "CpfLog.h"
#include "DeviceRoot.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace {
const char *const LogName = "ExportUSB";

// The copy's data on the device before it gets its final name.
bool flushToDisk(QFile &file)
{
    if (!file.flush())
        return false;
    int rc;
    do {
        rc = ::fsync(file.handle());
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}
} // namespace

bool ExportUSB::Export(QString const &source, QString const &destination)
{
    const QString sourcePath = DeviceRoot::path(source);
    const QString destinationPath = DeviceRoot::path(destination);

    QFile input(sourcePath);
    if (!input.open(QIODevice::ReadOnly)) {
        CPF_LOG(ERROR, LogName) << "Failed to open input file " << source;
        return false;
    }
    const QFileInfo target(destinationPath);
    const QString temporaryPath =
        target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".part");
    QFile output(temporaryPath);
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        CPF_LOG(ERROR, LogName) << "Failed to open output file " << destination << " during export operations: "
                                << output.errorString();
        return false;
    }

    const qint64 total = std::max<qint64>(1, input.size());
    QByteArray buffer(static_cast<int>(BlockSize), Qt::Uninitialized);
    qint64 copied = 0;
    int lastPercent = -1;
    bool ok = true;
    for (;;) {
        const qint64 read = input.read(buffer.data(), BlockSize);
        if (read == 0)
            break;
        if (read < 0) {
            // A read error is no end of file: the copy would be cut short.
            CPF_LOG(ERROR, LogName) << "Failed to read data from " << source << ": " << input.errorString();
            ok = false;
            break;
        }
        const qint64 written = output.write(buffer.constData(), read);
        if (written != read) {
            CPF_LOG(ERROR, LogName) << "Failed to write data: wrote " << written << " vs " << read;
            ok = false;
            break;
        }
        copied += read;
        const int percent = static_cast<int>((copied * 100) / total);
        if (percent > lastPercent) {
            lastPercent = percent;
            Q_EMIT updateFileProgress(percent);
        }
    }
    if (ok && copied != input.size()) {
        CPF_LOG(ERROR, LogName) << "Copied " << copied << " of " << input.size() << " bytes of " << source;
        ok = false;
    }
    if (ok && !flushToDisk(output)) {
        CPF_LOG(ERROR, LogName) << "Failed to flush " << destination << ": " << output.errorString();
        ok = false;
    }
    input.close();
    output.close();
    if (ok && output.error() != QFileDevice::NoError) {
        CPF_LOG(ERROR, LogName) << "Failed to close " << destination << ": " << output.errorString();
        ok = false;
    }
    if (ok) {
        // rename(2) replaces an existing file of that name in one step.
        if (::rename(QFile::encodeName(temporaryPath).constData(), QFile::encodeName(destinationPath).constData())
            != 0) {
            CPF_LOG(ERROR, LogName) << "Failed to move the copy to " << destination;
            ok = false;
        }
    }
    if (!ok)
        QFile::remove(temporaryPath);
    // The copy's data is on the device (fsync above); the new name reaches
    // it with the run's closing sync (TransferFiles), not one per file.
    Q_EMIT updateFileProgress(100);
    return ok;
}
