/*
 * Supplies Qt with windows, backing stores, an event dispatcher and fonts from its stock
 * framebuffer and Unix support classes, all around a single screen. The constructor builds that
 * screen from the platform parameters, initialize() sets it up and announces it to Qt, and the
 * destructor withdraws it again.
 */
#include "VeltrinPlatformIntegration.h"

#include "VeltrinFbScreen.h"

#include <QtFbSupport/private/qfbbackingstore_p.h>
#include <QtFbSupport/private/qfbwindow_p.h>
#include <QtGui/private/qgenericunixeventdispatcher_p.h>
#include <QtGui/private/qgenericunixfontdatabase_p.h>
#include <qpa/qwindowsysteminterface.h>

VeltrinPlatformIntegration::VeltrinPlatformIntegration(const QStringList &parameters)
    : m_screen(new VeltrinFbScreen(VeltrinFbScreen::Options::parse(parameters))),
      m_fontDatabase(std::make_unique<QGenericUnixFontDatabase>())
{
}

VeltrinPlatformIntegration::~VeltrinPlatformIntegration()
{
    // Deletes the screen.
    QWindowSystemInterface::handleScreenRemoved(m_screen);
}

void VeltrinPlatformIntegration::initialize()
{
    // The order matters: once the screen is announced, Qt may ask it for its geometry and depth,
    // so it must be set up by then.
    m_screen->initialize();
    QWindowSystemInterface::handleScreenAdded(m_screen);
}

bool VeltrinPlatformIntegration::hasCapability(Capability capability) const
{
    switch (capability) {
    // Tells Qt that pixmaps may be used outside the GUI thread.
    case ThreadedPixmaps: return true;
    case WindowManagement: return false;
    default: return QPlatformIntegration::hasCapability(capability);
    }
}

QPlatformWindow *VeltrinPlatformIntegration::createPlatformWindow(QWindow *window) const
{
    return new QFbWindow(window);
}

QPlatformBackingStore *VeltrinPlatformIntegration::createPlatformBackingStore(QWindow *window) const
{
    return new QFbBackingStore(window);
}

QAbstractEventDispatcher *VeltrinPlatformIntegration::createEventDispatcher() const
{
    return createUnixEventDispatcher();
}

QPlatformFontDatabase *VeltrinPlatformIntegration::fontDatabase() const
{
    return m_fontDatabase.get();
}
