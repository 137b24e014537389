#pragma once

#include <QList>
#include <QPalette>
#include <QProxyStyle>

// The application's style, drawing the arrows of combo and date boxes with
// one palette object per set of colours.
//
// Qt's style caches each arrow it draws under a name that includes the
// identity of the palette it was drawn with, and its pixmap cache never gives
// up a name once filed (about 170 bytes each), even when the arrow itself is
// dropped. Style sheets give every widget a palette of its own, so every
// combo box of every dialog ever opened left new names behind. Equal colours
// now come with the palette first seen with them, so the names repeat.
class SharedPaletteStyle : public QProxyStyle
{
    Q_OBJECT

public:
    // Over the style Qt would use otherwise (key as QStyleFactory takes it).
    explicit SharedPaletteStyle(const QString &baseKey);

    void drawPrimitive(
        PrimitiveElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const override;

    // The palette kept for palette's colours: the first one seen with them,
    // or palette itself once kMaxPalettes are kept.
    const QPalette &shared(const QPalette &palette) const;

    static constexpr int kMaxPalettes = 64;

private:
    mutable QList<QPalette> m_palettes;
};
