#pragma once

#include <QString>
#include <QStringList>

// What an export run takes: the stored files of the supported kinds (by
// extension, case-insensitive) under the paths it is given. Paths in and
// out are device paths. No widgets; the export dialog forwards to it.
class ExportFileSet
{
public:
    // Images and clips: .jpg, .jpeg, .bmp, .avi, .mp4.
    ExportFileSet();

    QStringList supportedFileExtensions() const { return m_extensions; }
    // Each entry lower-cased and given a leading "." when it has none.
    void setSupportedFileExtensions(QStringList const &extensions);
    // Logs the files it refuses.
    bool isSupportedFile(QString const &path) const;
    // A supported file itself, or every supported file under a folder.
    QStringList collectSupportedFiles(QString const &path) const;
    // False when path is empty, missing or holds no supported file; targets
    // is emptied first.
    bool prepareUploadTargets(QString const &path, QStringList *targets) const;

private:
    QStringList m_extensions;
};
