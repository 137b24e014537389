/*
 * Measures how full the internal store is and decides when the user should be warned. Figures come
 * from a file under a device root or from statvfs; usedPercent() turns them into a share, and
 * warning() compares its level with the one stored at the last check. No state is kept here: the
 * caller must save the returned level and pass it in next time, or the same warning would come
 * again.
 */
#include "DiskUsage.h"

#include "DeviceRoot.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>

#include <sys/statvfs.h>

namespace {
const char *const kFiguresFile = "/sim/store-figures";
// Lower bounds of levels 1 to 5. They must stay in ascending order, because level() stops at the
// first one not reached.
constexpr std::array kThresholds{0, 70, 90, 95, 98};
} // namespace

bool DiskUsage::internalStoreMounted(const QByteArray &mounts)
{
    for (const QByteArray &line : mounts.split('\n'))
        if (line.startsWith("/dev/mmcblk0p1"))
            return true;
    return false;
}

bool DiskUsage::internalStoreMounted()
{
    QFile table(DeviceRoot::path(QStringLiteral("/proc/mounts")));
    // The kernel's table reports size 0: read to the end, not by size.
    return table.open(QIODevice::ReadOnly) && internalStoreMounted(table.readAll());
}

std::optional<DiskUsage::Figures> DiskUsage::parseFigures(const QByteArray &text)
{
    Figures f;
    struct Field {
        const char *key;
        quint64 Figures::*member;
        bool seen;
    };
    // Ties each key to the member it fills and records whether it was seen, so a missing key is
    // told apart from a value of 0.
    std::array fields{Field{"block_size", &Figures::blockSize, false}, Field{"blocks", &Figures::blocks, false},
        Field{"blocks_available", &Figures::blocksAvailable, false}, Field{"files", &Figures::files, false},
        Field{"files_available", &Figures::filesAvailable, false}};
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        // Blank lines and lines without exactly two words are skipped, and unknown keys are
        // ignored. A repeated key overwrites the earlier value, but a known key with an unreadable
        // number rejects the whole text.
        if (words.size() != 2)
            continue;
        for (Field &field : fields) {
            if (words[0] != field.key)
                continue;
            bool ok = false;
            const quint64 value = words[1].toULongLong(&ok);
            if (!ok)
                return std::nullopt;
            f.*field.member = value;
            field.seen = true;
        }
    }
    if (!std::all_of(fields.begin(), fields.end(), [](const Field &field) { return field.seen; }))
        return std::nullopt;
    return f;
}

std::optional<DiskUsage::Figures> DiskUsage::figures(const QString &devicePath)
{
    if (DeviceRoot::isSet()) {
        QFile file(DeviceRoot::path(QString::fromLatin1(kFiguresFile)));
        // If the file opens, its figures are final: malformed content fails with EINVAL rather
        // than falling back to the real file system. Only a file that cannot be opened leads on to
        // statvfs.
        if (file.open(QIODevice::ReadOnly)) {
            const std::optional<Figures> given = parseFigures(file.readAll());
            if (!given)
                errno = EINVAL;
            return given;
        }
    }
    struct statvfs info {
    };
    if (statvfs(QFile::encodeName(DeviceRoot::path(devicePath)).constData(), &info) != 0)
        return std::nullopt;
    // The values fill the members by position, so their order must follow the declaration of
    // Figures.
    return Figures{info.f_bsize, info.f_blocks, info.f_bavail, info.f_files, info.f_favail};
}

int DiskUsage::usedPercent(const Figures &figures)
{
    // Unsigned counts: a store at or below the reserve (or smaller than it)
    // is full, never a wrapped-around share or a division by zero.
    float blockShare = 0.0f;
    if (figures.blocksAvailable > kReservedBlocks && figures.blocks > kReservedBlocks)
        blockShare = float(figures.blocksAvailable - kReservedBlocks) / float(figures.blocks - kReservedBlocks);
    // A file system that reports no file slots at all gets a share of 0 and so counts as full.
    const float fileShare = figures.files == 0 ? 0.0f : float(figures.filesAvailable) / float(figures.files);
    // The scarcer resource decides. With 1,823,974 blocks, 1,073,974 of them available, the block
    // share is 250,000 / 1,000,000 = 0.25; with half the file slots free the minimum stays 0.25
    // and the result is 75.
    const float used = 100.0f - 100.0f * std::min(blockShare, fileShare);
    return int(std::clamp(used, 0.0f, 100.0f));
}

quint64 DiskUsage::availableBytes(const Figures &figures)
{
    // Tested before the subtraction below, which would wrap round in unsigned arithmetic. With
    // 824,974 blocks available and a block size of 4096, 1000 blocks or 4,096,000 bytes remain.
    if (figures.filesAvailable == 0 || figures.blocksAvailable <= kReservedBlocks)
        return 0;
    quint64 bytes = 0;
    // Figures that no real store has must not wrap round to a small count.
    if (__builtin_mul_overflow(figures.blocksAvailable - kReservedBlocks, figures.blockSize, &bytes))
        return std::numeric_limits<quint64>::max();
    return bytes;
}

int DiskUsage::level(int percent)
{
    int level = 0;
    // Counts the thresholds reached: 92 passes 0, 70 and 90 but not 95, which gives level 3.
    for (int threshold : kThresholds) {
        if (percent < threshold)
            break;
        ++level;
    }
    // A negative percentage reaches no threshold and still gets level 1.
    return std::max(level, 1);
}

DiskUsage::Warning DiskUsage::warning(int percent, int storedLevel)
{
    Warning w;
    const int l = level(percent);
    // Warns when the level rises above the stored one, and at level 5 on every check. With level 2
    // stored, 92 percent warns and stores 3; a later 93 percent is silent.
    if ((l > storedLevel && l > 1) || l == 5) {
        w.storeLevel = l;
        w.text =
            QStringLiteral("Disk Space Warning\nThe Internal Drive is using above %1 percent of available storage.")
                .arg(percent);
        // Tested first, since 100 percent is also level 5 and would otherwise get the text for
        // critically low space.
        if (percent >= 100) {
            w.text += QStringLiteral("\n\nDisk space is not available. File will not be saved!");
        } else if (l > 2) {
            w.text += QStringLiteral("\nDisk space is critically low. Please remove some files.");
        } else {
            w.text += QStringLiteral("\nDisk space may affect maximum recording length.");
        }
    } else if (l < storedLevel) {
        // A fall is stored without a text, so that a later rise to the old level warns again.
        w.storeLevel = l;
    }
    return w;
}

QString DiskUsage::internalMemoryError()
{
    return QStringLiteral("There is an issue with the internal memory on this system.\n\nYou will be unable to save "
                          "images and recordings until this is fixed.");
}
