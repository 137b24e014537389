#pragma once

#include "FramebufferMirror.h"
#include "VeltrinCursor.h"

#include <QtFbSupport/private/qfbscreen_p.h>

#include <QImage>
#include <QRegion>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

// The front end's one screen: the LCD. It composes every visible top-level
// window (main window, dialogs, pop-ups, on-screen keyboard) bottom to top into
// one premultiplied ARGB32 image, mirrors each redrawn region into the LCD
// framebuffer when that exists, and then reports the region with
// frameBufferUpdated(). The overlay export hangs on that signal: connect it
// directly, read image() (stride image().bytesPerLine(), format
// Format_ARGB32_Premultiplied, so un-premultiply where alpha is neither 0 nor
// 255) and the region is exported right after it was drawn.
class VeltrinFbScreen : public QFbScreen
{
    Q_OBJECT

public:
    // The platform parameters: "size=WxH" (default 800x600) and "fb=<device>"
    // (default "/dev/fb1"), as in "veltrinfb:size=1024x768".
    struct Options {
        QSize size{800, 600};
        QString device{QStringLiteral("/dev/fb1")};

        static Options parse(const QStringList &parameters);
    };

    explicit VeltrinFbScreen(const Options &options);
    ~VeltrinFbScreen() override;

    bool initialize() override;
    Flags flags() const override;
    QString name() const override { return m_deviceName; }
    QDpi logicalDpi() const override;
    QDpi logicalBaseDpi() const override;

    // The framebuffer device as given ("/dev/fb1"), not resolved under the
    // device root: open it through DeviceRoot::path.
    QString deviceName() const { return m_deviceName; }
    // The composed screen, W x H, premultiplied ARGB32.
    const QImage &image() const { return mScreenImage; }
    // The software pointer, composed over the windows (see VeltrinCursor).
    QPlatformCursor *cursor() const override { return m_cursor.get(); }
    VeltrinCursor *pointer() const { return m_cursor.get(); }

    // The window stack changes: the pointer may now lie over another window.
    void addWindow(QFbWindow *window) override;
    void removeWindow(QFbWindow *window) override;
    void raise(QFbWindow *window) override;
    void lower(QFbWindow *window) override;

    // Whether redrawn regions also go to the framebuffer device.
    bool mirrorsFramebuffer() const { return m_mirror.isOpen(); }
    // Whether a region marked dirty waits for the next redraw.
    bool redrawPending() const { return mUpdatePending; }

    // The screen of the running application, or null when it runs on another
    // platform.
    static VeltrinFbScreen *primary();

signals:
    // After every redraw, with the redrawn region in screen coordinates;
    // never empty.
    void frameBufferUpdated(const QRegion &region);
    // The pointer started or stopped showing, or shows another shape (a move
    // alone is not reported): pointer()->shownShape() says what it shows.
    void pointerChanged();

protected:
    QRegion doRedraw() override;
    bool event(QEvent *event) override;

private:
    QString m_deviceName;
    FramebufferMirror m_mirror;
    std::unique_ptr<VeltrinCursor> m_cursor;
};
