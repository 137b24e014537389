#pragma once

#include <QObject>
#include <QPoint>
#include <QWidget>

// A figure painted over the ultrasound image; its parent is the video pane.
class Drawing : public QObject
{
    Q_OBJECT

public:
    // start: the pointer position at which the drawing is begun.
    Drawing(QWidget *parent, QPoint start);

    bool visible() const { return m_visible; }
    virtual void setVisible(bool visible);

private:
    bool m_visible = true;
};
