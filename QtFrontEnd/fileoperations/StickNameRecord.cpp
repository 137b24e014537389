#include "StickNameRecord.h"

#include "StickNames.h"

#include <QStringDecoder>

#include <algorithm>
#include <vector>

namespace {
const char kHeader[] =
    "# The names below this folder that the scanner wrote, and whose each one is.\n"
    "# A USB stick cannot hold every name the scanner can (\"Rex.\" is written \"Rex_\"),\n"
    "# and names that would meet on the stick get a number (\"REX~2\").\n"
    "# Each line: the path here (\"/\" after a folder), and where the scanner's name of\n"
    "# the entry differs, a tab and that name.\n"
    "# The scanner reads this file to keep each patient's files apart: keep it. A name\n"
    "# it does not list is not the scanner's: no export writes into it or over it.\n"
    "# In a path, \\\\ is a backslash, \\t a tab, \\n and \\r line breaks; \\# is a # that begins one.\n"
    "# The last line counts and sums the lines: a list changed by hand is no longer\n"
    "# trusted, and the scanner then gives its files new names.\n"
    "# The line \"# unit:\" names the scanner (its serial number) whose names these are:\n"
    "# another scanner takes none of them for its own and gives its files new names.\n";

constexpr char kEnd[] = "# end: ";
// The line of the unit whose names the record lists: the serial number
// after it ("# unit:" alone for a unit that did not know its own).
constexpr char kUnit[] = "# unit:";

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

bool needsEscape(QChar c)
{
    return c == QLatin1Char('\\') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

void appendEscaped(QString &out, const QString &text)
{
    // Most names hold none of the four: appended whole.
    if (std::none_of(text.cbegin(), text.cend(), needsEscape)) {
        out += text;
        return;
    }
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

// text escaped, in UTF-8, at the end of out. A path begins its line, where
// a "#" would make a comment of it: written "\\#" there.
void appendEscapedUtf8(QByteArray &out, const QString &text, bool beginsLine = false)
{
    if (beginsLine && text.startsWith(QLatin1Char('#'))) {
        out += "\\#";
        appendEscapedUtf8(out, text.mid(1));
        return;
    }
    // Most names are ASCII and hold none of the four: byte by byte.
    const bool plain =
        std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x80 || needsEscape(c); });
    if (!plain) {
        QString escaped;
        appendEscaped(escaped, text);
        out += escaped.toUtf8();
        return;
    }
    const qsizetype at = out.size();
    out.resize(at + text.size());
    char *bytes = out.data() + at;
    for (const QChar c : text)
        *bytes++ = char(c.unicode());
}

// The text of an escaped field; false for an escape the writer never makes.
bool unescaped(QStringView field, QString *text)
{
    if (!field.contains(QLatin1Char('\\'))) {
        *text = field.toString();
        return true;
    }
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
        case '#':
            // Only where the writer puts it: first in a line.
            if (i != 1)
                return false;
            *text += QLatin1Char('#');
            break;
        default: return false;
        }
    }
    return true;
}

// A name one level of a path can have: not empty, no "/", not dots alone.
bool isLevelName(QStringView name)
{
    // Dots alone are no name: FAT leaves a name's trailing dots out, and the
    // naming rule never gives one ("." and ".." among them).
    return !name.contains(QLatin1Char('/'))
        && std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c != QLatin1Char('.'); });
}

// A path below the record's folder: levels of such names.
bool isRecordPath(QStringView path)
{
    for (qsizetype start = 0;;) {
        const qsizetype slash = path.indexOf(QLatin1Char('/'), start);
        if (!isLevelName(path.mid(start, slash < 0 ? -1 : slash - start)))
            return false;
        if (slash < 0)
            return true;
        start = slash + 1;
    }
}

QStringView lastLevel(QStringView path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// A field of a line (UTF-8, checked) as text; false for an escape the
// writer never makes.
bool fieldText(QByteArrayView field, QString *text)
{
    // Qt's plain conversion drops a byte-order mark that begins the text:
    // one that begins a name is part of the name.
    static constexpr char kBom[] = "\xEF\xBB\xBF";
    const QString decoded = field.startsWith(kBom)
        ? QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom).decode(field)
        : QString::fromUtf8(field);
    if (!field.contains('\\')) {
        *text = decoded;
        return true;
    }
    return unescaped(decoded, text);
}

