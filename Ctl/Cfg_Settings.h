/*
 * Gives each device setting a fixed id, a storage layer and default limits, and reads and writes
 * its value through a settings file for that layer. A read takes metadata settings from the record
 * of a shown saved file; otherwise it falls back from layer file to memory cache to default.
 * Writes choose the layer in the same way, but are dropped for metadata settings while a record is
 * shown. The store's state is static: the open file objects, the current user, probe and exam, the
 * caches and the records. The change methods reopen files for a new selection, and switching the
 * record emits a signal from the global layer's object.
 */
#pragma once

#include <QHash>
#include <QObject>
#include <QVariant>

class QSettings;
class Ilc_MetaData;

// The catalogue of every setting the device knows: its id (which travels in
// control-manager messages), its name (the key in the settings files and in
// the metadata record of saved files), its persistence layer, its metadata
// flag and its default limits. The live limits come from the control manager.
//
// Instances of this class are the settings files (see the settings store);
// the catalogue itself is static.
class Cfg_Settings : public QObject
{
    Q_OBJECT

public:
    // The ids run without gaps from 0 to 392. The enumerator's name is the key in the files, so
    // renaming one makes values stored under the old name unreachable, and renumbering one changes
    // what a message means to a receiver that still uses the old number.
    enum SettingId {
        // Fails the store's range check: hasValue answers false, writes and removals do nothing,
        // and value returns the default that limits() gives for the id.
        INVALID = -1,
        GRID = 0,
        SCAN_MODE = 1,
        FREQUENCY_INDEX = 2,
        FREQUENCY_OPTIONS = 3,
        LINE_DENSITY_OPTIONS = 4,
        CFM_LINE_DENSITY_OPTIONS = 5,
        PROBE_SHAPE = 6,
        AUTO = 7,
        GAIN = 8,
        NEAR_GAIN = 9,
        FAR_GAIN = 10,
        TGC1 = 11,
        TGC2 = 12,
        TGC3 = 13,
        TGC4 = 14,
        TGC5 = 15,
        TGC6 = 16,
        TGC7 = 17,
        TGC8 = 18,
        PRESET_0 = 19,
        PRESET_1 = 20,
        PRESET_2 = 21,
        PRESET_3 = 22,
        PRESET_4 = 23,
        PRESET_5 = 24,
        CURRENT_USER = 25,
        DEFAULT_USER = 26,
        PATIENT_KEY = 27,
        PATIENT_NAME = 28,
        PATIENT_SPECIES = 29,
        PATIENT_ID = 30,
        PATIENT_OWNER = 31,
        PATIENT_GENDER = 32,
        PATIENT_NEUTERED = 33,
        PATIENT_BIRTHDATE = 34,
        PATIENT_AGE = 35,
        PATIENT_WEIGHT = 36,
        PATIENT_DIRECTORY = 37,
        PATIENT_RFID_TAG = 38,
        SCAN_DIRECTION = 39,
        SPEAKER_VOLUME = 40,
        MIC_VOLUME = 41,
        RECORD_MEMO = 42,
        KEY_CLICK = 43,
        SYSTEM_SOUNDS = 44,
        PROBE_FREEZE_DISABLE = 45,
        NEEDLE_GUIDE = 46,
        GUIDE_ANGLE = 47,
        GUIDE_POSITION = 48,
        CLINIC_NAME = 49,
        RECORDING_LENGTH = 50,
        RECORDING_SPLIT = 51,
        TEMPERATURE_UNITS = 52,
        DISTANCE_UNITS = 53,
        WEIGHT_UNITS = 54,
        BRIGHTNESS = 55,
        GLASSES_ENABLED = 56,
        GLASSES_FORMAT = 57,
        NOF_BEAMS = 58,
        PERSISTENCE = 59,
        CONTRAST = 60,
        ENHANCE = 61,
        GAMMA = 62,
        SPECKLE_REDUCTION = 63,
        SOUND_VELOCITY = 64,
        TISSUE_HARMONIC_IMAGING = 65,
        MULTIBEAM = 66,
        ACOMP_PMODE = 67,
        ACOMP_ANGLE = 68,
        ACOMP_ACOUNT = 69,
        ASYM_TXAPP = 70,
        LINE_DENSITY = 71,
        CFM_LINE_DENSITY = 72,
        DEPTH_INDEX = 73,
        DEPTH_OPTIONS = 74,
        // Zero-based position in the comma-separated list of EXAM_TYPE_OPTIONS. With the list
        // "A,B,C", index 1 makes changeUser select exam "B"; a missing index counts as 0, and one
        // outside the list leaves the exam as it was.
        EXAM_TYPE_INDEX = 75,
        EXAM_TYPE_OPTIONS = 76,
        SPECIES_OPTIONS = 77,
        QUICK_STORE = 78,
        QUICK_MEASURE = 79,
        TIME_FORMAT = 80,
        TEST_SMALLUI_TEXT_SIZE = 81,
        TEST_SMALLUI_TEXT_BOLD = 82,
        WIFI_STARTUPRECONNECT = 83,
        WIFI_STARTUPRECONNECT_SSID = 84,
        WIFI_ENABLED = 85,
        WIFI_CONNECTED = 86,
        WIFI_SIGNAL_STRENGTH = 87,
        WIFI_SSID = 88,
        WIFI_DIRECT_SSID = 89,
        WIFI_DIRECT_IP = 90,
        // Like SAMBA_PASSWORD, this id is on the store's secret list, so setValue traces
        // "(hidden)" instead of the value. A new setting that holds a secret has to be added to
        // that list too.
        WIFI_DIRECT_PASSPHRASE = 91,
        STREAMING_ENABLED = 92,
        LID_OPEN = 93,
        ULTRASOUND_WIDTH = 94,
        ULTRASOUND_HEIGHT = 95,
        ULTRASOUND_X = 96,
        ULTRASOUND_Y = 97,
        ULTRASOUND_SCALE = 98,
        ULTRASOUND_ADJUSTED_SCALE = 99,
        ULTRASOUND_X1 = 100,
        ULTRASOUND_Y1 = 101,
        ULTRASOUND_X2 = 102,
        ULTRASOUND_Y2 = 103,
        ULTRASOUND_X3 = 104,
        ULTRASOUND_Y3 = 105,
        ULTRASOUND_X4 = 106,
        ULTRASOUND_Y4 = 107,
        ULTRASOUND_X5 = 108,
        ULTRASOUND_Y5 = 109,
        ULTRASOUND_R1 = 110,
        ULTRASOUND_R2 = 111,
        ULTRASOUND_ALPHA_SEC = 112,
        SAMBA_HOSTNAME = 113,
        SAMBA_WORKGROUP = 114,
        SAMBA_ENABLED = 115,
        SAMBA_PASSWORD = 116,
        SAMBA_USERNAME = 117,
        MODEL_ID = 118,
        SERIAL_NUMBER = 119,
        MFG_NUMBER = 120,
        FIRMWARE_VERSION = 121,
        FPGA_VERSION = 122,
        FPGA_BUILD = 123,
        HOST_REVISION = 124,
        BEFO_REVISION = 125,
        SCAN_REVISION = 126,
        PROC_REVISION = 127,
        IMAG_REVISION = 128,
        CFMAP_REVISION = 129,
        PWDOP_REVISION = 130,
        LUA_SCRIPT_VERSION = 131,
        LUA_PROBE_SCRIPT_VERSION = 132,
        TOTAL_RUNTIME = 133,
        PROBE_TYPE = 134,
        PROBE_PCB = 135,
        PROBE_SERIAL_NUMBER = 136,
        FRAME_NUMBER = 137,
        FRAME_RATE = 138,
        KEYBOARD_BACKLIGHT_TIMEOUT = 139,
        KEYBOARD_BACKLIGHT = 140,
        DRAWING_FONT_SIZE = 141,
        M_MODE = 142,
        M_MODE_SPEED_INDEX = 143,
        M_MODE_SPEED_OPTIONS = 144,
        M_MODE_POS = 145,
        M_MODE_ANGLE = 146,
        SPECKLE = 147,
        SPECKLE_FLOOR = 148,
        SPECKLE_DISPLACE = 149,
        SPECKLE_CONTRAST = 150,
        SPECKLE_GAMMA = 151,
        BEAM_SYNTH = 152,
        FPGA_TEST_MODE = 153,
        FPGA_TEST_FPAR = 154,
        FPGA_TEST_PPAR = 155,
        FPGA_TEST_APAR = 156,
        ANNOTATION1 = 157,
        ANNOTATION2 = 158,
        ANNOTATION3 = 159,
        ANNOTATION4 = 160,
        ANNOTATION5 = 161,
        ANNOTATION6 = 162,
        ANNOTATION7 = 163,
        ANNOTATION8 = 164,
        ANNOTATION9 = 165,
        ANNOTATION10 = 166,
        ANNOTATION11 = 167,
        ANNOTATION12 = 168,
        ANNOTATION13 = 169,
        ANNOTATION14 = 170,
        ANNOTATION15 = 171,
        ANNOTATION16 = 172,
        ANNOTATION17 = 173,
        ANNOTATION18 = 174,
        ANNOTATION19 = 175,
        ANNOTATION20 = 176,
        ANNOTATION21 = 177,
        ANNOTATION22 = 178,
        ANNOTATION23 = 179,
        ANNOTATION24 = 180,
        ANNOTATION25 = 181,
        ANNOTATION26 = 182,
        ANNOTATION27 = 183,
        ANNOTATION28 = 184,
        ANNOTATION29 = 185,
        ANNOTATION30 = 186,
        ANNOTATION_ROWS_ENABLED = 187,
        BT_ENABLED = 188,
        BLUETOOTH_REMOTE_TYPE = 189,
        BLUETOOTH_ZOL_KEY_ID_1 = 190,
        BLUETOOTH_ZOL_KEY_ID_2 = 191,
        BLUETOOTH_ZOL_KEY_ID_3 = 192,
        BLUETOOTH_ZOL_KEY_ID_4 = 193,
        BLUETOOTH_ZOL_KEY_ID_5 = 194,
        BLUETOOTH_ZOL_KEY_ID_6 = 195,
        BLUETOOTH_ZOL_KEY_ID_7 = 196,
        BLUETOOTH_ZOL_KEY_ID_8 = 197,
        BLUETOOTH_GISMART_KEY_ID_1 = 198,
        BLUETOOTH_GISMART_KEY_ID_2 = 199,
        BLUETOOTH_GISMART_KEY_ID_3 = 200,
        BLUETOOTH_GISMART_KEY_ID_4 = 201,
        BLUETOOTH_GISMART_KEY_ID_5 = 202,
        BLUETOOTH_GISMART_KEY_ID_6 = 203,
        BLUETOOTH_GISMART_KEY_ID_7 = 204,
        BLUETOOTH_GISMART_KEY_ID_8 = 205,
        BLUETOOTH_GISMART_KEY_ID_9 = 206,
        BLUETOOTH_GISMART_KEY_ID_10 = 207,
        STORAGE_LOCATION = 208,
        SYSTEM_DATE_TIME = 209,
        SAVED_AS_FULLSCREEN = 210,
        SAVED_IN_DUALMODE = 211,
        SYSTEM_START_TIME = 212,
        NEW_RFID_TAG = 213,
        NEW_RFID_TEMP = 214,
        GUI_STYLE = 215,
        LAST_LOAD_DIR = 216,
        PACS_UPLOAD = 217,
        PACS_HOST = 218,
        PACS_PORT = 219,
        PACS_CALLING_AET = 220,
        PACS_CALLED_AET = 221,
        PACS_VIDEO_MODE = 222,
        CFM_WALL = 223,
        PWD_WALL = 224,
        CPD_WALL = 225,
        PWD_SYMM = 226,
        CFM_SYMM = 227,
        STEER = 228,
        GATE_ANGLE = 229,
        PWD_POSITION = 230,
        CFM_FLOW = 231,
        CFM_CPD = 232,
        PWD_FLOW = 233,
        PWD_GATE_D = 234,
        PWD_GATE_S = 235,
        PWD_SPEED = 236,
        CFM_PRF_INDEX = 237,
        CFM_PRF_OPTIONS = 238,
        CFM = 239,
        PWD = 240,
        FLOW_MIN = 241,
        FLOW_MAX = 242,
        P1_ROI = 243,
        P2_ROI = 244,
        R1_ROI = 245,
        R2_ROI = 246,
        LAST_DISK_THRESHOLD = 247,
        AREA_DRAWINGS = 248,
        CALIPER_AFTER_FREEZE_ENABLED = 249,
        PLAYBACK_STATUS = 250,
        IS_OMX = 251,
        SYSTEM_INITIALIZED = 252,
        DOPPLER_AUDIO = 253,
        EXTENDED_VIEW_FPGA = 254,
        HORIZONTAL_FIT = 255,
        EXTENDED_VIEW_AVAILABLE = 256,
        TX_FOCUS = 257,
        FEATURE_STATUS = 258,
        IMAGE_FORMAT = 259,
        VIDEO_FORMAT = 260,
        DRAWING_ACTIVE = 261,
        BASELINE = 262,
        FLOW_SPACING = 263,
        EXPORT_FORMAT = 264,
        AUDIO_RECORD_STATUS = 265,
        TABLE_NAME = 266,
        SPECIES_TABLE_NAME = 267,
        SCREENSHOT_COPYRIGHT_NOTICE = 268,
        ADVANCED_SCAN_OPTIONS = 269,
        CARCASS_SAVE_BUTTON_ENABLE = 270,
        DEBUG_MENU_ENABLE = 271,
        VIDEO_SCREEN_LOCATION = 272,
        ULTRASOUND_SCREEN_LOCATION = 273,
        SCANNING_FROZEN = 274,
        VIDEO_FROZEN = 275,
        VIEW_MODE = 276,
        FULLSCREEN = 277,
        POWER_LOG = 278,
        ILC_WATCHDOG_REFRESH = 279,
        ILC_WATCHDOG_COUNT = 280,
        POWER_LOG_REFRESH = 281,
        FPGA_TEMPERATURE = 282,
        FPGA_VCCINT = 283,
        FPGA_VCCAUX = 284,
        FPGA_VCCBRAM = 285,
        FPGA_VCCINT_MIN = 286,
        FPGA_VCCAUX_MIN = 287,
        FPGA_VCCBRAM_MIN = 288,
        FPGA_VCCINT_MAX = 289,
        FPGA_VCCAUX_MAX = 290,
        FPGA_VCCBRAM_MAX = 291,
        DOPPLER_COLOR_LIST = 292,
        DOPPLER_INVERT = 293,
        CARCASS_MERIT_P_NUMBER = 294,
        CARCASS_MERIT_R_NUMBER = 295,
        CARCASS_MERIT_U_NUMBER = 296,
        CARCASS_MERIT_ANIMAL_COUNT = 297,
        CARCASS_SCAN_SESSION = 298,
        CARCASS_MERIT_REQUIRED_R_NUMBER = 299,
        CARCASS_MERIT_REQUIRED_U_NUMBER = 300,
        CARCASS_MERIT_REQUIRED_P_NUMBER = 301,
        CARCASS_MERIT_REQUIRED_WEIGHT = 302,
        CARCASS_MERIT_FILE_DELIMITER = 303,
        PWD_UPDATE = 304,
        PWD_FREQ_INDEX = 305,
        PWD_FREQ_OPTIONS = 306,
        PWD_NOFTX = 307,
        PWD_TXFOCUS = 308,
        PWD_SPECKLE = 309,
        PWD_FFTSIZE_INDEX = 310,
        PWD_FFTSIZE_OPTIONS = 311,
        CFM_FREQ_INDEX = 312,
        CFM_FREQ_OPTIONS = 313,
        CFM_NOFTX = 314,
        CFM_TXFOCUS = 315,
        CFM_SPECKLE = 316,
        CFM_LATFILT = 317,
        CFM_RADFILT = 318,
        CFM_TEMPFILT = 319,
        CFM_MAP = 320,
        CFM_TH_SHIGH = 321,
        CFM_TH_SLOW = 322,
        CFM_TH_L = 323,
        CFM_TH_Q = 324,
        CFM_QL_LUT = 325,
        SCAN_SIZE = 326,
        CFM_TIMEVECSIZE = 327,
        CPD_TIMEVECSIZE = 328,
        CPD_FLOW = 329,
        CPD_SPECKLE = 330,
        CPD_LATFILT = 331,
        CPD_RADFILT = 332,
        CPD_TEMPFILT = 333,
        CPD_TH_SHIGH = 334,
        CPD_TH_SLOW = 335,
        CPD_TH_L = 336,
        CPD_TH_Q = 337,
        CPD_QL_LUT = 338,
        CPD_TXFOCUS = 339,
        CFM_TXAP = 340,
        PWD_TXAP = 341,
        CFM_SYNTH = 342,
        PWD_SYNTH = 343,
        PWD_DUPLEX = 344,
        PWD_PRF_INDEX = 345,
        PWD_PRF_OPTIONS = 346,
        CFM_DUAL = 347,
        FPGA_PERSISTENCE = 348,
        CHROMA_BLUE = 349,
        CHROMA_RED = 350,
        LUMINANCE_FLOOR = 351,
        LUMINANCE_HEAD = 352,
        CHROMA_FLOOR = 353,
        CHROMA_HEAD = 354,
        PWD_AUDIO = 355,
        REPRO_WORKFLOW_1 = 356,
        REPRO_WORKFLOW_2 = 357,
        REPRO_WORKFLOW_3 = 358,
        REPRO_WORKFLOW_4 = 359,
        REPRO_WORKFLOW_B = 360,
        REPRO_WORKFLOW_O = 361,
        REPRO_WORKFLOW_IMAGE_NUMBER = 362,
        REPRO_WORKFLOW_VIDEO_NUMBER = 363,
        REPRO_WORKFLOW_ENABLED = 364,
        SHIFT_1ST = 365,
        MIN_FRATE_INDEX = 366,
        MIN_FRATE_OPTIONS = 367,
        POWER_OPT = 368,
        LUA_ERROR_MESSAGE = 369,
        REPRO_WORKFLOW_G1_NUMBER = 370,
        REPRO_WORKFLOW_G2_NUMBER = 371,
        REPRO_WORKFLOW_G3_NUMBER = 372,
        REPRO_WORKFLOW_G4_NUMBER = 373,
        REPRO_WORKFLOW_B_NUMBER = 374,
        REPRO_WORKFLOW_O_NUMBER = 375,
        FILE_SAVED = 376,
        REPRO_IMG_VIDEO = 377,
        FREEZE_BUTTON = 378,
        REVIEW_WINDOW_SORT = 379,
        HIDE_LOGO = 380,
        SECOND_TAG = 381,
        SECOND_TAG_ENABLED = 382,
        LATERAL_FILTER = 383,
        RX_DYN_AP_WIN_INDEX = 384,
        RX_DYN_AP_WIN_OPTIONS = 385,
        GAUSSIAN_WIN_SIGMA = 386,
        REGISTERED_PROBES = 387,
        SUPPORTED_WORKFLOWS = 388,
        ACTIVE_WORKFLOW = 389,
        ILC_FRAME_RATE = 390,
        UPDATE_YUVA_BUFFERS = 391,
        SHEEP_AGING_INDICATORS = 392,
        // Exclusive upper bound, not a setting: the store accepts ids from 0 up to but not
        // including this one. An id added at the end takes 393 and moves this to 394; without the
        // move the store would reject the new id.
        LAST_SETTING = 393,
    };
    Q_ENUM(SettingId)

