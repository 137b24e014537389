#pragma once

#include "ExportFileSet.h"
#include "ExportTransferType.h"
#include "PacsServer.h"
#include "SmartDialog.h"

#include <QStringList>

class LineEditField;
class ProgressField;
class StaticTextField;

// The dialog of one export run of stored files: a copy onto a USB stick or
// an upload to the PACS. It checks that the run can start, runs the transfer
// worker on a thread of its own and shows its status and progress; Cancel
// stops the run after the current file. What it exports, the files of the
// supported kinds under the paths it is given (device paths), its
// ExportFileSet collects.
class FileExportManager : public SmartDialog
{
    Q_OBJECT

public:
    using TransferType = ExportTransfer::TransferType;
    static constexpr TransferType UsbTransfer = ExportTransfer::UsbTransfer;
    static constexpr TransferType PacsUpload = ExportTransfer::PacsUpload;
    using Status = ExportTransfer::Status;

    explicit FileExportManager(FileExportManager::TransferType const &type);

    TransferType type() const { return m_type; }
    void setDicomFlag(bool const &dicom) { m_dicom = dicom; }
    bool dicom() const { return m_dicom; }
    void setUploadTargets(QStringList const &targets) { m_targets = targets; }
    // The drive a USB run writes onto, by the name the user chose; empty:
    // the default drive (UsbStick::named).
    void setDriveName(const QString &name) { m_driveName = name; }
    QString driveName() const { return m_driveName; }
    QStringList uploadTargets() const { return m_targets; }
    // The collection of what to export, forwarded to ExportFileSet.
    QStringList getSupportedFileExtensions() const { return m_files.supportedFileExtensions(); }
    void setSupportedFileExtensions(QStringList const &extensions) { m_files.setSupportedFileExtensions(extensions); }
    bool isSupportedFile(QString const &path) const { return m_files.isSupportedFile(path); }
    QStringList collectSupportedFiles(QString const &path) const { return m_files.collectSupportedFiles(path); }
    bool prepareUploadTargets(QString const &path, QStringList *targets) const
    {
        return m_files.prepareUploadTargets(path, targets);
    }
    // Start the run as soon as the dialog shows.
    void enableAutoRun();
    bool autoRun() const { return m_autoRun; }
    void setInputsEnabled(bool const &enabled);
    // Shows the check in the status row and sends a verification request,
    // in this thread.
    bool checkPacsConnection(PacsServer::ConnectionParams const &params);

    bool isRunning() const { return m_running; }
    QString statusText() const;
    static QString statusMessage(Status status);

    bool eventFilter(QObject *watched, QEvent *event) override;

    // The progress of work under way (a save, an export, a backup) on
    // what it was started for: the work goes on.
    Closing closesWithExam() const override { return Closing::Stays; }
    // A run stays to its end whatever opens over it, and tells its result;
    // a dialog that runs nothing yet goes like any other.
    Closing givesWay() const override;

public Q_SLOTS:
    void requestTransfer();
    void cancelDialog();
    void handleStatusUpdate(ExportTransfer::Status status);
    void updateProgressInternal(int percent, QString text);
    void updateFileProgress(int percent);
    void successDialog(QString text);

Q_SIGNALS:
    void updateRunningStatus(bool running);
    void stopTransfer();

private:
    // The title of the messages that tell how a run ended.
    QString resultHeading() const;

    LineEditField *m_host = nullptr;
    LineEditField *m_port = nullptr;
    LineEditField *m_callingAet = nullptr;
    LineEditField *m_calledAet = nullptr;
    StaticTextField *m_status = nullptr;
    ProgressField *m_overall = nullptr;
    ProgressField *m_file = nullptr;
    bool m_running = false;
    TransferType m_type;
    bool m_dicom = false;
    QStringList m_targets;
    QString m_driveName;
    ExportFileSet m_files;
    bool m_autoRun = false;
};
