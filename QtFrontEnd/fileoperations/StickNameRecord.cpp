#include "StickNameRecord.h"

#include "StickNames.h"

#include <algorithm>

namespace {
const char kHeader[] = "# The names below this folder that the scanner wrote, and whose each one is.\n"
                       "# A USB stick cannot hold every name the scanner can (\"Rex.\" is written \"Rex_\"),\n"
                       "# and names that would meet on the stick get a number (\"REX~2\").\n"
                       "# Each line: the path here (\"/\" after a folder), and where the scanner's name of\n"
                       "# the entry differs, a tab and that name.\n"
                       "# The scanner reads this file to keep each patient's files apart: keep it. A name\n"
                       "# it does not list is not the scanner's: no export writes into it or over it.\n"
                       "# In a path, \\\\ is a backslash, \\t a tab, \\n and \\r line breaks.\n"
                       "# The last line counts and sums the lines: a list changed by hand is no longer\n"
                       "# trusted, and the scanner then gives its files new names.\n";

constexpr char kEnd[] = "# end: ";

// The record's last line: how many names it lists, and the sum (FNV-1a, 64
// bits) of its lines' bytes with their line breaks, which a line lost or
// changed would not match.
QByteArray lastLine(qsizetype names, quint64 sum)
{
    return QByteArray(kEnd) + QByteArray::number(names) + QByteArrayLiteral(" names, check ")
        + QByteArray::number(sum, 16).rightJustified(16, '0') + '\n';
}

constexpr quint64 kSumStart = 0xcbf29ce484222325ULL;

void addToSum(quint64 &sum, const char *bytes, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i) {
        sum ^= quint8(bytes[i]);
        sum *= 0x100000001b3ULL;
    }
}

void appendEscaped(QString &out, const QString &text)
{
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default: out += c;
        }
    }
}

// The text of an escaped field; false for an escape the writer never makes.
bool unescaped(QStringView field, QString *text)
{
    text->clear();
    text->reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field.at(i) != QLatin1Char('\\')) {
            *text += field.at(i);
            continue;
        }
        if (++i == field.size())
            return false;
        switch (field.at(i).unicode()) {
        case '\\': *text += QLatin1Char('\\'); break;
        case 't': *text += QLatin1Char('\t'); break;
        case 'n': *text += QLatin1Char('\n'); break;
        case 'r': *text += QLatin1Char('\r'); break;
        default: return false;
        }
    }
    return true;
}

// A name one level of a path can have: not empty, no "/", not "." or "..".
bool isLevelName(QStringView name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".")
        && name != QLatin1String("..");
}

// A path below the record's folder: levels of such names.
bool isRecordPath(const QString &path)
{
    for (const QStringView level : QStringView(path).split(QLatin1Char('/'))) {
        if (!isLevelName(level))
            return false;
    }
    return true;
}

QString lastLevel(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// One line of the file, without its line break, as a line; false for one
// no writer of ours makes.
bool parseLine(QStringView line, StickNameRecord::Line *parsed)
{
    const qsizetype tab = line.indexOf(QLatin1Char('\t'));
    QStringView path = tab < 0 ? line : line.left(tab);
    parsed->isFolder = path.endsWith(QLatin1Char('/'));
    if (parsed->isFolder)
        path.chop(1);
    if (!unescaped(path, &parsed->stickPath) || !isRecordPath(parsed->stickPath))
        return false;
    if (tab < 0) {
        parsed->unitName = lastLevel(parsed->stickPath);
        return true;
    }
    const QStringView unit = line.mid(tab + 1);
    return !unit.contains(QLatin1Char('\t')) && unescaped(unit, &parsed->unitName) && isLevelName(parsed->unitName)
        && parsed->unitName != lastLevel(parsed->stickPath);
}
} // namespace

QString StickNameRecord::fileName()
{
    return QStringLiteral("quendal-names.txt");
}

QString StickNameRecord::parentKey(const QString &key)
{
    const qsizetype slash = key.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : key.left(slash);
}

