/*
 * Answers what is fixed about a setting: where it is kept, whether it belongs to a file's
 * metadata, its default and its range. The first lookup joins the id lists below with values from
 * OemConfig and Veltrin into one vector indexed by setting id; later lookups copy their entry out
 * of it. The stages build on each other, so their order matters: fixed defaults, model defaults,
 * ranges, and last the limits that OemConfig returns. The current value of a setting is not held
 * here. The name and annotation layout helpers at the end work without the catalogue.
 */
#include "Cfg_Settings.h"

#include "OemConfig.h"
#include "Veltrin.h"

#include <QMetaEnum>

#include <cstdlib>
#include <vector>

// The catalogue: fixed properties and default limits of every setting. The
// tables name ids as lists of ranges ("1, 3-7, 27-38") so that a whole layer
// or default reads as one line; the catalogue is built from them once, on the
// first lookup.

namespace {

// Valid ids run from 0 to LAST_SETTING - 1. The per-id vectors below all get this length, so an id
// serves directly as an index.
constexpr int kSettingCount = Cfg_Settings::LAST_SETTING;

// Calls f for every id of a list such as "1, 3-7, 27-38" (ids outside the
// catalogue are skipped).
template <typename F>
void forEachId(const char *list, F f)
{
    // A list may hold only numbers, commas, spaces and hyphens: strtol() does not move past a
    // letter, for example, and the loop would never reach the end. A hyphen must follow its first
    // number directly, or it is read apart from it.
    const char *p = list;
    while (*p) {
        while (*p == ' ' || *p == ',')
            ++p;
        // Without this check, separators at the end of a list would be followed by one more
        // strtol() on an empty text, which gives 0 and would call f for setting 0.
        if (!*p)
            break;
        char *end = nullptr;
        const long first = std::strtol(p, &end, 10);
        // A lone number is a range of one. In "3-7" the first strtol() stops at the hyphen with 3,
        // the second starts behind it and gives 7, so f gets 3, 4, 5, 6 and 7.
        long last = first;
        p = end;
        if (*p == '-')
            last = std::strtol(p + 1, &end, 10), p = end;
        // Both ends are bounded because the callers use the id as a vector index without a check
        // of their own. A range whose end lies below its start calls f for nothing.
        for (long id = qMax(first, 0L); id <= last && id < kSettingCount; ++id)
            f(static_cast<int>(id));
    }
}

// Persistence layer of every id.
constexpr struct {
    // An id that stands in no list ends up as MEMORY_ONLY, the value buildCatalogue() starts from,
    // so a new setting that must survive a restart has to be added to one of the other layers.
    Cfg_Settings::SettingType type;
    const char *ids;
} kLayers[] = {
    {Cfg_Settings::MEMORY_ONLY,
        "1, 3-7, 27-38, 42, 56, 74, 76, 85-88, 93-112, 115, 120-132, 134-138, 140, 142, 144, 153-156, 209-214, 216, "
        "238-242, 248, 250, 251, 253, 256, 258, 261-263, 265, 268, 270, 272-292, 294-298, 304, 306, 311, 313, 362, "
        "363, "
        "367, 369-376, 381, 385, 387-391"},
    {Cfg_Settings::GLOBAL,
        "19-26, 57, 80-84, 89-92, 113, 114, 116-119, 133, 139, 141, 208, 215, 247, 249, 252, 259, 260, 264, 269, 271, "
        "303, 351-354, 378"},
    {Cfg_Settings::PER_USER,
        "40, 41, 43-45, 49-55, 77-79, 157-207, 217-222, 349, 350, 355-361, 364, 377, 379, 382, 392"},
    {Cfg_Settings::PER_USER_PROBE, "46-48, 75, 266, 267, 293"},
    {Cfg_Settings::PER_USER_PROBE_EXAM,
        "0, 2, 8-18, 39, 58-73, 143, 145-152, 223-237, 243-246, 254, 255, 257, 299-302, 305, 307-310, 312, 314-348, "
        "365, "
        "366, 368, 380, 383, 384, 386"},
};

// Settings that describe a saved image or clip (written into its metadata
// record and read back from it while the file is shown).
constexpr const char *kMetadataIds = "0-18, 25, 27-39, 49, 58-77, 94-98, 100-112, 118-138, 142-153, 209-211, "
                                     "223-246, 248, 251, 257, 260, 292, 293, 304-361, 365-368, 380, 383-386";

// Ranges other than "none" (minimum 0, maximum -1, step 0, enabled).
constexpr struct {
    // A row replaces the whole range of its ids, and rows are applied from top to bottom: if an id
    // stood in two rows, the lower one would win.
    const char *ids;
    int minimum;
    int maximum;
    // PWD_SYMM, for instance, goes from -75 to 75 in steps of 25, which makes seven values: -75,
    // -50, -25, 0, 25, 50 and 75.
    int step;
    bool enabled;
} kRanges[] = {
    {"8-10", 0, 54, 1, false}, // GAIN, NEAR_GAIN, FAR_GAIN
    {"11-18", -27, 27, 1, false}, // TGC1 to TGC8
    {"39", 0, 3, 1, true}, // SCAN_DIRECTION
    {"40, 43", 0, 100, 1, true}, // SPEAKER_VOLUME, KEY_CLICK
    {"41, 87", 0, 100, 1, true}, // MIC_VOLUME, WIFI_SIGNAL_STRENGTH
    {"44", 0, 100, 1, true}, // SYSTEM_SOUNDS
    {"47", -60, 60, 1, true}, // GUIDE_ANGLE
    {"48", -400, 400, 1, true}, // GUIDE_POSITION
    {"55", 15, 100, 1, true}, // BRIGHTNESS
    {"59", 0, 5, 1, true}, // PERSISTENCE
    {"60-62", 0, 10, 1, false}, // CONTRAST, ENHANCE, GAMMA
    {"63, 66", 0, 3, 1, true}, // SPECKLE_REDUCTION, MULTIBEAM
    {"64", 1000, 2000, 100, false}, // SOUND_VELOCITY
    {"65, 140, 142, 232, 239, 240, 293, 309, 312, 316", 0, 1, 1, true}, // switches
    {"73", 1, 10, 1, false}, // DEPTH_INDEX
    {"81", 10, 22, 1, true}, // TEST_SMALLUI_TEXT_SIZE
    {"141", 10, 30, 1, true}, // DRAWING_FONT_SIZE
    {"145", 0, 1000, 20, true}, // M_MODE_POS
    {"146", -60, 60, 1, true}, // M_MODE_ANGLE
    {"147", 0, 10, 1, true}, // SPECKLE
    {"151", 0, 4, 1, true}, // SPECKLE_GAMMA
    {"223, 231", 0, 2, 1, true}, // CFM_WALL, CFM_FLOW
    {"224, 225", 0, 7, 1, true}, // PWD_WALL, CPD_WALL
    {"226, 227", -75, 75, 25, true}, // PWD_SYMM, CFM_SYMM
    {"228", -15, 15, 5, true}, // STEER
    {"229", -60, 60, 30, true}, // GATE_ANGLE
    {"230", 0, 1000, 20, true}, // PWD_POSITION
    {"233", 0, 48, 1, true}, // PWD_FLOW
    {"234", 0, 1000, 1, true}, // PWD_GATE_D
    {"235", 10, 1000, 1, true}, // PWD_GATE_S
    {"236", 1, 3, 1, true}, // PWD_SPEED
    {"237, 345", 0, 10, 1, true}, // CFM_PRF_INDEX, PWD_PRF_INDEX
    {"243, 245", 100000, 800000, 4167, true}, // P1_ROI, R1_ROI
    {"244, 246", 200000, 900000, 4167, true}, // P2_ROI, R2_ROI
    {"254, 255, 368", 0, 1, 1, true}, // EXTENDED_VIEW_FPGA, HORIZONTAL_FIT, POWER_OPT
    {"257", 0, 950, 50, true}, // TX_FOCUS
    {"294-296", -1, 1000, 1, true}, // CARCASS_MERIT_P/R/U_NUMBER
    {"297, 299-301, 362, 363, 370-375", 0, 1000, 1, true}, // counters of the workflows
};

// Default keys of the Bluetooth remotes, as Qt key codes of the device keys.
constexpr int kRemoteKeys[] = {
    61, // Key_DepthPlus
    16777280, // Key_Freeze
    45, // Key_DepthMinus
    16777239, // Key_GainMinus
    16777238, // Key_GainPlus
    92, // Key_Record
    16777220, // Key_Select
    91, // Key_Save
};
// This key and the next go only to the ninth and tenth GISMART ids, whereas the eight keys above
// are given to both remotes.
constexpr int kRemoteKeyBPlusM = 59; // Key_B_BplusM
constexpr int kRemoteKeyCaliper = 93; // Key_Caliper

// The position decides the setting: the first label becomes the default of ANNOTATION1, the
// thirtieth that of ANNOTATION30. Reordering the labels therefore changes which setting gets which
// text.
const char *const kAnnotations[] = {
    "Left",
    "Right",
    "Medial",
    "Lateral",
    "Proximal",
    "Distal",
    "Spleen",
    "Liver",
    "Kidney",
    "Bladder",
    "Sm Intest",
    "Gallbladder",
    "DH",
    "SR",
    "CC",
    "HR",
    "CTS",
    "PCS",
    "SDFT",
    "DDFT",
    "Suspensory",
    "Branch",
    "Front",
    "Hind",
    "Follicle",
    "CL",
    "Male",
    "Female",
    "Fetus",
    "GT",
};
// One label too many would overwrite the default of the id after ANNOTATION30; one too few would
// leave the last annotation without a default.
static_assert(std::size(kAnnotations) == Cfg_Settings::ANNOTATION30 - Cfg_Settings::ANNOTATION1 + 1);

// The fixed default values. Ids not named here and not computed from the
// model have no default (an invalid QVariant).
std::vector<QVariant> fixedDefaults()
{
    // Every entry starts as an invalid QVariant, so an id that no step below names keeps "no
    // default" rather than 0 or an empty text.
    std::vector<QVariant> defaults(kSettingCount);
    // A later call overwrites an earlier one for the same id, without a warning.
    const auto set = [&defaults](const char *ids, const QVariant &value) {
        forEachId(ids, [&](int id) { defaults[id] = value; });
    };
    // The type of a default differs between switches: some hold the texts "On" and "Off", some the
    // integers 0 and 1, some a bool. The QVariant keeps the type it is given, so moving an id to
    // another list changes the type its readers get, not just the value.
    const QString off = QStringLiteral("Off");
    const QString on = QStringLiteral("On");

    set("42, 45, 46, 82, 83, 85, 86, 92, 115, 188, 217, 222, 249, 254, 255, 269-271, 278, 364, 368, 382", off);
    set("78, 268, 392", on);
    set("3-6, 74, 76, 77, 84, 114, 144, 248, 306, 376, 381, 387-390", QStringLiteral(""));
    // Identity and version texts until the control manager reports them.
    set("118-136", QStringLiteral("?"));
    set("8-18, 25, 26, 36, 39, 41, 47, 48, 59-63, 65, 66, 87, 96, 97, 99-101, 140, 142, 145, 147, 151, 223-229, 231, "
        "232, 237, 239, 240, 247, 250, 257, 258, 262, 263, 265, 293, 297, 299-301, 309, 312, 316, 345, 362, 363, "
        "370-375",
        0);

    const struct {
        const char *ids;
        int value;
    } integers[] = {
        {"73, 93, 378", 1},
        {"294-296", -1},
        {"236", 2},
        {"234", 10},
        {"81", 12},
        {"141", 13},
        {"280", 30},
        {"233", 32},
        {"235", 50},
        {"146", 60},
        {"55", 75},
        {"40, 43", 80},
        {"44", 90},
        {"112", 102},
        {"110", 150},
        {"104, 111", 400},
        {"105-109", -100},
        {"241", -200},
        {"230", 500},
        {"64, 242, 281", 1000},
        {"279", 10000},
        {"243, 245", 400000},
        {"244, 246", 600000},
    };
    for (const auto &entry : integers)
        set(entry.ids, entry.value);

    // Relies on the key ids of each remote being consecutive in the enum: index 0 fills KEY_ID_1
    // and index 7 fills KEY_ID_8 of both.
    for (int i = 0; i < int(std::size(kRemoteKeys)); ++i) {
        defaults[Cfg_Settings::BLUETOOTH_ZOL_KEY_ID_1 + i] = kRemoteKeys[i];
        defaults[Cfg_Settings::BLUETOOTH_GISMART_KEY_ID_1 + i] = kRemoteKeys[i];
    }
    defaults[Cfg_Settings::BLUETOOTH_GISMART_KEY_ID_9] = kRemoteKeyBPlusM;
    defaults[Cfg_Settings::BLUETOOTH_GISMART_KEY_ID_10] = kRemoteKeyCaliper;

    set("210, 211, 252, 253, 256, 261, 391", false);
    set("251", true);
    // The decimal point matters: it makes the default a double, while the numbers set above are
    // stored as int.
    defaults[Cfg_Settings::ULTRASOUND_SCALE] = 100000.0;

    for (int i = 0; i < int(std::size(kAnnotations)); ++i)
        defaults[Cfg_Settings::ANNOTATION1 + i] = QString::fromLatin1(kAnnotations[i]);

    const struct {
        Cfg_Settings::SettingId id;
        const char *text;
    } texts[] = {
        {Cfg_Settings::GRID, "Ticks"},
        {Cfg_Settings::SCAN_MODE, "B"},
        {Cfg_Settings::PRESET_0, "User1"},
        {Cfg_Settings::PRESET_1, "User2"},
        {Cfg_Settings::PRESET_2, "User3"},
        {Cfg_Settings::PRESET_3, "User4"},
        {Cfg_Settings::PRESET_4, "User5"},
        {Cfg_Settings::PRESET_5, "User6"},
        {Cfg_Settings::RECORDING_LENGTH, "4 sec"},
        {Cfg_Settings::RECORDING_SPLIT, "none"},
        {Cfg_Settings::TEMPERATURE_UNITS, "\u00B0F"},
        {Cfg_Settings::DISTANCE_UNITS, "cm"},
        {Cfg_Settings::WEIGHT_UNITS, "kg"},
        {Cfg_Settings::GLASSES_FORMAT, "PAL 4:3"},
        {Cfg_Settings::QUICK_MEASURE, "Dist"},
        // The unit's own address on its Wi-Fi Direct network.
        {Cfg_Settings::WIFI_DIRECT_IP, "192.168.4.1"},
        {Cfg_Settings::SAMBA_HOSTNAME, "zol"},
        // The file-sharing account that users' computers are set up with;
        // changing it would lock them out.
        {Cfg_Settings::SAMBA_PASSWORD, "vjq"},
        {Cfg_Settings::SAMBA_USERNAME, "zol"},
        {Cfg_Settings::KEYBOARD_BACKLIGHT_TIMEOUT, "5s"},
        {Cfg_Settings::BLUETOOTH_REMOTE_TYPE, "ZOL Remote"},
        {Cfg_Settings::SYSTEM_DATE_TIME, "Internal"},
        {Cfg_Settings::CFM_PRF_OPTIONS, "1,3,5,7,11,13,15,17,19,23"},
        // A new unit asks for a file's name; quick store is the user's choice.
        {Cfg_Settings::QUICK_STORE, "Off"},
        {Cfg_Settings::IMAGE_FORMAT, "JPEG"},
        {Cfg_Settings::VIDEO_FORMAT, "MP4"},
        {Cfg_Settings::EXPORT_FORMAT, "Standard"},
        {Cfg_Settings::TABLE_NAME, "None"},
        {Cfg_Settings::SPECIES_TABLE_NAME, "None"},
        {Cfg_Settings::CARCASS_MERIT_REQUIRED_WEIGHT, "No"},
        {Cfg_Settings::CARCASS_MERIT_FILE_DELIMITER, "."},
        {Cfg_Settings::CFM_FREQ_OPTIONS, "1 ,2"},
        {Cfg_Settings::REPRO_WORKFLOW_1, "Group 1"},
        {Cfg_Settings::REPRO_WORKFLOW_2, "Group 2"},
        {Cfg_Settings::REPRO_WORKFLOW_3, "Group 3"},
        {Cfg_Settings::REPRO_WORKFLOW_4, "Group 4"},
        {Cfg_Settings::REPRO_WORKFLOW_B, "Bred"},
        {Cfg_Settings::REPRO_WORKFLOW_O, "Open"},
        {Cfg_Settings::REPRO_IMG_VIDEO, "Image"},
        {Cfg_Settings::REVIEW_WINDOW_SORT, "Name"},
        {Cfg_Settings::HIDE_LOGO, "Show"},
    };
    // These texts are decoded as UTF-8 because the degree sign in TEMPERATURE_UNITS takes two
    // bytes there; fromLatin1(), which is enough for the plain ASCII annotations, would turn it
    // into two characters.
    for (const auto &entry : texts)
        defaults[entry.id] = QString::fromUtf8(entry.text);
    return defaults;
}

// Defaults that depend on the unit's model.
void addModelDefaults(std::vector<QVariant> &defaults, const OemConfig &oem)
{
    // These values are read once, while the catalogue is built. If OemConfig or Veltrin gave a
    // different answer later, the defaults would not follow.
    defaults[Cfg_Settings::CLINIC_NAME] = oem.getClinicName();
    defaults[Cfg_Settings::GLASSES_ENABLED] = Veltrin::hasCV() ? QStringLiteral("On") : QStringLiteral("Off");
    defaults[Cfg_Settings::WIFI_DIRECT_SSID] = oem.getDeviceName();
    defaults[Cfg_Settings::WIFI_DIRECT_PASSPHRASE] = oem.getWifiDirectPassphrase();
    defaults[Cfg_Settings::ULTRASOUND_WIDTH] = Veltrin::getScreenWidth();
    defaults[Cfg_Settings::ULTRASOUND_X2] = Veltrin::getScreenWidth();
    defaults[Cfg_Settings::ULTRASOUND_HEIGHT] = Veltrin::getScreenHeight();
    defaults[Cfg_Settings::ULTRASOUND_Y2] = Veltrin::getScreenHeight();
    defaults[Cfg_Settings::ANNOTATION_ROWS_ENABLED] = Veltrin::SoftKeyRows() == 2 ? 15 : 31;
    defaults[Cfg_Settings::GUI_STYLE] = oem.getGuiStyle(QString()).getName();
    defaults[Cfg_Settings::PACS_HOST] = oem.getPacsHost();
    defaults[Cfg_Settings::PACS_PORT] = oem.getPacsPort();
    defaults[Cfg_Settings::PACS_CALLING_AET] = oem.getPacsCallingAet();
    defaults[Cfg_Settings::PACS_CALLED_AET] = oem.getPacsCalledAet();
}

// Takes GAIN, id 8, through these steps: its layer is PER_USER_PROBE_EXAM from "8-18", its
// metadata flag is true from "0-18", its default is 0, and the row "8-10" gives it the range 0 to
// 54 in steps of 1, not enabled. OemConfig then receives those limits and returns the ones that
// are stored.
std::vector<Cfg_Settings::SettingsConfig> buildCatalogue()
{
    std::vector<Cfg_Settings::SettingType> types(kSettingCount, Cfg_Settings::MEMORY_ONLY);
    for (const auto &layer : kLayers)
        forEachId(layer.ids, [&](int id) { types[id] = layer.type; });

    std::vector<bool> metadata(kSettingCount, false);
    forEachId(kMetadataIds, [&](int id) { metadata[id] = true; });

    // OemConfig has to be ready before the first lookup of any setting, since that lookup leads
    // here.
    const OemConfig &oem = *OemConfig::Instance();
    std::vector<QVariant> defaults = fixedDefaults();
    // Must come before the limits are made below: they take a copy of each default, so a model
    // default added afterwards would be lost.
    addModelDefaults(defaults, oem);

    std::vector<Cfg_Settings::SettingLimits> limits;
    limits.reserve(kSettingCount);
    // First gives every id limits without a range, so that position and id agree for the
    // replacements that follow.
    for (int id = 0; id < kSettingCount; ++id)
        limits.emplace_back(defaults[id]);
    for (const auto &range : kRanges) {
        forEachId(range.ids, [&](int id) {
            // The default is passed again because the whole object is replaced, not just its
            // range. Nothing here checks that the default lies within the range, so the two tables
            // have to be kept in step by hand.
            limits[id] =
                Cfg_Settings::SettingLimits(defaults[id], range.minimum, range.maximum, range.step, range.enabled);
        });
    }

    std::vector<Cfg_Settings::SettingsConfig> catalogue;
    catalogue.reserve(kSettingCount);
    // No id may be skipped in this loop: getCfgSetting() finds an entry by its position alone.
    for (int id = 0; id < kSettingCount; ++id) {
        const auto settingId = static_cast<Cfg_Settings::SettingId>(id);
        catalogue.emplace_back(types[id], metadata[id], oem.getCfgSettingsLimits(settingId, limits[id]));
    }
    return catalogue;
}

const std::vector<Cfg_Settings::SettingsConfig> &catalogue()
{
    // The language guarantees that this runs once, even if several threads make the first call
    // together. Nothing called during the build may look up a setting, because entering this
    // initialisation again from within itself is undefined.
    static const std::vector<Cfg_Settings::SettingsConfig> table = buildCatalogue();
    return table;
}

} // namespace

