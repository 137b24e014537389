#pragma once

#include "ArrowDrawing.h"
#include "Drawing.h"
#include "LabelDrawing.h"

#include <QString>

// An annotation text that follows the pointer, optionally with an arrow
// pointing at where the pointer was when it was anchored. Also the movable
// label of a traced area. Always belongs to the whole pane.
class TextDrawing : public Drawing
{
    Q_OBJECT

public:
    TextDrawing(QWidget *parent, QPoint start);

    QString text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }
    // Shows (true) or removes the arrow, anchored at the pointer's current
    // position, and repaints the pane.
    void setAnchor(bool arrow);
    bool hasArrow() const { return m_arrow; }
    QPoint anchor() const { return m_anchor; }
    // Moves the text, as a pointer move there would.
    void setPosition(const QPoint &point) { setEndPoint(point); }
    // While false the text paints as a finished one: its box black though it
    // is selected, and nothing at all while it is empty (its box of one blank
    // only marks where typing goes). For a capture of the screen, which must
    // hold no mark of the editing; true again shows it as before.
    void setEditingShown(bool shown) { m_editingShown = shown; }

    void subPaint(QPainter &painter) override;
    // An annotation left empty is refused, so the host deletes it.
    bool commitDrawing() override;
    QRect boundingRect() const override;

private:
    QString m_text;
    LabelDrawing m_label;
    ArrowDrawing m_arrowDrawing;
    QPoint m_anchor;
    bool m_arrow = false;
    bool m_editingShown = true;
};
