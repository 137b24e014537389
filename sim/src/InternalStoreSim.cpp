#include "InternalStoreSim.h"

#include "RootFile_p.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace sim {

const char *const InternalStoreSim::kMountsFile = "/proc/mounts";
const char *const InternalStoreSim::kFiguresFile = "/sim/store-figures";
const char *const InternalStoreSim::kFolder = "/home/root/veltrin_data";

namespace {
const QByteArray kRootLine = "/dev/mmcblk0p2 / ext4 rw,relatime 0 0\n";
const QByteArray kStoreLine = "/dev/mmcblk0p1 /home/root/veltrin_data ext4 rw,relatime 0 0\n";

// A million blocks above the reserve: each per cent is 10000 blocks.
constexpr uint64_t kUsableBlocks = 1000000;
} // namespace

InternalStoreSim::InternalStoreSim(const QString &root) : m_root(root)
{
}

bool InternalStoreSim::install()
{
    m_mounted = true;
    m_figures.filesAvailable = m_figures.files;
    return QDir().mkpath(m_root + QLatin1String(kFolder)) && setUsedPercent(10) && writeMounts();
}

bool InternalStoreSim::setUsedPercent(int percent)
{
    if (percent < 0 || percent > 100)
        return false;
    m_figures.blocks = kReserveBlocks + kUsableBlocks;
    // One block short of the exact share, so that the share times 100,
    // rounded in single precision, never reaches the next whole per cent.
    m_figures.blocksAvailable =
        percent == 100 ? kReserveBlocks : kReserveBlocks + uint64_t(100 - percent) * (kUsableBlocks / 100) - 1;
    return writeFigures();
}

bool InternalStoreSim::setNoFreeFileSlot(bool full)
{
    m_figures.filesAvailable = full ? 0 : m_figures.files;
    return writeFigures();
}

bool InternalStoreSim::setMounted(bool mounted)
{
    m_mounted = mounted;
    return writeMounts();
}

bool InternalStoreSim::writeFigures() const
{
    const Figures &figures = m_figures;
    const QByteArray text = "block_size " + QByteArray::number(quint64(figures.blockSize)) + "\nblocks "
        + QByteArray::number(quint64(figures.blocks)) + "\nblocks_available "
        + QByteArray::number(quint64(figures.blocksAvailable)) + "\nfiles " + QByteArray::number(quint64(figures.files))
        + "\nfiles_available " + QByteArray::number(quint64(figures.filesAvailable)) + '\n';
    // Replaced whole, so a reader never sees half the figures.
    const QString path = m_root + QLatin1String(kFiguresFile);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
}

bool InternalStoreSim::writeMounts() const
{
    return writeRootFile(m_root + QLatin1String(kMountsFile), m_mounted ? kRootLine + kStoreLine : kRootLine);
}

} // namespace sim
