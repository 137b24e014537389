#pragma once

#include "SoftKey.h"

// A key whose press calls a slot of its menu with the key's slot index (a
// slot taking (int, QString, SoftKey*) gets the name and the key as well).
class SignalSoftKey : public SoftKey
{
    Q_OBJECT

public:
    // slot as Qt's SLOT() macro gives it.
    SignalSoftKey(const QString &name, SoftKeyBar *bar, const char *slot);

Q_SIGNALS:
    void exec(int index);

public Q_SLOTS:
    void clicked() override;
};
