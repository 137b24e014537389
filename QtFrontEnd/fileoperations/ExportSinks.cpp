#include "ExportSinks.h"

#include "CpfLog.h"
#include "DeviceRoot.h"
#include "DicomWrapper.h"
#include "ExportUSB.h"
#include "FileMetadataExtractor.h"
#include "TransferFiles.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

using ExportTransfer::Status;

namespace {
const char *const LogName = "TransferFiles";

// The run's status text and overall progress for the step a file is at.
void tell(TransferFiles &worker, const ExportSink::Item &item, const char *videoText, const char *imageText)
{
    Q_EMIT worker.updateProgress(TransferFiles::overallProgress(item.total, item.index, 0.15),
        TransferFiles::messageProgress(TransferFiles::isVideo(item.path), QFileInfo(item.path).fileName(), item.index,
            item.total, QString::fromLatin1(videoText), QString::fromLatin1(imageText)));
}

// Whether a stored file has a DICOM form: an image or a clip has one; a
// workflow's CSV results, which belong beside the session's images, have
// none, and are no reason to fail a run.
bool hasDicomForm(const QString &path)
{
    return !DicomWrapper::dicomName(path, path).isEmpty();
}

// A stored file converted into a DICOM object at output (a device path
// ending in ".dcm"); a file whose record cannot be read would become an
// object without patient or study: a failed conversion.
bool convert(FileMetadataExtractor &extractor, DicomWrapper &wrapper, const QString &path, const QString &output)
{
    if (!extractor.extract(path)) {
        CPF_LOG(ERROR, LogName) << "No metadata for " << QFileInfo(path).fileName();
        return false;
    }
    return wrapper.convertInto(path, output, extractor);
}

// The stick, checked once the run's names are set (the run checks it before
// each file): a stick pulled, re-seated or replaced by another is a failed
// run.
class StickSink : public ExportSink
{
public:
    StickSink(TransferFiles &worker, const MountedFolder &stick) : m_worker(worker), m_stick(stick), m_usb(stick) { }

    Status finish() override
    {
        if (const int error = m_usb.finish()) {
            CPF_LOG(ERROR, LogName) << "the copies could not be put in place on the USB stick at " << m_stick.path()
                                    << ": " << strerror(error);
            return ExportTransfer::UsbTransferFailed;
        }
        if (m_stick.isStillThere())
            return ExportTransfer::Complete;
        CPF_LOG(ERROR, LogName) << "the USB stick at " << m_stick.path() << " went away";
        return ExportTransfer::UsbTransferFailed;
    }
    void discard() override { m_usb.discard(); }
    int replaceNow(const QString &relative, const QByteArray &content, bool *inPlace) override
    {
        return m_usb.replaceNow(relative, content, inPlace);
    }
    QStringList placed() const override { return m_usb.placed(); }

protected:
    TransferFiles &m_worker;
    MountedFolder m_stick;
    ExportUSB m_usb;
};

// The stored files themselves, copied onto the stick.
class UsbCopySink : public StickSink
{
public:
    UsbCopySink(TransferFiles &worker, const MountedFolder &stick) : StickSink(worker, stick)
    {
        QObject::connect(&m_usb, &ExportUSB::updateFileProgress, &m_worker, &TransferFiles::updateFileProgress);
    }

    Status put(const Item &item) override
    {
        tell(m_worker, item, "transferring video to USB", "transferring image to USB");
        if (m_usb.Export(item.path, item.output, item.existing))
            return ExportTransfer::Complete;
        // All or nothing: no final name on the stick changes.
        CPF_LOG(ERROR, LogName) << "transferred failed for " << QFileInfo(item.path).fileName();
        return ExportTransfer::UsbTransferFailed;
    }
};

// DICOM files onto the stick: each built on the unit's own storage (no
// outside tool ever writes onto a stick), then copied there as a stored file
// is, taking its name with the run's other files.
class DicomUsbSink : public StickSink
{
public:
    DicomUsbSink(TransferFiles &worker, const MountedFolder &stick) : StickSink(worker, stick)
    {
        QObject::connect(&m_wrapper, &DicomWrapper::updateFileProgress, &m_worker, &TransferFiles::updateFileProgress);
    }

