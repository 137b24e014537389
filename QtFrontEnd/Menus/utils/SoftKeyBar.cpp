/*
 * Maps the buttons of a menu to soft keys and owns those keys. Every slot holds a key, the shared
 * invalid key when blank, so lookups need no null checks. Button questions and clicks go through
 * the virtual getKey(), which lets a subclass choose the key behind a button. Keys come in through
 * add() or insertSoftKey() and leave their slots through keyDestroyed().
 */
#include "SoftKeyBar.h"

#include "BackKey.h"
#include "ButtonBar.h"
#include "CpfLog.h"
#include "PopupDisplay.h"
#include "Veltrin.h"
#include "VeltrinApplication.h"

SoftKeyBar::InvalidKey::InvalidKey() : SoftKey(SoftKey::INVALID_KEY)
{
}

// One invalid key stands in many slots, so it takes no bar or index; with no bar set, its
// destructor does not call back into the bar either.
void SoftKeyBar::InvalidKey::setSoftKeyBar(SoftKeyBar *, int)
{
}

void SoftKeyBar::InvalidKey::clicked()
{
    VeltrinApplication::setAudio(AUDIO_ERROR);
}

SoftKeyBar::SoftKeyBar(bool withBackKey, int count) : m_count(count < 0 ? Veltrin::SoftKeyCount() : count)
{
    m_popup = new PopupDisplay(*this);
    m_keys.fill(&m_invalidKey, m_count);
    if (withBackKey)
        addBackKey(-1);
}

SoftKeyBar::~SoftKeyBar()
{
    delete m_popup;
    m_popup = nullptr;
    // Each key gives its slots back as it goes; a key in several slots (a
    // page key) is deleted once.
    const QList<QPointer<SoftKey>> owned = m_owned;
    // A key already deleted elsewhere has left a null QPointer here, and deleting null does
    // nothing.
    for (const QPointer<SoftKey> &key : owned)
        delete key.data();
}

void SoftKeyBar::own(SoftKey *key)
{
    // A key inserted into several slots, or again into the same bar, is listed once.
    for (const QPointer<SoftKey> &owned : std::as_const(m_owned)) {
        if (owned == key)
            return;
    }
    m_owned.append(key);
}

void SoftKeyBar::keyDestroyed(SoftKey *key)
{
    // Goes through all slots because one key can stand in several. m_names keeps its entry, which
    // then leads to the invalid key.
    for (SoftKey *&slot : m_keys) {
        if (slot == key)
            slot = &m_invalidKey;
    }
}

SoftKey *SoftKeyBar::add(SoftKey *key)
{
    int slot = m_next;
    const int rows = Veltrin::SoftKeyRows();
    // With 2 rows of 5, the first four adds go to slots 0, 5, 1 and 6. A Back key is not passed
    // by: the tenth add takes its slot 9.
    if (rows > 1)
        slot = m_next / rows + (m_next % rows) * Veltrin::SoftKeyColumns();
    insertSoftKey(slot, key);
    m_next = qMin(m_next + 1, m_count - 1);
    return key;
}

void SoftKeyBar::insertSoftKey(int slot, SoftKey *key)
{
    if (!key)
        return;
    // The invalid key is a member of the bar, so it must not reach own(), whose keys the
    // destructor deletes.
    if (key == &m_invalidKey) {
        setInvalidKey(slot);
        return;
    }
    // Keys that leave a bar for another are the other bar's from then on.
    if (SoftKeyBar *previous = key->getSoftKeyBar(); previous && previous != this) {
        // Both the slots and the ownership are given up, or two bars would delete the same key.
        previous->keyDestroyed(key);
        previous->m_owned.removeAll(key);
    }
    // Comes before the slot check so that a refused key is still deleted with the bar.
    own(key);
    if (!isSlot(slot)) {
        CPF_LOG(ERROR, "SoftKeyBar") << "Soft key '" << key->getName() << "' refused: slot " << slot
                                     << " is outside the bar of " << m_count << " keys";
        return;
    }
    // The key replaced here is not told; it stays owned and keeps its bar and index.
    m_keys[slot] = key;
    // Keys with equal names share one entry, so the last one inserted is found.
    m_names.insert(key->getName(), slot);
    key->setSoftKeyBar(this, slot);
}

void SoftKeyBar::insertSoftKey(int row, int column, SoftKey *key)
{
    insertSoftKey(column + row * Veltrin::SoftKeyColumns(), key);
}

