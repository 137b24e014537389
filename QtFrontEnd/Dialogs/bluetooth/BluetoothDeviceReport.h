#pragma once

#include <QString>

#include <optional>

// A device the Bluetooth daemon describes as "identifier,name[,type]": the
// identifier (an address such as "C4:7C:8D:6A:21:0F"), the name and the
// label the device lists show.
struct BluetoothDeviceReport {
    QString identifier;
    QString name;
    QString label;

    // Nothing for a text with fewer than two fields; empty fields count.
    static std::optional<BluetoothDeviceReport> read(const QString &text);
    // "name : identifier", or "UNKNOWN  : identifier" for a name shorter
    // than two characters.
    static QString labelFor(const QString &identifier, const QString &name);
};
