#pragma once

#include <QMetaEnum>
#include <QObject>
#include <QString>

// The device keys as Qt key codes, with their names. The keypads, the
// hardware monitor's virtual keypad and the command server all deliver plain
// Qt key codes; several device keys reuse the codes of printable characters
// (Key_Save is "[") or of Qt keys the keypad lacks (Key_Help is Control).
// Lookups prefer these names over Qt's, so "Key_Help" is the device's help key.
class KeyContainer : public QObject
{
    Q_OBJECT

public:
    enum SpecialKeys {
        Key_Select = Qt::Key_Return,
        Key_Super = Qt::Key_Home,
        Key_Fullscreen = Qt::Key_End,
        Key_Help = Qt::Key_Control,
        Key_Patient = Qt::Key_Alt,
        Key_Doppler = Qt::Key_ScrollLock,
        Key_Auto = Qt::Key_Pause,
        Key_Record = '\\',
        Key_Review = '+',
        Key_Annotate = Qt::Key_Delete,
        Key_Bluetooth1 = Qt::Key_Launch1,
        Key_Bluetooth2 = Qt::Key_Launch2,
        Key_Bluetooth3 = Qt::Key_Launch3,
        Key_Bluetooth4 = Qt::Key_Launch4,
        Key_Bluetooth5 = Qt::Key_Launch5,
        Key_Bluetooth6 = Qt::Key_Launch6,
        Key_Bluetooth7 = Qt::Key_Launch7,
        Key_Bluetooth8 = Qt::Key_Launch8,
        Key_Bluetooth9 = Qt::Key_Launch9,
        Key_Bluetooth10 = Qt::Key_LaunchA,
        Key_Caliper = ']',
        Key_DepthPlus = '=',
        Key_DepthMinus = '-',
        Key_Save = '[',
        Key_B_BplusM = ';',
        Key_Zoom = '\'',
        Key_Power = Qt::Key_PowerDown,
        Key_GainMinus = Qt::Key_PageDown,
        Key_GainPlus = Qt::Key_PageUp,
        Key_NearMinus = Qt::Key_F13,
        Key_NearPlus = Qt::Key_F14,
        Key_FarMinus = Qt::Key_F15,
        Key_FarPlus = Qt::Key_F16,
        Key_Freeze = Qt::Key_F17,
    };
    Q_ENUM(SpecialKeys)

    // The letters as the keypad types them: lower-case codes (Qt's own
    // Key_A ... Key_Z are the upper-case codes).
    enum AlphaKeys {
        Key_A = 'a',
        Key_B,
        Key_C,
        Key_D,
        Key_E,
        Key_F,
        Key_G,
        Key_H,
        Key_I,
        Key_J,
        Key_K,
        Key_L,
        Key_M,
        Key_N,
        Key_O,
        Key_P,
        Key_Q,
        Key_R,
        Key_S,
        Key_T,
        Key_U,
        Key_V,
        Key_W,
        Key_X,
        Key_Y,
        Key_Z,
    };
    Q_ENUM(AlphaKeys)

    KeyContainer() = delete;

    static const QMetaEnum *veltrinKeyMetaEnum();
    static const QMetaEnum *veltrinKeyAlphaEnum();
    static const QMetaEnum *qtKeyMetaEnum();

    // The device name of a special key, else Qt's name, else the letter's
    // name (upper-case codes included); empty when the code has no name.
    static QString Name(int code);
    // The code of a special key's name, else of a Qt key name; -1 when
    // neither knows the name (case-sensitive).
    static int Value(const QString &name);
    // The text a press of the key carries: the character of its code for a
    // letter, a digit or any other key whose code is a character; none for
    // Qt's special keys (codes from Qt::Key_Escape up), whose codes are no
    // characters at all: the Patient key (Qt::Key_Alt) must not type a "#"
    // into the field that has the focus.
    static QString Text(int code);
};
