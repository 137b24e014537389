#pragma once

#include <QString>
#include <string>

// Every fixed absolute path of the device ("/etc/debug.level", "/tmp/qtstartup",
// "/sys/...", "/dev/...") is opened through here. On the device VELTRIN_ROOT is
// unset and paths stay as they are; tests and the simulator set it to a folder
// that holds the files, fixtures and stub tools they need.
class DeviceRoot
{
public:
    // The folder from VELTRIN_ROOT, without a trailing slash; empty on the device.
    static QString root();
    static bool isSet();

    // devicePath under the root. Relative paths are returned unchanged.
    static QString path(const QString &devicePath);
    static std::string path(const char *devicePath);
    // The inverse, for paths read back from the disk: a path under the root
    // as the device names it ("<root>/home/root/x" is "/home/root/x"). Any
    // other path is returned unchanged.
    static QString devicePath(const QString &path);

    // A POSIX shared-memory name ("/fb.yuv") with the prefix from
    // VELTRIN_SHM_PREFIX, so that parallel tests each get their own objects.
    static QString shmName(const QString &name);
    static std::string shmName(const char *name);
};
