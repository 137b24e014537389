#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A device root of the test's own: a temporary folder set as VELTRIN_ROOT for
// as long as the object lives, with helpers to lay out device files.
class TestDeviceRoot
{
public:
    TestDeviceRoot();
    ~TestDeviceRoot();

    QString path() const { return m_dir.path(); }
    // devicePath ("/etc/debug.level") as it lies under this root.
    QString file(const QString &devicePath) const { return m_dir.path() + devicePath; }
    bool writeFile(const QString &devicePath, const QByteArray &content) const;
    QByteArray readFile(const QString &devicePath) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious;
};
