#pragma once

#include "SmartDialog.h"

#include <QString>

// The save dialog of a new image or clip.
class SaveFileDialog : public SmartDialog
{
    Q_OBJECT

public:
    enum SaveFileType { CLIP = 0, IMAGE = 1 };

    explicit SaveFileDialog(SaveFileDialog::SaveFileType type);

    // Saves under the current file name.
    void save();

    // The internal storage root, "/home/root/veltrin_data".
    static QString rootDir();
    // The used share (0 to 100) of the file system that holds folder; with
    // warn, a newly reached warning level is shown.
    static int checkFileSystemSize(const QString &folder, bool warn);
};
