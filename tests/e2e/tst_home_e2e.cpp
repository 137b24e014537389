// The home menu of the built QtFrontEnd, driven only by keys through the
// hardware monitor's port 5678: every key acts on the live image through the
// control manager, whose stand-in records what it was asked, in order. The
// process runs once on a one-row unit and once on a two-row one
// (VELTRIN_TEST_MODEL_ID); each layout's keys are tried on its own unit.
#include "EndToEndTest.h"

#include "Qdm_Types.h"

#include <QTest>

#include <memory>

namespace {
using namespace e2e;
using S = Cfg_Settings;

// The one-row layout with a probe: slots 0 to 6. Without a probe: "Review"
// and "Dual" first.
constexpr int kExamType = Qt::Key_F1;
constexpr int kDirection = Qt::Key_F2;
constexpr int kDual = Qt::Key_F3;
constexpr int kFreq = Qt::Key_F4;
constexpr int kScan = Qt::Key_F5;
constexpr int kTgc = Qt::Key_F6;
constexpr int kUser = Qt::Key_F7;
constexpr int kBack = Qt::Key_F7; // of the menus opened above
constexpr int kNoProbeDual = Qt::Key_F2;

// The two-row layout with a probe, column by column: "Direction ↙" is
// the second row's second key. Without a probe "Dual" opens the second row.
constexpr int kTwoRowFreqUp = Qt::Key_F1;
constexpr int kTwoRowUpRight = Qt::Key_F3;
constexpr int kTwoRowDownLeft = Qt::Key_F8;
constexpr int kTwoRowExamType = Qt::Key_F6;
constexpr int kTwoRowBack = Qt::Key_F12;
constexpr int kTwoRowNoProbeDual = Qt::Key_F7;
} // namespace

class TestHomeEndToEnd : public EndToEndTest
{
    Q_OBJECT

    UnitModel m_model;
    bool m_twoRows = false;

    // What the keys asked, in order: settings written, view modes, sources
    // shown and focus moves.
    QStringList trace()
    {
        return requests({T::CFG_MSG_SET, T::CTL_MSG_VIEW_MODE_SET, T::CTL_MSG_SET_SOURCE, T::CTL_MSG_SET_FOCUS});
    }

    // The values written to id, in order.
    QStringList writes(S::SettingId id)
    {
        QStringList values;
        for (const QByteArray &value : m_run->unit.writtenValues(id))
            values << QString::fromUtf8(value);
        return values;
    }

    bool beeped() { return m_run->unit.sounds().contains(AUDIO_ERROR); }

    // The later event of a "nothing written" check on the one-row layout:
    // the direction key pressed, and its write arrived. The front end takes
    // keys in turn and sends its requests in order, so whatever the keys
    // before it set off has reached the control manager by then.
    bool directionKeyWrote()
    {
        const qsizetype before = writes(S::SCAN_DIRECTION).size();
        return press(kDirection)
            && QTest::qWaitFor([&] { return writes(S::SCAN_DIRECTION).size() > before; }, 10000);
    }

    void limits(S::SettingId id, const char *value, int minimum, int maximum, bool enabled = true)
    {
        cm().setLimits(id, S::SettingLimits(QVariant(QByteArray(value)), minimum, maximum, 1, enabled), true);
        cm().setValue(id, value, true);
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("VELTRIN_SHM_PREFIX", "tst_home_e2e_" + QByteArray::number(QCoreApplication::applicationPid()) + '_');
        m_twoRows = qEnvironmentVariable("VELTRIN_TEST_MODEL_ID") == QLatin1String(kTwoRowModel.id);
        if (m_twoRows)
            m_model = kTwoRowModel;
        m_run = std::make_unique<FrontEndOnUnit>(true, Faults{}, m_model);
        QVERIFY(m_run->startUnit());
        m_run->unit.seedImageArea();
        QVERIFY2(m_run->start(), m_run->why());
        QTRY_VERIFY_WITH_TIMEOUT(m_run->unit.overlayAlpha(5, m_model.height - 5) == 255, 20000);
        QVERIFY(m_run->unit.waitQuiet());
    }