Cfg_Settings::SettingLimits::SettingLimits() = default;

Cfg_Settings::SettingLimits::SettingLimits(const QVariant &defaultValue) : m_default(defaultValue)
{
}

Cfg_Settings::SettingLimits::SettingLimits(
    const QVariant &defaultValue, int minimum, int maximum, int step, bool enabled)
    : m_default(defaultValue), m_enabled(enabled), m_minimum(minimum), m_maximum(maximum), m_step(step)
{
}

Cfg_Settings::SettingsConfig::SettingsConfig(
    Cfg_Settings::SettingType type, bool metadata, const Cfg_Settings::SettingLimits &limits)
    : m_type(type), m_metadata(metadata), m_limits(limits)
{
}

// Returns a copy, so a caller cannot alter the shared catalogue through the result.
Cfg_Settings::SettingsConfig Cfg_Settings::getCfgSetting(Cfg_Settings::SettingId id)
{
    // LAST_SETTING itself is already outside: it is the number of entries, one past the last
    // index.
    if (id >= 0 && id < LAST_SETTING)
        return catalogue()[id];
    // Unknown ids are global, carry no metadata and cannot be changed.
    return SettingsConfig(GLOBAL, false, SettingLimits(QVariant(), 0, -1, 0, false));
}

Cfg_Settings::SettingType Cfg_Settings::settingType(Cfg_Settings::SettingId id)
{
    return getCfgSetting(id).type();
}

