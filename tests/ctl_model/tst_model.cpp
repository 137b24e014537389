/*
 * Checks one device model per process: the configuration the program picks for a boot variable is
 * compared with a hand-written table of expected values. The setup step installs a simulated boot
 * environment, works out the expected model and only then asks for the shared configuration,
 * keeping its start-up log. The test slots after it read that shared state, so they depend on the
 * setup having succeeded. Some ask the configuration object directly, others go through the static
 * screen and settings functions, which must reflect the same model. Covering another model needs
 * another run with a different environment value.
 */
#include "BootEnvironment.h"
#include "Cfg_Settings.h"
#include "DeveVade2Config.h"
#include "NuvaLumo2Config.h"
#include "NuvaZol3Config.h"
#include "OemConfig.h"
#include "StdoutCapture.h"
#include "TestDeviceRoot.h"
#include "Veltrin.h"
#include "Zol3Config.h"

#include <QImage>
#include <QRegularExpression>
#include <QTest>

#include <memory>

// The unit's model as chosen from the boot variable "modelId" (given to this
// process in VELTRIN_TEST_MODEL_ID; unset means the variable is missing), and
// everything that follows from it: the model's description, the screen
// geometry and soft-key layout, and the settings catalogue.
namespace {

// Expected values shared by a plain model and its partner variant. The geometry fields depend on
// each other and on a top border of 30: image width is screen width less side bar, and image
// height is screen height less 30 less bottom border. For the first family that is 800 - 80 = 720
// and 600 - 30 - 30 = 540; for the second, 1024 - 224 = 800 and 768 - 30 - 138 = 600.
struct Family {
    const char *deviceName;
    int resolution;
    int screenWidth, screenHeight;
    int sideBarWidth, softKeyBarHeight, bottomBorderHeight;
    int imageWidth, imageHeight;
    int rows, columns, fontSize;
    const char *mainKeypad;
    // Null means the model has no side keypad; the test derives the expected hasSideKeyboard()
    // result from it.
    const char *sideKeypad;
    bool cv, lumo;
    // Order matters: the first name is the style expected to be current and the default of the
    // GUI_STYLE setting.
    QStringList styleNames;
    // Pairs of incoming key and device key. Order matters here too, because entry i is also
    // checked against the key code 16777276 + i.
    QList<QPair<int, int>> keyTranslation;
    int annotationsPerRow, annotationRows, annotationRowsEnabled;
    QSize logoSize;
    // Size of the logo's colour table as QImage reports it, so it is above zero only for an
    // indexed image.
    int logoColours;
    // Number of catalogue settings whose default is an invalid QVariant. An empty string is a
    // valid default and isn't counted.
    int settingsWithoutDefault;
};

// The tests compare the address of this object to decide which family is running, so it must stay
// a single object that the models point to and never be copied into them.
const Family kZol3Family{
    "Zol",
    0,
    800,
    600,
    80,
    30,
    30,
    720,
    540,
    1,
    7,
    18,
    "KeyPadWidget/VeltrinMain.keys",
    "KeyPadWidget/VeltrinSide.keys",
    true,
    false,
    {QStringLiteral("Zol"), QStringLiteral("Cobalt"), QStringLiteral("Rainforest"), QStringLiteral("Graphite")},
    {{Qt::Key_F8, Qt::Key_F13}, {Qt::Key_F9, Qt::Key_F14}, {Qt::Key_F10, Qt::Key_F15}, {Qt::Key_F11, Qt::Key_F16},
        {Qt::Key_F12, Qt::Key_F17}},
    6,
    5,
    31,
    QSize(68, 14),
    6,
    111,
};

// Its count of settings without a default is 109 against 111 above, because LUMINANCE_FLOOR and
// CHROMA_BLUE have the defaults 15 and 1 here and none in the other family.
const Family kDeveVade2Family{
    "DeveVade2", 1, 1024, 768, 224, 50, 138, 800, 600, 2, 6, 16, "KeyPadWidget/VeltrinOEM.keys", nullptr, false, true,
    {QStringLiteral("Graphite"), QStringLiteral("Vesk"), QStringLiteral("Cobalt"), QStringLiteral("Rainforest")},
    {{Qt::Key_Period, Qt::Key_F13}, {Qt::Key_Comma, Qt::Key_F14}, {Qt::Key_Escape, Qt::Key_F15},
        {Qt::Key_Slash, Qt::Key_F16}, {Qt::Key_Tab, Qt::Key_F17}},
    10, 3, 15, QSize(50, 20), 11, 109, // two settings get their default from the model
};

// Ties a model ID to its family. The partner flag selects the clinic name, the PACS defaults and
// the more derived configuration class; screen, keys and styles come from the family alone.
struct Model {
    QString id;
    const Family *family;
    bool partner;
};

// The first entry must stay ZOL3: it is the expected result when the boot variable is missing or
// names no known model. IDs are written in the exact spelling getOemName() has to return.
const Model kModels[] = {
    {QStringLiteral("ZOL3"), &kZol3Family, false},
    {QStringLiteral("DEVEVADE2"), &kDeveVade2Family, false},
    {QStringLiteral("NUVA-LUMO2"), &kDeveVade2Family, true},
    {QStringLiteral("NUVA-ZOL3"), &kZol3Family, true},
};

// Builds an anchored pattern for one whole log line. The source line number is matched as any
// digits, so edits that move the log call don't break the test. The text is escaped, so a model ID
// containing characters such as "." or "(" is matched literally.
QRegularExpression logLine(const char *severity, const QString &text)
{
    return QRegularExpression(QStringLiteral("^%1: \\[OemConfig:\\d+\\]: %2$")
                                  .arg(QLatin1String(severity), QRegularExpression::escape(text)));
}

// Compares every part of a limits record. A failing QCOMPARE by default returns from this helper
// only: the test is marked as failed, but the calling slot carries on with its next check.
void compareLimits(const Cfg_Settings::SettingLimits &actual, const QVariant &defaultValue, int minimum, int maximum,
    int step, bool enabled)
{
    // The type is compared first because QVariant treats equal numbers of different types as
    // equal; an int 75 and a double 75.0 would pass the value check alone.
    QCOMPARE(actual.defaultValue().metaType(), defaultValue.metaType());
    QCOMPARE(actual.defaultValue(), defaultValue);
    QCOMPARE(actual.minimum(), minimum);
    QCOMPARE(actual.maximum(), maximum);
    QCOMPARE(actual.step(), step);
    QCOMPARE(actual.enabled(), enabled);
}

} // namespace