void SoftKeyBar::addBackKey(int slot)
{
    // Uses the screen's key count, not m_count: a bar of 30 slots on a 10-key screen gets Back in
    // slot 9.
    if (slot < 0)
        slot = Veltrin::SoftKeyCount() - 1;
    insertSoftKey(slot, new BackKey(*this));
}

void SoftKeyBar::skip(int n)
{
    for (int i = 0; i < n; ++i)
        add(&m_invalidKey);
}

SoftKey *SoftKeyBar::keyAt(int slot) const
{
    return isSlot(slot) ? m_keys.at(slot) : &m_invalidKey;
}

SoftKey *SoftKeyBar::getKey(int slot) const
{
    return keyAt(slot);
}

SoftKey *SoftKeyBar::getKeyByName(const QString &name) const
{
    const auto found = m_names.constFind(name);
    // The index stores slots, not keys, so this returns whatever key stands in that slot now.
    return found == m_names.constEnd() ? invalidKey() : keyAt(*found);
}

void SoftKeyBar::setInvalidKey(int slot)
{
    if (isSlot(slot))
        m_keys[slot] = &m_invalidKey;
}

void SoftKeyBar::showPopupDisplay(const QString &text, SoftKey *key)
{
    if (m_popup)
        m_popup->showPopup(text, key);
}

void SoftKeyBar::refresh()
{
    ButtonBar::Instance()->RefreshButtonNames();
}

void SoftKeyBar::ButtonClicked(int index)
{
    // The enabled state is not tested here; a blank slot answers with the invalid key's beep.
    getKey(index)->doClick();
}

QString SoftKeyBar::getButtonName(int index) const
{
    return getKey(index)->getName();
}

SoftKeyStyle SoftKeyBar::getButtonStyle(int index) const
{
    return getKey(index)->getStyle();
}

bool SoftKeyBar::isButtonEnabled(int index) const
{
    return getKey(index)->isEnabled();
}

namespace {
// Down left of up on one row; on two rows add() fills column by column, so
// adding up first puts it above down.
void addPair(SoftKeyBar &bar, CfgSettingsKey *up, CfgSettingsKey *down)
{
    if (Veltrin::SoftKeyRows() > 1) {
        bar.add(up);
        bar.add(down);
    } else {
        bar.add(down);
        bar.add(up);
    }
}
} // namespace

void SoftKeyBar::addUpDownKey(const QString &name, Cfg_Settings::SettingId setting, PopupDisplayConvCreator *creator)
{
    auto *up = new CfgSettingsKeyUp(name, setting, creator != nullptr);
    auto *down = new CfgSettingsKeyDown(name, setting, creator != nullptr);
    if (creator) {
        // Each key takes over its converter, so the pair cannot share one and create() is called
        // twice.
        up->setPopupConverter(creator->create());
        down->setPopupConverter(creator->create());
    }
    addPair(*this, up, down);
}

void SoftKeyBar::addUpDownKey(
    const QString &name, Cfg_Settings::SettingId setting, const QString &unit, Cfg_Settings::SettingId options)
{
    addPair(*this, new CfgSettingsKeyUp(name, setting, options, unit),
        new CfgSettingsKeyDown(name, setting, options, unit));
}

CfgSettingsKey *SoftKeyBar::addCfgKey(CfgSettingsKey *key, const QString &unit, Cfg_Settings::SettingId options)
{
    add(key);
    key->setPopupDisplayOptions(options, unit);
    // The bar owns the key after add(), so the returned pointer is for further setup, not for
    // deleting.
    return key;
}

CfgSettingsKey *SoftKeyBar::addCfgKey(
    const QString &name, Cfg_Settings::SettingId setting, const QString &unit, Cfg_Settings::SettingId options)
{
    return addCfgKey(name, setting, CfgSettingsKey::CIRCULAR_FORWARD, unit, options);
}

CfgSettingsKey *SoftKeyBar::addCfgKey(const QString &name, Cfg_Settings::SettingId setting,
    CfgSettingsKey::Adjustment adjustment, const QString &unit, Cfg_Settings::SettingId options)
{
    return addCfgKey(new CfgSettingsKey(name, setting, adjustment), unit, options);
}

CfgSettingsKey *SoftKeyBar::addCfgOnOffKey(const QString &name, Cfg_Settings::SettingId setting)
{
    return addCfgKey(
        new CfgSettingsKeyOnOff(name, setting, CfgSettingsKey::CIRCULAR_FORWARD), QString(), Cfg_Settings::INVALID);
}
