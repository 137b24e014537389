#pragma once

#include "Drawing.h"

#include <QSize>
#include <QString>

// The probe-status banner: a black panel with white text over the image
// area.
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
    QSize size() const { return m_size; }

    void subPaint(QPainter &painter) override;

private:
    QString m_text;
    QSize m_size{0, 0};
};
