/*
 * Turns one stored annotation text into a soft key: the text is both its name and what a press
 * writes.
 */
#include "AnnotateSoftKey.h"

#include "AnnotateMenu.h"
#include "Settings.h"

AnnotateSoftKey::AnnotateSoftKey(AnnotateMenu &menu, int index)
    : SoftKey(
        Settings::value(Cfg_Settings::SettingId(Cfg_Settings::ANNOTATION1 + index)).toString(), SoftKey::PLAIN_KEY),
      m_menu(menu)
{
}

void AnnotateSoftKey::clicked()
{
    m_menu.addText(getName(), false);
}
