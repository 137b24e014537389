#include "PacsServer.h"

#include "CpfLog.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QPair>
#include <QSet>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <dcmtk/dcmjpeg/djdecode.h>
#include <dcmtk/dcmnet/scu.h>

#include <algorithm>
#include <mutex>

namespace {

const char *const LogName = "PacsServer";
const char *const ExplicitLittleEndian = "1.2.840.10008.1.2.1";
const char *const ImplicitLittleEndian = "1.2.840.10008.1.2";
const char *const VerificationSopClass = "1.2.840.10008.1.1";
// Presentation context IDs are the odd numbers 1..255.
const int MaxPresentationContexts = 128;

OFList<OFString> toOfList(const QStringList &list)
{
    OFList<OFString> out;
    for (const QString &entry : list)
        out.push_back(OFString(entry.toUtf8().constData()));
    return out;
}

QString conditionText(const OFCondition &cond)
{
    return QString::fromUtf8(cond.text());
}

bool isMpegSyntax(const QString &syntax)
{
    return PacsServer::mpegTransferSyntaxes().contains(syntax);
}

// Sending progress of the file being stored, in whole percent below 100.
class ProgressSCU : public DcmSCU
{
public:
    explicit ProgressSCU(PacsServer *server) : m_server(server) { }

    void setTotalBytes(qint64 total)
    {
        m_totalBytes = std::max<qint64>(1, total);
        m_lastPercent = 0;
    }

    void notifySENDProgress(const unsigned long byteCount) override
    {
        if (!m_server)
            return;
        const qint64 percent = (static_cast<qint64>(byteCount) * 100) / m_totalBytes;
        if (percent <= 99 && percent > m_lastPercent) {
            m_lastPercent = static_cast<int>(percent);
            m_server->handleUploadProgress(m_lastPercent);
        }
    }

private:
    PacsServer *m_server;
    qint64 m_totalBytes = 1;
    int m_lastPercent = 0;
};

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
    QMutexLocker locker(&m_mutex);
    return m_params;
}

