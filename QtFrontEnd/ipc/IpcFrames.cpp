/*
 * Turns command texts and replies into length-prefixed big-endian bytes and back. The encoders
 * build a whole frame in one array; the readers gather bytes through append(), and next() takes a
 * frame out only once it is complete. RequestReader remembers the size word between calls, while
 * ReplyReader parses again from its first byte.
 */
#include "IpcFrames.h"

#include <QtEndian>

namespace IpcFrames {
namespace {
// A reply longer than this is not a reply of this server.
constexpr quint64 kMaxReplyBytes = 64ull * 1024 * 1024;

void putWord(QByteArray &out, quint32 value)
{
    char word[4];
    qToBigEndian(value, word);
    out.append(word, 4);
}

quint32 wordAt(const QByteArray &bytes, qsizetype offset)
{
    return qFromBigEndian<quint32>(bytes.constData() + offset);
}

void putString(QByteArray &out, QStringView text)
{
    putWord(out, quint32(text.size() * 2));
    for (const QChar c : text) {
        out.append(char(c.unicode() >> 8));
        out.append(char(c.unicode() & 0xff));
    }
}

// count is in bytes, and the caller has checked that it is even and that the bytes are there.
// Bytes 0x20 0xAC give the unit 0x20AC on any host.
QString utf16At(const QByteArray &bytes, qsizetype offset, quint32 count)
{
    QString text(qsizetype(count / 2), Qt::Uninitialized);
    const auto *in = reinterpret_cast<const uchar *>(bytes.constData() + offset);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(ushort((in[2 * i] << 8) | in[2 * i + 1]));
    return text;
}
} // namespace

QByteArray encodeRequest(const QString &text)
{
    QByteArray out;
    if (text.isNull()) {
        putWord(out, 4);
        putWord(out, kNullString);
        return out;
    }
    putWord(out, quint32(4 + text.size() * 2));
    putString(out, text);
    return out;
}

QByteArray encodeReply(const QString &text, int chunkLength)
{
    const qsizetype length = text.size();
    // At least 1, or the division below could be by zero and the loop would not advance.
    const qsizetype chunk = qMax(1, chunkLength);
    // Rounded up: 10 units in chunks of 4 give 2 + 1 = 3 strings, of 4, 4 and 2 units.
    const qsizetype chunks = length / chunk + (length % chunk ? 1 : 0);
    QByteArray out;
    out.reserve(8 + chunks * 4 + length * 2);
    putWord(out, quint32(length + 4));
    putWord(out, quint32(chunks));
    for (qsizetype at = 0; at < length; at += chunk)
        putString(out, QStringView(text).mid(at, chunk));
    return out;
}

RequestReader::Status RequestReader::next(QString &request)
{
    if (m_broken)
        return Broken;
    // Zero can stand for "no size word yet" because an accepted size is at least 4.
    if (m_expected == 0) {
        if (m_buffer.size() < 4)
            return NeedMore;
        const quint32 size = wordAt(m_buffer, 0);
        // The string inside holds at least its own byte count.
        if (size < 4 || size > kMaxRequestSize) {
            m_broken = true;
            m_error = QStringLiteral("request size %1 outside 4..%2").arg(size).arg(kMaxRequestSize);
            return Broken;
        }
        m_expected = size;
        // With the size word gone, later calls skip this block and find the string's byte count at
        // offset 0.
        m_buffer.remove(0, 4);
    }
    if (m_buffer.size() < qsizetype(m_expected))
        return NeedMore;
    const quint32 count = wordAt(m_buffer, 0);
    if (count == kNullString) {
        // A null string is a request without fields. Whatever the size word
        // announced beyond the mark belongs to this frame and goes with it.
        request = QString();
    } else if (count != m_expected - 4 || count % 2) {
        // The string must fill the frame exactly: size 8 allows only a count of 4.
        m_broken = true;
        m_error = QStringLiteral("string of %1 bytes in a request of size %2").arg(count).arg(m_expected);
        return Broken;
    } else {
        request = utf16At(m_buffer, 4, count);
    }
    // Bytes behind this frame stay for the next call, which may find another request at once.
    m_buffer.remove(0, m_expected);
    m_expected = 0;
    return Request;
}

ReplyReader::Status ReplyReader::next(Message &reply)
{
    if (m_buffer.size() < 8)
        return NeedMore;
    const quint32 count = wordAt(m_buffer, 4);
    QStringList chunks;
    qsizetype at = 8;
    quint64 total = 0;
    for (quint32 i = 0; i < count; ++i) {
        if (m_buffer.size() < at + 4)
            return NeedMore;
        const quint32 bytes = wordAt(m_buffer, at);
        at += 4;
        if (bytes == kNullString) {
            chunks << QString();
            continue;
        }
        total += bytes;
        // Tested before waiting for the chunk's bytes, so an oversized count fails at once instead
        // of filling the buffer.
        if (bytes % 2 || total > kMaxReplyBytes) {
            m_error = QStringLiteral("chunk of %1 bytes").arg(bytes);
            return Broken;
        }
        if (m_buffer.size() < at + qsizetype(bytes))
            return NeedMore;
        chunks << utf16At(m_buffer, at, bytes);
        at += bytes;
    }
    // Only now, with every chunk read, do reply and the buffer change; the returns above leave
    // both untouched.
    reply.lengthWord = wordAt(m_buffer, 0);
    reply.chunks = chunks;
    m_buffer.remove(0, at);
    return Reply;
}

} // namespace IpcFrames
