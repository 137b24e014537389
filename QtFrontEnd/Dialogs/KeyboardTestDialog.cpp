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
    qApp->installEventFilter(this);
}

bool KeyboardTestDialog::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (m_keyPad)
            m_keyPad->shadeKey(static_cast<QKeyEvent *>(event)->key(), event->type() == QEvent::KeyPress);
        return true;
    default: return false;
    }
}
