#include "StickNameRecord.h"

namespace {
const char kHeader[] = "# Names below this folder that differ from the names on the scanner.\n"
                       "# A USB stick cannot hold every name the scanner can (\"Rex.\" is written \"Rex_\"),\n"
                       "# and names that would meet on the stick get a number (\"REX~2\").\n"
                       "# Each line: the path here, a tab, the path on the scanner it stands for.\n"
                       "# The scanner reads this file to keep each patient's files apart: keep it.\n"
                       "# In a path, \\\\ is a backslash, \\t a tab, \\n and \\r line breaks.\n";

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

StickNameRecord StickNameRecord::parse(const QByteArray &text)
{
    StickNameRecord record;
    for (const QByteArray &raw : text.split('\n')) {
        const QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> fields = line.split('\t');
        QString stickPath;
        QString unitPath;
        if (fields.size() == 2 && unescaped(QString::fromUtf8(fields.at(0)), &stickPath)
            && unescaped(QString::fromUtf8(fields.at(1)), &unitPath))
            record.set(stickPath, unitPath);
    }
    return record;
}

QByteArray StickNameRecord::text() const
{
    QByteArray text(kHeader);
    for (auto line = m_unitPaths.cbegin(); line != m_unitPaths.cend(); ++line)
        text += (escaped(line.key()) + QLatin1Char('\t') + escaped(line.value()) + QLatin1Char('\n')).toUtf8();
    return text;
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
