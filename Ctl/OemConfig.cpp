/*
 * Builds and holds the configuration of one scanner model. Instance creates the unit's own on the
 * first call: it reads the boot variable, matches it against kModels through createConfig and
 * falls back to ZOL3. A model's constructor fills the base fields and then adds colour styles and
 * limit records through the protected setters; a partner constructor runs after it and overwrites
 * some of them. The getters answer from these fields.
 */
#include "OemConfig.h"

#include "CpfLog.h"
#include "DeveVade2Config.h"
#include "NuvaLumo2Config.h"
#include "NuvaZol3Config.h"
#include "Zol3Config.h"

#include <QCoreApplication>

const OemConfig::GuiStyle OemConfig::GuiStyle_Cobalt(
    QStringLiteral("Cobalt"), QColor(0, 78, 195, 30), QColor(0, 34, 84, 255), false);
const OemConfig::GuiStyle OemConfig::GuiStyle_Rainforest(
    QStringLiteral("Rainforest"), QColor(73, 242, 124, 35), QColor(30, 66, 34, 255), true);
const OemConfig::GuiStyle OemConfig::GuiStyle_Graphite(
    QStringLiteral("Graphite"), QColor(118, 138, 156, 30), QColor(59, 69, 78, 255), false);

namespace {
// The Wi-Fi Direct passphrase: device name, a fixed digit, then counting
// digits until it has the eight characters WPA2 asks for at least.
constexpr char kPassphraseDigit = '1';
constexpr int kPassphraseFirstCountingDigit = 2;
constexpr int kPassphraseMinimumLength = 8;

struct ModelFactory {
    // A reference, so that the table can be set up before the id strings of the other source files
    // are constructed; the text is read only when a model is matched.
    const QString &modelId;
    OemConfig *(*create)();
};

// The models by id, in the order they are matched.
const ModelFactory kModels[] = {
    {Zol3Config::ModelID, []() -> OemConfig * { return new Zol3Config; }},
    {DeveVade2Config::ModelID, []() -> OemConfig * { return new DeveVade2Config; }},
    {NuvaLumo2Config::ModelID, []() -> OemConfig * { return new NuvaLumo2Config; }},
    {NuvaZol3Config::ModelID, []() -> OemConfig * { return new NuvaZol3Config; }},
};

// Does not return null: an unreadable variable and an id without a model both end at the ZOL3
// default, each after an error in the log.
OemConfig *createInstanceConfig()
{
    QString modelId;
    if (Veltrin::getUBootEnv(QStringLiteral("modelId"), modelId, false)) {
        if (OemConfig *config = OemConfig::createConfig(modelId)) {
            CPF_LOG(DEBUG, "OemConfig") << "Load " << config->getOemName() << " OEM configuration";
            return config;
        }
    } else {
        CPF_LOG(ERROR, "OemConfig") << "Failed to read model ID from u-boot environment";
    }
    CPF_LOG(DEBUG, "OemConfig") << "Default to ZOL3";
    return new Zol3Config;
}
} // namespace

OemConfig::GuiStyle::GuiStyle(
    const QString &name, const QColor &translucentBackground, const QColor &background, bool textBold)
    : m_name(name), m_translucentBackground(translucentBackground), m_background(background), m_textBold(textBold)
{
}

// Both titles are translated and filled in here, once, so a translator installed later does not
// change them. Graphite is only the starting style; a model replaces it with addGuiStyle.
OemConfig::OemConfig(const QString &oemName, const QString &clinicName, const QString &deviceName, const QColor &color,
    const QString &streamName, const QString &videoOutName)
    : m_oemName(oemName),
      m_clinicName(clinicName),
      m_deviceName(deviceName),
      m_oemColor(color),
      m_welcomeTitle(QCoreApplication::translate("OemConfig", "Welcome to %1").arg(deviceName)),
      m_setupTitle(QCoreApplication::translate("OemConfig", "Setup %1").arg(deviceName)),
      m_streamName(streamName),
      m_currentStyle(GuiStyle_Graphite),
      m_videoOutName(videoOutName)
{
}

OemConfig::~OemConfig() = default;

QString OemConfig::getClinicName() const
{
    return m_clinicName;
}
QString OemConfig::getDeviceName() const
{
    return m_deviceName;
}