// Qt Test runs initTestCase first and then the other slots in declaration order. If the setup
// fails the others are not run, so they use m_oem without a null check.
class TestModel : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestDeviceRoot> m_root;
    bool m_variableSet = false;
    QString m_variable;
    // Starts as the fallback model and is replaced only when the boot variable matches a table
    // entry.
    Model m_expected = kModels[0];
    // Log lines written during the first OemConfig::Instance() call, kept because later calls
    // return the existing object.
    QList<QByteArray> m_startLog;
    OemConfig *m_oem = nullptr;

    // m_expected is a copy, but its family pointer still refers to the namespace-level object, so
    // comparing the returned reference's address with &kZol3Family is valid.
    const Family &family() const { return *m_expected.family; }

private Q_SLOTS:
    void initTestCase()
    {
        // Must come before the first OemConfig::Instance() call, since the model is chosen from
        // the environment installed under this root. It is a member so that the root object lives
        // on through the later tests.
        m_root = std::make_unique<TestDeviceRoot>();
        const sim::BootEnvironment env(m_root->path());
        QVERIFY(env.install());
        // Asked separately from the value, so that a missing variable is told apart from one that
        // is set but empty; the two cases expect different log lines.
        m_variableSet = qEnvironmentVariableIsSet("VELTRIN_TEST_MODEL_ID");
        m_variable = qEnvironmentVariable("VELTRIN_TEST_MODEL_ID");
        if (m_variableSet)
            QVERIFY(env.set(QStringLiteral("modelId"), m_variable));
        // Matching ignores case, so "zol3" selects ZOL3. A value such as "ZOL 3" matches nothing
        // and leaves the fallback in place.
        for (const Model &model : kModels) {
            if (m_variableSet && model.id.compare(m_variable, Qt::CaseInsensitive) == 0)
                m_expected = model;
        }

        // Capturing has to start before the instance is created, as the messages about the model
        // choice are written at that moment.
        StdoutCapture capture;
        m_oem = OemConfig::Instance();
        m_startLog = plainLogLines(capture.text());
        QVERIFY(m_oem);
        // A second call must return the same object. The log was already read above, so this call
        // can't add to it.
        QCOMPARE(OemConfig::Instance(), m_oem);
    }

    // Checks the chosen class and the messages that explain the choice, for the three cases of a
    // missing, an unknown and a known model ID.
    void modelComesFromTheBootVariable()
    {
        QCOMPARE(m_oem->getOemName(), m_expected.id);
        const bool zol3 = &family() == &kZol3Family;
        // Partner classes must also pass the cast to their family's class. For NUVA-ZOL3 the casts
        // to Zol3Config and NuvaZol3Config both succeed and the other two give null.
        QCOMPARE(dynamic_cast<Zol3Config *>(m_oem) != nullptr, zol3);
        QCOMPARE(dynamic_cast<DeveVade2Config *>(m_oem) != nullptr, !zol3);
        QCOMPARE(dynamic_cast<NuvaZol3Config *>(m_oem) != nullptr, zol3 && m_expected.partner);
        QCOMPARE(dynamic_cast<NuvaLumo2Config *>(m_oem) != nullptr, !zol3 && m_expected.partner);

        QList<QRegularExpression> expected;
        QByteArray trace;
        if (!m_variableSet) {
            // This line comes from reading the boot variable, not from OemConfig, so it lacks the
            // tag that logLine() expects and is compared as exact text.
            trace = "TRACE: ERROR: fw_printenv failed reading 'modelId', got ''";
            expected = {logLine("ERROR", QStringLiteral("Failed to read model ID from u-boot environment")),
                logLine("DEBUG", QStringLiteral("Default to ZOL3"))};
        } else if (m_expected.id.compare(m_variable, Qt::CaseInsensitive) != 0) {
            expected = {logLine("ERROR", QStringLiteral("Unsupported modelId ") + m_variable),
                logLine("DEBUG", QStringLiteral("Default to ZOL3"))};
        } else {
            expected = {logLine("DEBUG", QStringLiteral("Load %1 OEM configuration").arg(m_expected.id))};
        }
        QList<QByteArray> lines = m_startLog;
        if (!trace.isEmpty()) {
            // takeFirst() removes the trace line, so the remaining lines pair up by index with the
            // patterns. The emptiness test before it matters, because taking from an empty list
            // isn't allowed.
            QVERIFY2(!lines.isEmpty() && lines.takeFirst() == trace, m_startLog.join('\n'));
        }
        // The counts must agree before the loop, which indexes both lists with the same i. It also
        // rejects extra messages.
        QCOMPARE(lines.size(), expected.size());
        for (int i = 0; i < lines.size(); ++i)
            QVERIFY2(expected[i].match(QString::fromUtf8(lines[i])).hasMatch(), lines[i]);
    }

    // The clinic name depends on the partner flag and the device name on the family; the titles
    // are built from those two. The stream name, video output name and colours are the same for
    // each model.
    void namesTitlesAndColours()
    {
        const QString clinic = m_expected.partner ? QStringLiteral("Nuvelk") : QStringLiteral("Quendal");
        const QString device = QString::fromLatin1(family().deviceName);
        QCOMPARE(m_oem->getClinicName(), clinic);
        QCOMPARE(m_oem->getDeviceName(), device);
        QCOMPARE(m_oem->getTopBarTitle(), clinic + QStringLiteral("\u00AE"));
        QCOMPARE(m_oem->getWelcomeTitle(), QStringLiteral("Welcome to ") + device);
        QCOMPARE(m_oem->getSetupTitle(), QStringLiteral("Setup ") + device);
        QCOMPARE(m_oem->getStreamName(), QStringLiteral("ZOLStream\u2122"));
        QCOMPARE(m_oem->getVideoOutName(), QStringLiteral("Glasses Format"));
        QCOMPARE(m_oem->getOemColor(), QColor(223, 139, 25, 255));
        QCOMPARE(m_oem->getOemColorStr(), QStringLiteral("rgb(223,139,25)"));

        // The passphrase is the device name, a digit and counting digits up
        // to eight characters; it is the same on every call.
        const QString passphrase = m_oem->getWifiDirectPassphrase();
        QVERIFY(passphrase.size() >= 8);
        QVERIFY(passphrase.startsWith(device));
        QVERIFY(QRegularExpression(QStringLiteral("^\\d+$")).match(passphrase.mid(device.size())).hasMatch());
        // At least one digit is always added. "Zol" has 3 characters, so max(8, 4) gives 8 and
        // five digits follow; "DeveVade2" has 9, so max(8, 10) gives 10 and one digit follows.
        QCOMPARE(passphrase.size(), qMax(8, int(device.size()) + 1));
        QCOMPARE(m_oem->getWifiDirectPassphrase(), passphrase);

        if (m_expected.partner) {
            QVERIFY(!m_oem->getPacsHost().isEmpty());
            QCOMPARE(m_oem->getPacsPort(), QStringLiteral("11112"));
            QCOMPARE(m_oem->getPacsCallingAet(), QString());
            QCOMPARE(m_oem->getPacsCalledAet(), QStringLiteral("Tarsk"));
        } else {
            QVERIFY(m_oem->getPacsHost().isEmpty() && m_oem->getPacsPort().isEmpty()
                && m_oem->getPacsCallingAet().isEmpty() && m_oem->getPacsCalledAet().isEmpty());
        }

        const QImage logo(m_oem->getTextLogo());
        // A null image has size 0 by 0, so this check also shows that the logo could be loaded.
        QCOMPARE(logo.size(), family().logoSize);
        QCOMPARE(logo.colorCount(), family().logoColours);
    }

    // Looks up styles by name. An empty or unknown name must fall back to the current style, not
    // to an empty one.
    void guiStyles()
    {
        QCOMPARE(m_oem->getGuiStyleNames(), family().styleNames);
        const QString current = family().styleNames.first();
        QCOMPARE(m_oem->getGuiStyle(QString()).getName(), current);
        QCOMPARE(m_oem->getGuiStyle(QStringLiteral("NoSuchStyle")).getName(), current);
        QCOMPARE(m_oem->getGuiStyle(QStringLiteral("graphite")).getName(), current); // names match exactly

        // The model's own scheme, current or not.
        const OemConfig::GuiStyle own =
            m_oem->getGuiStyle(&family() == &kZol3Family ? QString() : QStringLiteral("Vesk"));
        // Both families' own schemes share these values. The family with "Zol" as its current
        // style reaches its scheme through the empty name; the other has to name "Vesk", since its
        // current style is Graphite. The red, green and blue parts equal the OEM colour, here with
        // alpha 30.
        QCOMPARE(own.getTranslucentBackgroundColor(), QColor(223, 139, 25, 30));
        QCOMPARE(own.getBackgroundColor(), QColor(157, 98, 18, 255));
        QVERIFY(own.textBold());

        const OemConfig::GuiStyle rainforest = m_oem->getGuiStyle(QStringLiteral("Rainforest"));
        QCOMPARE(rainforest.getName(), QStringLiteral("Rainforest"));
        QCOMPARE(rainforest.getTranslucentBackgroundColor(), QColor(73, 242, 124, 35));
        QCOMPARE(rainforest.getBackgroundColor(), QColor(30, 66, 34, 255));
        QVERIFY(rainforest.textBold());
        QCOMPARE(OemConfig::GuiStyle_Cobalt.getTranslucentBackgroundColor(), QColor(0, 78, 195, 30));
        QCOMPARE(OemConfig::GuiStyle_Graphite.getBackgroundColor(), QColor(59, 69, 78, 255));
        QVERIFY(!OemConfig::GuiStyle_Graphite.textBold());
    }

    void keyTranslation()
    {
        QMap<Qt::Key, Qt::Key> expected;
        for (const auto &[from, to] : family().keyTranslation)
            expected.insert(Qt::Key(from), Qt::Key(to));
        const QMap<Qt::Key, Qt::Key> map = m_oem->getKeyTranslationMap();
        // Comparing whole maps also catches surplus entries, which the lookups below would miss.
        QCOMPARE(map, expected);
        // The targets are the device keys Key_NearMinus, Key_NearPlus,
        // Key_FarMinus, Key_FarPlus and Key_Freeze.
        for (int i = 0; i < family().keyTranslation.size(); ++i)
            QCOMPARE(int(map.value(Qt::Key(family().keyTranslation[i].first))), 16777276 + i);
        // Each family translates different keys, so a key of one must be absent from the other's
        // map. F9 and the comma both lead to 16777277, but never in the same model.
        if (&family() == &kZol3Family) {
            QCOMPARE(int(map.value(Qt::Key_F9)), 16777277); // F14, Key_NearPlus
            QVERIFY(!map.contains(Qt::Key_Comma));
        } else {
            QVERIFY(!map.contains(Qt::Key_F9)); // F9 passes unchanged
            QCOMPARE(int(map.value(Qt::Key_Comma)), 16777277);
        }
    }

    // The model object is asked first, then the static Veltrin functions, which take no model
    // argument and must still give the values of the model that was loaded.
    void screenAndSoftKeys()
    {
        QCOMPARE(m_oem->getScreenResolution(), family().resolution);
        QCOMPARE(m_oem->hasCV(), family().cv);
        QCOMPARE(m_oem->hasLumoMenuBar(), family().lumo);
        QCOMPARE(m_oem->hasLumoSideBar(), family().lumo);

        QCOMPARE(Veltrin::getScreenWidth(), family().screenWidth);
        QCOMPARE(Veltrin::getScreenHeight(), family().screenHeight);
        QCOMPARE(Veltrin::getTopBorderHeight(), 30);
        QCOMPARE(Veltrin::getSideBarWidth(), family().sideBarWidth);
        QCOMPARE(Veltrin::getBottomMenuBarHeight(), family().softKeyBarHeight);
        QCOMPARE(Veltrin::getBottomBorderHeight(), family().bottomBorderHeight);
        // The image starts at the left edge directly below the top border of 30 and fills the
        // space up to the side bar and the bottom border.
        QCOMPARE(QRect(Veltrin::UltraSoundX(), Veltrin::UltraSoundY(), Veltrin::UltraSoundWidth(),
                     Veltrin::UltraSoundHeight()),
            QRect(0, 30, family().imageWidth, family().imageHeight));
        QCOMPARE(Veltrin::hasCV(), family().cv);

        QCOMPARE(Veltrin::SoftKeyRows(), family().rows);
        QCOMPARE(Veltrin::SoftKeyColumns(), family().columns);
        // One row of 7 gives 7 keys, two rows of 6 give 12.
        QCOMPARE(Veltrin::SoftKeyCount(), family().rows * family().columns);
        QCOMPARE(Veltrin::SoftKeyFontSize(), family().fontSize);
        QCOMPARE(Veltrin::hasSideKeyboard(), family().sideKeypad != nullptr);
        QCOMPARE(Veltrin::getKeyboardFile(Veltrin::MAIN_KEYBOARD), family().mainKeypad);
        // QCOMPARE on two C strings compares their text and accepts two null pointers as equal, so
        // this also covers the family without a side keypad.
        QCOMPARE(Veltrin::getKeyboardFile(Veltrin::SIDE_KEYBOARD), family().sideKeypad);
        QCOMPARE(Veltrin::getKeyboardFile(Veltrin::BLUETOOTH_KEYBOARD), "KeyPadWidget/VeltrinBluetooth.keys");
        // 5 stands for an ID outside the three named above; it must give the main keypad and not
        // null.
        QCOMPARE(Veltrin::getKeyboardFile(static_cast<Veltrin::KeyboardFileId>(5)), family().mainKeypad);
    }

    // createConfig() accepts IDs in any letter case and returns a new object with the canonical
    // name, independent of the model this process runs as.
    void configurationsForSavedFiles()
    {
        // A saved file's model is described by a configuration of its own;
        // files are compatible between models of the same resolution.
        const struct {
            const char *id;
            const char *name;
            int resolution;
        } cases[] = {{"zol3", "ZOL3", 0}, {"DeveVade2", "DEVEVADE2", 1}, {"nuva-LUMO2", "NUVA-LUMO2", 1},
            {"Nuva-Zol3", "NUVA-ZOL3", 0}};
        for (const auto &c : cases) {
            // The test takes ownership and deletes each object at the end of its pass. That works
            // only because createConfig() doesn't hand out the shared instance, which is checked
            // below.
            const std::unique_ptr<OemConfig> config(OemConfig::createConfig(QString::fromLatin1(c.id)));
            QVERIFY2(config, c.id);
            QCOMPARE(config->getOemName(), QString::fromLatin1(c.name));
            QCOMPARE(config->getScreenResolution(), c.resolution);
            QVERIFY(config.get() != OemConfig::Instance());
        }

        // Started after the loop so that messages about the supported IDs aren't counted among the
        // two lines expected here.
        StdoutCapture capture;
        // Unlike the start-up path, an unknown ID gives null here and doesn't fall back to ZOL3,
        // so callers must test the result.
        QCOMPARE(OemConfig::createConfig(QStringLiteral("ZOL 3")), nullptr);
        QCOMPARE(OemConfig::createConfig(QString()), nullptr);
        const QList<QByteArray> lines = plainLogLines(capture.text());
        QCOMPARE(lines.size(), 2);
        QVERIFY2(
            logLine("ERROR", QStringLiteral("Unsupported modelId ZOL 3")).match(QString::fromUtf8(lines[0])).hasMatch(),
            lines[0]);
    }

    // A model may hold its own limits for a setting, and then those apply instead of the
    // catalogue's. overrideConfig() tells whether such a record exists.
    void limitRecordsReplaceTheCatalogues()
    {
        // Without a record the given limits come back unchanged.
        const Cfg_Settings::SettingLimits given(QStringLiteral("x"), 3, 9, 2, false);
        compareLimits(m_oem->getCfgSettingsLimits(Cfg_Settings::GAIN, given), QStringLiteral("x"), 3, 9, 2, false);
        QVERIFY(!m_oem->overrideConfig(Cfg_Settings::GAIN));

        if (&family() == &kZol3Family) {
            // The override is visible in the minimum: 0 from this model's record, against 15 in
            // the catalogue used by the other family.
            QVERIFY(m_oem->overrideConfig(Cfg_Settings::BRIGHTNESS));
            compareLimits(Cfg_Settings::limits(Cfg_Settings::BRIGHTNESS), 75, 0, 100, 1, true);
            compareLimits(Cfg_Settings::limits(Cfg_Settings::LUMINANCE_FLOOR), QVariant(), 0, -1, 0, true);
            compareLimits(Cfg_Settings::limits(Cfg_Settings::CHROMA_BLUE), QVariant(), 0, -1, 0, true);
        } else {
            QVERIFY(!m_oem->overrideConfig(Cfg_Settings::BRIGHTNESS));
            compareLimits(Cfg_Settings::limits(Cfg_Settings::BRIGHTNESS), 75, 15, 100, 1, true);
            // These two defaults account for the difference between 111 and 109 settings without a
            // default. The limits 0 and -1 with step 0 mean that no numeric range is given.
            compareLimits(Cfg_Settings::limits(Cfg_Settings::LUMINANCE_FLOOR), 15, 0, -1, 0, true);
            compareLimits(Cfg_Settings::limits(Cfg_Settings::CHROMA_BLUE), 1, 0, -1, 0, true);
        }
    }

    // Some catalogue defaults aren't constants but come from the loaded model. The lambda reads
    // them through Cfg_Settings::limits(), so any override is included.
    void catalogueDefaultsFromTheModel()
    {
        const auto defaultOf = [](Cfg_Settings::SettingId id) { return Cfg_Settings::limits(id).defaultValue(); };
        QCOMPARE(defaultOf(Cfg_Settings::CLINIC_NAME), QVariant(m_oem->getClinicName()));
        QCOMPARE(defaultOf(Cfg_Settings::GLASSES_ENABLED),
            QVariant(family().cv ? QStringLiteral("On") : QStringLiteral("Off")));
        QCOMPARE(defaultOf(Cfg_Settings::WIFI_DIRECT_SSID), QVariant(QString::fromLatin1(family().deviceName)));
        // QVERIFY doesn't print the compared values on failure, as QCOMPARE would, so the
        // passphrase stays out of the test output.
        QVERIFY(defaultOf(Cfg_Settings::WIFI_DIRECT_PASSPHRASE) == QVariant(m_oem->getWifiDirectPassphrase()));
        // The expected size is the whole screen, not the image area: 800 by 600 and not 720 by 540
        // in the first family.
        QCOMPARE(defaultOf(Cfg_Settings::ULTRASOUND_WIDTH), QVariant(family().screenWidth));
        QCOMPARE(defaultOf(Cfg_Settings::ULTRASOUND_X2), QVariant(family().screenWidth));
        QCOMPARE(defaultOf(Cfg_Settings::ULTRASOUND_HEIGHT), QVariant(family().screenHeight));
        QCOMPARE(defaultOf(Cfg_Settings::ULTRASOUND_Y2), QVariant(family().screenHeight));
        QCOMPARE(defaultOf(Cfg_Settings::GUI_STYLE), QVariant(family().styleNames.first()));
        QCOMPARE(defaultOf(Cfg_Settings::PACS_HOST), QVariant(m_oem->getPacsHost()));
        QCOMPARE(
            defaultOf(Cfg_Settings::PACS_PORT), QVariant(m_expected.partner ? QStringLiteral("11112") : QString()));
        QCOMPARE(defaultOf(Cfg_Settings::PACS_CALLING_AET), QVariant(QString()));
        QCOMPARE(defaultOf(Cfg_Settings::PACS_CALLED_AET),
            QVariant(m_expected.partner ? QStringLiteral("Tarsk") : QString()));

        // Both layouts hold 30 annotations, as 6 by 5 or as 10 by 3.
        QCOMPARE(Cfg_Settings::AnnotationsPerRow(), family().annotationsPerRow);
        QCOMPARE(Cfg_Settings::AnnotationRowCount(), family().annotationRows);
        QCOMPARE(defaultOf(Cfg_Settings::ANNOTATION_ROWS_ENABLED), QVariant(family().annotationRowsEnabled));
    }

    // Walks the whole catalogue and checks totals, so adding, removing or moving a setting means
    // updating the numbers here. It also checks that the short accessors agree with the full
    // entry.
    void catalogueLayersAndCounts()
    {
        int perLayer[5] = {};
        int metadata = 0;
        int withoutDefault = 0;
        for (int id = 0; id < Cfg_Settings::LAST_SETTING; ++id) {
            const Cfg_Settings::SettingsConfig entry = Cfg_Settings::getCfgSetting(Cfg_Settings::SettingId(id));
            // Guards the array access on the next line, since perLayer has five elements.
            QVERIFY(entry.type() >= 0 && entry.type() <= 4);
            ++perLayer[entry.type()];
            metadata += entry.isMetadata();
            withoutDefault += !entry.limits().defaultValue().isValid();
            QCOMPARE(Cfg_Settings::settingType(Cfg_Settings::SettingId(id)), entry.type());
            QCOMPARE(Cfg_Settings::isMetadata(Cfg_Settings::SettingId(id)), entry.isMetadata());
            QVERIFY2(Cfg_Settings::settingName(id) != nullptr, QByteArray::number(id));
        }
        // The five counts add up to 393, the value of LAST_SETTING, so each setting is in exactly
        // one layer. They are the same for all models.
        QCOMPARE(QList<int>(std::begin(perLayer), std::end(perLayer)), (QList<int>{144, 43, 86, 7, 113}));
        QCOMPARE(metadata, 205);
        QCOMPARE(withoutDefault, family().settingsWithoutDefault);
    }

    // Sample entries that don't depend on the model. The GAIN row, for example, expects type 4,
    // metadata, an int default of 0, a range of 0 to 54 in steps of 1, and disabled.
    void catalogueEntries_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("metadata");
        // The stored type counts as well as the value: 100000.0 must be a double, and QVariant()
        // (no default) differs from QVariant(QString()) (an empty default).
        QTest::addColumn<QVariant>("defaultValue");
        QTest::addColumn<QList<int>>("range"); // minimum, maximum, step, enabled

        // Limits of a setting without a numeric range: the maximum lies below the minimum, the
        // step is 0 and the setting is enabled.
        const QList<int> none{0, -1, 0, 1};
        // Starts a row named after the setting and fills the id column. The caller must stream the
        // other four values in column order, with exactly the declared types.
        const auto row = [](Cfg_Settings::SettingId id) {
            return &(QTest::newRow(Cfg_Settings::settingName(id)) << int(id));
        };
        *row(Cfg_Settings::GRID) << 4 << true << QVariant(QStringLiteral("Ticks")) << none;
        *row(Cfg_Settings::SCAN_MODE) << 0 << true << QVariant(QStringLiteral("B")) << none;
        *row(Cfg_Settings::GAIN) << 4 << true << QVariant(0) << QList<int>{0, 54, 1, 0};
        *row(Cfg_Settings::TGC8) << 4 << true << QVariant(0) << QList<int>{-27, 27, 1, 0};
        *row(Cfg_Settings::PRESET_5) << 1 << false << QVariant(QStringLiteral("User6")) << none;
        *row(Cfg_Settings::PATIENT_NAME) << 0 << true << QVariant() << none;
        *row(Cfg_Settings::SPEAKER_VOLUME) << 2 << false << QVariant(80) << QList<int>{0, 100, 1, 1};
        *row(Cfg_Settings::NEEDLE_GUIDE) << 3 << false << QVariant(QStringLiteral("Off")) << none;
        *row(Cfg_Settings::RECORDING_SPLIT) << 2 << false << QVariant(QStringLiteral("none")) << none;
        *row(Cfg_Settings::TEMPERATURE_UNITS) << 2 << false << QVariant(QStringLiteral("\u00B0F")) << none;
        *row(Cfg_Settings::SOUND_VELOCITY) << 4 << true << QVariant(1000) << QList<int>{1000, 2000, 100, 0};
        *row(Cfg_Settings::DEPTH_INDEX) << 4 << true << QVariant(1) << QList<int>{1, 10, 1, 0};
        *row(Cfg_Settings::EXAM_TYPE_OPTIONS) << 0 << true << QVariant(QString()) << none;
        *row(Cfg_Settings::WIFI_DIRECT_IP) << 1 << false << QVariant(QStringLiteral("192.168.4.1")) << none;
        *row(Cfg_Settings::SAMBA_USERNAME) << 1 << false << QVariant(QStringLiteral("zol")) << none;
        *row(Cfg_Settings::ULTRASOUND_SCALE) << 0 << true << QVariant(100000.0) << none;
        *row(Cfg_Settings::ULTRASOUND_Y5) << 0 << true << QVariant(-100) << none;
        *row(Cfg_Settings::MODEL_ID) << 1 << true << QVariant(QStringLiteral("?")) << none;
        *row(Cfg_Settings::PROBE_SERIAL_NUMBER) << 0 << true << QVariant(QStringLiteral("?")) << none;
        *row(Cfg_Settings::M_MODE_ANGLE) << 4 << true << QVariant(60) << QList<int>{-60, 60, 1, 1};
        *row(Cfg_Settings::ANNOTATION1) << 2 << false << QVariant(QStringLiteral("Left")) << none;
        *row(Cfg_Settings::ANNOTATION30) << 2 << false << QVariant(QStringLiteral("GT")) << none;
        *row(Cfg_Settings::BLUETOOTH_ZOL_KEY_ID_2) << 2 << false << QVariant(16777280) << none;
        *row(Cfg_Settings::BLUETOOTH_GISMART_KEY_ID_8) << 2 << false << QVariant(91) << none;
        *row(Cfg_Settings::BLUETOOTH_GISMART_KEY_ID_10) << 2 << false << QVariant(93) << none;
        *row(Cfg_Settings::SYSTEM_DATE_TIME) << 0 << true << QVariant(QStringLiteral("Internal")) << none;
        *row(Cfg_Settings::GATE_ANGLE) << 4 << true << QVariant(0) << QList<int>{-60, 60, 30, 1};
        *row(Cfg_Settings::P2_ROI) << 4 << true << QVariant(600000) << QList<int>{200000, 900000, 4167, 1};
        *row(Cfg_Settings::IS_OMX) << 0 << true << QVariant(true) << none;
        *row(Cfg_Settings::HORIZONTAL_FIT) << 4 << false << QVariant(QStringLiteral("Off")) << QList<int>{0, 1, 1, 1};
        *row(Cfg_Settings::CARCASS_MERIT_U_NUMBER) << 0 << false << QVariant(-1) << QList<int>{-1, 1000, 1, 1};
        *row(Cfg_Settings::CARCASS_MERIT_FILE_DELIMITER) << 1 << false << QVariant(QStringLiteral(".")) << none;
        *row(Cfg_Settings::CFM_FREQ_OPTIONS) << 0 << true << QVariant(QStringLiteral("1 ,2")) << none;
        *row(Cfg_Settings::REPRO_WORKFLOW_O_NUMBER) << 0 << false << QVariant(0) << QList<int>{0, 1000, 1, 1};
        *row(Cfg_Settings::FREEZE_BUTTON) << 1 << false << QVariant(1) << none;
        *row(Cfg_Settings::HIDE_LOGO) << 4 << true << QVariant(QStringLiteral("Show")) << none;
        *row(Cfg_Settings::UPDATE_YUVA_BUFFERS) << 0 << false << QVariant(false) << none;
        *row(Cfg_Settings::SHEEP_AGING_INDICATORS) << 2 << false << QVariant(QStringLiteral("On")) << none;
    }

    // Runs once per row above; the names and types fetched must match the columns declared there.
    void catalogueEntries()
    {
        QFETCH(int, id);
        QFETCH(int, type);
        QFETCH(bool, metadata);
        QFETCH(QVariant, defaultValue);
        QFETCH(QList<int>, range);
        const Cfg_Settings::SettingsConfig entry = Cfg_Settings::getCfgSetting(Cfg_Settings::SettingId(id));
        QCOMPARE(int(entry.type()), type);
        QCOMPARE(entry.isMetadata(), metadata);
        compareLimits(entry.limits(), defaultValue, range[0], range[1], range[2], range[3] != 0);
    }

    // IDs on either side of the valid range must give a usable entry and not fail. Being disabled
    // sets it apart from a real setting without a range, which has the same 0, -1, 0 limits.
    void unknownIdsGiveTheDisabledFallback()
    {
        for (const int id : {int(Cfg_Settings::INVALID), int(Cfg_Settings::LAST_SETTING), -7, 1000}) {
            const Cfg_Settings::SettingsConfig entry = Cfg_Settings::getCfgSetting(Cfg_Settings::SettingId(id));
            QCOMPARE(entry.type(), Cfg_Settings::GLOBAL);
            QVERIFY(!entry.isMetadata());
            compareLimits(entry.limits(), QVariant(), 0, -1, 0, false);
            QCOMPARE(Cfg_Settings::settingType(Cfg_Settings::SettingId(id)), Cfg_Settings::GLOBAL);
            QVERIFY(!Cfg_Settings::limits(Cfg_Settings::SettingId(id)).enabled());
        }
    }

    // The two marker values -1 and 393 have names although they aren't settings; one step further
    // out gives null. The last check casts to void pointers because QCOMPARE would compare C
    // strings by text, while here the address itself must stay the same.
    void settingNames()
    {
        QCOMPARE(Cfg_Settings::settingName(-1), "INVALID");
        QCOMPARE(Cfg_Settings::settingName(393), "LAST_SETTING");
        QCOMPARE(Cfg_Settings::settingName(394), nullptr);
        QCOMPARE(Cfg_Settings::settingName(-2), nullptr);
        QCOMPARE(Cfg_Settings::settingName(0), "GRID");
        QCOMPARE(Cfg_Settings::settingName(190), "BLUETOOTH_ZOL_KEY_ID_1");
        // The highest real setting, one below LAST_SETTING.
        QCOMPARE(Cfg_Settings::settingName(392), "SHEEP_AGING_INDICATORS");
        // Callers keep the pointer.
        QCOMPARE(static_cast<const void *>(Cfg_Settings::settingName(8)),
            static_cast<const void *>(Cfg_Settings::settingName(8)));
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestModel)
#include "tst_model.moc"
