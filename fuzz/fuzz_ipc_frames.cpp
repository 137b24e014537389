// Feeds arbitrary bytes through the command server's request reader, the
// part of a connection that turns received bytes into requests. The input's
// first bytes choose where it is split into reads; the rest is the stream.
// Whatever the splits, the reader must take out the same requests and end
// in the same state as when the stream arrives in one read, must never hold
// more than one frame's bytes beyond a read, and every request must survive
// being framed again.

#include "IpcFrames.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
using IpcFrames::RequestReader;

struct Outcome {
    QStringList requests;
    RequestReader::Status last = RequestReader::NeedMore;
};

void drain(RequestReader &reader, Outcome &outcome)
{
    QString request;
    while ((outcome.last = reader.next(request)) == RequestReader::Request) {
        outcome.requests << request;
        // A request framed again reads back the same.
        RequestReader again;
        again.append(IpcFrames::encodeRequest(request));
        QString back;
        if (again.next(back) != RequestReader::Request || back != request || back.isNull() != request.isNull())
            std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    // Four split seeds; the stream after them.
    const uint8_t *seeds = data;
    const QByteArray stream(reinterpret_cast<const char *>(data + 4), qsizetype(size - 4));

    Outcome whole;
    RequestReader one;
    one.append(stream);
    drain(one, whole);

    Outcome pieces;
    RequestReader split;
    qsizetype at = 0;
    int turn = 0;
    while (at < stream.size()) {
        const qsizetype piece = 1 + seeds[turn++ % 4] % 64;
        const QByteArray read = stream.mid(at, piece);
        at += read.size();
        split.append(read);
        drain(split, pieces);
        if (pieces.last == RequestReader::Broken)
            break;
        // Only an incomplete frame stays behind after a read.
        if (split.buffered() > qsizetype(IpcFrames::kMaxRequestSize))
            std::abort();
    }
    if (pieces.last != RequestReader::Broken)
        drain(split, pieces);

    if (pieces.requests != whole.requests || pieces.last != whole.last)
        std::abort();
    return 0;
}
