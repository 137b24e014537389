/*
 * Has a shell child open a file for appending and wait on its input, so that the hold lasts until
 * a line is sent.
 */
#include "WriterHoldingFile.h"

#include <QByteArray>
#include <QStringList>

bool WriterHoldingFile::hold(const QString &path)
{
    // The path goes in as $1 ("holder" fills $0), so spaces or quotes in it need no escaping.
    // "held" is echoed only if the open worked.
    m_process.start(QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("exec 3>>\"$1\" && echo held && read line"), QStringLiteral("holder"),
            path});
    QByteArray said;
    while (!said.endsWith('\n') && m_process.waitForReadyRead(60000))
        said += m_process.readAllStandardOutput();
    return said == "held\n";
}

bool WriterHoldingFile::letGo()
{
    if (m_process.state() == QProcess::NotRunning)
        return true;
    m_process.write("\n");
    return m_process.waitForFinished(60000) && m_process.exitStatus() == QProcess::NormalExit
        && m_process.exitCode() == 0;
}
