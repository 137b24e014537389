/*
 * Describes one device model to the rest of the program through the OemConfig interface. The
 * constructor hands the base its identity, names and colour, then registers GUI styles and two
 * setting ranges; the overrides answer with constants or with data from the tables below. Nothing
 * changes after construction, so the getters can be called in any order.
 */
#include "DeveVade2Config.h"

#include <QCoreApplication>

// The constructor passes this to the base class, so an object of this class must not be created
// before the static objects of this source file are initialised.
const QString DeveVade2Config::ModelID = QStringLiteral("DEVEVADE2");

namespace {
// The keypad reports five keys as plain characters and editing keys; the rest
// of the system knows them as the device keys on F13 to F17.
const std::pair<Qt::Key, Qt::Key> kKeyTranslation[] = {
    {Qt::Key_Period, Qt::Key_F13}, // 46 -> 16777276 Key_NearMinus
    {Qt::Key_Comma, Qt::Key_F14}, // 44 -> 16777277 Key_NearPlus
    {Qt::Key_Escape, Qt::Key_F15}, // 16777216 -> 16777278 Key_FarMinus
    {Qt::Key_Slash, Qt::Key_F16}, // 47 -> 16777279 Key_FarPlus
    {Qt::Key_Tab, Qt::Key_F17}, // 16777217 -> 16777280 Key_Freeze
};

const char *const kMainKeypadFile = "KeyPadWidget/VeltrinOEM.keys";

// DEVE: 50 x 20 pixels, 11 grey levels.
const char *const kTextLogo[] = {"50 20 11 1", "  c #000000", ". c #1A1A1A", ": c #333333", "- c #4C4C4C",
    "= c #666666", "+ c #808080", "* c #999999", "% c #B2B2B2", "# c #CCCCCC", "@ c #E6E6E6", "$ c #FFFFFF",
    "                                                  ", "                                                  ",
    " .::::::::.  .::::::::::..::.    .::..::::::::::. ", " :*######*:  :*########*::**:    :**::*########*: ",
    " :#@#####*=:.:#@#######*::##:    :##::#@#######*: ", " :##=::::=**::##=:::::::.:##:    :##::##=:::::::. ",
    " :##:    :##::##:        :##:    :##::##:         ", " :##:    :##::##:        :##:    :##::##:         ",
    " :##:    :##::##=:::::.  :##:    :##::##=:::::.   ", " :##:    :##::#@#####*:  :##:    :##::#@#####*:   ",
    " :##:    :##::#@#####*:  :**=:..:=**::#@#####*:   ", " :##:    :##::##=:::::.  .:=**::**=:.:##=:::::.   ",
    " :##:    :##::##:          :##::##:  :##:         ", " :##:    :##::##:          :##::##:  :##:         ",
    " :##=::::=**::##=:::::::.  :**==**:  :##=:::::::. ", " :#@#####*=:.:#@#######*:  .:=**=:.  :#@#######*: ",
    " :*######*:  :*########*:    :**:    :*########*: ", " .::::::::.  .::::::::::.    .::.    .::::::::::. ",
    "                                                  ", "                                                  "};
} // namespace

// The translations are looked up once, here, so a translator has to be installed before the object
// is created for these names to come out translated.
DeveVade2Config::DeveVade2Config()
    : OemConfig(ModelID, QCoreApplication::translate("DeveVade2Config", "Quendal"),
        QCoreApplication::translate("DeveVade2Config", "DeveVade2"), QColor(223, 139, 25, 255),
        QCoreApplication::translate("DeveVade2Config", "ZOLStream\u2122"), QStringLiteral("Glasses Format"))
{
    // The first colour is the model's own from the base call, but with alpha 30 of 255, about 12 %
    // opaque.
    addGuiStyle(QStringLiteral("Vesk"), QColor(223, 139, 25, 30), QColor(157, 98, 18, 255), true, false);
    addGuiStyle(GuiStyle_Cobalt, false);
    addGuiStyle(GuiStyle_Rainforest, false);
    addGuiStyle(GuiStyle_Graphite, true);

    // Replace the catalogue records whole, defaults included.
    addSettingsLimits(Cfg_Settings::LUMINANCE_FLOOR, Cfg_Settings::SettingLimits(15, 0, -1, 0, true));
    addSettingsLimits(Cfg_Settings::CHROMA_BLUE, Cfg_Settings::SettingLimits(1, 0, -1, 0, true));
}

DeveVade2Config::~DeveVade2Config() = default;

// Builds a fresh map on each call, from reported key to device key; the comma key, for example,
// gives F14. A key missing from the table has no entry, so a caller has to handle that case
// itself. If two rows named the same source key, the later one would win, because insert()
// replaces.
QMap<Qt::Key, Qt::Key> DeveVade2Config::getKeyTranslationMap() const
{
    QMap<Qt::Key, Qt::Key> map;
    for (const auto &[from, to] : kKeyTranslation)
        map.insert(from, to);
    return map;
}

bool DeveVade2Config::hasLumoMenuBar() const
{
    return true;
}
bool DeveVade2Config::hasLumoSideBar() const
{
    return true;
}
bool DeveVade2Config::hasCV() const
{
    return false;
}
// The logo is in XPM form: one header, 11 colour lines and 20 pixel rows make 32 strings. No
// length goes with the pointer, so the header's numbers must be kept in step with the rows. The
// array is static and must not be freed.
const char *const *DeveVade2Config::getTextLogo() const
{
    return kTextLogo;
}

// The 2 and the 6 are the two rows of six soft keys.
Veltrin::KeyboardConfig DeveVade2Config::getKeyboardConfig() const
{
    return Veltrin::KeyboardConfig(2, 6, 16, kMainKeypadFile);
}

int DeveVade2Config::getScreenResolution() const
{
    return 1;
}
