#include "UserSelectionMenu.h"

#include "PresetsDialog.h"
#include "Settings.h"
#include "Veltrin.h"

namespace {
using S = Cfg_Settings;

constexpr int kUsers = 6;

S::SettingId nameOf(int user)
{
    return S::SettingId(S::PRESET_0 + user);
}
} // namespace

UserSelectionMenu::UserSelectionMenu() : SoftKeyBar(true)
{
    for (int user = 0; user < kUsers; ++user)
        insertSoftKey(0, user, new Key_User(Settings::value(nameOf(user)).toString()));
    if (Veltrin::SoftKeyRows() == 2)
        insertSoftKey(1, 4, new Key_Presets);
}

Key_User::Key_User(const QString &name) : SoftKey(name, SoftKey::PLAIN_KEY)
{
}

void Key_User::setSoftKeyBar(SoftKeyBar *bar, int index)
{
    SoftKey::setSoftKeyBar(bar, index);
    // Only a slot that stands for a user has a name to follow, and a key
    // moved to another slot must not answer to two names.
    if (m_following || index < 0 || index >= kUsers)
        return;
    m_following = true;
    Settings::monitor(nameOf(index), this, SLOT(setName(QString)), true);
}

void Key_User::clicked()
{
    Settings::setValue(S::CURRENT_USER, getIndex(), Ctl_MsgPayload::APPLY_NORMAL);
}

Key_Presets::Key_Presets() : DialogSoftKey<PresetsDialog>(QStringLiteral("Setup"))
{
}

bool UserSelectionMenu::helpPage(QString &topic, QString &anchor) const
{
    topic = QStringLiteral("UserSelectionMenu");
    anchor.clear();
    return true;
}
