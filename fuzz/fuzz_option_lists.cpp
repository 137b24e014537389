// Feeds arbitrary pushed texts for FREQUENCY_OPTIONS and FREQUENCY_INDEX to
// the home menu's frequency pop-up and its list splitter: never a crash, one
// entry more than there are commas (empty entries keep their places), the
// range message with the count for an index outside the list, and otherwise
// either the entry itself or its whole kHz as MHz. The same texts go through
// the Doppler keys' PRF pop-up: the range message with the count, or the
// entry (0 when it is no number) in kHz with one decimal and the unit.

#include "ColorScaleText.h"
#include "DoppFreqPopupText.h"
#include "FreqPopupText.h"
#include "MModeSpeedText.h"

#include <QByteArray>
#include <QString>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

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

// Blanks, tabs and line ends off both ends; other spaces stay, so that the
// checks below only judge texts whose reading is beyond doubt.
QString asciiTrimmed(const QString &text)
{
    const auto blank = [](QChar c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// A decimal integer as people write it: an optional sign and digits, blanks
// around it; the value when it fits an int.
std::optional<int> plainDecimal(const QString &entry)
{
    const QString text = asciiTrimmed(entry);
    qsizetype at = 0;
    bool negative = false;
    if (at < text.size() && (text.at(at) == u'+' || text.at(at) == u'-'))
        negative = text.at(at++) == u'-';
    if (at == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; at < text.size(); ++at) {
        const char16_t c = text.at(at).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    value = negative ? -value : value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(value);
}

void checkSpeed(const QString &options, const QStringList &entries, int index)
{
    const std::optional<int> seconds = MModeSpeedText::seconds(options, index);
    const QString shown = seconds ? QString::number(*seconds) : QStringLiteral("nothing");
    if (index < 0 || index >= entries.size()) {
        if (seconds)
            fail("speed outside the list", options, index, shown);
        return;
    }
    if (!seconds)
        fail("speed inside the list missing", options, index, shown);
    const QString &entry = entries.at(index);
    if (entry.contains(QChar(0)))
        return; // as for the colours: not judged
    if (const std::optional<int> plain = plainDecimal(entry)) {
        if (*seconds != *plain)
            fail("speed misread", options, index, shown);
    } else if (entry.contains(u'.') || asciiTrimmed(entry).isEmpty()) {
        // Decimals and empty entries are no whole number of seconds.
        if (*seconds != 0)
            fail("speed not 0", options, index, shown);
    }
}

// Up to 8 hexadecimal digits and nothing else but blanks around them.
std::optional<quint32> plainHex(const QString &part)
{
    const QString text = asciiTrimmed(part);
    if (text.isEmpty() || text.size() > 8)
        return std::nullopt;
    quint32 value = 0;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + quint32(digit);
    }
    return value;
}

void checkColours(const QString &list)
{
    const QList<quint32> colours = ColorScaleText::colours(list);
    const QStringList parts = list.split(QLatin1Char(','));
    if (colours.size() != parts.size())
        fail("colour count", list, int(colours.size()), QString::number(parts.size()));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const quint32 colour = colours.at(i);
        const QString shown = QString::number(colour, 16);
        if ((colour >> 24) != 0xffu)
            fail("colour not opaque", list, int(i), shown);
        const QString &part = parts.at(i);
        // Qt's number reading stops at a NUL, which a setting's text never
        // carries (it ends there on the wire): such parts are not judged.
        if (part.contains(QChar(0)))
            continue;
        if (const std::optional<quint32> hex = plainHex(part)) {
            if ((colour & 0xffffffu) != (*hex & 0xffffffu))
                fail("colour misread", list, int(i), shown);
            continue;
        }
        // Only blanks, a sign and an "0x" prefix may surround hexadecimal
        // digits; anything else makes the part black.
        bool foreign = false;
        for (const QChar ch : part) {
            const char16_t c = ch.toLower().unicode();
            const bool hexDigit = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
            foreign = foreign || !(hexDigit || ch.isSpace() || c == u'x' || c == u'+');
        }
        if ((foreign || part.trimmed().isEmpty()) && colour != 0xff000000u)
            fail("colour of no number not black", list, int(i), shown);
    }
}

void checkLabel(const QString &text, double share, int flow, int symmetry)
{
    const QString where = QStringLiteral("symmetry %1 flow %2").arg(symmetry).arg(flow);
    if (!text.endsWith(QStringLiteral(" cm/s")))
        fail("label unit", where, 0, text);
    bool number = false;
    const qint64 shown = text.chopped(5).toLongLong(&number);
    if (!number)
        fail("label not whole", where, 0, text);
    const double exact = share * double(flow) / 10.0;
    // The float's rounding of the share, the flow and the two steps: a few
    // parts in 10^7, and the truncation may then land one lower.
    if (std::fabs(double(shown) - std::trunc(exact)) > 1.0 + std::fabs(exact) * 1e-6)
        fail("label velocity", where, 0, text);
    if (shown != 0 && (shown < 0) != (exact < 0))
        fail("label sign", where, 0, text);
    if (symmetry == 0 && std::abs(flow) < (1 << 24) && shown != flow / 10)
        fail("label without baseline", where, 0, text);
}

void checkScaleLabels(int symmetry, int flow)
{
    const float baseline = ColorScaleText::baseline(symmetry);
    checkLabel(ColorScaleText::topLabel(baseline, flow), 1.0 - symmetry / 100.0, flow, symmetry);
    checkLabel(ColorScaleText::bottomLabel(baseline, flow), 1.0 + symmetry / 100.0, flow, symmetry);
    // The stored flow is a float; cut back it is the flow again where a float
    // holds it exactly, and never out of the int range.
    const int back = ColorScaleText::flowAsInt(float(flow));
    if (std::abs(flow) < (1 << 24) ? back != flow : std::fabs(double(back) - double(flow)) > 256.0)
        fail("flow cut", QStringLiteral("flow %1").arg(flow), symmetry, QString::number(back));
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

    if (MModeSpeedText::entries(options) != entries)
        fail("speed entries", options, index, QString::number(entries.size()));
    checkSpeed(options, entries, index);
    for (const int i : {-1, 0, count - 1, count})
        checkSpeed(options, entries, i);

    checkColours(options);

    const int flows[] = {entries.at(0).toInt(), count > 1 ? entries.at(1).toInt() : 0,
        std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};
    for (const int symmetry : {index, 0, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
        for (const int flow : flows)
            checkScaleLabels(symmetry, flow);
    }
    return 0;
}
