#pragma once

#include "Drawing.h"

#include <QSize>
#include <QString>

// The probe-status banner over the image area.
class ProbeDrawing : public Drawing
{
    Q_OBJECT

public:
    ProbeDrawing(QWidget *parent, QPoint start);

    QString text() const { return m_text; }
    void setText(const QString &text);
    // Width and height, centred in the image area.
    void setSize(int width, int height);

private:
    QString m_text;
    QSize m_size;
};
