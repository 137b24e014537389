#pragma once

#include "SmartDialog.h"

// The export dialog of stored files (USB, DICOM, PACS).
class ExportFilesDialog : public SmartDialog
{
    Q_OBJECT

public:
    ExportFilesDialog();

    // True while a transfer started from the dialog runs.
    static bool isExportRunning();
};
