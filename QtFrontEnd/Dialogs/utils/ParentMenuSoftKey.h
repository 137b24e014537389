#pragma once

#include "SoftKey.h"

#include <QPointer>

class SmartDialog;

// A key of the menu below a dialog, mirrored into the dialog's own keys: it
// shows the menu key's current name and state and presses it. A key that
// opens a menu or a dialog first closes this dialog.
class ParentMenuSoftKey : public SoftKey
{
    Q_OBJECT

public:
    ParentMenuSoftKey(SmartDialog &dialog, SoftKey &parentKey);
    ~ParentMenuSoftKey() override;

    QString getName() const override;
    bool isEnabled() const override;
    SoftKey *parentKey() const { return m_parentKey; }

public Q_SLOTS:
    void clicked() override;

private:
    SmartDialog &m_dialog;
    QPointer<SoftKey> m_parentKey;
    bool m_parentPopup;
};
