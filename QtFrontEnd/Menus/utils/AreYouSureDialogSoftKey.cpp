/*
 * Asks the question on each click and connects the dialog's Yes to the stored slot of the key's
 * bar. A key without a bar still asks, but Yes then calls nothing.
 */
#include "AreYouSureDialogSoftKey.h"

#include "MessageDialog.h"
#include "SoftKeyBar.h"

AreYouSureDialogSoftKey::AreYouSureDialogSoftKey(
    const QString &name, const QString &question, const char *slot, const QString &title)
    : SoftKey(name, SoftKey::PLAIN_KEY), m_slot(slot), m_question(question), m_title(title)
{
}

void AreYouSureDialogSoftKey::clicked()
{
    MessageDialog *dialog = MessageDialog::createYesNo(m_question, getIndex(), m_title);
    if (SoftKeyBar *bar = getSoftKeyBar())
        connect(dialog, SIGNAL(yes()), bar, m_slot.constData());
}