bool Cfg_Settings::isMetadata(Cfg_Settings::SettingId id)
{
    return getCfgSetting(id).isMetadata();
}

// For an unknown id the default is an invalid QVariant and the limits are not enabled, so callers
// need no range check of their own before asking.
Cfg_Settings::SettingLimits Cfg_Settings::limits(Cfg_Settings::SettingId id)
{
    return getCfgSetting(id).limits();
}

// Takes the name from Qt's meta-object data for the enum, so it follows the enum without a table
// here. A number without an enumerator gives a null pointer, which callers must handle before
// using it as a text.
const char *Cfg_Settings::settingName(int id)
{
    static const QMetaEnum names = staticMetaObject.enumerator(staticMetaObject.indexOfEnumerator("SettingId"));
    return names.valueToKey(id);
}

int Cfg_Settings::AnnotationsPerRow()
{
    // Decided on the first call and kept for the life of the process.
    static const int perRow = Veltrin::SoftKeyRows() == 2 ? 10 : 6;
    return perRow;
}

int Cfg_Settings::AnnotationRowCount()
{
    constexpr int annotationCount = ANNOTATION30 - ANNOTATION1 + 1;
    // Rounds up so that a partly filled row still counts. The 30 annotations make 30 / 10 = 3
    // rows, or 30 / 6 = 5 rows, both without a remainder; a thirty-first would need a fourth or a
    // sixth row.
    static const int rows = annotationCount / AnnotationsPerRow() + (annotationCount % AnnotationsPerRow() ? 1 : 0);
    return rows;
}
