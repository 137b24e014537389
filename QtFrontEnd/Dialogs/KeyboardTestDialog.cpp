/*
 * Shows one keypad picture and shades its keys from an application-wide event filter. The
 * constructor picks the keypad and installs the filter only if there is one. eventFilter then
 * notes each press and passes presses and matched releases on to the picture.
 */
#include "KeyboardTestDialog.h"

#include "KeyPadWidget.h"
#include "MyDialog.h"
#include "Veltrin.h"
#include "VeltrinApplication.h"

#include <QApplication>
#include <QKeyEvent>

namespace {
QString titleOf(KeyboardTestDialog::KeyboardTestType type)
{
    return type == KeyboardTestDialog::MAIN_KEYBOARD_TEST ? QStringLiteral("Main Keyboard Test")
                                                          : QStringLiteral("Side Keyboard Test");
}
} // namespace

KeyboardTestDialog::KeyboardTestDialog(KeyboardTestType type)
    : SmartDialog(titleOf(type), DialogField::OPAQUE, false, true)
{
    if (type == MAIN_KEYBOARD_TEST)
        m_keyPad = new KeyPadWidget(Veltrin::getKeyboardFile(Veltrin::MAIN_KEYBOARD), false);
    else if (type == SIDE_KEYBOARD_TEST && Veltrin::hasSideKeyboard())
        m_keyPad = new KeyPadWidget(Veltrin::getKeyboardFile(Veltrin::SIDE_KEYBOARD), false);

    if (!m_keyPad) {
        VeltrinApplication::setAudio(AUDIO_ERROR);
        deleteLater();
        return;
    }
    dialogWindow()->addToLayout(m_keyPad);
    // Comes after the early return, so a dialog without a keypad never takes the application's
    // keys.
    qApp->installEventFilter(this);
}

bool KeyboardTestDialog::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const bool press = event->type() == QEvent::KeyPress;
        if (press)
            m_pressed.insert(key);
        // Taken either way; a release without its press (the opening key's)
        // would mark a key as working that the test never saw pressed.
        if (m_keyPad && (press || m_pressed.contains(key)))
            m_keyPad->shadeKey(key, press);
        // True ends the event here, even for a release that was not shaded; other event types go
        // on to their receivers.
        return true;
    }
    default: return false;
    }
}