    // The persistence layer of a setting.
    enum SettingType {
        // These values also index the store's array of five file objects, so they must stay within
        // 0 to 4. This layer has no file: Instance returns null for it, hasValue is therefore
        // false, and value goes on to the memory cache.
        MEMORY_ONLY = 0,
        GLOBAL = 1,
        // The file name ends in the user number. Asking Instance for a different user deletes the
        // open file object and makes a new one.
        PER_USER = 2,
        // The file name adds the probe to the user, so user 2 with probe P ends in "2-P". A change
        // of either one replaces the file object.
        PER_USER_PROBE = 3,
        // The narrowest layer: user 2, probe P and exam E end in "2-P-E". Instance replaces this
        // file object whenever it is given a non-empty exam, even the current one.
        PER_USER_PROBE_EXAM = 4,
    };
    Q_ENUM(SettingType)

    // Limits of a setting. A maximum below the minimum means no numeric range.
    class SettingLimits
    {
    public:
        SettingLimits();
        // Explicit, so that a bare QVariant does not turn into limits unnoticed.
        explicit SettingLimits(const QVariant &defaultValue);
        // Note the order: the enabled flag comes last.
        SettingLimits(const QVariant &defaultValue, int minimum, int maximum, int step, bool enabled);

        // This is what a reader of the setting gets when neither its layer file nor the memory
        // cache holds a value.
        QVariant defaultValue() const { return m_default; }
        bool enabled() const { return m_enabled; }
        int minimum() const { return m_minimum; }
        int maximum() const { return m_maximum; }
        int step() const { return m_step; }
        // Both ends are inclusive, so a range of 5 to 5 still counts and holds one value.
        bool hasRange() const { return m_maximum >= m_minimum; }