    void cleanupTestCase()
    {
        if (m_run)
            QCOMPARE(m_run->end(), 0);
    }

    void init()
    {
        const QByteArray name = QTest::currentTestFunction();
        if (m_twoRows != name.startsWith("twoRows") && !name.startsWith("noProbe"))
            QSKIP("a key of the other row count's layout");
        cm().clearReceived();
    }

    void freqStepsAndWraps()
    {
        cm().setValue(S::FREQUENCY_OPTIONS, "2500,5000,7500", true);
        limits(S::FREQUENCY_INDEX, "0", 0, 2);
        QVERIFY(m_run->unit.waitQuiet());
        cm().clearReceived();
        for (int i = 0; i < 3; ++i)
            QVERIFY(press(kFreq));
        QCOMPARE(writes(S::FREQUENCY_INDEX), (QStringList{"1", "2", "0"}));
    }

    void directionWraps()
    {
        limits(S::SCAN_DIRECTION, "3", 0, 3);
        QVERIFY(m_run->unit.waitQuiet());
        cm().clearReceived();
        QVERIFY(press(kDirection));
        QCOMPARE(writes(S::SCAN_DIRECTION), QStringList{"0"});
    }

    void tgcOpensItsSlidersAndTheKeyClosesThem()
    {
        limits(S::TGC1, "0", -27, 27);
        limits(S::SCAN_DIRECTION, "3", 0, 3);
        QVERIFY(m_run->frontEndHas(S::SCAN_DIRECTION, "3"));
        QVERIFY(m_run->unit.waitQuiet());
        cm().clearReceived();
        QVERIFY(press(kTgc));
        QVERIFY(press(Qt::Key_Right));
        QCOMPARE(writes(S::TGC1), QStringList{"1"});
        QVERIFY(press(kTgc));
        cm().clearReceived();
        QVERIFY(press(Qt::Key_Right));
        QVERIFY(directionKeyWrote());
        QVERIFY(writes(S::TGC1).isEmpty());
    }

    void examTypeAndUserKeysWrite()
    {
        QVERIFY(press(kExamType));
        QVERIFY(press(Qt::Key_F2));
        QCOMPARE(writes(S::EXAM_TYPE_INDEX), QStringList{"1"});
        QVERIFY(press(kBack));

        QVERIFY(press(kUser));
        QVERIFY(press(Qt::Key_F2));
        QCOMPARE(writes(S::CURRENT_USER), QStringList{"1"});
        QTRY_COMPARE(cm().user(), 1);
        QVERIFY(press(kBack));
    }

    void dualSideAndBack()
    {
        QVERIFY(press(kDual));
        QStringList steps = trace();
        QVERIFY2(steps.indexOf(QStringLiteral("view 1 full 0")) >= 0, qPrintable(steps.join(u'|')));
        QVERIFY2(steps.indexOf(QStringLiteral("show 0 0")) > steps.indexOf(QStringLiteral("view 1 full 0")),
            qPrintable(steps.join(u'|')));
        cm().clearReceived();
        QVERIFY(press(Qt::Key_F1)); // Side
        steps = trace();
        QVERIFY2(steps.contains(QStringLiteral("focus 1")) && steps.contains(QStringLiteral("show 1 0")),
            qPrintable(steps.join(u'|')));
        cm().clearReceived();
        QVERIFY(press(kBack));
        steps = trace();
        QVERIFY2(steps.contains(QStringLiteral("view 0 full 0")) && steps.contains(QStringLiteral("show 2 0")),
            qPrintable(steps.join(u'|')));
    }

    void scanWritesTheLineDensityTextOnce()
    {
        cm().setValue(S::LINE_DENSITY_OPTIONS, "Low,Medium,High", true);
        cm().setValue(S::LINE_DENSITY, "1", true);
        QVERIFY(m_run->frontEndHas(S::LINE_DENSITY, "1"));
        QVERIFY(m_run->unit.waitQuiet());
        cm().clearReceived();
        QVERIFY(press(kScan));
        QCOMPARE(writes(S::LINE_DENSITY), QStringList{"Medium"});
        QVERIFY(press(kScan));
    }

