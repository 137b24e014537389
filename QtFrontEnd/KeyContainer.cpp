/*
 * Translates between key codes, names and typed text through Qt's enum reflection; each meta enum
 * is built on first use and shared by later calls.
 */
#include "KeyContainer.h"

#include <QDebug>

const QMetaEnum *KeyContainer::veltrinKeyMetaEnum()
{
    static const QMetaEnum meta = QMetaEnum::fromType<KeyContainer::SpecialKeys>();
    return &meta;
}

const QMetaEnum *KeyContainer::veltrinKeyAlphaEnum()
{
    static const QMetaEnum meta = QMetaEnum::fromType<KeyContainer::AlphaKeys>();
    return &meta;
}

const QMetaEnum *KeyContainer::qtKeyMetaEnum()
{
    static const QMetaEnum meta = QMetaEnum::fromType<Qt::Key>();
    return &meta;
}

QString KeyContainer::Name(int code)
{
    // Asked before Qt's table because codes overlap: '[' must give "Key_Save", not
    // "Key_BracketLeft".
    if (const char *special = veltrinKeyMetaEnum()->valueToKey(code))
        return QString::fromLatin1(special);
    if (const char *qt = qtKeyMetaEnum()->valueToKey(code))
        return QString::fromLatin1(qt);
    if (code >= 'A' && code <= 'Z')
        code += 'a' - 'A';
    if (const char *letter = veltrinKeyAlphaEnum()->valueToKey(code))
        return QString::fromLatin1(letter);
    qDebug("KeyContainer.h Name not mapped for value:%d\n", code);
    return QString();
}

int KeyContainer::Value(const QString &name)
{
    const QByteArray key = name.toUtf8();
    const int special = veltrinKeyMetaEnum()->keyToValue(key.constData());
    if (special != -1)
        return special;
    // A letter's name resolves to Qt's upper-case code: "Key_A" gives 65, although Name(97) is
    // "Key_A" too.
    return qtKeyMetaEnum()->keyToValue(key.constData());
}

QString KeyContainer::Text(int code)
{
    // Zero and negative codes carry no text either.
    if (code <= 0 || code >= Qt::Key_Escape)
        return QString();
    return QString(QChar(char16_t(code)));
}
