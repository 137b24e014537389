// The imaging modes of the built QtFrontEnd on a one-row unit, driven only by
// keys through the hardware monitor's port 5678: colour flow, power and
// pulsed-wave Doppler from the Doppler key and the mode menus' soft keys, and
// B+M from the B/B+M key. The control manager acts on the mode settings in
// the order it receives them and applies them on the write flagged to apply,
// so the stand-in's record of writes, with their ApplyFormat, is what the
// tests hold against the modes.
#include "EndToEndTest.h"

#include <QTest>

#include <chrono>
#include <memory>

namespace {
using namespace e2e;
using S = Cfg_Settings;

// The keypad's Doppler, home and B/B+M keys (KeyContainer).
constexpr int kDoppler = Qt::Key_ScrollLock;
constexpr int kHome = Qt::Key_Home;
constexpr int kBMode = Qt::Key_Semicolon;

// The colour and power menus on one row, first page: "DGain" down and up,
// "PRF" down and up, the mode key, "Pulse", the page key.
constexpr int kModeKey = Qt::Key_F5;
constexpr int kPulse = Qt::Key_F6;
constexpr int kPage = Qt::Key_F7;
// Their third page: "D Scan" in the sixth slot.
constexpr int kDScan = Qt::Key_F6;
// The pulsed-wave menu's first page: the back key, then "Update".
constexpr int kPulseBack = Qt::Key_F5;
constexpr int kUpdate = Qt::Key_F6;
// The colour scan dialog: "DGain" down and up first; "Back" last.
constexpr int kDialogGainUp = Qt::Key_F2;
constexpr int kDialogBack = Qt::Key_F7;
// The B+M menu on one row: "Slower", "Faster".
constexpr int kFaster = Qt::Key_F2;

// The gate and the M-mode line write this long after their last move. A
// coarse timer may fire up to 5 % early (and a millisecond more); the
// soonest taken leaves room beyond that.
constexpr int kLineWriteMs = 250;
constexpr int kLineWriteSoonestMs = kLineWriteMs - 50;

const S::SettingId kModeIds[] = {
    S::DOPPLER_AUDIO, S::SCAN_MODE, S::M_MODE, S::PWD, S::CFM, S::CFM_CPD, S::PWD_UPDATE};
} // namespace

class TestModesEndToEnd : public EndToEndTest
{
    Q_OBJECT

    // The writes of the given settings and the region requests, in the
    // order received: "SCAN_MODE=CD/0", "roi".
    QStringList trace(std::initializer_list<S::SettingId> ids = {})
    {
        const QList<S::SettingId> wanted = ids.size() ? QList<S::SettingId>(ids)
                                                      : QList<S::SettingId>(std::begin(kModeIds), std::end(kModeIds));
        return requests(
            {T::CFG_MSG_SET, T::CTL_MSG_SET_ROI}, [&](int id) { return wanted.contains(S::SettingId(id)); });
    }

    bool beeped() { return m_run->unit.sounds().contains(AUDIO_ERROR); }

    // Two quick arrows, then the one delayed write of id: its values and
    // how long after the keys it came. That time runs from before the keys
    // were sent to when the write reached the stand-in, so the delay the
    // front end started at the last key lies wholly inside it: a busy test
    // that gets round to the keys or to looking late cannot shorten it, and
    // a write at once still shows as next to nothing.
    QStringList twoQuickArrows(S::SettingId id, qint64 *afterMs)
    {
        cm().clearReceived();
        const auto sent = std::chrono::steady_clock::now();
        if (!m_run->sendKeys({Qt::Key_Right, Qt::Key_Right}))
            return {};
        (void)QTest::qWaitFor([&] { return !trace({id}).isEmpty(); }, 10000);
        *afterMs = arrivedAfterMs(sent, T::CFG_MSG_SET,
            [id](const Ctl_Msg &m) { return Ctl_Args::decode<Ctl_Args::SettingWrite>(m).id == id; });
        // A second write would have come once the front end has run the
        // timers the line writes with.
        if (!m_run->waitForFrontEndTime(kLineWriteMs))
            return {};
        return trace({id});
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("VELTRIN_SHM_PREFIX", "tst_modes_e2e_" + QByteArray::number(QCoreApplication::applicationPid()) + '_');
        m_run = std::make_unique<FrontEndOnUnit>(true, Faults{}, UnitModel{});
        QVERIFY(m_run->startUnit());
        m_run->unit.seedImageArea();
        // A probe with colour, power and pulsed-wave Doppler and M-mode, in
        // B mode with every mode setting on the other side of what the
        // Doppler key writes, so that each write is a change.
        cm().setLimits(S::CFM, S::SettingLimits(QVariant(QByteArray("0")), 0, 1, 1, true));
        const std::pair<S::SettingId, const char *> seeds[] = {{S::DOPPLER_AUDIO, "false"}, {S::SCAN_MODE, "B"},
            {S::M_MODE, "1"}, {S::PWD, "1"}, {S::CFM, "0"}, {S::CFM_CPD, "1"}, {S::PWD_UPDATE, "1"},
            {S::M_MODE_SPEED_OPTIONS, "1,2,4"}, {S::M_MODE_SPEED_INDEX, "1"}};
        for (const auto &[id, value] : seeds)
            cm().setValue(id, value);
        QVERIFY2(m_run->start(), m_run->why());
        QTRY_VERIFY_WITH_TIMEOUT(m_run->unit.overlayAlpha(5, kHeight - 5) == 255, 20000);
        QVERIFY(m_run->unit.waitQuiet());
    }

