#pragma once

#include "Cfg_Settings.h"
#include "Veltrin.h"

#include <QColor>
#include <QMap>
#include <QString>
#include <QStringList>

// The description of one scanner model: names and titles, brand colour and
// colour schemes, soft-key layout and keypad files, key translation, screen
// resolution and optional hardware, PACS defaults of partner editions and the
// model's replacements of catalogue limits. One software build serves every
// model; the unit's own is chosen once per process from the boot variable
// "modelId" (Instance), and a saved file's model can be described with
// createConfig.
class OemConfig
{
public:
    // A named colour scheme of the user interface.
    class GuiStyle
    {
    public:
        GuiStyle(const QString &name, const QColor &translucentBackground, const QColor &background, bool textBold);

        QString getName() const { return m_name; }
        QColor getTranslucentBackgroundColor() const { return m_translucentBackground; }
        QColor getBackgroundColor() const { return m_background; }
        bool textBold() const { return m_textBold; }

    private:
        QString m_name;
        QColor m_translucentBackground;
        QColor m_background;
        bool m_textBold;
    };

    static const GuiStyle GuiStyle_Cobalt;
    static const GuiStyle GuiStyle_Rainforest;
    static const GuiStyle GuiStyle_Graphite;

    virtual ~OemConfig();

    OemConfig(const OemConfig &) = delete;
    OemConfig &operator=(const OemConfig &) = delete;

    virtual QString getClinicName() const;
    virtual QString getDeviceName() const;
    // The clinic name directly followed by the registered sign.
    virtual QString getTopBarTitle() const;
    virtual QColor getOemColor() const;
    // "rgb(r,g,b)" for style sheets.
    virtual QString getOemColorStr() const;
    virtual QString getWelcomeTitle() const;
    virtual QString getSetupTitle() const;
    virtual QString getStreamName() const;
    virtual QString getVideoOutName() const;
    // The default passphrase of the unit's own Wi-Fi Direct network, derived
    // from the device name. Never log it.
    virtual QString getWifiDirectPassphrase() const;
    // The current style's name, then the further styles in the order added:
    // the choices of GUI_STYLE.
    virtual QStringList getGuiStyleNames() const;
    // The named style; the current style for an empty or unknown name.
    virtual OemConfig::GuiStyle getGuiStyle(const QString &name) const;

    // Keypad key codes to the key codes the rest of the system expects.
    virtual QMap<Qt::Key, Qt::Key> getKeyTranslationMap() const = 0;
    virtual bool hasLumoMenuBar() const = 0;
    virtual bool hasLumoSideBar() const = 0;
    // Whether the model has the third display output (external video).
    virtual bool hasCV() const = 0;
    // The model's name logo as an XPM image.
    virtual const char *const *getTextLogo() const = 0;
    virtual Veltrin::KeyboardConfig getKeyboardConfig() const = 0;
    // 0 for 800 x 600, 1 for 1024 x 768. Saved files are compatible between
    // models with the same code.
    virtual int getScreenResolution() const = 0;

    // The configuration of this unit, chosen on first use from "modelId"; the
    // default model when the variable is missing or names no model.
    static OemConfig *Instance();
    // A new configuration for a model id (any letter case), owned by the
    // caller; null for an id that no model has.
    static OemConfig *createConfig(const QString &modelId);

    QString getOemName() const { return m_oemName; }
    QString getPacsHost() const { return m_pacsHost; }
    QString getPacsPort() const { return m_pacsPort; }
    QString getPacsCallingAet() const { return m_pacsCallingAet; }
    QString getPacsCalledAet() const { return m_pacsCalledAet; }

    // The model's limits record for id, else limits unchanged.
    Cfg_Settings::SettingLimits getCfgSettingsLimits(
        Cfg_Settings::SettingId id, const Cfg_Settings::SettingLimits &limits) const;
    bool overrideConfig(Cfg_Settings::SettingId id) const;

protected:
    OemConfig(const QString &oemName, const QString &clinicName, const QString &deviceName, const QColor &color,
        const QString &streamName, const QString &videoOutName);

    void setConfigName(const QString &name);
    void setClinicName(const QString &name);
    void setPacsConfig(const QString &host, const QString &port, const QString &callingAet, const QString &calledAet);
    // A later record for the same id replaces an earlier one.
    void addSettingsLimits(const Cfg_Settings::SettingId &id, const Cfg_Settings::SettingLimits &limits);
    // makeCurrent: the style becomes the current one (and is not listed
    // among the further styles); otherwise it is added to them by name.
    void addGuiStyle(const OemConfig::GuiStyle &style, bool makeCurrent);
    void addGuiStyle(const QString &name, const QColor &translucentBackground, const QColor &background, bool textBold,
        bool makeCurrent);

private:
    QString m_oemName;
    QString m_clinicName;
    QString m_deviceName;
    QColor m_oemColor;
    QString m_welcomeTitle;
    QString m_setupTitle;
    QString m_streamName;
    GuiStyle m_currentStyle;
    QString m_videoOutName;
    QMap<QString, GuiStyle> m_styles;
    QStringList m_styleNames;
    QMap<Cfg_Settings::SettingId, Cfg_Settings::SettingLimits> m_limits;
    QString m_pacsHost;
    QString m_pacsPort;
    QString m_pacsCallingAet;
    QString m_pacsCalledAet;
};
