/*
 * Points VELTRIN_ROOT at a temporary folder from construction to destruction and maps device paths
 * to files below it. The earlier value is read in the initializer list, before the constructor
 * body overwrites it.
 */
#include "TestDeviceRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TestDeviceRoot::TestDeviceRoot()
    : m_previous(qgetenv("VELTRIN_ROOT")), m_hadPrevious(qEnvironmentVariableIsSet("VELTRIN_ROOT"))
{
    qputenv("VELTRIN_ROOT", QFile::encodeName(m_dir.path()));
}

TestDeviceRoot::~TestDeviceRoot()
{
    // An unset variable and an empty one both read as an empty array, so the flag decides between
    // restoring and unsetting.
    if (m_hadPrevious)
        qputenv("VELTRIN_ROOT", m_previous);
    else
        qunsetenv("VELTRIN_ROOT");
}

bool TestDeviceRoot::writeFile(const QString &devicePath, const QByteArray &content) const
{
    const QString target = file(devicePath);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile f(target);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(content) == content.size();
}

QByteArray TestDeviceRoot::readFile(const QString &devicePath) const
{
    QFile f(file(devicePath));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
