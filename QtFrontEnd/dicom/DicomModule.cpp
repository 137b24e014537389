// The DICOM module: the PACS client's network work (verification, storage
// with progress, the presentation contexts it offers) and the UID maker, over
// DCMTK. Built as a module of its own and loaded on first use, so that the
// front end maps DCMTK only when it exports. It links none of the product's
// libraries: what it has to say goes back as return values and callbacks.

#include "DicomModule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

using VeltrinDicom::Association;
using VeltrinDicom::LogLine;
using VeltrinDicom::Progress;
using VeltrinDicom::StoreOutcome;
using VeltrinDicom::StoreRun;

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

void note(const LogLine &log, const QString &line)
{
    if (log)
        log(line);
}

// Sending progress of the file being stored, in whole percent below 100.
class ProgressSCU : public DcmSCU
{
public:
    explicit ProgressSCU(const Progress &progress) : m_progress(progress) { }

    void setTotalBytes(qint64 total)
    {
        m_totalBytes = std::max<qint64>(1, total);
        m_lastPercent = 0;
    }

    void notifySENDProgress(const unsigned long byteCount) override
    {
        if (!m_progress)
            return;
        const qint64 percent = (static_cast<qint64>(byteCount) * 100) / m_totalBytes;
        if (percent <= 99 && percent > m_lastPercent) {
            m_lastPercent = static_cast<int>(percent);
            m_progress(m_lastPercent);
        }
    }

private:
    Progress m_progress;
    qint64 m_totalBytes = 1;
    int m_lastPercent = 0;
};

void configurePresentationContexts(
    DcmSCU &scu, const Association &association, const QStringList &files, const LogLine &log)
{
    const int videoCount = static_cast<int>(association.videoSopClasses.size());
    // The peer picks one syntax per context, by its own preference, and may
    // pick a compressed one the file is not in (storescp takes JPEG 2000
    // when it accepts all). A context per file kind, offering exactly the
    // file's syntax, lets a file go as it is whenever the peer takes it; the
    // general contexts below stay the fallback.
    const int reservedGeneral =
        std::min(numberOfDcmShortSCUStorageSOPClassUIDs, MaxPresentationContexts - videoCount - 1) + videoCount + 1;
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
            note(log, QStringLiteral("addPresentationContext failed: ") + conditionText(cond));
    }

    note(log,
        QStringLiteral("Negotiating %1 presentation syntaxes for images and %2 for video")
            .arg(association.generalSyntaxes.size())
            .arg(association.mpegSyntaxes.size()));
    const OFList<OFString> generalList = toOfList(association.generalSyntaxes);
    const OFList<OFString> mpegList = toOfList(association.mpegSyntaxes);

    // The association request holds at most 128 contexts: the video classes
    // and the verification always go in, the storage table fills the rest.
    const int reserved = videoCount + 1;
    const int storageCount = std::min(numberOfDcmShortSCUStorageSOPClassUIDs, MaxPresentationContexts - reserved);
    for (int i = 0; i < storageCount; ++i) {
        const OFCondition cond =
            scu.addPresentationContext(dcmShortSCUStorageSOPClassUIDs[i], generalList, ASC_SC_ROLE_DEFAULT);
        if (cond.bad())
            note(log, QStringLiteral("addPresentationContext failed: ") + conditionText(cond));
    }
    for (const QString &sopClass : association.videoSopClasses) {
        const OFCondition cond =
            scu.addPresentationContext(sopClass.toUtf8().constData(), mpegList, ASC_SC_ROLE_DEFAULT);
        if (cond.bad())
            note(log, QStringLiteral("add video presentation context failed: ") + conditionText(cond));
    }
    const OFCondition cond = scu.addPresentationContext(VerificationSopClass, generalList, ASC_SC_ROLE_DEFAULT);
    if (cond.bad())
        note(log, QStringLiteral("add verification presentation context failed: ") + conditionText(cond));
}

void configureScu(DcmSCU &scu, const Association &association, const QStringList &files, const LogLine &log)
{
    scu.setPeerHostName(association.host.toUtf8().constData());
    scu.setPeerPort(association.port);
    scu.setAETitle(association.callingAeTitle.toUtf8().constData());
    scu.setPeerAETitle(association.calledAeTitle.toUtf8().constData());
    scu.setDIMSETimeout(static_cast<Uint32>(std::max(0, association.dimseTimeout)));
    // In DCMTK's default blocking mode the DIMSE time-out is not applied and a
    // stalled peer would hold the run for ever.
    scu.setDIMSEBlockingMode(DIMSE_NONBLOCKING);
    scu.setACSETimeout(static_cast<Uint32>(std::max(0, association.acseTimeout)));
    scu.setConnectionTimeout(association.connectionTimeout);
    scu.setMaxReceivePDULength(static_cast<Uint32>(std::max(0, association.maxReceivePdu)));
    configurePresentationContexts(scu, association, files, log);
}

