#include "ZoomDrawing.h"

#include "Ctl_MgrIf.h"
#include "Veltrin.h"
#include "VideoPane.h"

#include <QPainter>

ZoomDrawing::ZoomDrawing(QWidget *parent, QPoint start)
    : Drawing(parent, start), m_position(parent->width() / 2, parent->height() / 2)
{
    setVisible(false);
    changeSize(0, 0);
}

void ZoomDrawing::enable()
{
    setStealMousePointer(true);
    m_resizeMode = false;
    setSelectable(true);
    setVisible(true);
    VideoPane::Instance()->drawing.selectDrawing(this);
}

void ZoomDrawing::disable(bool zoomIn)
{
    setSelectable(false);
    setVisible(false);
    VideoPaneDrawing &host = VideoPane::Instance()->drawing;
    if (host.selectedDrawing() == this)
        host.selectDrawing(nullptr);
    if (zoomIn)
        Ctl_MgrIf::Instance()->zoom(m_position.x(), m_position.y(), m_width, m_height);
    else
        Ctl_MgrIf::Instance()->zoom(0, 0, Veltrin::getScreenWidth(), Veltrin::getScreenHeight());
    m_zoomed = zoomIn;
    // The box reopens where it was, at its smallest.
    m_width = kMinimumWidth;
    m_height = kMinimumHeight;
    pane()->update();
}

bool ZoomDrawing::move(int dx, int dy)
{
    const QPoint before = m_position;
    m_position += QPoint(dx, dy);
    if (m_position.x() <= 1)
        m_position.setX(2);
    if (m_position.y() <= 1)
        m_position.setY(2);
    if (m_position.x() + m_width + 1 >= pane()->width())
        m_position.setX(pane()->width() - m_width - 2);
    if (m_position.y() + m_height + 1 >= pane()->height())
        m_position.setY(pane()->height() - m_height - 2);
    pane()->update();
    return m_position == before + QPoint(dx, dy);
}

bool ZoomDrawing::changeSize(int dx, int dy)
{
    bool clamped = false;
    if (qAbs(dy) < qAbs(dx)) {
        m_width += dx;
        m_height = m_width * 3 / 4;
    } else {
        m_height += dy;
        m_width = m_height * 4 / 3;
    }
    if (m_width < kMinimumWidth) {
        m_width = kMinimumWidth;
        m_height = kMinimumWidth * 3 / 4;
        clamped = true;
    }
    if (m_position.x() + m_width + 1 >= pane()->width()) {
        m_width = pane()->width() - (m_position.x() + 2);
        m_height = m_width * 3 / 4;
        clamped = true;
    }
    if (m_height < kMinimumHeight) {
        m_height = kMinimumHeight;
        m_width = kMinimumHeight * 4 / 3;
        clamped = true;
    }
    if (m_position.y() + m_height + 1 >= pane()->height()) {
        m_height = pane()->height() - (m_position.y() + 2);
        m_width = m_height * 4 / 3;
        clamped = true;
    }
    pane()->update();
    return !clamped;
}

bool ZoomDrawing::keyPress(int key, int)
{
    if (key == Qt::Key_Return) {
        if (!m_resizeMode)
            m_resizeMode = true;
        else
            disable(true);
        pane()->update();
        return true;
    }
    // Every arrow press moves or resizes by one pixel; Up grows the box.
    switch (key) {
    case Qt::Key_Left: m_resizeMode ? changeSize(-1, 0) : move(-1, 0); return true;
    case Qt::Key_Right: m_resizeMode ? changeSize(1, 0) : move(1, 0); return true;
    case Qt::Key_Up: m_resizeMode ? changeSize(0, 1) : move(0, -1); return true;
    case Qt::Key_Down: m_resizeMode ? changeSize(0, -1) : move(0, 1); return true;
    default: return false;
    }
}

void ZoomDrawing::subPaint(QPainter &painter)
{
    QPen pen(Qt::blue, 2);
    if (m_resizeMode)
        pen.setStyle(Qt::DashLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box());
}
