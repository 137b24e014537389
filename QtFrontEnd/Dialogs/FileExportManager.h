#pragma once

#include "SmartDialog.h"

#include <QStringList>

// The dialog of one export run of stored files: a copy onto a USB stick or
// an upload to the PACS. What it exports is collected here: the files of
// the supported kinds under the paths it is given (device paths).
class FileExportManager : public SmartDialog
{
    Q_OBJECT

public:
    enum TransferType { UsbTransfer = 0, PacsUpload = 1 };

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
    void enableAutoRun() { m_autoRun = true; }
    bool autoRun() const { return m_autoRun; }

private:
    TransferType m_type;
    bool m_dicom = false;
    QStringList m_targets;
    QStringList m_extensions;
    bool m_autoRun = false;
};
