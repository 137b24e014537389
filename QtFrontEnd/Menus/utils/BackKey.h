#pragma once

#include "SoftKey.h"

// Closes its menu: the menu is deleted after the click, which takes it off
// the handler stack and brings back the keys of the menu below.
class BackKey : public SoftKey
{
    Q_OBJECT

public:
    explicit BackKey(SoftKeyBar &bar, const QString &name = QStringLiteral("Back"));

public Q_SLOTS:
    void clicked() override;

private:
    SoftKeyBar &m_menu;
};
