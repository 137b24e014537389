#pragma once

#include <qpa/qplatformintegration.h>

#include <QStringList>

#include <memory>

class VeltrinFbScreen;

// Headless integration on the one composed screen: Qt's framebuffer windows
// and backing stores, the Unix event dispatcher and fontconfig fonts. It opens
// no input devices; keys come from the hardware monitor and are posted by the
// keypad window.
class VeltrinPlatformIntegration : public QPlatformIntegration
{
public:
    explicit VeltrinPlatformIntegration(const QStringList &parameters);
    ~VeltrinPlatformIntegration() override;

    void initialize() override;
    bool hasCapability(Capability capability) const override;

    QPlatformWindow *createPlatformWindow(QWindow *window) const override;
    QPlatformBackingStore *createPlatformBackingStore(QWindow *window) const override;
    QAbstractEventDispatcher *createEventDispatcher() const override;
    QPlatformFontDatabase *fontDatabase() const override;

private:
    VeltrinFbScreen *m_screen; // owned by Qt once added
    std::unique_ptr<QPlatformFontDatabase> m_fontDatabase;
};
