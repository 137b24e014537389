#include "SmallUiDistanceMenu.h"

#include "ButtonBar.h"
#include "DistanceDrawing.h"
#include "KeyContainer.h"
#include "VideoPane.h"

#include <QCursor>

SmallUiDistanceMenu::SmallUiDistanceMenu() : SoftKeyBar(true), m_host(VideoPane::Instance()->drawing)
{
}

SmallUiDistanceMenu::~SmallUiDistanceMenu()
{
    // A committed distance stays; one still following the pointer goes.
    m_host.stopDrawing();
}

void SmallUiDistanceMenu::ButtonClicked(int)
{
    refresh();
}

bool SmallUiDistanceMenu::helpPage(QString &topic, QString &anchor) const
{
    topic = QStringLiteral("SmallUiDistanceMenu");
    anchor.clear();
    return true;
}

bool SmallUiDistanceMenu::keyPress(int key, int step)
{
    // Right and Down go one pixel further than Left and Up.
    QPoint by;
    switch (key) {
    case Qt::Key_Left: by = QPoint(-step, 0); break;
    case Qt::Key_Up: by = QPoint(0, -step); break;
    case Qt::Key_Right: by = QPoint(step + 1, 0); break;
    case Qt::Key_Down: by = QPoint(0, step + 1); break;
    case KeyContainer::Key_Select:
        if (m_host.drawingInProgress()) {
            m_host.commitDrawing();
            // Off the stack at once, so that no further key reaches it.
            ButtonBar::Instance()->RemoveLater(this);
        } else {
            m_host.beginDrawing<DistanceDrawing>(false);
        }
        return true;
    default: return false;
    }
    // The pointer delivers the move to the pane under it, whose drawing host
    // hands it to the distance in progress.
    QCursor::setPos(QCursor::pos() + by);
    return true;
}
