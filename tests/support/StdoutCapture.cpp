/*
 * Points descriptor 1 at a temporary file and later puts the old one back, so output through stdio
 * and direct writes are both taken. Restoring happens once, by text() or by the destructor, and
 * moves the file's content into memory. The functions below the class reduce such text step by
 * step: time prefixes, then colours, then the source position.
 */
#include "StdoutCapture.h"

#include <QList>
#include <QRegularExpression>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

StdoutCapture::StdoutCapture()
{
    // Text still buffered from before belongs to the real output and must leave before the switch.
    std::fflush(stdout);
    char name[] = "/tmp/veltrin-stdout-XXXXXX";
    // The name is removed right after, so the file lives only as long as its descriptor and
    // nothing is left behind.
    m_file = ::mkstemp(name);
    ::unlink(name);
    m_saved = ::dup(1);
    ::dup2(m_file, 1);
}

StdoutCapture::~StdoutCapture()
{
    restore(QTest::currentTestFailed());
}

void StdoutCapture::restore(bool echo)
{
    // A negative m_saved means the capture is over, so the destructor does nothing after text().
    if (m_saved < 0)
        return;
    // What stdio still buffers belongs to the capture and must reach the file before descriptor 1
    // changes back.
    std::fflush(stdout);
    ::dup2(m_saved, 1);
    ::close(m_saved);
    m_saved = -1;
    ::lseek(m_file, 0, SEEK_SET);
    char buf[4096];
    ssize_t n;
    while ((n = ::read(m_file, buf, sizeof buf)) > 0)
        m_text.append(buf, n);
    ::close(m_file);
    m_file = -1;
    // write() may take only part of the text, so the loop goes on from what was written.
    for (qsizetype written = 0; echo && written < m_text.size();) {
        const ssize_t n = ::write(1, m_text.constData() + written, size_t(m_text.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += n;
    }
}

QByteArray StdoutCapture::text()
{
    restore();
    return m_text;
}

QByteArray StdoutCapture::textSoFar()
{
    if (m_saved < 0)
        return m_text;
    std::fflush(stdout);
    QByteArray text;
    char buf[4096];
    ssize_t n;
    // From the start, without moving the file's position that writes use.
    for (off_t at = 0; (n = ::pread(m_file, buf, sizeof buf, at)) > 0; at += n)
        text.append(buf, n);
    return text;
}

QList<QByteArray> stripTimePrefixes(const QByteArray &captured)
{
    // Takes " 12.000345 INFO: up" to "INFO: up"; a line without such a start stays as it is.
    static const QRegularExpression prefix(QStringLiteral("^ *\\d+\\.\\d{6} "));
    QList<QByteArray> lines;
    for (const QByteArray &line : captured.split('\n')) {
        if (line.isEmpty())
            continue;
        QString text = QString::fromUtf8(line);
        text.remove(prefix);
        lines << text.toUtf8();
    }
    return lines;
}

QList<QByteArray> plainLogLines(const QByteArray &captured)
{
    static const QRegularExpression colour(QStringLiteral("\x1b\\[[0-9;]*[A-Za-z]"));
    QList<QByteArray> lines;
    for (const QByteArray &line : stripTimePrefixes(captured))
        lines << QString::fromUtf8(line).remove(colour).toUtf8();
    return lines;
}

QStringList sourceLogLines(const QByteArray &captured, const QString &source, bool withTraces)
{
    // The source is escaped so that its dot matches only a dot. For "a.cpp", "INFO: [a.cpp:42]:
    // up" becomes "INFO: up".
    const QRegularExpression prefix(QStringLiteral("^(\\w+): \\[%1:\\d+\\]: ").arg(QRegularExpression::escape(source)));
    QStringList lines;
    for (const QByteArray &line : plainLogLines(captured)) {
        QString text = QString::fromUtf8(line);
        if (text.contains(prefix))
            lines << text.replace(prefix, QStringLiteral("\\1: "));
        else if (withTraces && text.startsWith(QLatin1String("TRACE: ")))
            lines << text;
    }
    return lines;
}
