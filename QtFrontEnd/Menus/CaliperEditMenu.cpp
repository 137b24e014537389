/*
 * Passes key presses on to the pane's drawing host, which holds the drawings and the selection;
 * the menu keeps no state of its own, and selects a drawing on opening so that the keys have a
 * target.
 */
#include "CaliperEditMenu.h"

#include "CalcDrawing.h"
#include "KeyContainer.h"
#include "SignalSoftKey.h"
#include "VideoPane.h"

CaliperEditMenu::CaliperEditMenu() : SoftKeyBar(true), m_host(VideoPane::Instance()->drawing)
{
    // From the first drawing one back: the last one, the newest.
    m_host.selectDrawing(0);
    // With three drawings this steps from index 0 round to index 2.
    m_host.selectPrevDrawing();

    add(new SignalSoftKey(QStringLiteral("Font +"), this, SLOT(increaseFontSize())));
    add(new SignalSoftKey(QStringLiteral("Font -"), this, SLOT(decreaseFontSize())));
    SoftKey *clear = add(new SignalSoftKey(QStringLiteral("Clear"), this, SLOT(clearSelectedDrawing())));
    add(new SignalSoftKey(QStringLiteral("Clear All"), this, SLOT(clearAllDrawings())));
    clear->setEnabled(!m_host.findDrawing<CalcDrawing>(), false);
}

CaliperEditMenu::~CaliperEditMenu()
{
    // Index -1 stands for no drawing, so the selection made for editing ends with the menu.
    m_host.selectDrawing(-1);
}

bool CaliperEditMenu::helpPage(QString &topic, QString &anchor) const
{
    topic = QStringLiteral("CaliperEditMenu");
    anchor.clear();
    return true;
}

void CaliperEditMenu::clearSelectedDrawing()
{
    m_host.clearSelectedDrawing();
}

void CaliperEditMenu::increaseFontSize()
{
    m_host.increaseFontSize();
}

void CaliperEditMenu::decreaseFontSize()
{
    m_host.decreaseFontSize();
}

void CaliperEditMenu::clearAllDrawings()
{
    m_host.clearAllDrawings();
}

bool CaliperEditMenu::keyPress(int key, int)
{
    switch (key) {
    case Qt::Key_Left: m_host.selectPrevDrawing(); return true;
    case Qt::Key_Right: m_host.selectNextDrawing(); return true;
    // Select is reported as handled although it does nothing: no drawing is begun from this menu.
    case KeyContainer::Key_Select: return true;
    default: return false;
    }
}
