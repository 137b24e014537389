#include "BootEnvTexts.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <limits>

namespace {

// A decimal part of at most three digits, without a leading zero when longer
// than one digit, from 0 to 255; -1 otherwise.
int byteValue(const QString &part)
{
    if (part.isEmpty() || part.size() > 3)
        return -1;
    if (part.size() > 1 && part.at(0) == QLatin1Char('0'))
        return -1;
    for (const QChar c : part)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    const int value = part.toInt();
    return value <= 255 ? value : -1;
}

// The last match of pattern in chunk, invalid when there is none.
QRegularExpressionMatch lastMatch(const QRegularExpression &pattern, const QString &chunk)
{
    QRegularExpressionMatch last;
    QRegularExpressionMatchIterator it = pattern.globalMatch(chunk);
    while (it.hasNext())
        last = it.next();
    return last;
}

// A captured number; the tool's figures are far below the int range, and a
// larger one is not taken.
bool number(const QRegularExpressionMatch &match, int group, qint64 &value)
{
    bool ok = false;
    const int parsed = match.captured(group).toInt(&ok);
    value = parsed;
    return ok;
}

int clampToInt(qint64 value)
{
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// KiB per erase block of the picture's flash partition.
constexpr qint64 kKiBPerBlock = 128;

} // namespace

namespace BootEnvTexts {

bool isValidHwRevision(const QString &text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() != 3)
        return false;
    int values[3];
    for (int i = 0; i < 3; ++i) {
        values[i] = byteValue(parts.at(i));
        if (values[i] < 0)
            return false;
    }
    return values[0] == 4 && (values[1] != 0 || values[2] > 2);
}

bool isValidIpv4(const QString &text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() != 4)
        return false;
    for (const QString &part : parts)
        if (byteValue(part) < 0)
            return false;
    return true;
}

int flashProgress(const QString &chunk, int &totalBlocks)
{
    static const QRegularExpression erasing(QStringLiteral("Erasing blocks: +(\\d+).(\\d+) +.*"));
    static const QRegularExpression writing(QStringLiteral("Writing data: +(\\d+)k.?0k +(.*)"));
    static const QRegularExpression verifying(QStringLiteral("Verifying data: +(\\d+)k.?0k +.*"));
    if (chunk.isEmpty())
        return -1;

    QRegularExpressionMatch match = lastMatch(erasing, chunk);
    if (match.hasMatch()) {
        qint64 current = 0;
        qint64 total = 0;
        if (!number(match, 1, current) || !number(match, 2, total))
            return -1;
        totalBlocks = int(total);
        if (total < 1)
            return -1;
        return clampToInt(current * 100 / total / 3);
    }
    // Written and verified amounts are shown against the blocks the erase
    // line announced; before one came the bar stays.
    const qint64 total = totalBlocks;
    match = lastMatch(writing, chunk);
    if (match.hasMatch()) {
        qint64 written = 0;
        if (!number(match, 1, written) || total < 1)
            return -1;
        return clampToInt(written * 100 / (total * kKiBPerBlock) / 3 + 33);
    }
    match = lastMatch(verifying, chunk);
    if (match.hasMatch()) {
        qint64 verified = 0;
        if (!number(match, 1, verified) || total < 1)
            return -1;
        return clampToInt(verified * 100 / (total * kKiBPerBlock) / 3 + 66);
    }
    return -1;
}

} // namespace BootEnvTexts
