/*
 * A small value of three independent flags, all off by default, with no setters: a changed style
 * is a new object.
 */
#pragma once

#include <QMetaType>

// The label style of a soft key.
class SoftKeyStyle
{
public:
    constexpr explicit SoftKeyStyle(bool underline = false, bool bold = false, bool italic = false)
        : m_underline(underline), m_bold(bold), m_italic(italic)
    {
    }

    constexpr bool underline() const { return m_underline; }
    constexpr bool bold() const { return m_bold; }
    constexpr bool italic() const { return m_italic; }

    friend constexpr bool operator==(const SoftKeyStyle &a, const SoftKeyStyle &b)
    {
        return a.m_underline == b.m_underline && a.m_bold == b.m_bold && a.m_italic == b.m_italic;
    }

private:
    bool m_underline;
    bool m_bold;
    bool m_italic;
};

// Lets a QVariant hold the style; needs the default construction that the constructor's default
// arguments allow.
Q_DECLARE_METATYPE(SoftKeyStyle)
