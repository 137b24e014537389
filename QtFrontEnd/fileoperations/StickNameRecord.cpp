#include "StickNameRecord.h"

namespace {
const char kHeader[] = "# Names below this folder that differ from the names on the scanner.\n"
                       "# A USB stick cannot hold every name the scanner can (\"Rex.\" is written \"Rex_\"),\n"
                       "# and names that would meet on the stick get a number (\"REX~2\").\n"
                       "# Each line: the path here, a tab, the path on the scanner it stands for.\n"
                       "# The scanner reads this file to keep each patient's files apart: keep it.\n"
                       "# In a path, \\\\ is a backslash, \\t a tab, \\n and \\r line breaks.\n"
                       "# The last line counts and sums the lines: the scanner trusts a list changed by hand\n"
                       "# only for what it can check, and gives a name in doubt a new one.\n";

// The record's last line: how many lines it has, and their sum (FNV-1a, 64
// bits, over each line's bytes with its line break), which a line lost or
// changed would not match.
QByteArray lastLine(int lines, quint64 sum)
{
    return QByteArrayLiteral("# end: ") + QByteArray::number(lines) + QByteArrayLiteral(" lines, check ")
        + QByteArray::number(sum, 16).rightJustified(16, '0') + '\n';
}

void addToSum(quint64 &sum, QByteArrayView bytes)
{
    for (const char byte : bytes) {
        sum ^= quint8(byte);
        sum *= 0x100000001b3ULL;
    }
}

constexpr quint64 kSumStart = 0xcbf29ce484222325ULL;

QString escaped(const QString &path)
{
    QString out;
    out.reserve(path.size());
    for (const QChar c : path) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

// The path of an escaped field; false for an escape the writer never makes.
bool unescaped(const QString &field, QString *path)
{
    path->clear();
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field.at(i) != QLatin1Char('\\')) {
            *path += field.at(i);
            continue;
        }
        if (++i == field.size())
            return false;
        switch (field.at(i).unicode()) {
        case '\\': *path += QLatin1Char('\\'); break;
        case 't': *path += QLatin1Char('\t'); break;
        case 'n': *path += QLatin1Char('\n'); break;
        case 'r': *path += QLatin1Char('\r'); break;
        default: return false;
        }
    }
    return !path->isEmpty();
}
} // namespace

QString StickNameRecord::fileName()
{
    return QStringLiteral("quendal-names.txt");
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
    const QByteArray body = text.startsWith("\xEF\xBB\xBF") ? text.mid(3) : text;
    int lines = 0;
    bool allRecordLines = true;
    quint64 sum = kSumStart;
    QByteArray last;
    for (const QByteArray &raw : body.split('\n')) {
        if (raw.isEmpty())
            continue;
        if (!last.isEmpty()) {
            // A line after the last one: it does not end the record.
            last.clear();
            allRecordLines = false;
        }
        if (raw.startsWith("# end: ")) {
            last = raw + '\n';
            continue;
        }
        if (raw.startsWith('#'))
            continue;
        const QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
        const QList<QByteArray> fields = line.split('\t');
        QString stickPath;
        QString unitPath;
        if (fields.size() == 2 && unescaped(QString::fromUtf8(fields.at(0)), &stickPath)
            && unescaped(QString::fromUtf8(fields.at(1)), &unitPath)) {
            record.set(stickPath, unitPath);
            ++lines;
            addToSum(sum, raw);
            addToSum(sum, "\n");
        } else {
            allRecordLines = false;
        }
    }
    record.m_whole = allRecordLines && last == lastLine(lines, sum);
    return record;
}

QByteArray StickNameRecord::text() const
{
    QByteArray text(kHeader);
    quint64 sum = kSumStart;
    for (auto line = m_unitPaths.cbegin(); line != m_unitPaths.cend(); ++line) {
        const QByteArray bytes =
            (escaped(line.key()) + QLatin1Char('\t') + escaped(line.value()) + QLatin1Char('\n')).toUtf8();
        addToSum(sum, bytes);
        text += bytes;
    }
    return text + lastLine(int(m_unitPaths.size()), sum);
}

QString StickNameRecord::unitPathOf(const QString &stickPath) const
{
    return m_unitPaths.value(stickPath);
}

QStringList StickNameRecord::stickPathsOf(const QString &unitPath) const
{
    return m_stickPaths.values(unitPath);
}

void StickNameRecord::set(const QString &stickPath, const QString &unitPath)
{
    remove(stickPath);
    if (unitPath.isEmpty() || unitPath == stickPath)
        return;
    m_unitPaths.insert(stickPath, unitPath);
    m_stickPaths.insert(unitPath, stickPath);
}

void StickNameRecord::remove(const QString &stickPath)
{
    const auto line = m_unitPaths.constFind(stickPath);
    if (line == m_unitPaths.cend())
        return;
    m_stickPaths.remove(line.value(), stickPath);
    m_unitPaths.erase(line);
}
