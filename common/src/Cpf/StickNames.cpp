/*
 * Works out stick names by string work alone, without looking at what a stick holds. The functions
 * lean on one another: isSpellingOf() builds candidates with numbered() and compares them through
 * same(), and so through key(). A change to the numbering or the folding therefore also changes
 * which names already on a stick are recognised.
 */
#include "StickNames.h"

#include <QRegularExpression>

namespace StickNames {
namespace {
const QChar kReplacement = QLatin1Char('_');

bool refused(QChar c)
{
    switch (c.unicode()) {
    case '"':
    case '*':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '\\':
    case '|': return true;
    default: return c.unicode() < 0x20 || c.unicode() == 0x7F;
    }
}
} // namespace

QString stickName(const QString &unitName)
{
    if (unitName.isEmpty() || unitName == QLatin1String(".") || unitName == QLatin1String(".."))
        return QString(kReplacement);
    QString name = unitName;
    for (QChar &c : name) {
        if (refused(c))
            c = kReplacement;
    }
    // Goes back from the end to the first character that is neither a dot nor a blank: "Rex. ."
    // becomes "Rex___", while the dot inside "a.b" stays.
    for (int i = int(name.size()) - 1; i >= 0 && (name.at(i) == QLatin1Char('.') || name.at(i) == QLatin1Char(' '));
         --i)
        name[i] = kReplacement;
    return name;
}

QString key(const QString &name)
{
    // Each character read writes at most one, so the input's size is enough room; the unwritten
    // rest is cut off at the end.
    QString folded(name.size(), Qt::Uninitialized);
    QChar *out = folded.data();
    const QChar *const in = name.constData();
    const qsizetype end = name.size();
    for (qsizetype i = 0; i < end; ++i) {
        const QChar c = in[i];
        if (c == QLatin1Char('.')) {
            // Dots that end a level are no part of its name to the stick.
            qsizetype next = i;
            while (next < end && in[next] == QLatin1Char('.'))
                ++next;
            if (next == end || in[next] == QLatin1Char('/')) {
                // The loop's own step then lands on the slash or the end: "Rex../A.b" gives
                // "rex/a.b".
                i = next - 1;
                continue;
            }
        }
        *out++ = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ? QChar(c.unicode() + ('a' - 'A')) : c;
    }
    folded.truncate(out - folded.constData());
    return folded;
}

QString numbered(const QString &name, int n, bool isFolder)
{
    const QString mark = QStringLiteral("~%1").arg(n);
    // A leading dot is a hidden name's, not an extension.
    const qsizetype dot = isFolder ? -1 : name.lastIndexOf(QLatin1Char('.'));
    const bool hasExtension = dot > 0;
    QString stem = hasExtension ? name.left(dot) : name;
    const QString extension = hasExtension ? name.mid(dot) : QString();
    // With "~2" and ".jpg" the stem may keep 255 - 2 - 4 = 249 units.
    const qsizetype room = kLongest - mark.size() - extension.size();
    if (stem.size() > room)
        stem.truncate(qMax<qsizetype>(1, room));
    // Never half a surrogate pair.
    if (stem.size() > 1 && stem.back().isHighSurrogate())
        stem.chop(1);
    return stem + mark + extension;
}

bool isSpellingOf(const QString &name, const QString &plain, bool isFolder)
{
    if (same(name, plain))
        return true;
    // A numbered name holds its number after a "~"; try each such number.
    static const QRegularExpression mark(QStringLiteral("~([0-9]{1,9})"));
    // The plain name may hold such a mark itself: for "a~3.jpg", the name "A~3~2.JPG" fails with 3
    // and matches with 2. Nine digits at most keep the number within an int.
    for (auto match = mark.globalMatch(name); match.hasNext();) {
        const int n = match.next().captured(1).toInt();
        if (n >= 2 && same(numbered(plain, n, isFolder), name))
            return true;
    }
    return false;
}

} // namespace StickNames
