#pragma once

#include <QRecursiveMutex>

// The settings cache is used from the GUI thread and from worker threads
// (the WiFi manager's): one lock guards the registry and every entry's value
// and limits. Signals are emitted outside it.
QRecursiveMutex &settingsCacheMutex();

class SettingsLocker
{
public:
    SettingsLocker() { settingsCacheMutex().lock(); }
    ~SettingsLocker() { settingsCacheMutex().unlock(); }
    SettingsLocker(const SettingsLocker &) = delete;
    SettingsLocker &operator=(const SettingsLocker &) = delete;
};