        void setDefaultValue(const QVariant &value) { m_default = value; }
        void setEnabled(bool enabled) { m_enabled = enabled; }
        // The setters do not check one bound against the other. On a range of 0 to 10,
        // setMinimum(20) makes hasRange() false until the maximum is raised to at least 20.
        void setMinimum(int minimum) { m_minimum = minimum; }
        void setMaximum(int maximum) { m_maximum = maximum; }
        void setStep(int step) { m_step = step; }

    private:
        QVariant m_default;
        bool m_enabled = true;
        int m_minimum = 0;
        // Together with the minimum of 0 this starts out as "no range", since -1 >= 0 is false.
        int m_maximum = -1;
        int m_step = 0;
    };

    // One catalogue entry.
    class SettingsConfig
    {
    public:
        SettingsConfig(Cfg_Settings::SettingType type, bool metadata, const Cfg_Settings::SettingLimits &limits);

        // Decides which file a value is read from and written to, or that it lives in the memory
        // cache alone.
        Cfg_Settings::SettingType type() const { return m_type; }
        // When true and a saved file is shown, reads come from that file's record, and setValue
        // and remove leave the live setting alone.
        bool isMetadata() const { return m_metadata; }
        // Returned by value, so changing the result does not change the catalogue entry.
        Cfg_Settings::SettingLimits limits() const { return m_limits; }

