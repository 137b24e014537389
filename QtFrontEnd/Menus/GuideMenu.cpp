/*
 * Gives the guide drawing the selection and the mouse pointer for as long as the menu lives, and
 * takes them back in the destructor. The On and Off keys only write NEEDLE_GUIDE, but Off also
 * closes the menu and so runs that undo.
 */
#include "GuideMenu.h"

#include "GuideDrawing.h"
#include "Settings.h"
#include "SignalSoftKey.h"
#include "VideoPane.h"

GuideMenu::GuideMenu() : SoftKeyBar(true)
{
    VideoPaneDrawing &host = VideoPane::Instance()->drawing;
    m_guide = host.findDrawing<GuideDrawing>();
    if (m_guide) {
        m_guide->setSelectable(true);
        m_guide->setVisible(true);
        m_guide->setStealMousePointer(true);
        host.selectDrawing(m_guide.data());
    }
    add(new SignalSoftKey(QStringLiteral("On"), this, SLOT(on())));
    add(new SignalSoftKey(QStringLiteral("Off"), this, SLOT(off())));
}

GuideMenu::~GuideMenu()
{
    // The QPointer reads null once the drawing is gone, so a menu that outlives it skips this
    // part.
    if (m_guide) {
        m_guide->setSelectable(false);
        // Stays shown while NEEDLE_GUIDE is on.
        m_guide->setVisible(false);
        m_guide->setStealMousePointer(false);
    }
    VideoPane::Instance()->drawing.stopDrawing();
}

bool GuideMenu::helpPage(QString &topic, QString &anchor) const
{
    topic = QStringLiteral("GuideMenu");
    anchor.clear();
    return true;
}

void GuideMenu::on()
{
    Settings::setValue(Cfg_Settings::NEEDLE_GUIDE, QStringLiteral("On"), Ctl_MsgPayload::APPLY_NORMAL);
}

void GuideMenu::off()
{
    Settings::setValue(Cfg_Settings::NEEDLE_GUIDE, QStringLiteral("Off"), Ctl_MsgPayload::APPLY_NORMAL);
    // Deferred to the event loop, because a key added to this very menu is still handling its
    // press.
    deleteLater();
}
