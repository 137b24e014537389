/*
 * Checks how a request's kind finds the area that answers it. One test asks a complete
 * ControlManagerSim, row by row, whether it routes each kind in a list. The other fills a bare
 * ControlRouter with stub areas and checks what it refuses and what it still holds afterwards.
 * Neither sends a message, so the replies themselves are not covered.
 */
#include "ControlArea.h"
#include "ControlManagerSim.h"
#include "Ctl_MsgTypes.h"

#include <QTest>

namespace {
using T = Ctl_MsgTypes;

// An area that answers the kinds it is given with an empty reply.
class FixedArea : public sim::ControlArea
{
public:
    // The list is kept as given, repeats included, so a test can build an area that claims one
    // kind twice.
    explicit FixedArea(QList<int> kinds) : m_kinds(std::move(kinds)) { }
    QList<int> kinds() const override { return m_kinds; }
    std::optional<Ctl_Msg> answer(const Ctl_Msg &request) override { return request; }

private:
    QList<int> m_kinds;
};
} // namespace

class TestControlRouting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every kind the control manager answers with more than "done" has an
    // area; one left out would be answered with status 0 and nothing else.
    void everyAnsweredKindHasAnArea_data()
    {
        QTest::addColumn<int>("kind");
        // Rows are named by the kind's number, so a failure shows the number and not the
        // enumerator.
        for (const int kind :
            {T::CFG_MSG_SET, T::CFG_MSG_GET, T::CFG_MSG_GET_METADATA, T::CFG_MSG_GET_LIMITS, T::CFG_MSG_CLEAR_SETTING,
                T::CFG_MSG_SET_USER, T::CFG_MSG_GET_USER, T::CTL_MSG_RESET_USER_SETTINGS, T::CTL_MSG_RESET_ALL_SETTINGS,
                T::CTL_MSG_RECORD_START, T::CTL_MSG_RECORD_STOP, T::CTL_MSG_RECORD_STATUS, T::CTL_MSG_CINELOOP_SAVE,
                T::CTL_MSG_VIEW_MODE_SET, T::CTL_MSG_SET_ROI, T::CTL_MSG_SET_ZOOM, T::CTL_MSG_DSP_DRAW_CIRCLE,
                T::CTL_MSG_SCREENSHOT_TAKE, T::CTL_MSG_SCREENSHOT_SAVE, T::CTL_MSG_VIDEO_SAVE,
                T::CTL_MSG_SAVE_COMPLETION_PERCENTAGE, T::CTL_MSG_SET_SOURCE, T::CTL_MSG_HAS_AUDIO_TAG,
                T::CTL_MSG_HAS_PREVIEW_TAG, T::CTL_MSG_POWER_MONITOR, T::CTL_MSG_GET_FPGA_DNA,
                T::CTL_MSG_CHECK_PROBE_REGISTER, T::CTL_MSG_STREAMING_GET, T::CTL_MSG_GET_PROBE_CONFIG,
                T::CTL_MSG_SET_PROBE_CONFIG, T::CTL_MSG_START_AUDIO_RECORDING, T::CTL_MSG_STOP_AUDIO_RECORDING,
                T::CTL_MSG_START_AUDIO_PLAYBACK, T::CTL_MSG_STOP_AUDIO_PLAYBACK, T::CTL_MSG_GET_LUA_TESTS,
                T::CTL_MSG_RUN_LUA_TEST, T::CTL_MSG_EXTRACT_METADATA, T::CTL_MSG_GET_ILC_CHAINS,
                T::CTL_MSG_GET_ILC_CHAIN_ARGS, T::CTL_MSG_GET_ILC_COMPONENTS, T::CTL_MSG_SET_FR_MON_COMP})
            QTest::addRow("%d", kind) << kind;
    }
    void everyAnsweredKindHasAnArea()
    {
        QFETCH(int, kind);
        const sim::ControlManagerSim controlManager(0);
        QVERIFY(controlManager.routes(kind));
    }

    // Two areas claiming one kind is a mistake in the stand-in: the second is
    // refused whole, and the clash is named.
    void aKindClaimedTwiceIsRefused()
    {
        FixedArea first({T::CFG_MSG_GET, T::CFG_MSG_SET});
        FixedArea second({T::CTL_MSG_SET_ZOOM, T::CFG_MSG_SET});
        FixedArea repeats({T::CTL_MSG_SET_ROI, T::CTL_MSG_SET_ROI});
        sim::ControlRouter router;
        QVERIFY(router.add(first));
        int clash = -1;
        // SET_ZOOM is free and stands before the taken CFG_MSG_SET. A router that registered kinds
        // while still checking them would leave SET_ZOOM behind, which the lookup below would
        // show.
        QVERIFY(!router.add(second, &clash));
        QCOMPARE(clash, int(T::CFG_MSG_SET));
        // This clash lies within one list: SET_ROI is not taken by another area.
        QVERIFY(!router.add(repeats, &clash));
        QCOMPARE(clash, int(T::CTL_MSG_SET_ROI));
        // Compared by address, so the areas are declared before the router and outlive it.
        QCOMPARE(router.area(T::CFG_MSG_SET), &first);
        QCOMPARE(router.area(T::CTL_MSG_SET_ZOOM), nullptr);
        QCOMPARE(router.area(T::CTL_MSG_SET_ROI), nullptr);
        // The first area listed GET before SET, so this expects the router's own order, not the
        // order of adding.
        QCOMPARE(router.kinds(), QList<int>({T::CFG_MSG_SET, T::CFG_MSG_GET}));
    }
};

QTEST_GUILESS_MAIN(TestControlRouting)
#include "tst_controlrouting.moc"