    void tgcOnlyBeepsWhileGainIsDisabled()
    {
        limits(S::GAIN, "27", 0, 54, false);
        limits(S::TGC1, "0", -27, 27);
        limits(S::SCAN_DIRECTION, "3", 0, 3);
        QVERIFY(m_run->frontEndHas(S::SCAN_DIRECTION, "3"));
        QVERIFY(m_run->unit.waitQuiet());
        cm().clearReceived();
        QVERIFY(press(kTgc));
        QVERIFY(beeped());
        QVERIFY(press(Qt::Key_Right));
        QVERIFY(directionKeyWrote());
        QVERIFY(writes(S::TGC1).isEmpty());
        limits(S::GAIN, "27", 0, 54, true);
    }

    // The frequency keys of two rows step up from the upper one.
    void twoRowsFreqUpSteps()
    {
        cm().setValue(S::FREQUENCY_OPTIONS, "2500,5000,7500", true);
        limits(S::FREQUENCY_INDEX, "0", 0, 2);
        QVERIFY(m_run->unit.waitQuiet());
        cm().clearReceived();
        QVERIFY(press(kTwoRowFreqUp));
        QCOMPARE(writes(S::FREQUENCY_INDEX), QStringList{"1"});
    }

    // A corner key sets its corner; pressed again for the corner in use it
    // only beeps.
    void twoRowsCornerKeySetsItsCornerOnce()
    {
        limits(S::SCAN_DIRECTION, "0", 0, 3);
        QVERIFY(m_run->unit.waitQuiet());
        cm().clearReceived();
        QVERIFY(press(kTwoRowDownLeft));
        QCOMPARE(writes(S::SCAN_DIRECTION), QStringList{"3"});
        QVERIFY(!beeped());
        QVERIFY(press(kTwoRowDownLeft));
        QCOMPARE(writes(S::SCAN_DIRECTION), QStringList{"3"});
        QVERIFY(beeped());
    }

    // With the probe gone, the home key builds the home menu again in its
    // no-probe layout: "Dual" stands where the probe's keys stood, and a
    // probe key's place that is now blank writes nothing. Last: the probe
    // stays away.
    void noProbeLayoutAfterTheHomeKey()
    {
        cm().setValue(S::FREQUENCY_OPTIONS, "2500,5000,7500", true);
        limits(S::FREQUENCY_INDEX, "0", 0, 2);
        limits(S::SCAN_DIRECTION, "0", 0, 3);
        // A menu above the home menu, so that the home key goes home.
        QVERIFY(press(m_twoRows ? kTwoRowExamType : kExamType));
        cm().setValue(S::PROBE_TYPE, "No Probe", true);
        QVERIFY(m_run->frontEndHas(S::PROBE_TYPE, "No Probe"));
        QVERIFY(m_run->unit.waitQuiet());
        QVERIFY(press(Qt::Key_Home));
        cm().clearReceived();
        QVERIFY(press(m_twoRows ? kTwoRowUpRight : kFreq));
        // The blank key asked nothing: the view mode "Dual" asks first, on
        // the key after it, is the first request the control manager got.
        QVERIFY(press(m_twoRows ? kTwoRowNoProbeDual : kNoProbeDual));
        QTRY_VERIFY_WITH_TIMEOUT(trace().contains(QStringLiteral("view 1 full 0")), 10000);
        QVERIFY2(trace().indexOf(QStringLiteral("view 1 full 0")) == 0, qPrintable(trace().join(u'|')));
        cm().clearReceived();
        QVERIFY(press(m_twoRows ? kTwoRowBack : kBack));
        QVERIFY2(trace().contains(QStringLiteral("view 0 full 0")), qPrintable(trace().join(u'|')));
    }
};

QTEST_GUILESS_MAIN(TestHomeEndToEnd)
#include "tst_home_e2e.moc"
