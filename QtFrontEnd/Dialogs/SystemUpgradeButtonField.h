#pragma once

#include "ButtonField.h"

// One upgrade package as a dialog row: a push button showing the package's
// version.
class SystemUpgradeButtonField : public ButtonField
{
    Q_OBJECT

public:
    // fileName: "<model id>-<version>.tar" in directory.
    SystemUpgradeButtonField(const QString &modelId, const QString &directory, const QString &fileName);

    QString getVersion() const { return m_version; }
    QString directory() const { return m_directory; }

    // The version in a package's file name: without the leading model id and
    // hyphen (in any letter case) and without the trailing ".tar" (exact
    // case, so "ABC-2.1.TAR" keeps it).
    static QString versionOf(const QString &modelId, const QString &fileName);

Q_SIGNALS:
    void clicked();

private:
    QString m_version;
    QString m_directory;
};
