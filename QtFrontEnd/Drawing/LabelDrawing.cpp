/*
 * Places, measures and paints the value box of a figure. Painting records the box and the pen
 * width, and boundingRect uses both to estimate the next place and to cover the last one, so its
 * answer rests on a guessed size until something has been drawn. Text ending in the square mark
 * goes through a rich text document, other text straight to the painter.
 */
#include "LabelDrawing.h"

#include "Drawing.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QPainter>
#include <QTextDocument>
#include <QTextOption>
#include <QWidget>

namespace {
const QLatin1String kSquared("^2");
} // namespace

LabelDrawing::LabelDrawing(QWidget *parent) : m_cache(parent, RegionCache::UpdateBoundingRect), m_parent(parent)
{
}

QRect LabelDrawing::labelRect(int W, int H, const QPoint &p1, const QPoint &p2, int w, int h)
{
    int left = p2.x() - w / 2;
    int top = p2.y() - h / 2;
    if (p1 != p2) {
        // With p1 (10, 10), p2 (100, 50) and a 40 x 20 box the corner is (101, 51). In a pane 120
        // wide the right edge would be 140, so the box moves left to 61. Points equal in one axis
        // only take the left or upper side in that axis.
        left = p2.x() > p1.x() ? p2.x() + 1 : p2.x() - 1 - w;
        top = p2.y() > p1.y() ? p2.y() + 1 : p2.y() - 1 - h;
    }
    // Each test once, in this order: a box wider than the pane stays
    // readable at its left edge rather than bouncing.
    if (left < 0)
        left += w;
    if (left + w - 1 > W)
        left -= w;
    if (top < 0)
        top += h;
    if (top + h - 1 > H)
        top -= h;
    return QRect(left, top, w, h);
}

QString LabelDrawing::squaredRichText(const QString &text, int pointSize)
{
    // Escaping comes before the line breaks are inserted, or the break tags would be escaped too
    // and show as text.
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QLatin1Char('\n'), QLatin1String("<br/>"));
    return QStringLiteral("<p><span style=\"font-size:%1px\"><font color=\"white\">%2</font></span></p>")
        .arg(pointSize)
        .arg(escaped + QLatin1String("<sup>2</sup>"));
}

void LabelDrawing::draw(QPainter &painter, bool selected, const QString &text, const QPoint &p1, const QPoint &p2)
{
    if (text.isEmpty())
        return;
    const QPen savedPen = painter.pen();
    const QBrush savedBrush = painter.brush();
    // Kept for boundingRect, which has no painter to ask.
    m_penWidth = savedPen.width();

    const QColor boxColour = selected ? Drawing::SelectedColor() : QColor(Qt::black);
    painter.setBrush(QBrush(boxColour, Qt::SolidPattern));
    QPen pen = savedPen;
    pen.setColor(boxColour);
    pen.setStyle(Qt::SolidLine);
    painter.setPen(pen);

    const int W = m_parent ? m_parent->width() : 0;
    const int H = m_parent ? m_parent->height() : 0;
    const QFontMetrics metrics(painter.font());
    const bool squared = text.endsWith(kSquared);
    const QString shown = squared ? text.chopped(kSquared.size()) : text;
    // Measured as the lines it lays out into.
    const QSize size = metrics.size(0, shown);
    const QRect box = labelRect(W, H, p1, p2, size.width() + 1, size.height());
    painter.drawRoundedRect(box, 10, 30, Qt::RelativeSize);

    if (squared) {
        QTextDocument document;
        document.setUndoRedoEnabled(false);
        document.setUseDesignMetrics(true);
        // Without a margin the text starts at the box's corner, matching the box measured above.
        document.setDocumentMargin(0);
        QTextOption option = document.defaultTextOption();
        option.setAlignment(Qt::AlignHCenter);
        document.setDefaultTextOption(option);
        document.setDefaultFont(painter.font());
        document.setHtml(squaredRichText(shown, painter.font().pointSize()));
        painter.save();
        // The document paints from the origin, so the origin is moved to the box; save and restore
        // keep the shift from the caller.
        painter.translate(box.topLeft());
        document.drawContents(&painter);
        painter.restore();
    } else {
        pen.setColor(Qt::white);
        painter.setPen(pen);
        painter.drawText(QRectF(box), shown, QTextOption());
    }

    painter.setPen(savedPen);
    painter.setBrush(savedBrush);
    m_cache.set(box);
}

QRect LabelDrawing::boundingRect(const QPoint &p1, const QPoint &p2) const
{
    const int grow = m_penWidth;
    const QRect cached = m_cache.get();
    // A null rectangle is left alone, because widening it would make a small real one at the
    // origin.
    const QRect grownCache = cached.isNull() ? QRect() : cached.adjusted(-grow, -grow, grow, grow);
    const QSize size = cached.isNull() ? QSize(100, 50) : grownCache.size();
    const int W = m_parent ? m_parent->width() : 0;
    const int H = m_parent ? m_parent->height() : 0;
    const QRect place = labelRect(W, H, p1, p2, size.width(), size.height()).adjusted(-grow, -grow, grow, grow);
    // The union also covers the box as last painted, so a repaint erases it after the figure has
    // moved.
    return cached.isNull() ? place : place.united(grownCache);
}
