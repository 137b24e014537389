#pragma once

#include "CfgSettingsKey.h"
#include "MenuButtonHandler.h"
#include "SoftKey.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QVector>

class PopupDisplay;

// A menu: one soft key per slot of the soft-key bar. The handler questions of
// the bar (name, style, enabled state, click) are answered by the key in the
// slot; a blank slot holds the bar's invalid key. The bar owns every key
// inserted into it, also one that another key replaced in its slot.
class SoftKeyBar : public MenuButtonHandler
{
public:
    // The key of a blank slot: unnamed, disabled; a click only beeps.
    class InvalidKey : public SoftKey
    {
    public:
        InvalidKey();
        void setSoftKeyBar(SoftKeyBar *bar, int index) override;
        void clicked() override;
    };

    // count < 0: the model's soft-key count. withBackKey puts "Back" in the
    // last key of the screen.
    explicit SoftKeyBar(bool withBackKey = true, int count = -1);
    ~SoftKeyBar() override;

    // Fills the next slot: on two soft-key rows column by column, top row
    // first; once the last slot is reached every further key replaces it.
    virtual SoftKey *add(SoftKey *key);
    // Puts key into slot; a slot outside the bar is refused (logged) and
    // the key is kept until the bar goes.
    virtual void insertSoftKey(int slot, SoftKey *key);
    virtual SoftKey *getKey(int slot) const;
    virtual void refresh();

    void insertSoftKey(int row, int column, SoftKey *key);
    void addBackKey(int slot = -1);
    void skip(int n);
    // The key inserted under name; the invalid key when none was.
    SoftKey *getKeyByName(const QString &name) const;
    // Makes slot blank (ignored outside the bar).
    void setInvalidKey(int slot);
    void showPopupDisplay(const QString &text, SoftKey *key);

    // The usual setting keys. An up/down pair goes down then up on one row
    // of soft keys and up above down on two; each key shows its values
    // through its own converter (from creator), or as the entry of options
    // followed by unit.
    void addUpDownKey(const QString &name, Cfg_Settings::SettingId setting, PopupDisplayConvCreator *creator);
    void addUpDownKey(
        const QString &name, Cfg_Settings::SettingId setting, const QString &unit, Cfg_Settings::SettingId options);
    CfgSettingsKey *addCfgKey(CfgSettingsKey *key, const QString &unit, Cfg_Settings::SettingId options);
    // Cycles forward through the setting's values.
    CfgSettingsKey *addCfgKey(
        const QString &name, Cfg_Settings::SettingId setting, const QString &unit, Cfg_Settings::SettingId options);
    CfgSettingsKey *addCfgKey(const QString &name, Cfg_Settings::SettingId setting,
        CfgSettingsKey::Adjustment adjustment, const QString &unit, Cfg_Settings::SettingId options);
    CfgSettingsKey *addCfgOnOffKey(const QString &name, Cfg_Settings::SettingId setting);
    PopupDisplay *popupDisplay() const { return m_popup; }
    int count() const { return m_count; }
    SoftKey *invalidKey() const { return &m_invalidKey; }

    void ButtonClicked(int index) override;
    QString getButtonName(int index) const override;
    SoftKeyStyle getButtonStyle(int index) const override;
    bool isButtonEnabled(int index) const override;

protected:
    // The key stored in an absolute slot; the invalid key outside the bar.
    SoftKey *keyAt(int slot) const;
    bool isSlot(int slot) const { return slot >= 0 && slot < m_count; }
    // Makes the bar the owner of key without giving it a slot.
    void own(SoftKey *key);

    // Position of the next add.
    int m_next = 0;

private:
    friend class SoftKey;
    void keyDestroyed(SoftKey *key);

    QMap<QString, int> m_names;
    QVector<SoftKey *> m_keys;
    PopupDisplay *m_popup = nullptr;
    int m_count;
    // Handed out by const lookups; it has no state of its own to change.
    mutable InvalidKey m_invalidKey;
    QList<QPointer<SoftKey>> m_owned;
};
