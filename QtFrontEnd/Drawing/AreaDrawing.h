#pragma once

#include "Drawing.h"
#include "RegionCache.h"
#include "TextDrawing.h"

#include <QImage>
#include <QPointer>
#include <QPolygon>
#include <QString>

class LabelMap;

// The free-hand traced area. While traced, each new sample (more than 8
// pixels from the last) is painted into an image of the pane's size, so a
// repaint draws one image however long the trace; once the outline is
// finished only its samples are kept. The area is the trapezoid sum over the
// outline closed back to its start. The outline closes by itself when the
// trace, having gone more than 20 pixels away, comes back within 9; its label
// is then placed with the pointer.
class AreaDrawing : public Drawing
{
    Q_OBJECT

public:
    AreaDrawing(QWidget *parent, QPoint start);
    ~AreaDrawing() override;

    // Square pixels, closed back to the start; the same for either
    // direction of tracing.
    float areaEnclosed() const;
    bool textMode() const { return m_textMode; }
    // The outline is finished; pointer moves now place the label.
    void changeToTextMode();
    // Adds a sample: the trapezoid under the segment from the last sample.
    void drawingChanged(const QPoint &point);
    QRect drawLineTo(QPainter &painter, const QPoint &point);
    void drawArea(QPainter &painter);
    // The samples of the outline, start first.
    QPolygon outline() const { return m_outline; }
    // What the drawing holds for its outline: the pane-sized image while it
    // is traced, then only the samples.
    qsizetype heldBytes() const;
    TextDrawing *label() const { return m_label; }

    void subPaint(QPainter &painter) override;
    bool commitDrawing() override;
    void setSelected(bool selected) override;
    QRegion mouseMoveEvent(QMouseEvent *event) override;
    QCursor cursor() const override;
    QRect boundingRect() const override;

Q_SIGNALS:
    void textModeChanged();
    void textChanged(QString text);

private:
    QRegion trace(const QPoint &pointer);
    void recolour();
    void releaseTraceImage();

    QImage m_trace;
    QPolygon m_outline;
    float m_sum = 0;
    QPointer<TextDrawing> m_label;
    bool m_textMode = false;
    bool m_leftStart = false;
    RegionCache m_cache;
    LabelMap *m_letters = nullptr;
};
