/*
 * Chooses the process's wireless interface and holds the variant that answers from files. With a
 * device root set, the networks and the link come from two tab-separated tables that are read
 * again for each request, so a change to a file shows in the next answer. Without one, the object
 * comes from makeIwWirelessInterface().
 */
#include "WirelessInterface.h"

#include "DeviceRoot.h"

#include <QFile>

#include <memory>

std::unique_ptr<WirelessInterface> makeIwWirelessInterface();

namespace {

// Splits at tabs only, so an SSID may hold spaces, and two tabs in a row give an empty field that
// keeps later columns in place. A file that cannot be opened gives no rows, which callers take as
// no networks or no link.
QList<QByteArrayList> readTable(const char *devicePath)
{
    QList<QByteArrayList> rows;
    QFile file(DeviceRoot::path(QString::fromLatin1(devicePath)));
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    const QByteArrayList lines = file.readAll().split('\n');
    for (const QByteArray &line : lines)
        if (!line.isEmpty())
            rows << line.split('\t');
    return rows;
}

// Answers from the stand-in's files under the device root.
class StandInWirelessInterface : public WirelessInterface
{
public:
    int kernelVersion() override { return 22; }

    bool scan(QList<WirelessScanRecord> &records) override
    {
        records.clear();
        for (const QByteArrayList &row : readTable(WirelessStandIn::kNetworks)) {
            if (row.value(4) == "1")
                continue; // a hidden network answers only probes by name
            WirelessScanRecord record;
            record.essid = row.value(0);
            record.hasKey = true;
            // An open network also has hasKey set; the flags tell the two apart: "1" gives 0,
            // anything else, a missing column included, gives 0x8000.
            record.keyFlags = row.value(1) == "1" ? 0u : kEncodeDisabled;
            records << record;
        }
        return true;
    }

    bool accessPointAndEssid(QByteArray &essid) override
    {
        // Without a link file, value(0) yields an empty row and so an empty name: being unjoined
        // is an answer here, not a failure.
        const QByteArrayList link = readTable(WirelessStandIn::kLink).value(0);
        essid = link.value(0);
        return true;
    }

    bool statistics(QByteArray &printed) override
    {
        const QByteArrayList link = readTable(WirelessStandIn::kLink).value(0);
        if (link.isEmpty())
            return false;
        printed = "Quality=" + link.value(1) + "/100  Signal level=-50 dBm  Noise level=-95 dBm";
        return true;
    }

    bool bitrate(QByteArray &printed) override
    {
        if (readTable(WirelessStandIn::kLink).isEmpty())
            return false;
        printed = "54 Mb/s";
        return true;
    }

    bool ipv4Address(QByteArray &address) override
    {
        const QByteArrayList link = readTable(WirelessStandIn::kLink).value(0);
        address = link.value(2);
        return !address.isEmpty();
    }
};

} // namespace

WirelessInterface &WirelessInterface::instance()
{
    // The choice is made once, at the first call, so the device root must be set before then.
    static const std::unique_ptr<WirelessInterface> interface = DeviceRoot::isSet()
        ? std::unique_ptr<WirelessInterface>(new StandInWirelessInterface)
        : makeIwWirelessInterface();
    return *interface;
}
