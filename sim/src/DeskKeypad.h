#pragma once

#include <QString>
#include <Qt>

#include <cstdint>

namespace sim {

// The device's keypad on a PC keyboard, for the devsim screen window: what
// the hardware monitor sends for a PC key press. The keypad delivers plain Qt
// key codes, and most device keys reuse the codes of PC keys ("[" is Save,
// Home is Home, Page Up is Gain +), so those pass unchanged; the keys a PC
// lacks have a stand-in, and Shift with F1-F3 sends status records instead.
//
//   F1-F12             soft keys         Space              Freeze
//   arrows, Enter      arrows, Select    Page Up / Down     Gain + / -
//   Home, End          Home, Full screen Shift+Page Up/Down Far gain + / -
//   Ctrl, Alt          Help, Patient     Insert, Shift+Ins  Near gain + / -
//   Delete             Annotate          Escape             Power key
//   Scroll Lock, Pause Doppler, Auto     [ \ ] + = - ; '    Save, Record,
//   letters, digits    A-Z codes, digits                    Caliper, Review,
//                                                           Depth + / -, B/B+M, Zoom
//   Shift+F1 / F2      lid closed / open (record 0)
//   Shift+F3           power button (record 5)
//   Shift+F4           an RFID reader's tag (kSampleTag) through the Bluetooth daemon
//   Shift+F5           the stand-in stick kDeskStick plugged, or pulled when it is in
struct DeskKeypad {
    enum Kind { NONE, KEY, RECORD, RFID, STICK };
    // The tag the desk's RFID key reads, as a reader sends an animal's
    // ear tag.
    static constexpr char kSampleTag[] = "9820001234";
    // The volume label of the stick the desk's stick key plugs and pulls.
    static constexpr char kDeskStick[] = "STICK";
    struct Action {
        Kind kind = NONE;
        int32_t code = 0; // key code, or record id
        int32_t value = 0; // record value
    };

    // key and modifiers as the PC window reports them, text the typed text.
    static Action translate(int key, Qt::KeyboardModifiers modifiers, const QString &text);
};

} // namespace sim
