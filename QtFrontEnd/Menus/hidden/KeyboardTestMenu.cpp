/*
 * Offers a key for the main keypad and, if the model has one, the side keypad; both open the same
 * dialog class in a different test mode. Each slot passes the index it receives on to Install().
 */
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
    auto *opened = new KeyboardTestDialog(KeyboardTestDialog::MAIN_KEYBOARD_TEST);
    // A dialog that fails to install is deleted here, as this menu keeps no pointer to it.
    if (!opened->Install(index, true))
        opened->deleteLater();
}

void KeyboardTestMenu::testSideKeyboard(int index)
{
    auto *opened = new KeyboardTestDialog(KeyboardTestDialog::SIDE_KEYBOARD_TEST);
    if (!opened->Install(index, true))
        opened->deleteLater();
}
