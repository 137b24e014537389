#pragma once

#include <qpa/qplatformintegrationplugin.h>

// The static plugin behind the platform key "veltrinfb". An executable that
// runs on it imports it once: Q_IMPORT_PLUGIN(VeltrinPlatformPlugin).
class VeltrinPlatformPlugin : public QPlatformIntegrationPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QPlatformIntegrationFactoryInterface_iid FILE "veltrinfb.json")

public:
    QPlatformIntegration *create(const QString &key, const QStringList &parameters) override;
};
