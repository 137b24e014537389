#include "SaveFileDialog.h"

SaveFileDialog::SaveFileDialog(SaveFileDialog::SaveFileType type)
    : SmartDialog(type == IMAGE ? QStringLiteral("Save Image") : QStringLiteral("Save Video"))
{
}

void SaveFileDialog::save() {}

QString SaveFileDialog::rootDir() { return QStringLiteral("/home/root/veltrin_data"); }

int SaveFileDialog::checkFileSystemSize(const QString &, bool) { return 0; }
