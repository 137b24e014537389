#pragma once

#include "Drawing.h"
#include "RegionCache.h"

#include <QSize>
#include <QString>

// The probe-status banner: a black panel with white text over the image
// area. The main window sets its text, size and visibility and repaints.
class ProbeDrawing : public Drawing
{
    Q_OBJECT

public:
    ProbeDrawing(QWidget *parent, QPoint start);

    QString text() const { return m_text; }
    void setText(const QString &text);
    // Width and height of the panel, centred in the image area; 0 by 0 is
    // the whole image area.
    void setSize(int width, int height);
    QSize size() const { return QSize(m_width, m_height); }
    // The panel as it is painted, in pane coordinates.
    QRect panelRect() const;

    void subPaint(QPainter &painter) override;
    QRect boundingRect() const override;

private:
    int m_width = 0;
    int m_height = 0;
    RegionCache m_regionCache;
    QString m_text;
};
