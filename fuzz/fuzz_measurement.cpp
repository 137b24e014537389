// Feeds arbitrary settings texts, scales, lines, values, sides and strip
// heights to the formatter of the measurement labels, and arbitrary lengths
// to the caliper tables. A label must never carry "inf" or "nan": every
// number a vet reads is either a number or "--".

#include "MeasurementFormat.h"
#include "Tables.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QLineF>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// Any bit pattern, so that infinities, NaNs and denormals come up as often
// as ordinary numbers.
float anyFloat(FuzzedDataProvider &data)
{
    const uint32_t bits = data.ConsumeIntegral<uint32_t>();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

QString anyText(FuzzedDataProvider &data)
{
    return QString::fromStdString(data.ConsumeRandomLengthString(64));
}

// One of the texts the unit sends, or anything: a scan mode or units text
// made of random bytes would almost never reach the strip or the units.
QString oneOfOrAny(FuzzedDataProvider &data, std::initializer_list<const char *> known)
{
    const std::size_t pick = data.ConsumeIntegralInRange<std::size_t>(0, known.size());
    return pick < known.size() ? QString::fromLatin1(known.begin()[pick]) : anyText(data);
}

void check(const QString &text)
{
    const QString lower = text.toLower();
    if (lower.contains(QLatin1String("inf")) || lower.contains(QLatin1String("nan"))) {
        std::fprintf(stderr, "not a number on a label: %s\n", text.toUtf8().constData());
        std::abort();
    }
}

void quiet(QtMsgType, const QMessageLogContext &, const QString &)
{
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    static const bool installed = (qInstallMessageHandler(quiet), true);
    (void)installed;
    FuzzedDataProvider data(bytes, size);

    MeasurementFormat::Reading reading;
    reading.scanMode = oneOfOrAny(data, {"B", "B+M", "PW", "CD"});
    reading.mModeSpeedOptions = oneOfOrAny(data, {"2,4,8", "0,0"});
    reading.baseline = oneOfOrAny(data, {"-29:29", "0:0"});
    reading.distanceUnits = oneOfOrAny(data, {"mm", "cm", "inches"});
    reading.mModeSpeedIndex = data.ConsumeIntegral<int>();
    reading.pwdSpeed = data.ConsumeIntegral<int>();
    reading.scale = anyFloat(data);
    reading.paneWidth = data.ConsumeIntegral<int>();
    const QLineF line(anyFloat(data), anyFloat(data), anyFloat(data), anyFloat(data));
    const float value = anyFloat(data);
    const bool valueGiven = data.ConsumeBool();
    const int side = data.ConsumeIntegralInRange(-1, 5);
    const float stripHeight = anyFloat(data);
    // A table with points when one is picked: the only kind a drawing gets.
    const int pick = data.ConsumeIntegralInRange(-1, Tables::s_tableCount - 1);
    const Table *table = pick >= 0 ? &Tables::s_tables[pick] : nullptr;

    check(MeasurementFormat::format(reading, line, value, valueGiven, side, stripHeight, table));
    if (table)
        check(table->getValue(anyFloat(data), data.ConsumeIntegralInRange(0, 3)));
    return 0;
}
