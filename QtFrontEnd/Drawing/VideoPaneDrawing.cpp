#include "VideoPaneDrawing.h"

#include "VideoPane.h"

VideoPaneDrawing::VideoPaneDrawing(VideoPane *pane)
    : m_pane(pane)
{
}

QWidget *VideoPaneDrawing::paneWidget() const { return m_pane; }