    private:
        Cfg_Settings::SettingType m_type;
        bool m_metadata;
        Cfg_Settings::SettingLimits m_limits;
    };

    // A copy of the entry; ids outside 0..392 give the disabled fallback entry.
    static SettingsConfig getCfgSetting(Cfg_Settings::SettingId id);
    static SettingType settingType(Cfg_Settings::SettingId id);
    static bool isMetadata(Cfg_Settings::SettingId id);
    // The catalogue's limits with the model's override applied.
    static SettingLimits limits(Cfg_Settings::SettingId id);
    // "GAIN" for GAIN; "INVALID", "LAST_SETTING"; nullptr for no enumerator.
    static const char *settingName(int id);

    static int AnnotationsPerRow();
    static int AnnotationRowCount();

    // ---- The settings store: the layered settings files kept by the control
    // manager, and the read path over them. ----

    // The value a reader sees: the shown file's metadata record for metadata
    // settings, else the layer file, else the memory-only cache, else the
    // catalogue default.
    static QVariant value(Cfg_Settings::SettingId id);
    // Syncs the layer file first, then requires both that it exists on disk and that it contains
    // the key. It looks at files only: a memory-only setting gives false even when it is cached,
    // and a shown record is not consulted.
    static bool hasValue(Cfg_Settings::SettingId id);
    // The file object of a layer (null for layer 0 and unknown layers).
    static Cfg_Settings *Instance(Cfg_Settings::SettingType type, int user, const QString &probe, const QString &exam);

