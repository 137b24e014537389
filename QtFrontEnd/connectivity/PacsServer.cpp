/*
 * Runs the PACS verification and uploads by handing them to the DICOM module and turning what
 * comes back into results and error texts. Each operation first copies the parameters under the
 * mutex, then asks the loader for the module, and works on the copy from there on. An upload
 * checks its list before either step, sends all files in one store run and judges each outcome by
 * itself. Progress comes back through a callback and leaves as a signal, while diagnostic lines go
 * to the log. The single-file upload is the list upload with one entry.
 */
#include "PacsServer.h"

#include "CpfLog.h"
#include "DicomModule.h"
#include "DicomModuleLoader.h"

#include <QDir>
#include <QMutexLocker>

namespace {

const char *const LogName = "PacsServer";

// The module's diagnostic lines, in this client's log.
void logLine(const QString &line)
{
    CPF_LOG(DEBUG, LogName) << line;
}

} // namespace

PacsServer::PacsServer() = default;

PacsServer::PacsServer(const ConnectionParams &params) : m_params(params)
{
}

PacsServer::ConnectionParams PacsServer::connectionParams() const
{
    return snapshotParameters();
}

void PacsServer::setConnectionParams(PacsServer::ConnectionParams const &params)
{
    QMutexLocker locker(&m_mutex);
    m_params = params;
}

PacsServer::ConnectionParams PacsServer::snapshotParameters() const
{
    // Held for the copy alone, so a long network run never keeps setConnectionParams() waiting.
    QMutexLocker locker(&m_mutex);
    return m_params;
}

const QStringList &PacsServer::generalTransferSyntaxes()
{
    // The last four entries are the video syntaxes that mpegTransferSyntaxes() lists as well.
    static const QStringList list{QStringLiteral("1.2.840.10008.1.2.1"), QStringLiteral("1.2.840.10008.1.2.2"),
        QStringLiteral("1.2.840.10008.1.2"), QStringLiteral("1.2.840.10008.1.2.4.50"),
        QStringLiteral("1.2.840.10008.1.2.4.51"), QStringLiteral("1.2.840.10008.1.2.4.57"),
        QStringLiteral("1.2.840.10008.1.2.4.70"), QStringLiteral("1.2.840.10008.1.2.4.80"),
        QStringLiteral("1.2.840.10008.1.2.4.81"), QStringLiteral("1.2.840.10008.1.2.4.90"),
        QStringLiteral("1.2.840.10008.1.2.4.91"), QStringLiteral("1.2.840.10008.1.2.5"),
        QStringLiteral("1.2.840.10008.1.2.4.100"), QStringLiteral("1.2.840.10008.1.2.4.101"),
        QStringLiteral("1.2.840.10008.1.2.4.102"), QStringLiteral("1.2.840.10008.1.2.4.103")};
    return list;
}

const QStringList &PacsServer::mpegTransferSyntaxes()
{
    static const QStringList list{QStringLiteral("1.2.840.10008.1.2.4.100"), QStringLiteral("1.2.840.10008.1.2.4.101"),
        QStringLiteral("1.2.840.10008.1.2.4.102"), QStringLiteral("1.2.840.10008.1.2.4.103")};
    return list;
}

const QStringList &PacsServer::videoSopClasses()
{
    static const QStringList list{QStringLiteral("1.2.840.10008.5.1.4.1.1.77.1.1.1"),
        QStringLiteral("1.2.840.10008.5.1.4.1.1.77.1.2.1"), QStringLiteral("1.2.840.10008.5.1.4.1.1.77.1.4.1")};
    return list;
}

bool PacsServer::isWarningStatus(quint16 status)
{
    // Only the top hex digit counts: 0xB007 masks to 0xB000 and is a warning, 0xA700 masks to
    // 0xA000 and is not.
    return (status & 0xF000) == 0xB000;
}

bool PacsServer::isStoredStatus(quint16 status)
{
    return status == 0 || isWarningStatus(status);
}

void PacsServer::handleUploadProgress(int percent)
{
    Q_EMIT uploadProgress(percent);
}

// One blank path refuses the whole list before the network is touched. Whether a file exists is
// not asked here: the module reports that per file, and the others still go out.
bool PacsServer::validateInputFiles(QStringList const &files, QString *error)
{
    if (files.isEmpty()) {
        if (error)
            *error = QStringLiteral("No DICOM files were provided for upload.");
        return false;
    }
    for (const QString &file : files) {
        if (file.trimmed().isEmpty()) {
            if (error)
                *error = QStringLiteral("Encountered an empty DICOM file path in the upload list.");
            return false;
        }
    }
    return true;
}