QString OemConfig::getTopBarTitle() const
{
    // Both markers are replaced in one pass, so a percent sign in the clinic name is not taken for
    // a marker.
    return QStringLiteral("%1%2").arg(getClinicName(), QCoreApplication::translate("OemConfig", "\u00AE"));
}

QColor OemConfig::getOemColor() const
{
    return m_oemColor;
}

QString OemConfig::getOemColorStr() const
{
    const QColor color = getOemColor();
    return QStringLiteral("rgb(%1,%2,%3)").arg(color.red()).arg(color.green()).arg(color.blue());
}

QString OemConfig::getWelcomeTitle() const
{
    return m_welcomeTitle;
}
QString OemConfig::getSetupTitle() const
{
    return m_setupTitle;
}
QString OemConfig::getStreamName() const
{
    return m_streamName;
}
QString OemConfig::getVideoOutName() const
{
    return m_videoOutName;
}

// Depends on nothing but the device name, so it is the same at every call. "Zol" becomes "Zol1"
// and then takes 2, 3, 4 and 5, giving "Zol12345"; a name of seven or more characters gets only
// the 1.
QString OemConfig::getWifiDirectPassphrase() const
{
    QString passphrase = getDeviceName() + QLatin1Char(kPassphraseDigit);
    for (int digit = kPassphraseFirstCountingDigit; passphrase.size() < kPassphraseMinimumLength;
         digit = (digit + 1) % 10)
        passphrase += QChar(u'0' + digit);
    return passphrase;
}

QStringList OemConfig::getGuiStyleNames() const
{
    return QStringList{m_currentStyle.getName()} + m_styleNames;
}

OemConfig::GuiStyle OemConfig::getGuiStyle(const QString &name) const
{
    // The current style is not in the map under its own name unless it was also added as a further
    // style; the fallback then returns it.
    const auto it = m_styles.constFind(name);
    return it != m_styles.constEnd() ? *it : m_currentStyle;
}

OemConfig *OemConfig::Instance()
{
    // Created once, even when several threads call first, and kept until the process ends; callers
    // must not delete it.
    static OemConfig *const instance = createInstanceConfig();
    return instance;
}

OemConfig *OemConfig::createConfig(const QString &modelId)
{
    for (const ModelFactory &model : kModels) {
        if (modelId.compare(model.modelId, Qt::CaseInsensitive) == 0)
            return model.create();
    }
    CPF_LOG(ERROR, "OemConfig") << "Unsupported modelId " << modelId;
    return nullptr;
}

Cfg_Settings::SettingLimits OemConfig::getCfgSettingsLimits(
    Cfg_Settings::SettingId id, const Cfg_Settings::SettingLimits &limits) const
{
    // The model's record replaces the caller's as a whole; single fields are not merged.
    return m_limits.value(id, limits);
}

bool OemConfig::overrideConfig(Cfg_Settings::SettingId id) const
{
    return m_limits.contains(id);
}

void OemConfig::setConfigName(const QString &name)
{
    m_oemName = name;
}
void OemConfig::setClinicName(const QString &name)
{
    // The top bar title picks up the new name, as it is put together at each call.
    m_clinicName = name;
}

void OemConfig::setPacsConfig(
    const QString &host, const QString &port, const QString &callingAet, const QString &calledAet)
{
    m_pacsHost = host;
    m_pacsPort = port;
    m_pacsCallingAet = callingAet;
    m_pacsCalledAet = calledAet;
}

void OemConfig::addSettingsLimits(const Cfg_Settings::SettingId &id, const Cfg_Settings::SettingLimits &limits)
{
    m_limits.insert(id, limits);
}

void OemConfig::addGuiStyle(const OemConfig::GuiStyle &style, bool makeCurrent)
{
    // The former current style is dropped here; a model that still wants to offer it must add it
    // as a further style.
    if (makeCurrent) {
        m_currentStyle = style;
        return;
    }
    // The map serves the lookup by name, the list keeps the order of adding. A name added twice is
    // replaced in the map but listed twice.
    m_styles.insert(style.getName(), style);
    m_styleNames.append(style.getName());
}

void OemConfig::addGuiStyle(
    const QString &name, const QColor &translucentBackground, const QColor &background, bool textBold, bool makeCurrent)
{
    addGuiStyle(GuiStyle(name, translucentBackground, background, textBold), makeCurrent);
}
