#pragma once

#include <QObject>

// The WiFi manager: keeps the WiFi or direct network of the saved settings
// up.
class WifiSettings : public QObject
{
    Q_OBJECT

public:
    static WifiSettings *Instance();

    // Arms the reconnect of the saved WiFi mode after start-up.
    void startupReconnect();

private:
    WifiSettings() = default;
};
