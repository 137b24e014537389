#include "SmallUiDistanceMenu.h"

#include "ButtonBar.h"
#include "CaliperMenu.h"
#include "DistanceDrawing.h"
#include "KeyContainer.h"
#include "VideoPane.h"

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
    if (key != KeyContainer::Key_Select)
        return CaliperMenu::moveCursorByArrow(key, step);
    if (m_host.drawingInProgress()) {
        m_host.commitDrawing();
        // Off the stack at once, so that no further key reaches it.
        ButtonBar::Instance()->RemoveLater(this);
    } else {
        m_host.beginDrawing<DistanceDrawing>(false);
    }
    return true;
}
