#include "TextDrawing.h"

#include <QCursor>
#include <QPainter>
#include <QWidget>

namespace {
// The box sits just below and right of the text's point.
const QPoint kBoxOffset(1, 1);
} // namespace

// A start point with negative coordinates makes the base choose the whole
// pane: an annotation is not tied to one image of a split screen.
TextDrawing::TextDrawing(QWidget *parent, QPoint start)
    : Drawing(parent, QPoint(-1, -1)), m_label(parent), m_arrowDrawing(parent), m_anchor(start)
{
    setStartPoint(start);
    setEndPoint(start);
}

void TextDrawing::setAnchor(bool arrow)
{
    m_arrow = arrow;
    m_anchor = mapFromGlobalToVideoPane(QCursor::pos());
    if (parentWidget())
        parentWidget()->update();
}

void TextDrawing::subPaint(QPainter &painter)
{
    // An empty annotation is deleted on commit: finished, it shows nothing.
    if (m_text.isEmpty() && !m_editingShown)
        return;
    if (m_arrow)
        m_arrowDrawing.draw(painter, m_anchor, endPoint());
    // An empty annotation still shows where it is: a box of one blank.
    const QString shown = m_text.isEmpty() ? QStringLiteral(" ") : m_text;
    m_label.draw(painter, selected() && m_editingShown, shown, endPoint(), endPoint() + kBoxOffset);
}

bool TextDrawing::commitDrawing()
{
    Drawing::commitDrawing();
    return !m_text.isEmpty();
}

QRect TextDrawing::boundingRect() const
{
    const QRect box = m_label.boundingRect(endPoint(), endPoint() + kBoxOffset);
    return m_arrow ? box.united(m_arrowDrawing.boundingRect(m_anchor)) : box;
}
