/*
 * Closes its dialog, leaving the deletion to the event loop once close succeeds.
 */
#include "DialogBackKey.h"

#include "SmartDialog.h"

DialogBackKey::DialogBackKey(SmartDialog &dialog, const QString &name)
    : SoftKey(name, SoftKey::BACK_KEY), m_dialog(dialog)
{
}

void DialogBackKey::clicked()
{
    if (m_dialog.close(false))
        m_dialog.deleteLater();
}