// Only the peer, AE titles, time-outs and PDU size come from params; the syntaxes and video
// classes offered are the fixed lists above.
VeltrinDicom::Association PacsServer::association(const ConnectionParams &params)
{
    VeltrinDicom::Association association;
    association.host = params.host;
    association.port = params.port;
    association.callingAeTitle = params.callingAeTitle;
    association.calledAeTitle = params.calledAeTitle;
    association.dimseTimeout = params.dimseTimeout;
    association.acseTimeout = params.acseTimeout;
    association.connectionTimeout = params.connectionTimeout;
    association.maxReceivePdu = params.maxReceivePdu;
    association.generalSyntaxes = generalTransferSyntaxes();
    association.mpegSyntaxes = mpegTransferSyntaxes();
    association.videoSopClasses = videoSopClasses();
    return association;
}

bool PacsServer::testEcho(QString *error) const
{
    const ConnectionParams params = snapshotParameters();
    VeltrinDicom::Module *module = DicomModuleLoader::module(error);
    if (!module)
        return false;
    return module->echo(association(params), logLine, error);
}

bool PacsServer::uploadFiles(
    QStringList const &files, QVector<PacsServer::TransferResult> *results, QString *error) const
{
    // Cleared before the first possible failure, so an empty list afterwards tells uploadFile()
    // that no file got an outcome.
    if (results)
        results->clear();
    if (!validateInputFiles(files, error))
        return false;

    const ConnectionParams params = snapshotParameters();
    VeltrinDicom::Module *module = DicomModuleLoader::module(error);
    if (!module)
        return false;
    QStringList paths;
    // The results carry these cleaned paths, not the caller's spelling: "/a//b/../c.dcm" comes
    // back as "/a/c.dcm".
    for (const QString &file : files)
        paths << QDir::cleanPath(file);
    // Emitting the signal needs a non-const object. The module calls back only while store() runs,
    // so the captured pointer does not outlive this call.
    auto *self = const_cast<PacsServer *>(this);
    const VeltrinDicom::StoreRun run = module->store(
        association(params), paths, [self](int percent) { self->handleUploadProgress(percent); }, logLine);
    if (!run.associated) {
        if (error)
            *error = run.error;
        return false;
    }

    bool ok = true;
    QString firstError;
    for (const VeltrinDicom::StoreOutcome &outcome : run.outcomes) {
        TransferResult result;
        result.filePath = outcome.filePath;
        result.dimseStatus = outcome.dimseStatus;
        // Padded to four digits: status 0x110 gives "110" and then "0x0110".
        const QString statusText =
            QStringLiteral("DIMSE status 0x%1")
                .arg(QString::number(outcome.dimseStatus, 16).toUpper().rightJustified(4, QLatin1Char('0')));
        // Status 0 alone proves nothing: it is also the default of a file that was never sent or
        // whose request failed. Hence sent is asked first, and success needs an empty error too.
        if (!outcome.sent) {
            result.message = outcome.error;
        } else if (outcome.error.isEmpty() && outcome.dimseStatus == 0) {
            result.success = true;
            result.message = QStringLiteral("Stored successfully.");
        } else if (outcome.error.isEmpty() && isWarningStatus(outcome.dimseStatus)) {
            // A warning status still means the PACS holds the object.
            result.success = true;
            result.message = QStringLiteral("Stored with warning; ") + statusText;
            CPF_LOG(WARN, LogName) << "Stored " << outcome.filePath << " with warning " << statusText;
        } else {
            // A failed request may have an error, a status or both. At least one is there, since
            // an empty error with status 0 was taken above, so the message is not empty.
            QStringList parts;
            if (!outcome.error.isEmpty())
                parts << outcome.error;
            if (outcome.dimseStatus != 0)
                parts << statusText;
            result.message = parts.join(QStringLiteral("; "));
        }
        if (!result.success) {
            // The caller's error text is that of the first failed file; later failures show only
            // in their own results.
            if (firstError.isEmpty())
                firstError = result.message;
            ok = false;
        }
        if (results)
            results->append(result);
    }

    // A failed release makes the run return false even when each file was stored; the results keep
    // their success, and a file's error takes precedence in the text.
    if (!run.releaseError.isEmpty()) {
        CPF_LOG(DEBUG, LogName) << "Release association failed: " << run.releaseError;
        if (firstError.isEmpty())
            firstError = run.releaseError;
        ok = false;
    }
    if (!ok && error)
        *error = firstError;
    return ok;
}

bool PacsServer::uploadFile(QString const &file, PacsServer::TransferResult *result, QString *error) const
{
    QVector<TransferResult> results;
    QString text;
    const bool ok = uploadFiles(QStringList{file}, &results, error ? &text : nullptr);
    if (error)
        *error = text;
    if (!result)
        return ok;
    // No outcome means the run ended before any file was tried: a blank path, no module or no
    // association. The result is filled in here so that the caller still gets the path and a
    // reason.
    if (results.isEmpty()) {
        result->filePath = QDir::cleanPath(file);
        result->success = false;
        result->dimseStatus = 0;
        result->message = error ? text : QStringLiteral("Upload failed.");
    } else {
        *result = results.first();
    }
    return ok && result->success;
}
