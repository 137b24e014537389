// The command server's framing on its own: the bytes it reads and writes are
// those of Qt 4.6's data stream, a request split anywhere still arrives
// whole, and a peer that breaks the framing is recognised at once.

#include "IpcFrames.h"

#include <QDataStream>
#include <QTest>

using IpcFrames::ReplyReader;
using IpcFrames::RequestReader;

namespace {
// A request as the tool serialises it with QDataStream.
QByteArray streamedRequest(const QString &text)
{
    // The body is the text as a stream writes a QString: a 32-bit byte count, then the UTF-16
    // units. A null string has the count 0xffffffff and no units, which keeps it distinct from an
    // empty one with count 0.
    QByteArray body;
    {
        QDataStream out(&body, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_4_6);
        out << text;
    }
    QByteArray frame;
    QDataStream out(&frame, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_6);
    out << quint32(body.size());
    // Appended raw, because streaming a QByteArray would put a second length in front of it. For
    // "abc" the frame is the word 10, the word 6, then six bytes of text.
    frame += body;
    return frame;
}

// Four big-endian bytes, the stream's default order, for building frames by hand that the encoder
// would not produce.
QByteArray word(quint32 value)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << value;
    return bytes;
}

// Drains the complete requests and leaves in `last` the status that ended the loop, so a caller
// can tell a reader waiting for bytes from a broken one.
QStringList readAll(RequestReader &reader, RequestReader::Status &last)
{
    QStringList requests;
    QString request;
    while ((last = reader.next(request)) == RequestReader::Request)
        requests << request;
    return requests;
}
} // namespace

