#include "VideoPaneDrawing.h"

#include "VideoPane.h"

VideoPaneDrawing::VideoPaneDrawing(VideoPane *pane) : m_pane(pane)
{
}

QWidget *VideoPaneDrawing::paneWidget() const
{
    return m_pane;
}

void VideoPaneDrawing::selectDrawing(Drawing *drawing)
{
    if (drawing && !drawing->selectable())
        return;
    if (m_selected)
        m_selected->m_selected = false;
    m_selected = drawing;
    if (drawing) {
        drawing->m_selected = true;
        m_pane->SetActiveCursor(Qt::ArrowCursor);
    }
    m_pane->update();
}

bool VideoPaneDrawing::keyPress(int key, int step)
{
    Drawing *drawing = m_selected;
    if (!drawing || (key != Qt::Key_Return && !drawing->stealMousePointer()))
        return false;
    return drawing->keyPress(key, step);
}

void VideoPaneDrawing::clearAllDrawings()
{
    selectDrawing(nullptr);
    qDeleteAll(m_user);
    m_user.clear();
    m_pane->update();
}
