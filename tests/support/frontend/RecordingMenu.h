#pragma once

#include "SignalSoftKey.h"
#include "SoftKeyBar.h"

#include <QList>
#include <QStringList>

#include <functional>

// A menu whose keys record their clicks and which records the keys offered
// to it; onKey decides whether it takes a key.
class RecordingMenu : public SoftKeyBar
{
    Q_OBJECT

public:
    explicit RecordingMenu(const QStringList &names, bool withBackKey = false);

    bool keyPress(int key, int step) override;

    QList<int> clicks;
    QList<int> keys;
    QList<int> steps;
    std::function<bool(int)> onKey;
    std::function<void(int)> onClick;

public Q_SLOTS:
    void pressed(int index);
};

// A second menu class, so that both can be on the stack at once.
class SubMenu : public RecordingMenu
{
    Q_OBJECT

public:
    using RecordingMenu::RecordingMenu;
};
