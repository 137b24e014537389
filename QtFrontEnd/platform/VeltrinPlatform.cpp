#include "VeltrinPlatform.h"

#include <QtGlobal>

#include <cstring>

bool VeltrinPlatform::hasPlatformArgument(int argc, const char *const *argv)
{
    // Qt takes the argument after "-platform" as the platform and ignores a
    // "-platform" with nothing after it.
    for (int i = 1; i + 1 < argc; ++i) {
        if (argv[i] && (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0))
            return true;
    }
    return false;
}

QByteArray VeltrinPlatform::platformString(const QSize &screenSize)
{
    return QByteArray(Key) + ":size=" + QByteArray::number(screenSize.width()) + 'x'
        + QByteArray::number(screenSize.height());
}

bool VeltrinPlatform::makeDefault(int argc, const char *const *argv, const QSize &screenSize)
{
    if (hasPlatformArgument(argc, argv))
        return false;
    qputenv("QT_QPA_PLATFORM", platformString(screenSize));
    return true;
}
