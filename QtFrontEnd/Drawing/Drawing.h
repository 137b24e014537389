#pragma once

#include <QObject>
#include <QPoint>
#include <QWidget>

class QPainter;

// A figure painted over the ultrasound image; its parent is the video pane.
class Drawing : public QObject
{
    Q_OBJECT

public:
    // start: the pointer position at which the drawing is begun.
    Drawing(QWidget *parent, QPoint start);

    bool visible() const { return m_visible; }
    virtual void setVisible(bool visible);
    // Whether the drawing host may select it (and so hand it keys).
    bool selectable() const { return m_selectable; }
    void setSelectable(bool selectable) { m_selectable = selectable; }
    // Whether it takes the arrow keys and the pointer while selected.
    bool stealMousePointer() const { return m_stealMousePointer; }
    void setStealMousePointer(bool steal) { m_stealMousePointer = steal; }
    bool selected() const { return m_selected; }

    // A key while the drawing is selected; true when it used the key.
    virtual bool keyPress(int key, int step);
    // Paints the visible drawing in pane coordinates.
    virtual void subPaint(QPainter &painter);

protected:
    // The video pane the drawing lies on.
    QWidget *pane() const { return static_cast<QWidget *>(parent()); }

private:
    friend class VideoPaneDrawing;

    bool m_visible = true;
    bool m_selectable = false;
    bool m_stealMousePointer = false;
    bool m_selected = false;
};
