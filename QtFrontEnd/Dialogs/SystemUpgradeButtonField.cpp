/*
 * Derives a version from a package's file name, shows it as the button's caption and keeps it for
 * the dialog. The inner button's click is passed on as the row's own signal, so a receiver finds
 * the row itself as sender().
 */
#include "SystemUpgradeButtonField.h"

#include <QPushButton>
#include <QRegularExpression>

SystemUpgradeButtonField::SystemUpgradeButtonField(
    const QString &modelId, const QString &directory, const QString &fileName)
    : ButtonField(QStringList{versionOf(modelId, fileName)}, false),
      m_version(versionOf(modelId, fileName)),
      m_directory(directory)
{
    connect(buttons().constFirst(), &QPushButton::clicked, this, &SystemUpgradeButtonField::clicked);
}

// For model "ABC", "abc-2.1.tar" gives "2.1". With an empty model id the prefix step is skipped
// and only the ending is removed.
QString SystemUpgradeButtonField::versionOf(const QString &modelId, const QString &fileName)
{
    QString version = fileName;
    if (!modelId.isEmpty())
        version.remove(
            QRegularExpression(QStringLiteral("^%1-").arg(modelId), QRegularExpression::CaseInsensitiveOption));
    version.remove(QRegularExpression(QStringLiteral(".tar$")));
    return version;
}
