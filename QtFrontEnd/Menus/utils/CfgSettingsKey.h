#pragma once

#include "Cfg_Settings.h"
#include "SoftKey.h"

#include <QObject>
#include <QString>

class CfgSettingsKey;

// Turns a setting's number into the text of a value pop-up.
class CfgConverter
{
public:
    virtual ~CfgConverter();
    virtual QString convert(int value) = 0;
};

// The value as the entry of an options list (a setting ending in _OPTIONS,
// comma-separated), or in decimal without one, followed by a unit.
class CfgOptionConv : public CfgConverter
{
public:
    explicit CfgOptionConv(const QString &unit);
    CfgOptionConv(Cfg_Settings::SettingId options, const QString &unit);

    QString convert(int value) override;

private:
    Cfg_Settings::SettingId m_options;
    QString m_unit;
};

// Makes one converter per key for menus that show values their own way.
class PopupDisplayConvCreator
{
public:
    virtual ~PopupDisplayConvCreator();
    // A new converter, owned by the caller.
    virtual CfgConverter *create() = 0;
};

// Watches a key's setting while the key's pop-up shows: every value, the
// key's own, another writer's or one the control manager pushes, updates it.
class CfgListener : public QObject
{
    Q_OBJECT

public:
    explicit CfgListener(CfgSettingsKey &key);

public Q_SLOTS:
    void valueChanged(int value);

private:
    CfgSettingsKey &m_key;
};

// A soft key that steps or cycles a setting within its live limits and
// shows the new value above the key. It is enabled exactly while the
// setting is.
class CfgSettingsKey : public SoftKey
{
    Q_OBJECT

public:
    enum Adjustment { UP = 0, DOWN = 1, CIRCULAR_FORWARD = 2, CIRCULAR_BACKWARD = 3 };
    Q_ENUM(Adjustment)

    CfgSettingsKey(const QString &name, Cfg_Settings::SettingId setting, CfgSettingsKey::Adjustment adjustment);
    ~CfgSettingsKey() override;

    virtual void updatePopupDisplay(int value);
    virtual Cfg_Settings::SettingId getCfgSettingId() const;

    void hidePopupDisplay() override;
    bool isEnabled() const override;

    // Takes converter (null: no pop-up) and turns the pop-up on with it.
    void setPopupConverter(CfgConverter *converter);
    void setPopupDisplayUnit(const QString &unit);
    void setPopupDisplayOptions(Cfg_Settings::SettingId options, const QString &unit);
    // Starts watching the setting for the pop-up, unless it already does.
    void installCfgListener();

    CfgSettingsKey::Adjustment adjustment() const { return m_adjustment; }
    CfgConverter *converter() const { return m_converter; }
    CfgListener *listener() const { return m_listener; }

public Q_SLOTS:
    void clicked() override;
    virtual void limitsChanged(Cfg_Settings::SettingLimits limits);

private:
    Cfg_Settings::SettingId m_setting;
    CfgConverter *m_converter = nullptr;
    CfgSettingsKey::Adjustment m_adjustment;
    CfgListener *m_listener = nullptr;
};

// Adds the setting's step, stopping at the maximum.
class CfgSettingsKeyUp : public CfgSettingsKey
{
    Q_OBJECT

public:
    // popup: show values in decimal.
    CfgSettingsKeyUp(const QString &name, Cfg_Settings::SettingId setting, bool popup);
    CfgSettingsKeyUp(
        const QString &name, Cfg_Settings::SettingId setting, Cfg_Settings::SettingId options, const QString &unit);
};

// Subtracts the setting's step, stopping at the minimum.
class CfgSettingsKeyDown : public CfgSettingsKey
{
    Q_OBJECT

public:
    CfgSettingsKeyDown(const QString &name, Cfg_Settings::SettingId setting, bool popup);
    CfgSettingsKeyDown(
        const QString &name, Cfg_Settings::SettingId setting, Cfg_Settings::SettingId options, const QString &unit);
};

// Flips a text setting between "On" and "Off"; the pop-up shows "on" or
// "off".
class CfgSettingsKeyOnOff : public CfgSettingsKey
{
    Q_OBJECT

public:
    CfgSettingsKeyOnOff(const QString &name, Cfg_Settings::SettingId setting, CfgSettingsKey::Adjustment adjustment);

    void updatePopupDisplay(int value) override;

public Q_SLOTS:
    void clicked() override;
};
