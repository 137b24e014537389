#include "StubTool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace sim {

namespace {
QString callLog(const QString &root, const QString &devicePath)
{
    // One log per stub, named after its path so that /bin/date and
    // /usr/bin/date do not mix.
    QString name = devicePath;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return root + QStringLiteral("/.stub-calls/") + name + QStringLiteral(".log");
}

QByteArray shellQuote(const QByteArray &text)
{
    QByteArray quoted = text;
    quoted.replace('\'', "'\\''");
    return '\'' + quoted + '\'';
}
} // namespace

bool StubTool::install(const QString &root, const QString &devicePath, const QByteArray &stdoutText, int exitCode)
{
    const QString path = root + devicePath;
    const QString log = callLog(root, devicePath);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !QDir().mkpath(QFileInfo(log).absolutePath()))
        return false;
    // Arguments are written one per line, each as a length and the bytes, so
    // that blanks and newlines inside arguments survive.
    QByteArray script = "#!/bin/sh\n"
                        "log="
        + shellQuote(QFile::encodeName(log))
        + "\n"
          "{ printf 'CALL %d\\n' \"$#\"; for a in \"$@\"; do printf '%d:%s\\n' \"${#a}\" \"$a\"; done; } >> \"$log\"\n";
    if (!stdoutText.isEmpty())
        script += "printf '%s' " + shellQuote(stdoutText) + "\n";
    script += "exit " + QByteArray::number(exitCode) + "\n";
    // Replaced as a whole (written aside, then renamed), so that a copy of
    // the stub that is running right now reads its old script to the end.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size() || !file.commit())
        return false;
    return QFile::setPermissions(path,
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::ExeOther);
}

QList<QStringList> StubTool::calls(const QString &root, const QString &devicePath)
{
    QList<QStringList> result;
    QFile file(callLog(root, devicePath));
    if (!file.open(QIODevice::ReadOnly))
        return result;
    const QByteArray data = file.readAll();
    qsizetype pos = 0;
    while (pos < data.size()) {
        const qsizetype eol = data.indexOf('\n', pos);
        if (eol < 0 || !data.mid(pos, 5).startsWith("CALL "))
            break;
        const int count = data.mid(pos + 5, eol - pos - 5).toInt();
        pos = eol + 1;
        QStringList args;
        for (int i = 0; i < count && pos < data.size(); ++i) {
            const qsizetype colon = data.indexOf(':', pos);
            if (colon < 0)
                return result;
            const int len = data.mid(pos, colon - pos).toInt();
            args << QString::fromUtf8(data.mid(colon + 1, len));
            pos = colon + 1 + len + 1; // the value and its newline
        }
        result << args;
    }
    return result;
}

} // namespace sim