    // A memory-only value goes into both caches, so it is still there when the live cache is
    // copied back. Other values go to the layer file of the current selection and are synced at
    // once. Ids outside the catalogue are ignored.
    static void setValue(Cfg_Settings::SettingId id, const QVariant &value);
    // Does the same as clear, except that it does nothing for a metadata setting while a saved
    // file's record is shown.
    static void remove(Cfg_Settings::SettingId id);
    // Acts on the live setting even while a record is shown. A memory-only setting leaves both
    // caches; if it stayed in the live one, setMetadata(nullptr) would bring it back. Later live
    // reads give the catalogue default.
    static void clear(Cfg_Settings::SettingId id);
    // Empties the file but keeps the object open for further use. Null is accepted, which lets the
    // callers pass layers that were not opened yet.
    static void resetSettings(Cfg_Settings *settings);
    // Works on the file objects that are open now, exam layer first, and does not open any for the
    // purpose.
    static void resetProbeSettings();
    static void resetUserSettings();
    // Empties the open layers, opening the global one if needed because its path gives the folder,
    // then deletes the settings files of all users there. A file that cannot be deleted is logged
    // and the loop goes on. The memory caches are left as they are.
    static void resetAllSettings();

    // With query set, returns the current user and ignores the argument. Otherwise the new user's
    // files are opened while the stored user is still the old one, because Instance replaces a
    // file only when the two differ. The exam is then read from the newly opened files, and the
    // user number is stored last.
    static int changeUser(int user, bool query);
    // Opens the probe's file before storing the name; stored first, the names would compare equal
    // and the previous probe's file would stay open. The exam layer's file is replaced by
    // changeExam, not here.
    static QString changeProbe(const QString &probe, bool query);
    // Uses the stored user and probe to name the file, so when the probe changes as well,
    // changeProbe has to come first.
    static QString changeExam(const QString &exam, bool query);
    // Starts at 0 until changeUser stores another number.
    static int user();
    // Empty until changeProbe has been given a name.
    static QString probeName();
    static QString examName();

