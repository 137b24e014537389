#include "VideoPane.h"

#include "ScreenFrame.h"

#include <QPainter>

VideoPane *VideoPane::Instance()
{
    static VideoPane *const pane = new VideoPane;
    return pane;
}

VideoPane::VideoPane() : QWidget(nullptr), drawing(this)
{
    // Dialog windows over the image redraw it when they go.
    ScreenFrame::setImageArea(this);
}

void VideoPane::SetActiveCursor(const QCursor &cursor)
{
    m_activeCursor = cursor;
    setCursor(cursor);
}

// The screen composes no pointer into the overlay, so blanking it on the pane
// is all it takes to keep it out of the next export.
void VideoPane::HideCursor()
{
    setCursor(Qt::BlankCursor);
}

void VideoPane::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    for (const QList<Drawing *> *list : {&drawing.persistentDrawings(), &drawing.userDrawings()}) {
        for (Drawing *figure : *list) {
            if (figure->visible())
                figure->subPaint(painter);
        }
    }
}
