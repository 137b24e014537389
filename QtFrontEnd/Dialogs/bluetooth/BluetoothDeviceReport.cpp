/*
 * Turns a comma-separated device text into identifier, name and display label, and gives nothing
 * when the text has no comma.
 */
#include "BluetoothDeviceReport.h"

#include <QStringList>

std::optional<BluetoothDeviceReport> BluetoothDeviceReport::read(const QString &text)
{
    // Empty parts are kept, so "AA," still yields two fields, with an empty name that is labelled
    // UNKNOWN.
    const QStringList fields = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (fields.size() < 2)
        return std::nullopt;
    BluetoothDeviceReport report;
    report.identifier = fields.at(0);
    report.name = fields.at(1);
    report.label = labelFor(report.identifier, report.name);
    return report;
}

QString BluetoothDeviceReport::labelFor(const QString &identifier, const QString &name)
{
    if (name.size() < 2)
        return QStringLiteral("UNKNOWN  : ") + identifier;
    return name + QStringLiteral(" : ") + identifier;
}
