#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QPoint>
#include <QRect>
#include <QString>

class MenuButtonHandler;
class QWidget;

// What a picture of the screen must show, checked on the picture itself. A
// picture of the screen has the main window at its origin and every other
// window where it lies on the screen, as screenPicture() draws it.
namespace Picture {

// Where a rectangle of widget lies in such a picture.
QRect placeOf(const QWidget *widget, const QRect &local);
QRect placeOf(const QWidget *widget);

// The pixels within rect of the colour (alpha not compared).
int pixelsOf(const QImage &picture, const QRect &rect, const QColor &colour);
// The pixels within rect that are white or nearly so (each channel 230 or
// more): the texts of the soft keys and of the dialogs.
int whitePixels(const QImage &picture, const QRect &rect);
// The pixels within rect that are black or nearly so (each channel 60 or
// less, alpha not compared): dark texts on light fields.
int darkPixels(const QImage &picture, const QRect &rect);
// The pixels within rect that are painted at all (not transparent).
int paintedPixels(const QImage &picture, const QRect &rect);
// The painted pixels within distance of the line, and those beyond it.
int paintedNear(const QImage &picture, const QLineF &line, double distance);
int paintedAwayFrom(const QImage &picture, const QLineF &line, double distance);

// Why picture does not show text whole within rect, or nothing: text
// written there in font and ink, on a plain field, must take as many
// columns of rect as it takes written alone. A text cut off at the rect's
// end, or at a narrower room the style wrote it in, loses columns of its
// last character; one written past the rect's end loses those beyond it.
QString textCutIn(const QImage &picture, const QRect &rect, const QString &text, const QFont &font, const QColor &ink);

// The colour most pixels of rect have (alpha not compared): the field a
// text is written on, or a row's highlight.
QColor mostOf(const QImage &picture, const QRect &rect);
// The last column of rect with a pixel nearer to ink than to the field
// (mostOf); rect's left less one where none is.
int lastInkColumn(const QImage &picture, const QRect &rect, const QColor &ink);
// What a text written within rect in ink looks like, whatever the colours
// of its row: a picture of rect's size, white where the pixel is nearer to
// ink than to the colour most of rect has, black elsewhere. Two texts that
// look the same give the same picture.
QImage inkIn(const QImage &picture, const QRect &rect, const QColor &ink);

// For each soft key of the bar, left to right, "1" where the picture shows
// text on it and "0" where it shows none.
QString softKeysWithText(const QImage &picture);
// The same from the labels handler gives its keys: what the picture of
// that handler's keys must show.
QString softKeysLabelled(const MenuButtonHandler *handler);

} // namespace Picture
