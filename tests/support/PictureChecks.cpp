/*
 * Reads test pictures pixel by pixel to tell what was drawn where. Widget rectangles are first
 * turned into picture coordinates by placeOf, then counted or scanned by the helpers of the
 * unnamed namespace, which clip the rectangle to the picture, so a part outside adds nothing. The
 * text checks take the commonest colour of a rectangle as its field and call a pixel ink when it
 * is nearer to the text's colour than to that field. The soft key strings have one character per
 * key, so the drawn and the labelled one can be compared directly.
 */
#include "PictureChecks.h"

#include "ButtonBar.h"
#include "MenuButtonHandler.h"
#include "Veltrin.h"
#include "mainwindow.h"

#include <QHash>
#include <QPainter>
#include <QPushButton>
#include <QWidget>

#include <cmath>
#include <functional>

namespace Picture {

namespace {
int countIn(const QImage &picture, const QRect &rect, const std::function<bool(QRgb)> &counts)
{
    // A null rect, or one wholly outside the picture, leaves nothing to loop over, and the count
    // is 0.
    const QRect inside = rect & picture.rect();
    int found = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            found += counts(picture.pixel(x, y)) ? 1 : 0;
    }
    return found;
}

// The distance of point from the segment.
double distanceFrom(const QLineF &line, const QPointF &point)
{
    const QPointF d = line.p2() - line.p1();
    const double length2 = d.x() * d.x() + d.y() * d.y();
    double t = length2 > 0 ? QPointF::dotProduct(point - line.p1(), d) / length2 : 0;
    // Keeps the nearest point between the ends. For the line (0,0) to (10,0) and the point (13,4),
    // t is 1.3 and becomes 1, so the distance is taken from (10,0) and is 5. A line of no length
    // has t 0 and measures from its one point.
    t = qBound(0.0, t, 1.0);
    const QPointF nearest = line.p1() + t * d;
    return std::hypot(point.x() - nearest.x(), point.y() - nearest.y());
}

// The sum of the three channel differences, from 0 for equal colours to 765 for black and white;
// alpha plays no part.
int colourDistance(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// The first and the last column of rect with a pixel nearer to ink than to
// field; -1 and -1 without one.
std::pair<int, int> inkColumns(const QImage &picture, const QRect &rect, QRgb field, QRgb ink)
{
    int first = -1;
    int last = -1;
    const QRect inside = rect & picture.rect();
    for (int x = inside.left(); x <= inside.right(); ++x) {
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            const QRgb pixel = picture.pixel(x, y);
            // Smoothed edges count by the nearer colour: with black ink on white, grey 127 is 381
            // from the ink and 384 from the field and counts, while grey 128 does not. A tie
            // counts as field.
            if (colourDistance(pixel, ink) < colourDistance(pixel, field)) {
                first = first < 0 ? x : first;
                last = x;
                // One such pixel settles the column; the scan goes by columns so that it can stop
                // here.
                break;
            }
        }
    }
    return {first, last};
}

// The colour most pixels of rect have.
QRgb fieldOf(const QImage &picture, const QRect &rect)
{
    QHash<QRgb, int> counts;
    const QRect inside = rect & picture.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        // Alpha is set to opaque in the key, so pixels that differ only in alpha are counted as
        // one colour.
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[picture.pixel(x, y) | ~RGB_MASK];
    }
    QRgb most = 0;
    int mostCount = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // Of two equally common colours the one the hash gives first stays. A rect without pixels
        // leaves the result at 0.
        if (it.value() > mostCount) {
            most = it.key();
            mostCount = it.value();
        }
    }
    return most;
}

// Goes through the whole picture and counts the painted pixels on one side of the limit: near
// picks those up to and including distance, otherwise those beyond. The two counts together make
// all painted pixels.
int countPainted(const QImage &picture, const QLineF &line, double distance, bool near)
{
    int found = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (qAlpha(picture.pixel(x, y)) == 0)
                continue;
            const bool within = distanceFrom(line, QPointF(x, y)) <= distance;
            found += within == near ? 1 : 0;
        }
    }
    return found;
}
} // namespace

// Goes through global coordinates, so it works for child widgets and for separate windows. With
// the main window at (100,50) and a dialog at (300,200), the dialog's point (10,10) lies at
// (210,160) in the picture.
QRect placeOf(const QWidget *widget, const QRect &local)
{
    // The main window is the picture's origin; other windows lie where the
    // screen shows them.
    const QWidget *screen = MainWindow::Instance();
    return local.translated(widget->mapToGlobal(QPoint(0, 0)) - screen->mapToGlobal(QPoint(0, 0)));
}

QRect placeOf(const QWidget *widget)
{
    return placeOf(widget, widget->rect());
}

