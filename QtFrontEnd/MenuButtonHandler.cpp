/*
 * Supplies the defaults of a soft-key handler: registration with the ButtonBar singleton, and
 * neutral answers to the questions asked before a key or a removal takes effect. A subclass
 * overrides just the answers in which it differs. Install and close only pass the handler to the
 * bar, which keeps the stack.
 */
#include "MenuButtonHandler.h"

#include "ButtonBar.h"
#include "NavTabBar.h"

#include <typeinfo>

MenuButtonHandler::MenuButtonHandler() = default;

MenuButtonHandler::~MenuButtonHandler()
{
    // By now the subclass part is gone, so a virtual call made from here reaches this class's
    // versions, and className() would give the base name.
    ButtonBar::handlerDestroyed(this);
    // The QPointer is null if the tab row was already deleted elsewhere, which makes this delete
    // harmless.
    delete m_tabBar.data();
}

NavTabBar *MenuButtonHandler::tabBar() const
{
    return m_tabBar;
}

void MenuButtonHandler::close()
{
    ButtonBar::Instance()->ReleaseButtons(this);
}

bool MenuButtonHandler::isButtonEnabled(int) const
{
    return true;
}

bool MenuButtonHandler::keyPress(int, int)
{
    return false;
}

bool MenuButtonHandler::Install(int index, bool leaveFullscreen)
{
    // Set before the bar is called, so getIndex() already answers during the push; a refused push
    // leaves it set.
    m_index = index;
    return ButtonBar::Instance()->AddMenuHandler(this, leaveFullscreen);
}

bool MenuButtonHandler::doNotDelete() const
{
    return false;
}

QString MenuButtonHandler::className() const
{
    // Dereferencing this yields the run-time type, so each subclass gets its own text without an
    // override.
    return QString::fromLatin1(typeid(*this).name());
}

bool MenuButtonHandler::takesDrawingKeys() const
{
    return false;
}

bool MenuButtonHandler::takesWorkflowKeys() const
{
    return false;
}

bool MenuButtonHandler::holdsWorkflowKeys() const
{
    return false;
}

bool MenuButtonHandler::leavesArrowsToFrames(bool lidClosed) const
{
    return !lidClosed;
}

bool MenuButtonHandler::takesUpDownKeys() const
{
    return false;
}

bool MenuButtonHandler::takesDepthKeys() const
{
    return false;
}

bool MenuButtonHandler::takesCaliperKey() const
{
    return false;
}

bool MenuButtonHandler::refusesPatientDialog() const
{
    return false;
}

bool MenuButtonHandler::acceptsHiddenSequences() const
{
    return false;
}

bool MenuButtonHandler::isScanHome() const
{
    return false;
}

bool MenuButtonHandler::showsCineLoop(bool) const
{
    return false;
}

bool MenuButtonHandler::stepsClipFrames() const
{
    return false;
}

bool MenuButtonHandler::blocksRecording(bool) const
{
    return false;
}

bool MenuButtonHandler::holdsFrozenImage() const
{
    return false;
}

bool MenuButtonHandler::helpPage(QString &, QString &) const
{
    // Both strings stay untouched, so they mean something only after true.
    return false;
}

MenuButtonHandler::Closing MenuButtonHandler::closesWithFrozenImage(bool) const
{
    return Closing::Stays;
}

MenuButtonHandler::Closing MenuButtonHandler::closesWithExam() const
{
    return Closing::ClosesWithMenusAbove;
}

MenuButtonHandler::Closing MenuButtonHandler::givesWay() const
{
    return Closing::ClosesWithMenusAbove;
}

QString MenuButtonHandler::droppedWork() const
{
    return QString();
}
