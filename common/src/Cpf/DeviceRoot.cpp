#include "DeviceRoot.h"

#include <cstdlib>

namespace {
std::string rootStd()
{
    const char *env = std::getenv("VELTRIN_ROOT");
    std::string root = env ? env : "";
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    if (root == "/")
        root.clear();
    return root;
}
} // namespace

QString DeviceRoot::root()
{
    return QString::fromStdString(rootStd());
}

bool DeviceRoot::isSet()
{
    return !rootStd().empty();
}

QString DeviceRoot::path(const QString &devicePath)
{
    return QString::fromStdString(path(devicePath.toStdString().c_str()));
}

std::string DeviceRoot::path(const char *devicePath)
{
    std::string p = devicePath ? devicePath : "";
    if (p.empty() || p.front() != '/')
        return p;
    return rootStd() + p;
}

QString DeviceRoot::shmName(const QString &name)
{
    return QString::fromStdString(shmName(name.toStdString().c_str()));
}

std::string DeviceRoot::shmName(const char *name)
{
    std::string n = name ? name : "";
    const char *prefix = std::getenv("VELTRIN_SHM_PREFIX");
    if (!prefix || !*prefix)
        return n;
    // A shared-memory name is one slash and a plain name: the prefix goes
    // right after the slash.
    if (!n.empty() && n.front() == '/')
        return "/" + std::string(prefix) + n.substr(1);
    return std::string(prefix) + n;
}
