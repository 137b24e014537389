/*
 * Creates the platform integration when Qt asks for this platform's key, in upper or lower case,
 * and answers null otherwise.
 */
#include "VeltrinPlatformPlugin.h"

#include "VeltrinPlatform.h"
#include "VeltrinPlatformIntegration.h"

QPlatformIntegration *VeltrinPlatformPlugin::create(const QString &key, const QStringList &parameters)
{
    if (key.compare(QLatin1String(VeltrinPlatform::Key), Qt::CaseInsensitive) != 0)
        return nullptr;
    return new VeltrinPlatformIntegration(parameters);
}
