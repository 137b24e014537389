/*
 * Maps device paths and shared-memory names to the ones really used, by putting a root folder or a
 * prefix from the environment in front. The variables are read anew on each call, and the QString
 * versions of path() and shmName() pass through the std::string ones.
 */
#include "DeviceRoot.h"

#include <cstdlib>

namespace {
// "/data//" becomes "/data", and "/" becomes empty, since a root of "/" would turn "/etc/x" into
// "//etc/x".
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

QString DeviceRoot::devicePath(const QString &path)
{
    const QString root = QString::fromStdString(rootStd());
    if (root.isEmpty() || !path.startsWith(root))
        return path;
    if (path.size() == root.size())
        return QStringLiteral("/");
    // "<root>x" is no path under the root, only one that shares its prefix.
    return path.at(root.size()) == QLatin1Char('/') ? path.mid(root.size()) : path;
}

QString DeviceRoot::shmName(const QString &name)
{
    return QString::fromStdString(shmName(name.toStdString().c_str()));
}

// With the prefix "t1_", "/fb.yuv" becomes "/t1_fb.yuv" and "fb.yuv" becomes "t1_fb.yuv".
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
