#pragma once

#include "SoftKey.h"

#include <QByteArray>

// A key that asks a yes/no question first and calls a slot of its menu only
// on Yes.
class AreYouSureDialogSoftKey : public SoftKey
{
    Q_OBJECT

public:
    // slot as Qt's SLOT() macro gives it, a slot of the bar the key is added to.
    AreYouSureDialogSoftKey(const QString &name, const QString &question, const char *slot, const QString &title);

    QString question() const { return m_question; }
    QString title() const { return m_title; }

public Q_SLOTS:
    void clicked() override;

private:
    QByteArray m_slot;
    QString m_question;
    QString m_title;
};
