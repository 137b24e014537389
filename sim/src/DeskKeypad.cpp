#include "DeskKeypad.h"

#include <array>

namespace sim {

namespace {
// The device keys a PC keyboard lacks.
constexpr int kFreeze = Qt::Key_F17;
constexpr int kNearMinus = Qt::Key_F13;
constexpr int kNearPlus = Qt::Key_F14;
constexpr int kFarMinus = Qt::Key_F15;
constexpr int kFarPlus = Qt::Key_F16;
constexpr int kPower = Qt::Key_PowerDown;

constexpr int kRecordLid = 0;
constexpr int kRecordPowerButton = 5;

struct Mapping {
    int key;
    bool shift;
    DeskKeypad::Action action;
};

constexpr std::array kMappings = {
    Mapping{Qt::Key_Space, false, {DeskKeypad::KEY, kFreeze, 0}},
    Mapping{Qt::Key_Space, true, {DeskKeypad::KEY, kFreeze, 0}},
    Mapping{Qt::Key_PageUp, true, {DeskKeypad::KEY, kFarPlus, 0}},
    Mapping{Qt::Key_PageDown, true, {DeskKeypad::KEY, kFarMinus, 0}},
    Mapping{Qt::Key_Insert, false, {DeskKeypad::KEY, kNearPlus, 0}},
    Mapping{Qt::Key_Insert, true, {DeskKeypad::KEY, kNearMinus, 0}},
    Mapping{Qt::Key_Escape, false, {DeskKeypad::KEY, kPower, 0}},
    Mapping{Qt::Key_F1, true, {DeskKeypad::RECORD, kRecordLid, 1}},
    Mapping{Qt::Key_F2, true, {DeskKeypad::RECORD, kRecordLid, 0}},
    Mapping{Qt::Key_F3, true, {DeskKeypad::RECORD, kRecordPowerButton, 1}},
    Mapping{Qt::Key_F4, true, {DeskKeypad::RFID, 0, 0}},
    Mapping{Qt::Key_F5, true, {DeskKeypad::STICK, 0, 0}},
    // Modifiers alone are no device keys, except the two the keypad has.
    Mapping{Qt::Key_Shift, false, {}},
    Mapping{Qt::Key_Shift, true, {}},
    Mapping{Qt::Key_Meta, false, {}},
    Mapping{Qt::Key_AltGr, false, {}},
    Mapping{Qt::Key_CapsLock, false, {}},
};
} // namespace

DeskKeypad::Action DeskKeypad::translate(int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    for (const Mapping &m : kMappings) {
        if (m.key == key && m.shift == shift)
            return m.action;
    }
    // The keypad sends every letter as Qt's upper-case code ('A'), the front
    // end gives it lower-case text, and the workflows bind those codes;
    // digits and punctuation are their own codes.
    if (text.size() == 1 && text.at(0).unicode() > 0x20 && text.at(0).unicode() < 0x7F) {
        const QChar c = text.at(0);
        return {KEY, c >= u'a' && c <= u'z' ? c.toUpper().unicode() : c.unicode(), 0};
    }
    return {KEY, key, 0};
}

} // namespace sim
