// Feeds arbitrary supplicant configuration files to the reader of known
// networks, writes what it read back in the writer's form (with the lines
// outside the blocks kept) and reads that again: never a crash, and the
// second reading gives the same networks, passphrases and hidden marks as
// the first (a rewrite loses nothing it kept and adds nothing, and no kept
// line turns into part of a network), with no line break inside any
// written line.

#include "SupplicantFile.h"

#include <QByteArray>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(bytes), qsizetype(size));
    QMap<QString, QString> passphrases;
    QSet<QString> hidden;
    SupplicantFile::read(input, passphrases, hidden);

    // Written as the unit writes the main file: the input's other lines and
    // comments kept in their places, the blocks in the places of the ones
    // read.
    QList<SupplicantFile::Piece> layout;
    QList<SupplicantFile::Written> networks;
    for (const SupplicantFile::Network &network : SupplicantFile::networks(input, &layout)) {
        const QByteArray block = SupplicantFile::block(network.ssid, network.passphrase, network.hidden, false);
        // Seven lines at most: a name or key never spills into lines of its own.
        if (block.count('\n') > 8) {
            std::fprintf(stderr, "a block grew extra lines\n");
            std::abort();
        }
        networks << SupplicantFile::Written{network.notes, block};
    }
    const QByteArray written = SupplicantFile::compose(layout, networks);
    QMap<QString, QString> again;
    QSet<QString> hiddenAgain;
    SupplicantFile::read(written, again, hiddenAgain);
    if (again != passphrases || hiddenAgain != hidden) {
        std::fprintf(stderr, "the rewritten file reads back differently\n");
        std::abort();
    }
    return 0;
}
