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

QString failMarker(const QString &root, const QString &devicePath)
{
    QString name = devicePath;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return root + QStringLiteral("/.stub-calls/") + name + QStringLiteral(".fail");
}

QByteArray shellQuote(const QByteArray &text)
{
    QByteArray quoted = text;
    quoted.replace('\'', "'\\''");
    return '\'' + quoted + '\'';
}

QString sequenceLog(const QString &root)
{
    return root + QStringLiteral("/.stub-calls/sequence.log");
}

QByteArray recordingLines(const QString &log, const QString &root, const QString &devicePath)
{
    // Arguments are written one per line, each as a length and the bytes, so
    // that blanks and newlines inside arguments survive. The shared sequence
    // log gets the same record with the stub's device path in front, so that
    // the order of calls across stubs can be checked.
    const QByteArray path = QFile::encodeName(devicePath);
    return "log=" + shellQuote(QFile::encodeName(log)) + "\nseq=" + shellQuote(QFile::encodeName(sequenceLog(root)))
        + "\n"
          "{ printf 'CALL %d\\n' \"$#\"; for a in \"$@\"; do printf '%d:%s\\n' \"${#a}\" \"$a\"; done; } >> \"$log\"\n"
          "{ printf 'CALL %d\\n' \"$(($# + 1))\"; printf '%d:%s\\n' "
        + QByteArray::number(path.size()) + " " + shellQuote(path)
        + "; for a in \"$@\"; do printf '%d:%s\\n' \"${#a}\" \"$a\"; done; } >> \"$seq\"\n";
}

QList<QStringList> parseCalls(const QString &logPath)
{
    QList<QStringList> result;
    QFile file(logPath);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    const QByteArray data = file.readAll();
    // A stub writes its record a line at a time, so a reader may find the
    // last one cut short: only whole records count; the rest is read again
    // once the stub has written it.
    qsizetype pos = 0;
    while (pos < data.size()) {
        const qsizetype eol = data.indexOf('\n', pos);
        if (eol < 0 || !data.mid(pos, 5).startsWith("CALL "))
            break;
        bool ok = false;
        const int count = data.mid(pos + 5, eol - pos - 5).toInt(&ok);
        if (!ok || count < 0)
            break;
        qsizetype at = eol + 1;
        QStringList args;
        for (int i = 0; i < count; ++i) {
            const qsizetype colon = data.indexOf(':', at);
            if (colon < 0)
                return result;
            const int len = data.mid(at, colon - at).toInt(&ok);
            const qsizetype end = colon + 1 + len; // where the value's newline stands
            if (!ok || len < 0 || end >= data.size() || data.at(end) != '\n')
                return result;
            args << QString::fromUtf8(data.mid(colon + 1, len));
            at = end + 1;
        }
        result << args;
        pos = at;
    }
    return result;
}

} // namespace

bool StubTool::writeScript(const QString &path, const QByteArray &script)
{
    // Replaced as a whole (written aside, then renamed), so that a copy of
    // the stub that is running right now reads its old script to the end.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size() || !file.commit())
        return false;
    return QFile::setPermissions(path,
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::ExeOther);
}

bool StubTool::install(const QString &root, const QString &devicePath, const QByteArray &stdoutText, int exitCode)
{
    return installScript(root, devicePath, {}, stdoutText, exitCode);
}

bool StubTool::installScript(const QString &root, const QString &devicePath, const QByteArray &body,
    const QByteArray &stdoutText, int exitCode, bool recordInput)
{
    const QString path = root + devicePath;
    const QString log = callLog(root, devicePath);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !QDir().mkpath(QFileInfo(log).absolutePath()))
        return false;
    QByteArray script = "#!/bin/sh\n" + recordingLines(log, root, devicePath);
    if (recordInput)
        script += "cat >> " + shellQuote(QFile::encodeName(log + QStringLiteral(".stdin"))) + "\n";
    script += body;
    if (!stdoutText.isEmpty())
        script += "printf '%s' " + shellQuote(stdoutText) + "\n";
    script += "exit " + QByteArray::number(exitCode) + "\n";
    return writeScript(path, script);
}

bool StubTool::installWrapper(const QString &root, const QString &devicePath, const QString &program)
{
    const QString path = root + devicePath;
    const QString log = callLog(root, devicePath);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !QDir().mkpath(QFileInfo(log).absolutePath()))
        return false;
    // The marker holds "<first failing call> <exit code>"; the call just
    // recorded is counted with the others.
    const QByteArray script = "#!/bin/sh\n" + recordingLines(log, root, devicePath)
        + "fail=" + shellQuote(QFile::encodeName(failMarker(root, devicePath)))
        + "\n"
          "if [ -f \"$fail\" ]; then\n"
          "  read from code < \"$fail\"\n"
          "  calls=$(grep -c '^CALL ' \"$log\")\n"
          "  if [ \"$from\" -gt 0 ] && [ \"$calls\" -ge \"$from\" ]; then\n"
          "    echo \"$0: failing as told (call $calls)\" >&2\n"
          "    exit \"$code\"\n"
          "  fi\n"
          "fi\n"
          "exec "
        + shellQuote(QFile::encodeName(program)) + " \"$@\"\n";
    return writeScript(path, script);
}

bool StubTool::failFrom(const QString &root, const QString &devicePath, int fromCall, int exitCode)
{
    const QString marker = failMarker(root, devicePath);
    if (fromCall <= 0)
        return !QFileInfo::exists(marker) || QFile::remove(marker);
    QSaveFile file(marker);
    const QByteArray text = QByteArray::number(fromCall) + ' ' + QByteArray::number(exitCode) + '\n';
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
}

QList<QStringList> StubTool::calls(const QString &root, const QString &devicePath)
{
    return parseCalls(callLog(root, devicePath));
}

QList<QStringList> StubTool::sequence(const QString &root)
{
    return parseCalls(sequenceLog(root));
}

QByteArray StubTool::input(const QString &root, const QString &devicePath)
{
    QFile file(callLog(root, devicePath) + QStringLiteral(".stdin"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace sim