    Status put(const Item &item) override
    {
        if (!hasDicomForm(item.path))
            return copyAsItIs(item);
        tell(m_worker, item, "Converting video to DICOM", "Converting image to DICOM");
        const QString built = DicomWrapper::temporaryDicomPath();
        const bool converted = convert(m_extractor, m_wrapper, item.path, built);
        if (!converted) {
            CPF_LOG(ERROR, LogName) << "Dicom conversion failed for " << QFileInfo(item.path).fileName();
            QFile::remove(DeviceRoot::path(built));
            return ExportTransfer::DicomConversionFailed;
        }
        // The run chose the DICOM file's name on the stick.
        const bool copied = m_usb.Export(built, item.output, item.existing);
        QFile::remove(DeviceRoot::path(built));
        if (!copied) {
            CPF_LOG(ERROR, LogName) << "transferred failed for " << QFileInfo(item.path).fileName();
            return ExportTransfer::UsbTransferFailed;
        }
        return ExportTransfer::Complete;
    }

    QStringList withoutDicomForm() const override { return m_asItIs; }

private:
    // Onto the stick beside the DICOM files, under its own name (the run
    // planned it so), as a plain export copies it.
    Status copyAsItIs(const Item &item)
    {
        const QString name = QFileInfo(item.path).fileName();
        tell(m_worker, item, "transferring video to USB", "transferring image to USB");
        if (!m_usb.Export(item.path, item.output, item.existing)) {
            CPF_LOG(ERROR, LogName) << "transferred failed for " << name;
            return ExportTransfer::UsbTransferFailed;
        }
        CPF_LOG(INFO, LogName) << name << " has no DICOM form: copied as it is";
        m_asItIs << name;
        Q_EMIT m_worker.updateFileProgress(100);
        return ExportTransfer::Complete;
    }

    FileMetadataExtractor m_extractor;
    DicomWrapper m_wrapper;
    QStringList m_asItIs;
};

// DICOM objects stored on the PACS, one association each, from temporary
// files that go whatever the outcome.
class PacsSink : public ExportSink
{
public:
    PacsSink(TransferFiles &worker, const PacsServer::ConnectionParams &params) : m_worker(worker), m_server(params)
    {
        QObject::connect(&m_server, &PacsServer::uploadProgress, &m_worker, &TransferFiles::updateFileProgress);
    }

    Status put(const Item &item) override
    {
        const QString name = QFileInfo(item.path).fileName();
        if (!hasDicomForm(item.path)) {
            // A PACS stores DICOM objects only.
            CPF_LOG(INFO, LogName) << name << " has no DICOM form: left out of the PACS upload";
            m_leftOut << name;
            Q_EMIT m_worker.updateFileProgress(100);
            return ExportTransfer::Complete;
        }
        tell(m_worker, item, "Converting video to DICOM", "Converting image to DICOM");
        const QString output = DicomWrapper::dicomName(item.output, item.path);
        if (output.isEmpty() || !convert(m_extractor, m_wrapper, item.path, output)) {
            CPF_LOG(ERROR, LogName) << "Dicom conversion failed for " << name;
            return ExportTransfer::DicomConversionFailed;
        }
        tell(m_worker, item, "Uploading video", "Uploading image");
        PacsServer::TransferResult result;
        QString error;
        const QString hostOutput = DeviceRoot::path(output);
        const bool stored = m_server.uploadFile(hostOutput, &result, &error);
        QFile::remove(hostOutput);
        if (!stored) {
            CPF_LOG(ERROR, LogName) << "Upload failed for " << name << ": " << error;
            return ExportTransfer::PacsUploadFailed;
        }
        Q_EMIT m_worker.updateFileProgress(100);
        return ExportTransfer::Complete;
    }

    QStringList withoutDicomForm() const override { return m_leftOut; }

private:
    TransferFiles &m_worker;
    FileMetadataExtractor m_extractor;
    DicomWrapper m_wrapper;
    PacsServer m_server;
    QStringList m_leftOut;
};
} // namespace

ExportSink::~ExportSink() = default;

std::unique_ptr<ExportSink> ExportSink::make(TransferFiles &worker, ExportTransfer::TransferType type, bool dicom,
    const MountedFolder &stick, const PacsServer::ConnectionParams &params)
{
    if (type == ExportTransfer::PacsUpload)
        return std::make_unique<PacsSink>(worker, params);
    if (dicom)
        return std::make_unique<DicomUsbSink>(worker, stick);
    return std::make_unique<UsbCopySink>(worker, stick);
}
