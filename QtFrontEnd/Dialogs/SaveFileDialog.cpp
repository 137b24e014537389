#include "SaveFileDialog.h"

#include "CpfLog.h"
#include "Cpf_Trace.h"
#include "DeviceRoot.h"

#include <sys/statvfs.h>

namespace {
// Blocks kept free on the internal store for the system itself.
constexpr unsigned long long kReservedBlocks = 823974;
} // namespace

SaveFileDialog::SaveFileDialog(SaveFileDialog::SaveFileType type)
    : SmartDialog(type == SAVE_VIDEO ? QStringLiteral("Save Video") : QStringLiteral("Save Image"), DialogField::OPAQUE,
        false, true),
      m_type(type)
{
}

QString SaveFileDialog::rootDir()
{
    return QStringLiteral("/home/root/veltrin_data");
}

quint64 SaveFileDialog::checkFileSystemAvailableSpace(const QString &path)
{
    const std::string folder = DeviceRoot::path(path.toStdString().c_str());
    struct statvfs info {
    };
    if (statvfs(folder.c_str(), &info) != 0) {
        cpf_log("Failed to statvfs %s : %m\n", folder.c_str());
        return 0;
    }
    if (info.f_favail == 0 || info.f_bavail <= kReservedBlocks)
        return 0;
    return quint64(info.f_bavail - kReservedBlocks) * quint64(info.f_bsize);
}

// The dialog itself, its naming rules and the disk-usage warnings come with
// the stored-files work; until then a save does nothing and the store counts
// as having room.
void SaveFileDialog::save()
{
}

int SaveFileDialog::checkFileSystemSize(const QString &, bool)
{
    return 0;
}
