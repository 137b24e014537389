#pragma once

#include "Cfg_Settings.h"

// Settings whose values are secrets: never written to a log, whatever the
// reason for the log line.
inline bool Cfg_isSecretSetting(int id)
{
    return id == Cfg_Settings::SAMBA_PASSWORD || id == Cfg_Settings::WIFI_DIRECT_PASSPHRASE;
}

// The text a log line shows for a setting's value.
inline QByteArray Cfg_loggableValue(int id, const QByteArray &value)
{
    return Cfg_isSecretSetting(id) ? QByteArrayLiteral("(hidden)") : value;
}
