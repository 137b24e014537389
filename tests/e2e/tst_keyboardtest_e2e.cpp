// The keyboard test of the built QtFrontEnd, driven only through the
// hardware monitor's port 5678: the hidden development sequence, then
// Hardware, Keyboard and Main open the test of the main keypad. While it is
// up every key is outlined on the keypad's picture and reaches nothing else
// (Freeze writes nothing, Home leaves the test up), yet still clicks; the
// lid-closed record ends it, and keys work again.
#include "EndToEndTest.h"
#include "HardwareMonitorSim.h"

#include "Qdm_Types.h"

#include <QImage>
#include <QTest>

#include <memory>

namespace {
using namespace e2e;
using S = Cfg_Settings;
namespace A = Ctl_Args;

constexpr int kF1 = Qt::Key_F1;
constexpr int kFreeze = Qt::Key_F17;
constexpr int kHome = Qt::Key_Home;
// Slot 5 of the development menu and of the hardware-test menu.
constexpr int kHardware = kF1 + 5;
constexpr int kKeyboard = kF1 + 5;
constexpr int kMain = kF1;

// The pixels of the released keys' blue outline: pure blue, which the
// keypad pictures and the rest of the screen do not use.
int bluePixels(const QImage &screen)
{
    int n = 0;
    for (int y = 0; y < screen.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(screen.constScanLine(y));
        for (int x = 0; x < screen.width(); ++x)
            n += (line[x] & 0x00ffffffu) == 0x000000ffu;
    }
    return n;
}
} // namespace

class TestKeyboardTestEndToEnd : public EndToEndTest
{
    Q_OBJECT

    QImage settledScreen()
    {
        m_run->unit.waitQuiet();
        return m_run->unit.screen().convertToFormat(QImage::Format_ARGB32);
    }

    // The setting writes the control manager received since the last
    // clearReceived(), without the keyboard light every key keeps on.
    QStringList writes() const
    {
        return requests({T::CFG_MSG_SET}, [](int id) { return id != S::KEYBOARD_BACKLIGHT; });
    }

    int clicks() const
    {
        int n = 0;
        for (int sound : m_run->unit.sounds())
            n += sound == AUDIO_KEY_CLICK;
        return n;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QDir().mkpath(QStringLiteral(RENDER_DIR));
        qputenv("VELTRIN_SHM_PREFIX",
            "tst_keyboardtest_e2e_" + QByteArray::number(QCoreApplication::applicationPid()) + '_');
        m_run = std::make_unique<FrontEndOnUnit>();
        QVERIFY(m_run->startUnit());
        m_run->unit.seedImageArea();
        QVERIFY2(m_run->start(), m_run->why());
        QTRY_VERIFY_WITH_TIMEOUT(m_run->unit.overlayAlpha(5, kHeight - 5) == 255, 20000);
        QVERIFY(m_run->unit.waitQuiet());
    }

    void cleanupTestCase()
    {
        if (m_run)
            QCOMPARE(m_run->end(), 0);
    }

    void keyboardTestTakesEveryKeyUntilTheLidCloses()
    {
        const int before = bluePixels(settledScreen());
        // The hidden sequence on the home menu, then the menus' keys.
        for (int key : {int(Qt::Key_Down), int(Qt::Key_Up), int(Qt::Key_Left), int(Qt::Key_Right), int(Qt::Key_Return),
                 kHardware, kKeyboard, kMain})
            QVERIFY(press(key));
        // The key that opened the test was pressed before it: its release
        // outlines nothing.
        const int opened = bluePixels(settledScreen());
        QCOMPARE(opened, before);

        // Q pressed and released: its outline stays blue.
        cm().clearReceived();
        QVERIFY(press(Qt::Key_Q));
        int outlined = 0;
        QTRY_VERIFY_WITH_TIMEOUT((outlined = bluePixels(settledScreen())) > opened + 20, 10000);
        QCOMPARE(clicks(), 1);

        // Freeze and Home: nothing written, nothing closed; both outlined.
        QVERIFY(press(kFreeze));
        QVERIFY(press(kHome));
        QVERIFY(press(Qt::Key_W));
        QTRY_VERIFY_WITH_TIMEOUT(bluePixels(settledScreen()) > outlined + 40, 10000);
        QCOMPARE(writes(), QStringList());
        QCOMPARE(clicks(), 4);
        QVERIFY(m_run->unit.screen().save(QStringLiteral(RENDER_DIR "/keyboardtest_e2e_zol3.png")));

        // Closing the lid deletes every handler, the test with them: the
        // outlines go, and Freeze freezes again.
        QVERIFY(sim::HardwareMonitorSim().sendRecord(0, 1));
        QTRY_VERIFY_WITH_TIMEOUT(m_run->unit.receivedSetting(S::LID_OPEN, "false"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(bluePixels(settledScreen()) <= before, 10000);
        cm().clearReceived();
        QVERIFY(press(kFreeze));
        QTRY_COMPARE_WITH_TIMEOUT(writes(),
            (QStringList{QStringLiteral("FREEZE_BUTTON=true/2"), QStringLiteral("SCANNING_FROZEN=2/2")}), 10000);
    }
};

QTEST_MAIN(TestKeyboardTestEndToEnd)
#include "tst_keyboardtest_e2e.moc"