    // Passing the record already shown does nothing unless reset is set. Otherwise the previous
    // record is kept for metadataChanged(id) to compare with, or dropped on reset so that every
    // setting counts as changed. Null returns to live scanning and copies the live cache back. The
    // signal comes last, so receivers already see the new state.
    static void setMetadata(Ilc_MetaData *metadata, bool reset);
    static Ilc_MetaData *metadata();
    // Call this before destroying the previously shown record, since metadataChanged(id) still
    // reads from it. Afterwards every id is reported as changed until another record has replaced
    // the shown one.
    static void clearOldMetadata();
    // Compares the setting's text in the shown record and the previous one. It answers true when
    // either record is absent or cannot supply the text, so a caller refreshes once too often
    // rather than missing a change.
    static bool metadataChanged(Cfg_Settings::SettingId id);

    // setMetadata calls this on the global layer's object, so receivers must connect to that one.
    // Instance does not delete it when the user, probe or exam changes, which keeps the
    // connections alive.
    void emitMetadataChanged();
    // Owned by this object. For the user, probe and exam layers the pointer dies when Instance
    // replaces the file, so do not keep it across a change of selection.
    QSettings *settings() const { return m_settings; }

Q_SIGNALS:
    // Shares its name with the static metadataChanged(id), so a connect by function pointer has to
    // pick the overload, for instance with qOverload<>.
    void metadataChanged();

private:
    // Private because Instance alone makes the objects and keeps one per layer.
    explicit Cfg_Settings(const QString &application);
    // Private, so code outside the class cannot delete an object the store still points to. The
    // QSettings child goes with it and writes out pending changes.
    ~Cfg_Settings() override;

    // Memory-only settings: what reads see, and the live values kept while a
    // saved file is shown.
    static QHash<Cfg_Settings::SettingId, QVariant> s_ephemeralSettingsCache;
    // setValue and clear keep this in step with the cache above, and setMetadata(nullptr) copies
    // it over that cache.
    static QHash<Cfg_Settings::SettingId, QVariant> s_ephemeralSettingsCacheForLiveUltrasound;
    // The record of the saved file that is shown (null while scanning live)
    // and the one shown before it; referenced, never owned.
    static Ilc_MetaData *s_metadata;
    // Consulted by metadataChanged(id) only, and null after a reset.
    static Ilc_MetaData *old_metadata;

    QSettings *m_settings = nullptr;
};

// Lets limits travel inside a QVariant, which relies on the public default constructor and on
// copying.
Q_DECLARE_METATYPE(Cfg_Settings::SettingLimits)
