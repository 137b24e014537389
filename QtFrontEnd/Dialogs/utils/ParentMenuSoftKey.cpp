#include "ParentMenuSoftKey.h"

#include "SmartDialog.h"

ParentMenuSoftKey::ParentMenuSoftKey(SmartDialog &dialog, SoftKey &parentKey)
    : SoftKey(parentKey.getName(), parentKey.getType()),
      m_dialog(dialog),
      m_parentKey(&parentKey),
      m_parentPopup(parentKey.isPopupDisplayEnabled())
{
    // The menu's value pop-up would stand behind the dialog.
    parentKey.setPopupDisplayEnabled(false);
}

ParentMenuSoftKey::~ParentMenuSoftKey()
{
    if (m_parentKey)
        m_parentKey->setPopupDisplayEnabled(m_parentPopup);
}

QString ParentMenuSoftKey::getName() const
{
    return m_parentKey ? m_parentKey->getName() : QString();
}

bool ParentMenuSoftKey::isEnabled() const
{
    return m_parentKey && m_parentKey->isEnabled();
}

void ParentMenuSoftKey::clicked()
{
    const QPointer<SoftKey> parentKey = m_parentKey;
    if (!parentKey)
        return;
    if (parentKey->isDialogKey() || parentKey->isMenuKey()) {
        if (m_dialog.close(false))
            m_dialog.deleteLater();
    }
    // As if the menu's own key were pressed: its click reaches the key and
    // every receiver connected to it.
    parentKey->doClick();
}
