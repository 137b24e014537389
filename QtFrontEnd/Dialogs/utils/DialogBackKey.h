#pragma once

#include "SoftKey.h"

class SmartDialog;

// The Back key of a dialog: closes the dialog (when it agrees) and deletes
// it.
class DialogBackKey : public SoftKey
{
    Q_OBJECT

public:
    DialogBackKey(SmartDialog &dialog, const QString &name);

public Q_SLOTS:
    void clicked() override;

private:
    SmartDialog &m_dialog;
};
