#include "VeltrinFbScreen.h"

#include "CpfLog.h"

#include <QtFbSupport/private/qfbbackingstore_p.h>
#include <QtFbSupport/private/qfbwindow_p.h>

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <utility>

namespace {
// The widgets were laid out for a screen on which a point is a pixel (the
// device's former Qt took 72 dpi when the panel reports no size). Reporting
// the same number as the base keeps Qt from scaling the whole user interface.
constexpr qreal ScreenDpi = 72.0;

bool parseSize(const QString &text, QSize &size)
{
    const QStringList parts = text.split(QLatin1Char('x'));
    if (parts.size() != 2)
        return false;
    bool okW = false;
    bool okH = false;
    const int w = parts[0].toInt(&okW);
    const int h = parts[1].toInt(&okH);
    // 8192 is far beyond any panel; it keeps a typo from allocating gigabytes.
    if (!okW || !okH || w <= 0 || h <= 0 || w > 8192 || h > 8192)
        return false;
    size = QSize(w, h);
    return true;
}
} // namespace

VeltrinFbScreen::Options VeltrinFbScreen::Options::parse(const QStringList &parameters)
{
    Options options;
    for (const QString &parameter : parameters) {
        const qsizetype eq = parameter.indexOf(QLatin1Char('='));
        const QString key = eq < 0 ? parameter : parameter.left(eq);
        const QString value = eq < 0 ? QString() : parameter.mid(eq + 1);
        if (key == QLatin1String("size")) {
            if (!parseSize(value, options.size))
                CPF_LOG(WARN, "VeltrinFbScreen") << "Ignoring screen size '" << value << "', using "
                                                 << options.size.width() << "x" << options.size.height();
        } else if (key == QLatin1String("fb") && !value.isEmpty()) {
            options.device = value;
        } else {
            CPF_LOG(WARN, "VeltrinFbScreen") << "Ignoring platform parameter '" << parameter << "'";
        }
    }
    return options;
}

VeltrinFbScreen::VeltrinFbScreen(const Options &options) : m_deviceName(options.device)
{
    mGeometry = QRect(QPoint(0, 0), options.size);
    m_cursor = std::make_unique<VeltrinCursor>(this);
}

VeltrinFbScreen::~VeltrinFbScreen() = default;

bool VeltrinFbScreen::initialize()
{
    const QSize size = mGeometry.size();
    mDepth = 32;
    mFormat = QImage::Format_ARGB32_Premultiplied;
    mPhysicalSize = QSizeF(size.width() * 25.4 / ScreenDpi, size.height() * 25.4 / ScreenDpi);
    initializeCompositor();
    // A new QImage holds whatever the allocator gave it.
    mScreenImage.fill(Qt::transparent);
    m_mirror.open(m_deviceName, size);
    // The first redraw paints the whole screen, so the framebuffer loses
    // whatever was on it before the front end started.
    setDirty(mGeometry);
    return true;
}

QFbScreen::Flags VeltrinFbScreen::flags() const
{
    // Every window of the front end places itself; the first one is the main
    // window only in the ordinary run.
    return DontForceFirstWindowToFullScreen;
}

QDpi VeltrinFbScreen::logicalDpi() const
{
    return QDpi(ScreenDpi, ScreenDpi);
}

QDpi VeltrinFbScreen::logicalBaseDpi() const
{
    return QDpi(ScreenDpi, ScreenDpi);
}

void VeltrinFbScreen::addWindow(QFbWindow *window)
{
    QFbScreen::addWindow(window);
    m_cursor->windowStackChanged();
}

void VeltrinFbScreen::removeWindow(QFbWindow *window)
{
    QFbScreen::removeWindow(window);
    m_cursor->forgetWindow(window->window());
    m_cursor->windowStackChanged();
}

void VeltrinFbScreen::raise(QFbWindow *window)
{
    QFbScreen::raise(window);
    m_cursor->windowStackChanged();
}

void VeltrinFbScreen::lower(QFbWindow *window)
{
    QFbScreen::lower(window);
    m_cursor->windowStackChanged();
}

VeltrinFbScreen *VeltrinFbScreen::primary()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? dynamic_cast<VeltrinFbScreen *>(screen->handle()) : nullptr;
}

bool VeltrinFbScreen::event(QEvent *event)
{
    // QFbScreen clears its "update pending" flag after doRedraw() returns,
    // which would swallow a redraw scheduled by a slot of frameBufferUpdated().
    // doRedraw() clears it first instead.
    if (event->type() == QEvent::UpdateRequest) {
        doRedraw();
        return true;
    }
    return QFbScreen::event(event);
}

QRegion VeltrinFbScreen::doRedraw()
{
    mUpdatePending = false;
    // Taken before anything is emitted: regions dirtied from a slot belong to
    // the next redraw.
    const QRect screenRect(QPoint(0, 0), mGeometry.size());
    const QRegion region = std::exchange(mRepaintRegion, QRegion()) & screenRect;
    if (region.isEmpty())
        return region;

    // Bottom to top, each window is blended over what is below it, so that
    // translucent dialogs and pop-ups show the main window through them. Where
    // nothing lies below a window yet, blending over a transparent screen is a
    // plain copy, which is several times faster: the lowest window at each
    // point is copied, the ones above it blended, and what no window covers
    // is cleared.
    const QPoint screenOffset = mGeometry.topLeft();
    QRegion uncovered = region;
    {
        QPainter painter(&mScreenImage);
        for (qsizetype i = mWindowStack.size() - 1; i >= 0; --i) {
            QFbWindow *window = mWindowStack.at(i);
            QFbBackingStore *store = window->backingStore();
            if (!store || !window->window()->isVisible())
                continue;
            const QRect windowRect = window->geometry().translated(-screenOffset);
            if (!windowRect.intersects(region.boundingRect()))
                continue;
            store->lock();
            const QImage image = store->image();
            // Between a resize and the next paint the window's image may be
            // smaller than the window; what it lacks counts as uncovered.
            const QPoint origin = windowRect.topLeft();
            const QRect drawn = QRect(origin, image.size()) & windowRect;
            const QRegion target = region & drawn;
            const QRegion copied = target & uncovered;
            const QRegion blended = target - copied;
            uncovered -= drawn;
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            for (const QRect &rect : copied)
                painter.drawImage(rect, image, rect.translated(-origin));
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            for (const QRect &rect : blended)
                painter.drawImage(rect, image, rect.translated(-origin));
            store->unlock();
        }
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect &rect : uncovered)
            painter.fillRect(rect, Qt::transparent);
        // The pointer over everything, within the redrawn region only: what
        // lies outside it keeps the pointer drawn there before, or its
        // absence.
        const QRect pointer = m_cursor->area();
        if (pointer.intersects(region.boundingRect())) {
            painter.setClipRegion(region);
            m_cursor->draw(painter);
        }
    }

    m_mirror.write(mScreenImage, region);
    emit frameBufferUpdated(region);
    return region;
}
