#include "KeyboardTestMenu.h"

#include "KeyboardTestDialog.h"
#include "SignalSoftKey.h"
#include "Veltrin.h"

KeyboardTestMenu::KeyboardTestMenu() : SoftKeyBar(true)
{
    add(new SignalSoftKey(QStringLiteral("Main"), this, SLOT(testMainKeyboard(int))));
    if (Veltrin::hasSideKeyboard())
        add(new SignalSoftKey(QStringLiteral("Side"), this, SLOT(testSideKeyboard(int))));
}

bool KeyboardTestMenu::helpPage(QString &topic, QString &anchor) const
{
    topic = QStringLiteral("KeyboardTestMenu");
    anchor.clear();
    return true;
}

void KeyboardTestMenu::testMainKeyboard(int index)
{
    (new KeyboardTestDialog(KeyboardTestDialog::MAIN_KEYBOARD_TEST))->Install(index, true);
}

void KeyboardTestMenu::testSideKeyboard(int index)
{
    (new KeyboardTestDialog(KeyboardTestDialog::SIDE_KEYBOARD_TEST))->Install(index, true);
}
