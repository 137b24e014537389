/*
 * Parses one entry of a comma-separated number list, telling a bad index from a bad entry.
 */
#include "MModeSpeedText.h"

namespace MModeSpeedText {

QStringList entries(const QString &options)
{
    return options.split(QLatin1Char(','), Qt::KeepEmptyParts);
}

std::optional<int> seconds(const QString &options, int index)
{
    const QStringList list = entries(options);
    if (index < 0 || index >= list.size())
        return std::nullopt;
    bool whole = false;
    // For "2,,1.5", index 0 gives 2, 1 and 2 give 0, and 3 gives nothing.
    const int value = list.at(index).toInt(&whole, 10);
    return whole ? value : 0;
}

} // namespace MModeSpeedText
