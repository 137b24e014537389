#pragma once

#include <QByteArray>
#include <QSize>

// Starting QtFrontEnd on its own screen.
//
// The front end always runs on the "veltrinfb" platform, headless, whatever
// QT_QPA_PLATFORM a desktop session has set; only an explicit "-platform"
// argument overrides it, for diagnosis. The platform is linked in statically,
// so the executable imports it in one of its sources and chooses it before
// the application object exists:
//
//     #include "VeltrinPlatform.h"
//     #include <QtPlugin>
//
//     Q_IMPORT_PLUGIN(VeltrinPlatformPlugin)
//
//     int main(int argc, char **argv)
//     {
//         ...
//         VeltrinPlatform::makeDefault(argc, argv, QSize(Veltrin::getScreenWidth(), Veltrin::getScreenHeight()));
//         VeltrinApplication app(argc, argv);
//         ...
//     }
//
// Without the Q_IMPORT_PLUGIN line Qt stops with "could not find the Qt
// platform plugin "veltrinfb"". The screen itself, for the overlay export, is
// VeltrinFbScreen::primary().
namespace VeltrinPlatform {

inline constexpr char Key[] = "veltrinfb";

// Whether argv names a platform the way Qt reads it: "-platform" or
// "--platform" followed by one more argument.
bool hasPlatformArgument(int argc, const char *const *argv);

// The platform for a screen of this size, such as "veltrinfb:size=800x600".
QByteArray platformString(const QSize &screenSize);

// Sets QT_QPA_PLATFORM to platformString(screenSize) unless argv names a
// platform; returns whether it did.
bool makeDefault(int argc, const char *const *argv, const QSize &screenSize);

} // namespace VeltrinPlatform
