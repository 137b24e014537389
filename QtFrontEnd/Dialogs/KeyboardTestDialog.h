#pragma once

#include "SmartDialog.h"

#include <QSet>

class KeyPadWidget;

// The keyboard test: a picture of one keypad on which every key pressed is
// outlined black and white, and every key released dark blue and blue, so
// the blue outlines record the keys that worked. While it is open it takes
// every key press and release of the application (after the model's key
// translation), so no key reaches anything else and none ends the test; it
// goes when the handlers are deleted another way, as on closing the lid. A
// release outlines its key only when the test saw the key's press: the key
// that opened the test is released after it came up, and has not been tested.
class KeyboardTestDialog : public SmartDialog
{
    Q_OBJECT

public:
    enum KeyboardTestType { MAIN_KEYBOARD_TEST = 0, SIDE_KEYBOARD_TEST = 1 };

    // A type whose keypad the model lacks beeps and deletes the dialog at the
    // next turn of the event loop.
    explicit KeyboardTestDialog(KeyboardTestType type);

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Null for a type without a keypad.
    KeyPadWidget *keyPad() const { return m_keyPad; }

    // A service or test screen: it works on no exam.
    Closing closesWithExam() const override { return Closing::Stays; }

private:
    KeyPadWidget *m_keyPad = nullptr;
    // The keys pressed since the test came up.
    QSet<int> m_pressed;
};
