#pragma once

#include "DialogSoftKey.h"
#include "SoftKeyBar.h"

class PresetsDialog;

// The menu of the six users; a key makes its user current. The menu stays
// open after a choice: what follows a new current user is the shell's.
class UserSelectionMenu : public SoftKeyBar
{
    Q_OBJECT

public:
    UserSelectionMenu();

    // Its keys are named after users, which no key page can be named
    // after: the help key opens the menu's own page at once.
    bool helpPage(QString &topic, QString &anchor) const override;

    // Works on settings, not on an exam's picture, patient or files.
    Closing closesWithExam() const override { return Closing::Stays; }
};

// The key of one user: slot n stands for user n and is labelled with that
// user's name (PRESET_0 + n), following every rename while the menu is open.
class Key_User : public SoftKey
{
    Q_OBJECT

public:
    explicit Key_User(const QString &name);

    void setSoftKeyBar(SoftKeyBar *bar, int index) override;

public Q_SLOTS:
    void clicked() override;

private:
    bool m_following = false;
};

// "Setup" on two-row models: opens the "Users" dialog.
class Key_Presets : public DialogSoftKey<PresetsDialog>
{
public:
    Key_Presets();
};
