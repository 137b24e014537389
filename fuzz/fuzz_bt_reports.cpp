// Feeds arbitrary Bluetooth device reports ("identifier,name[,type]") to the
// reader the Bluetooth page lists devices with: never a crash; a report is
// read exactly when it holds a comma; the identifier is the text before the
// first comma and the label ends with it, after " : ".

#include "BluetoothDeviceReport.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace {
void fail(const char *why)
{
    std::fprintf(stderr, "%s\n", why);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(bytes), qsizetype(size));
    const auto report = BluetoothDeviceReport::read(text);
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (bool(report) != (comma >= 0))
        fail("a report was read or refused against its commas");
    if (!report)
        return 0;
    if (report->identifier != text.left(comma))
        fail("the identifier is not the text before the first comma");
    if (report->identifier.contains(QLatin1Char(',')) || report->name.contains(QLatin1Char(',')))
        fail("a field holds a comma");
    if (!report->label.endsWith(QStringLiteral(" : ") + report->identifier))
        fail("the label does not end with the identifier");
    if ((report->name.size() < 2) != report->label.startsWith(QLatin1String("UNKNOWN  : ")))
        fail("a short name is not shown as unknown");
    return 0;
}