// One line of the file (UTF-8), without its line break, as a line; false
// for one no writer of ours makes.
bool parseLine(QByteArrayView line, StickNameRecord::Line *parsed)
{
    const qsizetype tab = line.indexOf('\t');
    QByteArrayView path = tab < 0 ? line : line.first(tab);
    parsed->isFolder = path.endsWith('/');
    if (parsed->isFolder)
        path.chop(1);
    if (!fieldText(path, &parsed->stickPath) || !isRecordPath(parsed->stickPath))
        return false;
    if (tab < 0) {
        parsed->unitName = lastLevel(parsed->stickPath).toString();
        return true;
    }
    const QByteArrayView unit = line.sliced(tab + 1);
    return !unit.contains('\t') && fieldText(unit, &parsed->unitName) && isLevelName(parsed->unitName)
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
    // Room for every line at once: no growing of the table on the way.
    record.m_lines.reserve(text.count('\n') + 1);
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
            const QByteArrayView comment(bytes, size);
            if (comment.startsWith(kEnd)) {
                ended = true;
                endMatches = QByteArrayView(bytes, size + (end < text.size() ? 1 : 0)) == lastLine(names, sum);
            } else if (comment.startsWith(kUnit)) {
                // Summed as the names are: a serial number changed by hand
                // leaves the record not whole. One such line, before the
                // names, as the writer puts it.
                QString serial;
                QByteArrayView value = comment.sliced(qstrlen(kUnit));
                if (value.endsWith('\r'))
                    value.chop(1);
                if (record.m_unit || names > 0
                    || (!value.isEmpty() && (!value.startsWith(' ') || !fieldText(value.sliced(1), &serial))))
                    allOurs = false;
                if (!record.m_unit)
                    record.m_unit = serial;
                addToSum(sum, bytes, size);
                addToSum(sum, "\n", 1);
            }
            continue;
        }
        const qsizetype chopped = bytes[size - 1] == '\r' ? size - 1 : size;
        if (!parseLine(QByteArrayView(bytes, chopped), &line)) {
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
    // The file is put together in one buffer, in UTF-8 from the start:
    // every large buffer is memory the kernel has to hand over page by page,
    // which on a small unit is no small part of a run.
    qsizetype length = qsizetype(sizeof kHeader) + 64 + 3 * (m_unit ? m_unit->size() : 0) + qsizetype(sizeof kUnit);
    for (const Line &line : m_lines)
        length += 3 * (line.stickPath.size() + line.unitName.size()) + 3;
    QByteArray file;
    file.reserve(length);
    file += kHeader;
    const qsizetype firstLine = file.size();
    if (m_unit) {
        file += kUnit;
        if (!m_unit->isEmpty()) {
            file += ' ';
            appendEscapedUtf8(file, *m_unit);
        }
        file += '\n';
    }
    const auto append = [&file](const Line &line) {
        appendEscapedUtf8(file, line.stickPath, true);
        if (line.isFolder)
            file += '/';
        if (line.unitName != lastLevel(line.stickPath)) {
            file += '\t';
            appendEscapedUtf8(file, line.unitName);
        }
        file += '\n';
    };
    // Folder by folder from the top, each folder's lines in the order of
    // their names, a folder's own lines right after its line: a short sort
    // a folder, not one of every path against every other.
    struct Level {
        std::vector<std::pair<QStringView, const QString *>> keys; // last level of the key, key
        size_t next = 0;
    };
    const auto levelOf = [this](const QString &folderKey) {
        Level level;
        const auto children = m_children.constFind(folderKey);
        if (children == m_children.cend())
            return level;
        const qsizetype prefix = folderKey.isEmpty() ? 0 : folderKey.size() + 1;
        level.keys.reserve(size_t(children->size()));
        for (const QString &key : *children)
            level.keys.emplace_back(QStringView(key).mid(prefix), &key);
        std::sort(level.keys.begin(), level.keys.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
        return level;
    };
    const qsizetype firstNameLine = file.size();
    qsizetype written = 0;
    std::vector<Level> stack;
    stack.push_back(levelOf(QString()));
    while (!stack.empty()) {
        Level &level = stack.back();
        if (level.next == level.keys.size()) {
            stack.pop_back();
            continue;
        }
        const QString &key = *level.keys[level.next++].second;
        if (key.isEmpty())
            continue; // the record's own folder, never a line of it
        const auto found = m_lines.constFind(key);
        if (found == m_lines.cend())
            continue;
        append(found.value());
        ++written;
        stack.push_back(levelOf(key)); // level may move: not used after this
    }
    if (written != m_lines.size()) {
        // A line whose folder has none (a record a PC put together): every
        // line in the order of its whole path instead, none left out.
        file.truncate(firstNameLine);
        std::vector<std::pair<const QString *, const Line *>> sorted;
        sorted.reserve(size_t(m_lines.size()));
        for (auto line = m_lines.cbegin(); line != m_lines.cend(); ++line)
            sorted.emplace_back(&line.key(), &line.value());
        std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return *a.first < *b.first; });
        for (const auto &entry : sorted)
            append(*entry.second);
        written = m_lines.size();
    }
    quint64 sum = kSumStart;
    addToSum(sum, file.constData() + firstLine, file.size() - firstLine);
    file += lastLine(written, sum);
    return file;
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

bool StickNameRecord::speaksFor(const QString &serial) const
{
    return m_whole && m_unit && !m_unit->isEmpty() && *m_unit == serial.trimmed();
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
