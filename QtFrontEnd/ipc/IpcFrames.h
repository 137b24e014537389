#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

// The framing of the local command server, both directions, as plain
// functions over bytes so that the server, the command-line client, the tests
// and the fuzzer share one reading of it.
//
// Everything is big-endian in the layout of Qt 4.6's data stream (version
// 12). A string is a 32-bit byte count and that many bytes of UTF-16; the
// count 0xffffffff marks a null string.
//
// Request: a 32-bit size N (the serialised string's bytes, 4 + 2 x length),
// then the serialised request text.
// Reply: a 32-bit word (the text's length in UTF-16 units + 4), a 32-bit
// chunk count, then that many serialised strings, the text cut into pieces
// of the chunk length.
namespace IpcFrames {

// Largest request size word accepted. A request is one short command line;
// anything bigger is a broken or hostile peer, and must not make the server
// hold gigabytes while it waits for the announced bytes.
constexpr quint32 kMaxRequestSize = 64 * 1024;
constexpr quint32 kNullString = 0xffffffffu;

QByteArray encodeRequest(const QString &text);
// A positive chunkLength; the text's length decides the chunk count (an
// empty text sends no chunk).
QByteArray encodeReply(const QString &text, int chunkLength);

// Reads requests from the bytes of one connection as they arrive.
class RequestReader
{
public:
    enum Status {
        NeedMore, // no complete request in the buffer yet
        Request, // one request taken out of the buffer
        Broken, // the peer broke the framing; error() says how
    };

    void append(const QByteArray &bytes) { m_buffer.append(bytes); }
    // Takes the next complete request. After Broken the reader stays broken:
    // its bytes can no longer be trusted to line up with frames.
    Status next(QString &request);
    QString error() const { return m_error; }
    // The bytes held that are no complete request yet.
    qsizetype buffered() const { return m_buffer.size(); }
    // The size word of the request being received; 0 while waiting for one.
    quint32 expectedSize() const { return m_expected; }

private:
    QByteArray m_buffer;
    quint32 m_expected = 0;
    bool m_broken = false;
    QString m_error;
};

// Reads one reply (the command-line client's side).
class ReplyReader
{
public:
    enum Status { NeedMore, Reply, Broken };

    struct Message {
        quint32 lengthWord = 0; // as sent: the text's length + 4
        QStringList chunks;
        QString text() const { return chunks.join(QString()); }
    };

    void append(const QByteArray &bytes) { m_buffer.append(bytes); }
    Status next(Message &reply);
    QString error() const { return m_error; }

private:
    QByteArray m_buffer;
    QString m_error;
};

} // namespace IpcFrames