// Qt Test runs a slot once per row of the `_data` slot that shares its name.
class TestIpcFrames : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void requestsAreQt46DataStreamBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("command") << "veltrin-cmd;get;GAIN";
        QTest::newRow("empty") << "";
        QTest::newRow("null") << QString();
        // A character outside the basic plane travels as two UTF-16 units.
        QTest::newRow("non-ascii") << QStringLiteral("tool;set;PATIENT_ID;K\u00fch \U0001F404");
    }
    void requestsAreQt46DataStreamBytes()
    {
        QFETCH(QString, text);
        const QByteArray frame = IpcFrames::encodeRequest(text);
        QCOMPARE(frame, streamedRequest(text));

        RequestReader reader;
        reader.append(frame);
        // A preset value shows that the reader really assigns the result; a default QString would
        // already match the null row.
        QString read = QStringLiteral("unset");
        QCOMPARE(reader.next(read), RequestReader::Request);
        QCOMPARE(read, text);
        // QString's equality treats null and empty as the same, so the difference needs its own
        // check.
        QCOMPARE(read.isNull(), text.isNull());
        QCOMPARE(reader.buffered(), 0);
    }

    // Requests arrive in pieces of any size and several at once.
    void requestsSplitAnywhereArriveWhole()
    {
        const QStringList sent{"tool;get;GAIN", "tool;list", QString(), "tool;set;DEPTH;60"};
        QByteArray stream;
        for (const QString &text : sent)
            stream += IpcFrames::encodeRequest(text);
        for (int piece : {1, 3, 7, int(stream.size())}) {
            RequestReader reader;
            QStringList received;
            RequestReader::Status last = RequestReader::NeedMore;
            for (qsizetype at = 0; at < stream.size(); at += piece) {
                reader.append(stream.mid(at, piece));
                received += readAll(reader, last);
                // Holds after each piece, also when a piece ends exactly on a frame boundary and
                // nothing is left over.
                QCOMPARE(last, RequestReader::NeedMore);
            }
            QCOMPARE(received, sent);
        }
    }

    void brokenFramingIsRecognised_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The size covers the text's own four-byte count, so anything below 4 cannot hold a
        // request.
        QTest::newRow("size 0") << word(0) + word(0);
        QTest::newRow("size 3") << word(3) + QByteArray(3, 'x');
        QTest::newRow("4 GB announced") << word(0xffffffffu) + word(10);
        // Only the size word is supplied, so the reader has to refuse on that alone instead of
        // waiting for the body.
        QTest::newRow("above the cap") << word(IpcFrames::kMaxRequestSize + 1);
        // A count of 6 accounts for 4 + 6 = 10 bytes, but the size says 12.
        QTest::newRow("count short of the size") << word(12) + word(6) + QByteArray(8, 'a');
        QTest::newRow("count beyond the size") << word(8) + word(100) + QByteArray(4, 'a');
        // Size and count agree here, 4 + 5 = 9, yet five bytes are not a whole number of UTF-16
        // units.
        QTest::newRow("odd count") << word(9) + word(5) + QByteArray(5, 'a');
    }
    void brokenFramingIsRecognised()
    {
        QFETCH(QByteArray, bytes);
        RequestReader reader;
        reader.append(bytes);
        QString request;
        QCOMPARE(reader.next(request), RequestReader::Broken);
        QVERIFY(!reader.error().isEmpty());
        // It stays broken: what follows cannot be trusted to be a frame.
        reader.append(IpcFrames::encodeRequest(QStringLiteral("tool;help")));
        QCOMPARE(reader.next(request), RequestReader::Broken);
    }

    void largestRequestIsAccepted()
    {
        // Two bytes per character plus the four-byte count fill the cap, the counterpart of the
        // row that exceeds it by one.
        const QString text((IpcFrames::kMaxRequestSize - 4) / 2, QLatin1Char('a'));
        RequestReader reader;
        reader.append(IpcFrames::encodeRequest(text));
        QString request;
        QCOMPARE(reader.next(request), RequestReader::Request);
        QCOMPARE(request.size(), text.size());
    }

    void repliesAreCutIntoChunks_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("chunkLength");
        QTest::addColumn<QList<int>>("chunks");
        // An exact multiple must not end in an extra empty chunk.
        QTest::newRow("20 by 10") << 20 << 10 << QList<int>{10, 10};
        QTest::newRow("21 by 10") << 21 << 10 << QList<int>{10, 10, 1};
        QTest::newRow("shorter than a chunk") << 5 << 8192 << QList<int>{5};
        QTest::newRow("by 1") << 3 << 1 << QList<int>{1, 1, 1};
    }
    void repliesAreCutIntoChunks()
    {
        QFETCH(int, length);
        QFETCH(int, chunkLength);
        QFETCH(QList<int>, chunks);
        QString text;
        for (int i = 0; i < length; ++i)
            text += QChar(u'a' + i % 26);
        const QByteArray bytes = IpcFrames::encodeReply(text, chunkLength);

        // The layout, written the way the tool reads it.
        QByteArray expected;
        QDataStream out(&expected, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_4_6);
        // The first word counts characters plus 4, not bytes, unlike a request's size. For 21 by
        // 10 the words are 25 and 3, followed by strings of 10, 10 and 1 characters, each with its
        // own byte count.
        out << quint32(length + 4) << quint32(chunks.size());
        qsizetype at = 0;
        for (int size : chunks) {
            out << text.mid(at, size);
            at += size;
        }
        QCOMPARE(bytes, expected);

        ReplyReader reader;
        ReplyReader::Message message;
        for (char byte : bytes) {
            // Checked before each append, so every incomplete prefix, the empty one included, must
            // ask for more; only the last byte completes the reply.
            QCOMPARE(reader.next(message), ReplyReader::NeedMore);
            reader.append(QByteArray(1, byte));
        }
        QCOMPARE(reader.next(message), ReplyReader::Reply);
        QCOMPARE(message.text(), text);
        QCOMPARE(message.chunks.size(), chunks.size());
        QCOMPARE(message.lengthWord, quint32(length + 4));
    }
};

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestIpcFrames)
#include "tst_ipcframes.moc"
