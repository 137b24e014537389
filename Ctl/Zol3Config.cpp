/*
 * Describes the ZOL3 model: its constructor hands names, colours, styles and a brightness limit to
 * OemConfig, and the overrides answer the questions OemConfig leaves open from constants in this
 * file. Partner editions derive from it and change values after this constructor has run, so
 * whatever is set here is also their starting point.
 */
#include "Zol3Config.h"

#include <QCoreApplication>

const QString Zol3Config::ModelID = QStringLiteral("ZOL3");

namespace {
// The keypad reports five keys as F8 to F12; the rest of the system knows them
// as the device keys on F13 to F17.
const std::pair<Qt::Key, Qt::Key> kKeyTranslation[] = {
    {Qt::Key_F8, Qt::Key_F13}, // 16777271 -> 16777276 Key_NearMinus
    {Qt::Key_F9, Qt::Key_F14}, // 16777272 -> 16777277 Key_NearPlus
    {Qt::Key_F10, Qt::Key_F15}, // 16777273 -> 16777278 Key_FarMinus
    {Qt::Key_F11, Qt::Key_F16}, // 16777274 -> 16777279 Key_FarPlus
    {Qt::Key_F12, Qt::Key_F17}, // 16777275 -> 16777280 Key_Freeze
};

const char *const kMainKeypadFile = "KeyPadWidget/VeltrinMain.keys";
const char *const kSideKeypadFile = "KeyPadWidget/VeltrinSide.keys";

// ZOL: 68 x 14 pixels, 6 grey levels.
const char *const kTextLogo[] = {"68 14 6 1", "  c #000000", ". c #333333", ": c #666666", "- c #999999", "= c #CCCCCC",
    "+ c #FFFFFF", "              .-========-.    .-====-.    .--.                      ",
    "              .-=======+=.   .:-====-:.   .==.                      ",
    "               .......:==.  .--:....:--.  .==.                      ",
    "                     .:--.  .==.    .==.  .==.                      ",
    "                    .--:.   .==.    .==.  .==.                      ",
    "                   .:--.    .==.    .==.  .==.                      ",
    "                  .--:.     .==.    .==.  .==.                      ",
    "                 .:--.      .==.    .==.  .==.                      ",
    "                .--:.       .==.    .==.  .==.                      ",
    "               .:--.        .==.    .==.  .==.                      ",
    "              .--:.         .==.    .==.  .==.                      ",
    "              .==:.......   .--:....:--.  .==:.......               ",
    "              .=+=======-.   .:-====-:.   .=+=======-.              ",
    "              .-========-.    .-====-.    .-========-.              "};
} // namespace

// The device name given here also goes into the welcome and setup titles and the Wi-Fi Direct
// passphrase, so changing it changes all of them.
Zol3Config::Zol3Config()
    : OemConfig(ModelID, QCoreApplication::translate("Zol3Config", "Quendal"),
        QCoreApplication::translate("Zol3Config", "Zol"), QColor(223, 139, 25, 255),
        QCoreApplication::translate("Zol3Config", "ZOLStream\u2122"), QStringLiteral("Glasses Format"))
{
    // Replaces Graphite, the base class's starting style, which is why Graphite is added again
    // below. The order of these calls is the order of the choices: Zol, Cobalt, Rainforest,
    // Graphite. The translucent colour is the brand colour with alpha 30 of 255.
    addGuiStyle(QStringLiteral("Zol"), QColor(223, 139, 25, 30), QColor(157, 98, 18, 255), true, true);
    addGuiStyle(GuiStyle_Cobalt, false);
    addGuiStyle(GuiStyle_Rainforest, false);
    addGuiStyle(GuiStyle_Graphite, false);

    // Replaces the catalogue record whole, default included.
    addSettingsLimits(Cfg_Settings::BRIGHTNESS, Cfg_Settings::SettingLimits(75, 0, 100, 1, true));
}

Zol3Config::~Zol3Config() = default;

// Holds only the five keys of the table, so F10 gives F15 while F1 has no entry; a caller must
// treat a missing key as untranslated.
QMap<Qt::Key, Qt::Key> Zol3Config::getKeyTranslationMap() const
{
    QMap<Qt::Key, Qt::Key> map;
    for (const auto &[from, to] : kKeyTranslation)
        map.insert(from, to);
    return map;
}

bool Zol3Config::hasLumoMenuBar() const
{
    return false;
}
bool Zol3Config::hasLumoSideBar() const
{
    return false;
}
bool Zol3Config::hasCV() const
{
    return true;
}
const char *const *Zol3Config::getTextLogo() const
{
    // Static data that the caller must not free: one header string, six colour strings and
    // fourteen pixel rows. The header's counts must be kept in step with the rows.
    return kTextLogo;
}

Veltrin::KeyboardConfig Zol3Config::getKeyboardConfig() const
{
    return Veltrin::KeyboardConfig(1, 7, 18, kMainKeypadFile, kSideKeypadFile);
}

int Zol3Config::getScreenResolution() const
{
    return 0;
}