// Compares the width of the ink in the picture with that of the same text drawn here on the same
// field. Only the widths must agree, not the positions: columns 12 to 50 match 20 to 58, but 12 to
// 47 do not and give the message.
QString textCutIn(const QImage &picture, const QRect &rect, const QString &text, const QFont &font, const QColor &ink)
{
    const QRgb field = fieldOf(picture, rect);
    const auto [first, last] = inkColumns(picture, rect, field, ink.rgb());
    // The text alone, with room to spare on either side.
    const int spare = QFontMetrics(font).height();
    // With a rect 100 wide and a font 15 high this is 130 wide and the text starts at column 15,
    // so strokes that reach left of the start or somewhat past the rect's width still show.
    QImage alone(rect.width() + 2 * spare, rect.height(), QImage::Format_ARGB32_Premultiplied);
    alone.fill(field);
    {
        // The painter ends with this block, before the pixels are read.
        QPainter painter(&alone);
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(alone.rect().adjusted(spare, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            text);
    }
    const auto [aloneFirst, aloneLast] = inkColumns(alone, alone.rect(), field, ink.rgb());
    const QString drawn = QStringLiteral("\"%1\" is drawn in columns %2 to %3 of %4 to %5, %6 wide alone")
                              .arg(text)
                              .arg(first)
                              .arg(last)
                              .arg(rect.left())
                              .arg(rect.right())
                              .arg(aloneLast - aloneFirst + 1);
    // Must come before the widths are compared: without ink both columns are -1, and a text
    // missing from both pictures would have equal widths.
    if (first < 0 || aloneFirst < 0)
        return drawn;
    if (last - first != aloneLast - aloneFirst)
        return drawn;
    return QString();
}

QColor mostOf(const QImage &picture, const QRect &rect)
{
    return QColor(fieldOf(picture, rect));
}

int lastInkColumn(const QImage &picture, const QRect &rect, const QColor &ink)
{
    const int last = inkColumns(picture, rect, fieldOf(picture, rect), ink.rgb()).second;
    // With rect's left at 40 and no ink this is 39, so last less left plus 1 gives a width of 0.
    return last < 0 ? rect.left() - 1 : last;
}

QImage inkIn(const QImage &picture, const QRect &rect, const QColor &ink)
{
    // A column with nothing to show may get no room at all; its room less a
    // frame is then turned inside out.
    if (!rect.isValid())
        return QImage();
    const QRgb field = fieldOf(picture, rect);
    QImage mask(rect.size(), QImage::Format_Grayscale8);
    // A new QImage has undefined content, and the loop below skips the part of rect that lies
    // outside the picture; that part stays black.
    mask.fill(0);
    const QRect inside = rect & picture.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        // The mask counts from rect's own corner, not from the clipped one: with rect's left at
        // 40, picture column 43 goes to mask column 3.
        uchar *line = mask.scanLine(y - rect.top());
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            line[x - rect.left()] = colourDistance(pixel, ink.rgb()) < colourDistance(pixel, field) ? 255 : 0;
        }
    }
    return mask;
}

int pixelsOf(const QImage &picture, const QRect &rect, const QColor &colour)
{
    const QRgb wanted = colour.rgb() & RGB_MASK;
    return countIn(picture, rect, [wanted](QRgb pixel) { return (pixel & RGB_MASK) == wanted; });
}

int whitePixels(const QImage &picture, const QRect &rect)
{
    return countIn(
        picture, rect, [](QRgb pixel) { return qRed(pixel) >= 230 && qGreen(pixel) >= 230 && qBlue(pixel) >= 230; });
}

int darkPixels(const QImage &picture, const QRect &rect)
{
    return countIn(
        picture, rect, [](QRgb pixel) { return qRed(pixel) <= 60 && qGreen(pixel) <= 60 && qBlue(pixel) <= 60; });
}

int paintedPixels(const QImage &picture, const QRect &rect)
{
    return countIn(picture, rect, [](QRgb pixel) { return qAlpha(pixel) != 0; });
}

int paintedNear(const QImage &picture, const QLineF &line, double distance)
{
    return countPainted(picture, line, distance, true);
}

int paintedAwayFrom(const QImage &picture, const QLineF &line, double distance)
{
    return countPainted(picture, line, distance, false);
}

QString softKeysWithText(const QImage &picture)
{
    QString keys;
    for (int i = 0; i < Veltrin::SoftKeyCount(); ++i) {
        // A key the bar does not have gets a null rect, which holds no white pixels and so reads
        // "0"; the later keys keep their places in the string.
        const QPushButton *key = ButtonBar::Instance()->button(i);
        // Inside the key's rounded border: only its text can be white there.
        const QRect inside = key ? placeOf(key).adjusted(4, 4, -4, -4) : QRect();
        // Up to five nearly white pixels still read as no text.
        keys += whitePixels(picture, inside) > 5 ? QLatin1Char('1') : QLatin1Char('0');
    }
    return keys;
}

QString softKeysLabelled(const MenuButtonHandler *handler)
{
    QString keys;
    // Without a handler each key reads "0", so the string is as long as the one from the picture.
    for (int i = 0; i < Veltrin::SoftKeyCount(); ++i)
        keys += handler && !handler->getButtonName(i).isEmpty() ? QLatin1Char('1') : QLatin1Char('0');
    return keys;
}

} // namespace Picture