StickNameRecord StickNameRecord::parse(const QByteArray &text, bool *readable)
{
    StickNameRecord record;
    record.m_whole = false;
    // Read as bytes, once known to be UTF-8 text.
    const bool isText = text.isValidUtf8() && !text.contains('\0');
    if (readable)
        *readable = isText;
    if (!isText)
        return record;
    // A byte-order mark a PC editor put before the first line.
    const qsizetype start = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    bool allOurs = true;
    bool ended = false;
    bool endMatches = false;
    qsizetype names = 0;
    quint64 sum = kSumStart;
    Line line;
    for (qsizetype at = start; at < text.size();) {
        qsizetype end = text.indexOf('\n', at);
        if (end < 0)
            end = text.size();
        const char *bytes = text.constData() + at;
        const qsizetype size = end - at;
        at = end + 1;
        if (size == 0)
            continue;
        if (ended) {
            // A line after the last one: the last one ends nothing.
            allOurs = false;
            ended = false;
        }
        if (bytes[0] == '#') {
            if (QByteArrayView(bytes, size).startsWith(kEnd)) {
                ended = true;
                endMatches = QByteArrayView(bytes, size + (end < text.size() ? 1 : 0)) == lastLine(names, sum);
            }
            continue;
        }
        const qsizetype chopped = bytes[size - 1] == '\r' ? size - 1 : size;
        if (!parseLine(QString::fromUtf8(bytes, chopped), &line)) {
            allOurs = false;
            continue;
        }
        const QString key = StickNames::key(line.stickPath);
        if (record.m_lines.contains(key)) {
            // Two lines of one entry: none of ours.
            allOurs = false;
            continue;
        }
        record.m_children[parentKey(key)].insert(key);
        record.m_lines.insert(key, line);
        ++names;
        addToSum(sum, bytes, size);
        addToSum(sum, "\n", 1);
    }
    record.m_whole = allOurs && ended && endMatches;
    return record;
}

QByteArray StickNameRecord::text() const
{
    QList<QString> keys = m_lines.keys();
    std::sort(keys.begin(), keys.end());
    QString body;
    for (const QString &key : std::as_const(keys)) {
        const Line &line = m_lines.value(key);
        appendEscaped(body, line.stickPath);
        if (line.isFolder)
            body += QLatin1Char('/');
        if (line.unitName != lastLevel(line.stickPath)) {
            body += QLatin1Char('\t');
            appendEscaped(body, line.unitName);
        }
        body += QLatin1Char('\n');
    }
    const QByteArray lines = body.toUtf8();
    quint64 sum = kSumStart;
    addToSum(sum, lines.constData(), lines.size());
    return QByteArray(kHeader) + lines + lastLine(keys.size(), sum);
}

const StickNameRecord::Line *StickNameRecord::line(const QString &stickPath) const
{
    const auto found = m_lines.constFind(StickNames::key(stickPath));
    return found == m_lines.cend() ? nullptr : &found.value();
}

QList<const StickNameRecord::Line *> StickNameRecord::linesIn(const QString &stickFolder) const
{
    QList<const Line *> lines;
    const auto children = m_children.constFind(StickNames::key(stickFolder));
    if (children == m_children.cend())
        return lines;
    for (const QString &key : children.value())
        lines.append(&m_lines.find(key).value());
    return lines;
}

QString StickNameRecord::unitPathOf(const QString &stickPath) const
{
    QString stick;
    QString unit;
    for (const QString &level : stickPath.split(QLatin1Char('/'))) {
        stick = stick.isEmpty() ? level : stick + QLatin1Char('/') + level;
        const Line *listed = line(stick);
        if (!listed)
            return QString();
        unit = unit.isEmpty() ? listed->unitName : unit + QLatin1Char('/') + listed->unitName;
    }
    return unit;
}

QStringList StickNameRecord::stickPaths() const
{
    QList<QString> keys = m_lines.keys();
    std::sort(keys.begin(), keys.end());
    QStringList paths;
    paths.reserve(keys.size());
    for (const QString &key : std::as_const(keys))
        paths << m_lines.value(key).stickPath;
    return paths;
}

void StickNameRecord::set(const QString &stickPath, const QString &unitName, bool isFolder)
{
    const QString key = StickNames::key(stickPath);
    m_lines.insert(key, {stickPath, unitName, isFolder});
    m_children[parentKey(key)].insert(key);
}

void StickNameRecord::remove(const QString &stickPath)
{
    const QString key = StickNames::key(stickPath);
    QList<QString> gone{key};
    while (!gone.isEmpty()) {
        const QString next = gone.takeLast();
        m_lines.remove(next);
        if (const auto children = m_children.constFind(next); children != m_children.cend()) {
            gone.append(children.value().values());
            m_children.erase(children);
        }
    }
    const auto siblings = m_children.find(parentKey(key));
    if (siblings != m_children.end()) {
        siblings->remove(key);
        if (siblings->isEmpty())
            m_children.erase(siblings);
    }
}

bool StickNameRecord::operator==(const StickNameRecord &other) const
{
    if (m_lines.size() != other.m_lines.size())
        return false;
    for (auto line = m_lines.cbegin(); line != m_lines.cend(); ++line) {
        const auto theirs = other.m_lines.constFind(line.key());
        if (theirs == other.m_lines.cend() || theirs->stickPath != line->stickPath || theirs->unitName != line->unitName
            || theirs->isFolder != line->isFolder)
            return false;
    }
    return true;
}
