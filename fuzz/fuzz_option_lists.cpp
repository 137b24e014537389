// Feeds arbitrary pushed texts for FREQUENCY_OPTIONS and FREQUENCY_INDEX to
// the home menu's frequency pop-up and its list splitter: never a crash, one
// entry more than there are commas (empty entries keep their places), the
// range message with the count for an index outside the list, and otherwise
// either the entry itself or its whole kHz as MHz. The same texts go through
// the Doppler keys' PRF pop-up: the range message with the count, or the
// entry (0 when it is no number) in kHz with one decimal and the unit.

#include "DoppFreqPopupText.h"
#include "FreqPopupText.h"

#include <QByteArray>
#include <QString>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char *what, const QString &options, int index, const QString &text)
{
    std::fprintf(stderr, "%s: options '%s', index %d, text '%s'\n", what, qPrintable(options), index, qPrintable(text));
    std::abort();
}

void check(const QString &options, const QStringList &entries, int index)
{
    const QString text = FreqPopupText::convert(options, index);
    if (index < 0 || index >= entries.size()) {
        if (text != QStringLiteral("Frequency index %1 out of range 0..%2").arg(index).arg(entries.size()))
            fail("range message", options, index, text);
        return;
    }
    const QString &entry = entries.at(index);
    if (text == entry)
        return;
    bool whole = false;
    const qlonglong kHz = entry.toLongLong(&whole, 10);
    if (!whole || !text.endsWith(QStringLiteral(" MHz")))
        fail("entry changed", options, index, text);
    bool number = false;
    const double MHz = text.chopped(4).toDouble(&number);
    const double expected = double(kHz) / 1000.0;
    if (!number || std::fabs(MHz - expected) > 0.05 + std::fabs(expected) * 1e-12)
        fail("frequency misread", options, index, text);
}

void checkDoppler(const QString &options, const QStringList &entries, int index)
{
    const QString text = DoppFreqPopupText::convert(options, index, QStringLiteral("kHz"), 1, 0.001f);
    if (index < 0 || index >= entries.size()) {
        if (text != QStringLiteral("index %1 out of range 0..%2").arg(index).arg(entries.size()))
            fail("Doppler range message", options, index, text);
        return;
    }
    if (!text.endsWith(QStringLiteral(" kHz")))
        fail("Doppler unit", options, index, text);
    const QString number = text.chopped(4);
    bool entryIsNumber = false;
    const double entry = entries.at(index).toFloat(&entryIsNumber);
    if (!entryIsNumber) {
        if (number != QStringLiteral("0.0"))
            fail("Doppler non-number not 0", options, index, text);
        return;
    }
    if (!std::isfinite(entry) || std::fabs(entry) > 1e9)
        return; // infinities and NaN written as such print as they come
    const int point = int(number.indexOf(QLatin1Char('.')));
    if (point < 0 || point != number.size() - 2)
        fail("Doppler decimals", options, index, text);
    bool printed = false;
    const double kHz = number.toDouble(&printed);
    // Through a float: a relative error of about 1e-7 on top of the rounding.
    if (!printed || std::fabs(kHz - entry / 1000.0) > 0.05 + std::fabs(entry) * 1e-9)
        fail("Doppler frequency misread", options, index, text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    // The first line is the index as the control manager pushes it, the
    // rest the list; the facade reads an index that is no number as 0.
    const QByteArray input(reinterpret_cast<const char *>(bytes), qsizetype(size));
    const qsizetype newline = input.indexOf('\n');
    const QByteArray indexText = newline < 0 ? QByteArray() : input.left(newline);
    const QString options = QString::fromUtf8(newline < 0 ? input : input.mid(newline + 1));
    bool ok = false;
    int index = indexText.toInt(&ok);
    if (!ok)
        index = 0;

    const QStringList entries = FreqPopupText::entries(options);
    if (entries.size() != options.count(QLatin1Char(',')) + 1)
        fail("entry count", options, index, QString::number(entries.size()));
    check(options, entries, index);
    // The ends of the list and the two indexes just outside it.
    const int count = int(entries.size());
    for (const int i : {-1, 0, count - 1, count})
        check(options, entries, i);
    if (DoppFreqPopupText::entries(options) != entries)
        fail("Doppler entries", options, index, QString::number(entries.size()));
    checkDoppler(options, entries, index);
    for (const int i : {-1, 0, count - 1, count})
        checkDoppler(options, entries, i);
    return 0;
}
