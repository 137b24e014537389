// Feeds arbitrary output of the flash tool, cut into chunks, through the
// progress reader of the boot-picture writing, and arbitrary typed texts
// through the revision and address checks: never a crash or an overflow, no
// bar value below "keep the bar" (-1), and the checks accept only what a
// plain re-reading of the text also accepts. The image-chain answers of the
// control manager go through their readers: a chain list always has its
// current chain, and no component or argument comes out empty.

#include "BootEnvTexts.h"
#include "IlcTexts.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

namespace {
void fail(const char *what, int value)
{
    std::fprintf(stderr, "%s %d\n", what, value);
    std::abort();
}

// What an accepted dotted text must look like: only digits and points.
bool digitsAndPoints(const QString &text)
{
    for (const QChar c : text.trimmed())
        if (c != QLatin1Char('.') && (c < QLatin1Char('0') || c > QLatin1Char('9')))
            return false;
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QByteArray data(reinterpret_cast<const char *>(bytes), qsizetype(size));

    // Chunks end at each 0x01 byte, as reads of the tool's output may cut
    // anywhere.
    int blocks = 0;
    for (const QByteArray &chunk : data.split('\x01')) {
        const int bar = BootEnvTexts::flashProgress(QString::fromLocal8Bit(chunk), blocks);
        if (bar < -1)
            fail("bar below -1:", bar);
    }

    const QString text = QString::fromUtf8(data.left(64));
    if (BootEnvTexts::isValidHwRevision(text)) {
        const QStringList parts = text.trimmed().split(QLatin1Char('.'));
        if (!digitsAndPoints(text) || parts.size() != 3 || parts.at(0) != QLatin1String("4"))
            fail("revision accepted:", int(parts.size()));
    }
    if (BootEnvTexts::isValidIpv4(text)) {
        const QStringList parts = text.trimmed().split(QLatin1Char('.'));
        if (!digitsAndPoints(text) || parts.size() != 4)
            fail("address accepted:", int(parts.size()));
        for (const QString &part : parts)
            if (part.toInt() > 255)
                fail("address part:", part.toInt());
    }

    const QString answer = QString::fromUtf8(data);
    const IlcTexts::Chains chains = IlcTexts::readChains(answer);
    if (chains.offered.size() != answer.count(QLatin1Char(',')))
        fail("chains offered:", int(chains.offered.size()));
    for (const QString &component : IlcTexts::readComponents(answer))
        if (component.isEmpty())
            fail("empty component", 0);
    for (const IlcTexts::Argument &argument : IlcTexts::readArguments(answer))
        if (argument.name.isEmpty() || argument.description.isEmpty())
            fail("empty argument part", 0);
    return 0;
}
