#include "Samba.h"

#include "CommandRunner.h"
#include "CpfLog.h"
#include "Cpf_Trace.h"
#include "DeviceRoot.h"
#include "WholeFile.h"

#include <QFile>
#include <QRegularExpression>

namespace {
const char kConfFile[] = "/etc/smb.conf";

void runInitScript(const char *action)
{
    CommandRunner::startDetached(QStringLiteral("/etc/init.d/smb.sh"), {QString::fromLatin1(action)});
}

bool hasControlCharacter(const QString &text)
{
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return true;
    return false;
}
} // namespace

void Samba::ModifyConfFile(QString key, QString value)
{
    // A line break in either would add lines of its own to the file.
    if (hasControlCharacter(key) || hasControlCharacter(value)) {
        CPF_LOG(ERROR, "Samba") << "Not changing " << kConfFile << ": the value of [" << key
                                << "] holds a control character";
        return;
    }
    const QString path = DeviceRoot::path(QLatin1String(kConfFile));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        cpf_trace(0, "TRACE: %s line %d: Can't open %s\n", "Samba.h", __LINE__, kConfFile);
        return;
    }
    const QRegularExpression expression(
        QStringLiteral("^\\s*%1\\s*=\\s*.*").arg(key), QRegularExpression::DotMatchesEverythingOption);
    const QString replacement = QStringLiteral("   %1 = %2\n").arg(key, value);
    QByteArray contents;
    while (!file.atEnd()) {
        // Only the key's line is rewritten; every other line goes back byte
        // for byte, whatever its encoding (a decode and encode would turn a
        // Latin-1 letter into a replacement character).
        const QByteArray raw = file.readLine();
        QString line = QString::fromUtf8(raw);
        if (line.contains(expression)) {
            line.replace(expression, replacement);
            contents += line.toUtf8();
        } else {
            contents += raw;
        }
    }
    file.close();
    QString reason;
    if (!writeWholeFile(path, contents, &reason))
        CPF_LOG(ERROR, "Samba") << "cannot write " << kConfFile << ": " << reason << "; the old file is kept";
}

void Samba::SetPassword(QString password)
{
    // The password travels on smbpasswd's standard input, twice, and is
    // never traced or put on a command line.
    cpf_trace(0, "TRACE: %s\n", "smbpasswd -s zol");
    const QByteArray input = password.toUtf8() + '\n' + password.toUtf8() + '\n';
    const CommandResult result =
        CommandRunner::run(QStringLiteral("smbpasswd"), {QStringLiteral("-s"), QStringLiteral("zol")}, 30000, input);
    if (!result.ok())
        CPF_LOG(ERROR, "Samba") << "smbpasswd failed with exit code " << result.exitCode;
}

void Samba::Start()
{
    runInitScript("start");
}

void Samba::Stop()
{
    runInitScript("stop");
}

void Samba::Restart()
{
    runInitScript("restart");
}