bool connect(DcmSCU &scu, const Association &association, const QStringList &files, const LogLine &log, QString *error)
{
    configureScu(scu, association, files, log);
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

StoreOutcome storeOne(ProgressSCU &scu, const Association &association, const QString &path)
{
    StoreOutcome outcome;
    outcome.filePath = path;

    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        outcome.error = QStringLiteral("DICOM file %1 does not exist.").arg(path);
        return outcome;
    }

    DcmFileFormat fileFormat;
    const QByteArray localPath = QFile::encodeName(path);
    OFCondition cond = fileFormat.loadFile(localPath.constData(), EXS_Unknown, EGL_noChange, 4096, ERM_autoDetect);
    if (cond.bad()) {
        outcome.error = conditionText(cond);
        return outcome;
    }
    DcmDataset *dataset = fileFormat.getDataset();
    if (!dataset) {
        outcome.error = QStringLiteral("Dataset is empty for %1.").arg(path);
        return outcome;
    }
    OFString sopClass;
    if (dataset->findAndGetOFString(DCM_SOPClassUID, sopClass).bad() || sopClass.empty()) {
        outcome.error = QStringLiteral("Missing SOP Class UID for %1.").arg(path);
        return outcome;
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
        if (association.mpegSyntaxes.contains(QString::fromUtf8(syntax.c_str()))) {
            outcome.error = QStringLiteral("Peer did not accept MPEG transfer syntax for SOP %1.").arg(sopClassText);
            return outcome;
        }
        // The peer takes none of the file's syntax: decode it here and send
        // it uncompressed.
        cond = dataset->chooseRepresentation(EXS_LittleEndianExplicit, nullptr);
        if (cond.bad() || !dataset->canWriteXfer(EXS_LittleEndianExplicit, EXS_Unknown)) {
            outcome.error = QStringLiteral("Unable to convert dataset to Little Endian Explicit%1.")
                                .arg(cond.bad() ? QStringLiteral(": ") + conditionText(cond) : QString());
            return outcome;
        }
        context = scu.findPresentationContextID(sopClass, ExplicitLittleEndian);
        if (context == 0)
            context = scu.findAnyPresentationContextID(sopClass, ExplicitLittleEndian);
        if (context == 0)
            context = scu.findAnyPresentationContextID(sopClass, "");
        if (context == 0) {
            outcome.error = QStringLiteral("No negotiated presentation context for SOP %1.").arg(sopClassText);
            return outcome;
        }
    }

    scu.setTotalBytes(std::max<qint64>(1, info.size()));
    Uint16 status = 0;
    cond = scu.sendSTORERequest(context, OFFilename(localPath.constData()), dataset, status);
    outcome.sent = true;
    outcome.dimseStatus = status;
    if (cond.bad())
        outcome.error = conditionText(cond);
    return outcome;
}

class DcmtkModule final : public VeltrinDicom::Module
{
public:
    bool echo(const Association &association, const LogLine &log, QString *error) override
    {
        DcmSCU scu;
        if (!connect(scu, association, {}, log, error))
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

    StoreRun store(
        const Association &association, const QStringList &files, const Progress &progress, const LogLine &log) override
    {
        StoreRun run;
        ProgressSCU scu(progress);
        if (!connect(scu, association, files, log, &run.error))
            return run;
        run.associated = true;
        for (const QString &file : files)
            run.outcomes.append(storeOne(scu, association, file));
        const OFCondition cond = scu.releaseAssociation();
        if (cond.bad())
            run.releaseError = conditionText(cond);
        return run;
    }

    QString generateUid(const char *root) override
    {
        char uid[100] = {};
        const char *made = ::dcmGenerateUniqueIdentifier(uid, root);
        if (!made || !*made)
            return {};
        return QString::fromLatin1(made);
    }
};

} // namespace

extern "C" Q_DECL_EXPORT VeltrinDicom::Module *veltrin_dicom_module(int interfaceVersion)
{
    static DcmtkModule module;
    return interfaceVersion == VeltrinDicom::InterfaceVersion ? &module : nullptr;
}
