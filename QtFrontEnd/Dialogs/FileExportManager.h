#pragma once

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
// stops the run after the current file. What it exports is collected here:
// the files of the supported kinds under the paths it is given (device
// paths).
class FileExportManager : public SmartDialog
{
    Q_OBJECT

public:
    using TransferType = ExportTransfer::TransferType;
    static constexpr TransferType UsbTransfer = ExportTransfer::UsbTransfer;
    static constexpr TransferType PacsUpload = ExportTransfer::PacsUpload;

    explicit FileExportManager(FileExportManager::TransferType const &type);

    TransferType type() const { return m_type; }
    void setDicomFlag(bool const &dicom) { m_dicom = dicom; }
    bool dicom() const { return m_dicom; }
    void setUploadTargets(QStringList const &targets) { m_targets = targets; }
    QStringList uploadTargets() const { return m_targets; }
    QStringList getSupportedFileExtensions() const { return m_extensions; }
    // Each entry lower-cased and given a leading "." when it has none.
    void setSupportedFileExtensions(QStringList const &extensions);
    bool isSupportedFile(QString const &path);
    // A supported file itself, or every supported file under a folder.
    QStringList collectSupportedFiles(QString const &path);
    // False when path is empty, missing or holds no supported file.
    bool prepareUploadTargets(QString const &path, QStringList *targets);
    // Start the run as soon as the dialog shows.
    void enableAutoRun();
    bool autoRun() const { return m_autoRun; }
    void setInputsEnabled(bool const &enabled);
    // Shows the check in the status row and sends a verification request,
    // in this thread.
    bool checkPacsConnection(PacsServer::ConnectionParams const &params);

    bool isRunning() const { return m_running; }
    QString statusText() const;
    static QString statusMessage(int code);

    bool eventFilter(QObject *watched, QEvent *event) override;

public Q_SLOTS:
    void requestTransfer();
    void cancelDialog();
    void handleStatusUpdate(int code);
    void updateProgressInternal(int percent, QString text);
    void updateFileProgress(int percent);
    void successDialog(QString text);

Q_SIGNALS:
    void updateRunningStatus(bool running);
    void stopTransfer();

private:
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
    QStringList m_extensions;
    bool m_autoRun = false;
};
