#include "ExportFilesDialog.h"

ExportFilesDialog::ExportFilesDialog() : SmartDialog(QStringLiteral("Export Files"))
{
}

bool ExportFilesDialog::isExportRunning()
{
    return false;
}