const QStringList &PacsServer::generalTransferSyntaxes()
{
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

void PacsServer::configureScu(DcmSCU &scu, const ConnectionParams &params, const QStringList &files)
{
    scu.setPeerHostName(params.host.toUtf8().constData());
    scu.setPeerPort(params.port);
    scu.setAETitle(params.callingAeTitle.toUtf8().constData());
    scu.setPeerAETitle(params.calledAeTitle.toUtf8().constData());
    scu.setDIMSETimeout(static_cast<Uint32>(std::max(0, params.dimseTimeout)));
    // In DCMTK's default blocking mode the DIMSE time-out is not applied and a
    // stalled peer would hold the run for ever.
    scu.setDIMSEBlockingMode(DIMSE_NONBLOCKING);
    scu.setACSETimeout(static_cast<Uint32>(std::max(0, params.acseTimeout)));
    scu.setConnectionTimeout(params.connectionTimeout);
    scu.setMaxReceivePDULength(static_cast<Uint32>(std::max(0, params.maxReceivePdu)));
    configurePresentationContexts(scu, files);
}

void PacsServer::configurePresentationContexts(DcmSCU &scu, const QStringList &files)
{
    // The peer picks one syntax per context, by its own preference, and may
    // pick a compressed one the file is not in (storescp takes JPEG 2000
    // when it accepts all). A context per file kind, offering exactly the
    // file's syntax, lets a file go as it is whenever the peer takes it; the
    // general contexts below stay the fallback.
    const int reservedGeneral = std::min(numberOfDcmShortSCUStorageSOPClassUIDs,
                                    MaxPresentationContexts - static_cast<int>(videoSopClasses().size()) - 1)
        + static_cast<int>(videoSopClasses().size()) + 1;
    QSet<QPair<QString, QString>> kinds;
    for (const QString &file : files) {
        if (reservedGeneral + kinds.size() >= MaxPresentationContexts)
            break;
        DcmFileFormat header;
        if (header
                .loadFile(QFile::encodeName(QDir::cleanPath(file)).constData(), EXS_Unknown, EGL_noChange, 256,
                    ERM_autoDetect)
                .bad())
            continue;
        OFString sopClass;
        OFString syntax;
        header.getMetaInfo()->findAndGetOFString(DCM_MediaStorageSOPClassUID, sopClass);
        header.getMetaInfo()->findAndGetOFString(DCM_TransferSyntaxUID, syntax);
        if (sopClass.empty() || syntax.empty())
            continue;
        const QPair<QString, QString> kind(QString::fromLatin1(sopClass.c_str()), QString::fromLatin1(syntax.c_str()));
        if (kinds.contains(kind))
            continue;
        kinds.insert(kind);
        OFList<OFString> only;
        only.push_back(syntax);
        const OFCondition cond = scu.addPresentationContext(sopClass, only, ASC_SC_ROLE_DEFAULT);
        if (cond.bad())
            CPF_LOG(DEBUG, LogName) << "addPresentationContext failed: " << cond.text();
    }

    const QStringList &general = generalTransferSyntaxes();
    const QStringList &mpeg = mpegTransferSyntaxes();
    CPF_LOG(DEBUG, LogName) << "Negotiating " << general.size() << " presentation syntaxes for images and "
                            << mpeg.size() << " for video";
    const OFList<OFString> generalList = toOfList(general);
    const OFList<OFString> mpegList = toOfList(mpeg);

    // The association request holds at most 128 contexts: the video classes
    // and the verification always go in, the storage table fills the rest.
    const int reserved = static_cast<int>(videoSopClasses().size()) + 1;
    const int storageCount = std::min(numberOfDcmShortSCUStorageSOPClassUIDs, MaxPresentationContexts - reserved);
    for (int i = 0; i < storageCount; ++i) {
        const OFCondition cond =
            scu.addPresentationContext(dcmShortSCUStorageSOPClassUIDs[i], generalList, ASC_SC_ROLE_DEFAULT);
        if (cond.bad())
            CPF_LOG(DEBUG, LogName) << "addPresentationContext failed: " << cond.text();
    }
    for (const QString &sopClass : videoSopClasses()) {
        const OFCondition cond =
            scu.addPresentationContext(sopClass.toUtf8().constData(), mpegList, ASC_SC_ROLE_DEFAULT);
        if (cond.bad())
            CPF_LOG(DEBUG, LogName) << "add video presentation context failed: " << cond.text();
    }
    const OFCondition cond = scu.addPresentationContext(VerificationSopClass, generalList, ASC_SC_ROLE_DEFAULT);
    if (cond.bad())
        CPF_LOG(DEBUG, LogName) << "add verification presentation context failed: " << cond.text();
}

bool PacsServer::connect(DcmSCU &scu, const ConnectionParams &params, const QStringList &files, QString *error)
{
    configureScu(scu, params, files);
    // The echo runs in the GUI thread while an upload may run on a worker:
    // the codec registration must happen exactly once.
    static std::once_flag decodersRegistered;
    std::call_once(decodersRegistered, [] { DJDecoderRegistration::registerCodecs(); });
    scu.setDatasetConversionMode(OFTrue);

    OFCondition cond = scu.initNetwork();
    if (cond.bad()) {
        if (error)
            *error = conditionText(cond);
        return false;
    }
    cond = scu.negotiateAssociation();
    if (cond.bad()) {
        if (error)
            *error = conditionText(cond);
        scu.abortAssociation();
        return false;
    }
    return true;
}

bool PacsServer::testEcho(QString *error) const
{
    const ConnectionParams params = snapshotParameters();
    DcmSCU scu;
    if (!connect(scu, params, {}, error))
        return false;
    // A peer may accept the verification context with any of the offered
    // syntaxes; an echo has no data set, so whichever it took serves.
    OFCondition cond = scu.sendECHORequest(scu.findAnyPresentationContextID(VerificationSopClass, ""));
    if (cond.bad()) {
        if (error)
            *error = conditionText(cond);
        scu.abortAssociation();
        return false;
    }
    cond = scu.releaseAssociation();
    if (cond.bad()) {
        if (error)
            *error = conditionText(cond);
        return false;
    }
    return true;
}

bool PacsServer::uploadFiles(
    QStringList const &files, QVector<PacsServer::TransferResult> *results, QString *error) const
{
    if (results)
        results->clear();
    if (!validateInputFiles(files, error))
        return false;

    const ConnectionParams params = snapshotParameters();
    ProgressSCU scu(const_cast<PacsServer *>(this));
    if (!connect(scu, params, files, error))
        return false;

    bool ok = true;
    QString firstError;
    for (const QString &file : files) {
        const TransferResult result = uploadSingleFile(scu, QDir::cleanPath(file));
        if (!result.success) {
            if (firstError.isEmpty())
                firstError = result.message;
            ok = false;
        }
        if (results)
            results->append(result);
    }

    const OFCondition cond = scu.releaseAssociation();
    if (cond.bad()) {
        CPF_LOG(DEBUG, LogName) << "Release association failed: " << cond.text();
        if (firstError.isEmpty())
            firstError = conditionText(cond);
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

PacsServer::TransferResult PacsServer::uploadSingleFile(DcmSCU &scu, const QString &path)
{
    TransferResult result;
    result.filePath = path;

    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        result.message = QStringLiteral("DICOM file %1 does not exist.").arg(path);
        return result;
    }

    DcmFileFormat fileFormat;
    const QByteArray localPath = QFile::encodeName(path);
    OFCondition cond = fileFormat.loadFile(localPath.constData(), EXS_Unknown, EGL_noChange, 4096, ERM_autoDetect);
    if (cond.bad()) {
        result.message = conditionText(cond);
        return result;
    }
    DcmDataset *dataset = fileFormat.getDataset();
    if (!dataset) {
        result.message = QStringLiteral("Dataset is empty for %1.").arg(path);
        return result;
    }
    OFString sopClass;
    if (dataset->findAndGetOFString(DCM_SOPClassUID, sopClass).bad() || sopClass.empty()) {
        result.message = QStringLiteral("Missing SOP Class UID for %1.").arg(path);
        return result;
    }
    const QString sopClassText = QString::fromUtf8(sopClass.c_str());

    const DcmXfer originalXfer(dataset->getOriginalXfer());
    const OFString syntax = originalXfer.getXferID();
    T_ASC_PresentationContextID context = scu.findPresentationContextID(sopClass, syntax);
    if (context == 0)
        context = scu.findAnyPresentationContextID(sopClass, syntax);
    if (context == 0 && syntax == ExplicitLittleEndian) {
        context = scu.findPresentationContextID(sopClass, ImplicitLittleEndian);
        if (context == 0)
            context = scu.findAnyPresentationContextID(sopClass, ImplicitLittleEndian);
    }

    if (context == 0) {
        if (isMpegSyntax(QString::fromUtf8(syntax.c_str()))) {
            result.message = QStringLiteral("Peer did not accept MPEG transfer syntax for SOP %1.").arg(sopClassText);
            return result;
        }
        // The peer takes none of the file's syntax: decode it here and send
        // it uncompressed.
        cond = dataset->chooseRepresentation(EXS_LittleEndianExplicit, nullptr);
        if (cond.bad() || !dataset->canWriteXfer(EXS_LittleEndianExplicit, EXS_Unknown)) {
            result.message = QStringLiteral("Unable to convert dataset to Little Endian Explicit%1.")
                                 .arg(cond.bad() ? QStringLiteral(": ") + conditionText(cond) : QString());
            return result;
        }
        context = scu.findPresentationContextID(sopClass, ExplicitLittleEndian);
        if (context == 0)
            context = scu.findAnyPresentationContextID(sopClass, ExplicitLittleEndian);
        if (context == 0)
            context = scu.findAnyPresentationContextID(sopClass, "");
        if (context == 0) {
            result.message = QStringLiteral("No negotiated presentation context for SOP %1.").arg(sopClassText);
            return result;
        }
    }

    if (auto *progress = dynamic_cast<ProgressSCU *>(&scu))
        progress->setTotalBytes(std::max<qint64>(1, info.size()));

    Uint16 status = 0;
    cond = scu.sendSTORERequest(context, OFFilename(localPath.constData()), dataset, status);
    result.dimseStatus = status;
    const QString statusText = QStringLiteral("DIMSE status 0x%1")
                                   .arg(QString::number(status, 16).toUpper().rightJustified(4, QLatin1Char('0')));
    if (cond.good() && status == 0) {
        result.success = true;
        result.message = QStringLiteral("Stored successfully.");
    } else if (cond.good() && isWarningStatus(status)) {
        // A warning status still means the PACS holds the object.
        result.success = true;
        result.message = QStringLiteral("Stored with warning; ") + statusText;
        CPF_LOG(WARN, LogName) << "Stored " << path << " with warning " << statusText;
    } else {
        QStringList parts;
        if (cond.bad())
            parts << conditionText(cond);
        if (status != 0)
            parts << statusText;
        result.message = parts.join(QStringLiteral("; "));
    }
    return result;
}
