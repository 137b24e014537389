/*
 * Carries a key and its text under a user type until retyped.
 */
#include "VirtualKeyEvent.h"

VirtualKeyEvent::VirtualKeyEvent(const int &key, const QString &text)
    : QKeyEvent(Type, key, Qt::NoModifier, text, false, 1)
{
}

VirtualKeyEvent::~VirtualKeyEvent() = default;

QKeyEvent *VirtualKeyEvent::toKeyPressEvent()
{
    // Overwrites QEvent's protected type field, so no copy is made.
    t = QEvent::KeyPress;
    return this;
}
