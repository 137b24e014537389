#pragma once

#include "SmartDialog.h"

#include <QtGlobal>

// The save dialog and the storage rules of stored files. Only what the screen
// frame uses so far: the dialog shown after a recording or for a still image,
// the storage root and the free-space rule that guards recordings.
class SaveFileDialog : public SmartDialog
{
    Q_OBJECT

public:
    enum SaveFileType { SAVE_VIDEO = 0, SAVE_IMAGE = 1 };

    explicit SaveFileDialog(SaveFileDialog::SaveFileType type);

    SaveFileDialog::SaveFileType type() const { return m_type; }

    // Saves under the current file name.
    void save();

    // No recording starts while a file waits to be saved.
    bool blocksRecording(bool) const override { return true; }

    // The internal storage root, "/home/root/veltrin_data".
    static QString rootDir();
    // Bytes that may still be written on the file system of path, above a
    // fixed reserve; 0 when none (or when the file system cannot be asked).
    static quint64 checkFileSystemAvailableSpace(const QString &path);
    // The used share (0 to 100) of the file system that holds folder; with
    // warn, a newly reached warning level is shown.
    static int checkFileSystemSize(const QString &folder, bool warn);

private:
    SaveFileType m_type;
};
