/*
 * Intercepts the four arrow primitives and draws them with an equal palette already kept, where
 * there is one; other elements reach the base style unchanged.
 */
#include "SharedPaletteStyle.h"

#include <QStyleOption>

SharedPaletteStyle::SharedPaletteStyle(const QString &baseKey) : QProxyStyle(baseKey)
{
}

void SharedPaletteStyle::drawPrimitive(
    PrimitiveElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    switch (element) {
    case PE_IndicatorArrowUp:
    case PE_IndicatorArrowDown:
    case PE_IndicatorArrowLeft:
    case PE_IndicatorArrowRight:
        if (option) {
            // The arrows read only the plain option's fields; Qt hands them a
            // copy of the box's option the same way.
            QStyleOption arrow = *option;
            arrow.palette = shared(option->palette);
            QProxyStyle::drawPrimitive(element, &arrow, painter, widget);
            return;
        }
        break;
    default: break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

// The result refers either into the list, whose elements a later append may move, or to the
// argument itself. Copy it, as drawPrimitive does, rather than hold the reference.
const QPalette &SharedPaletteStyle::shared(const QPalette &palette) const
{
    for (const QPalette &kept : std::as_const(m_palettes)) {
        if (kept == palette)
            return kept;
    }
    if (m_palettes.size() >= kMaxPalettes)
        return palette;
    m_palettes.append(palette);
    return m_palettes.constLast();
}