    void cleanupTestCase()
    {
        if (m_run)
            QCOMPARE(m_run->end(), 0);
    }

    // One road through the Doppler modes; each step starts where the last
    // one left the scanner.
    void dopplerModes()
    {
        // The Doppler key: colour flow, staged, applied by the box.
        cm().clearReceived();
        QVERIFY(press(kDoppler));
        QCOMPARE(trace(), (QStringList{"DOPPLER_AUDIO=true/0", "SCAN_MODE=CD/0", "M_MODE=0/0", "PWD=0/0", "CFM=1/0",
                              "CFM_CPD=0/0", "PWD_UPDATE=0/0", "roi"}));
        QCOMPARE(cm().roiRequests().size(), 1);

        // "Power": power Doppler without the Doppler audio; only changes
        // are sent, and a new box applies them.
        cm().clearReceived();
        QVERIFY(press(kModeKey));
        QCOMPARE(trace(), (QStringList{"SCAN_MODE=PD/0", "CFM_CPD=1/0", "roi"}));

        // "Color": back to colour flow (the Doppler audio is still on).
        cm().clearReceived();
        QVERIFY(press(kModeKey));
        QCOMPARE(trace(), (QStringList{"SCAN_MODE=CD/0", "CFM_CPD=0/0", "roi"}));

        // "Pulse" places the gate; two quick arrows move it with one write
        // of its position after the last.
        QVERIFY(press(kPulse));
        qint64 afterMs = 0;
        const QStringList positions = twoQuickArrows(S::PWD_POSITION, &afterMs);
        QCOMPARE(positions.size(), 1);
        QVERIFY2(positions.first().endsWith(QLatin1String("/2")), qPrintable(positions.first()));
        QVERIFY2(afterMs >= kLineWriteSoonestMs && afterMs < 5000, qPrintable(QString::number(afterMs)));

        // "Pulse" again: pulsed wave, CFM_CPD applied although unchanged,
        // the box not committed.
        cm().clearReceived();
        QVERIFY(press(kPulse));
        QCOMPARE(trace(), (QStringList{"SCAN_MODE=PW/0", "CFM=0/0", "PWD=1/0", "CFM_CPD=0/1"}));
        QVERIFY(cm().roiRequests().isEmpty());

        // "Update": the colour image in its gate-update state, applied at
        // once, no box committed.
        cm().clearReceived();
        QVERIFY(press(kUpdate));
        QCOMPARE(trace(), (QStringList{"SCAN_MODE=CD/0", "PWD=0/0", "CFM=1/0", "PWD_UPDATE=1/1"}));
        QVERIFY(cm().roiRequests().isEmpty());

        // Its "Color" key: plain colour flow, and a menu that works.
        cm().clearReceived();
        QVERIFY(press(kModeKey));
        QCOMPARE(trace(), (QStringList{"PWD_UPDATE=0/0", "roi"}));
        cm().clearReceived();
        QVERIFY(press(kModeKey));
        QCOMPARE(trace(), (QStringList{"SCAN_MODE=PD/0", "CFM_CPD=1/0", "roi"}));

        // From power into pulsed wave and back with "Power".
        QVERIFY(press(kPulse));
        QVERIFY(press(kPulse));
        cm().clearReceived();
        QVERIFY(press(kPulseBack));
        QCOMPARE(trace(), (QStringList{"SCAN_MODE=PD/0", "PWD=0/0", "CFM=1/0", "CFM_CPD=1/0", "roi"}));

        // "Color", then "D Scan" on the third page: the colour scan
        // settings, whose keys step the colour gain.
        QVERIFY(press(kModeKey));
        QVERIFY(press(kPage));
        QVERIFY(press(kPage));
        QVERIFY(press(kDScan));
        cm().setValue(S::CFM_FLOW, "0", true);
        QVERIFY(m_run->frontEndHas(S::CFM_FLOW, "0"));
        QVERIFY(m_run->unit.waitQuiet());
        cm().clearReceived();
        QVERIFY(press(kDialogGainUp));
        QCOMPARE(trace({S::CFM_FLOW}), QStringList{"CFM_FLOW=1/2"});
        QVERIFY(press(kDialogBack));
    }

    // From the home menu the B/B+M key: B+M staged, M-mode applied; the
    // line's one delayed write; "Faster" at the fastest speed only beeps.
    void bPlusMMode()
    {
        QVERIFY(press(kHome));
        cm().clearReceived();
        QVERIFY(press(kBMode));
        QCOMPARE(trace({S::SCAN_MODE, S::M_MODE}), (QStringList{"SCAN_MODE=B+M/0", "M_MODE=1/1"}));

        qint64 afterMs = 0;
        const QStringList positions = twoQuickArrows(S::M_MODE_POS, &afterMs);
        QCOMPARE(positions.size(), 1);
        QVERIFY2(afterMs >= kLineWriteSoonestMs && afterMs < 5000, qPrintable(QString::number(afterMs)));

        cm().setLimits(S::M_MODE_SPEED_INDEX, S::SettingLimits(QVariant(QByteArray("2")), 0, 2, 1, true), true);
        cm().setValue(S::M_MODE_SPEED_INDEX, "2", true);
        QVERIFY(m_run->frontEndHas(S::M_MODE_SPEED_INDEX, "2"));
        QVERIFY(m_run->unit.waitQuiet());
        cm().clearReceived();
        QVERIFY(press(kFaster));
        QVERIFY(beeped());
        QCOMPARE(trace({S::M_MODE_SPEED_INDEX}), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestModesEndToEnd)
#include "tst_modes_e2e.moc"
