#include "WifiSettings.h"

#include "CpfLog.h"

WifiSettings *WifiSettings::Instance()
{
    static WifiSettings *const settings = new WifiSettings;
    return settings;
}

void WifiSettings::startupReconnect()
{
    CPF_LOG(DEBUG, "WifiSettings") << "start-up reconnect armed";
}
