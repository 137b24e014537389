// The cine and clip-stepping menus of the built QtFrontEnd on a one-row unit,
// driven only by keys through the hardware monitor's port 5678: the freeze
// key over live scanning opens the cine menu, whose keys play and pause the
// loop and save it as a real clip through the save dialog; the freeze key
// over that clip, recalled in the review browser, opens the stepping menu;
// Back in the review menu brings live scanning and the browser back. The
// control manager's stand-in records what it was asked, in order; what is on
// top is read from the soft keys and the overlay of the screen the front end
// mirrors.
#include "EndToEndTest.h"

#include "Qdm_Types.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTest>

#include <memory>

namespace {
using namespace e2e;
using S = Cfg_Settings;
namespace A = Ctl_Args;

constexpr int kFreeze = Qt::Key_F17;
constexpr int kSave = '[';
constexpr int kCaliper = ']';
constexpr int kReview = '+';
constexpr int kSelect = Qt::Key_Return;
// One row of seven soft keys: the cine menu's "Play Cine", "Save Cine"; the
// stepping menu's back, next and jump; Back last.
constexpr int kPlayPause = Qt::Key_F1;
constexpr int kSaveCine = Qt::Key_F2;
constexpr int kStepBack = Qt::Key_F1;
constexpr int kStepNext = Qt::Key_F2;
constexpr int kStepJump = Qt::Key_F3;
constexpr int kBack = Qt::Key_F7;
// The soft-key bar of the ZOL3 model, under the image area.
const QRect kSoftKeys(0, 572, kWidth, 28);
const QString kData = QStringLiteral("/home/root/veltrin_data");
const QString kBetween = QStringLiteral(" | ");
} // namespace

class TestCineEndToEnd : public EndToEndTest
{
    Q_OBJECT

    QString m_folder; // the patient's save folder, on the unit
    QString m_clip; // the clip the cine save stored (device path)
    QImage m_homeKeys;
    QImage m_browserKeys;

    QString onUnit(const QString &devicePath) const { return m_run->unit.path(devicePath); }

    QImage softKeys() const { return m_run->unit.screen().copy(kSoftKeys); }

    double coveredShare() const { return m_run->unit.overlayCoveredShare(); }

    // The cine, stepping, source and freeze requests received, in order.
    QStringList trace() const
    {
        return requests({T::CTL_MSG_CINELOOP_PLAY, T::CTL_MSG_CINELOOP_SAVE, T::CTL_MSG_STEP_FRAME,
                            T::CTL_MSG_VIDEO_SAVE, T::CTL_MSG_SET_SOURCE, T::CFG_MSG_SET},
            [](int id) { return id == S::SCANNING_FROZEN || id == S::VIDEO_FROZEN; });
    }

    int polls() const
    {
        int count = 0;
        for (const Ctl_Msg &m : cm().received())
            count += m.type == T::CTL_MSG_SAVE_COMPLETION_PERCENTAGE;
        return count;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QDir().mkpath(QStringLiteral(RENDER_DIR));
        qputenv("VELTRIN_SHM_PREFIX", "tst_cine_e2e_" + QByteArray::number(QCoreApplication::applicationPid()) + '_');
        m_run = std::make_unique<FrontEndOnUnit>();
        QVERIFY(m_run->startUnit());
        m_run->unit.seedImageArea();
        QVERIFY2(m_run->start(), m_run->why());
        QTRY_VERIFY_WITH_TIMEOUT(m_run->unit.overlayAlpha(5, kHeight - 5) == 255, 20000);
        QVERIFY(m_run->unit.waitQuiet());
        cm().setValue(S::PATIENT_NAME, "Bella", true);
        cm().setValue(S::PATIENT_DIRECTORY, "Bella", true);
        QVERIFY(m_run->unit.waitQuiet());
        m_folder = kData + QStringLiteral("/Patients/Bella/") + QString::fromUtf8(cm().value(S::SYSTEM_START_TIME));
        m_homeKeys = softKeys();
    }

    void cleanupTestCase()
    {
        if (m_run)
            QCOMPARE(m_run->end(), 0);
    }

    // Freeze, then the caliper key twice: the caliper menu opens over the
    // cine menu and its key closes it, unfreezing. The cine menu goes with
    // the frozen image, and the next Freeze freezes at once.
    void freezeAfterTheCaliperMenuOverTheCineMenu()
    {
        cm().clearReceived();
        QVERIFY(press(kFreeze));
        QTRY_COMPARE_WITH_TIMEOUT(trace().join(kBetween), QStringLiteral("SCANNING_FROZEN=2/2"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(softKeys() != m_homeKeys, 10000);
        QVERIFY(m_run->unit.waitQuiet());
        const QImage cineKeys = softKeys();
        QVERIFY(press(kCaliper));
        QTRY_VERIFY_WITH_TIMEOUT(softKeys() != cineKeys, 10000);
        QVERIFY(press(kCaliper));
        QTRY_COMPARE_WITH_TIMEOUT(
            trace().join(kBetween), QStringLiteral("SCANNING_FROZEN=2/2 | SCANNING_FROZEN=0/2"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(softKeys(), m_homeKeys, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(cm().value(S::FREEZE_BUTTON), QByteArray("false"), 10000);

        cm().clearReceived();
        QVERIFY(press(kFreeze));
        QTRY_COMPARE_WITH_TIMEOUT(trace().join(kBetween), QStringLiteral("SCANNING_FROZEN=2/2"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(softKeys(), cineKeys, 10000);
        QVERIFY(press(kBack));
        QTRY_COMPARE_WITH_TIMEOUT(softKeys(), m_homeKeys, 10000);
    }

    // Freeze opens the cine menu; "Play Cine" starts the loop (the request
    // says "not stopped") and the key reads otherwise; pressed again it
    // stops it.
    void freezeOpensTheCineMenuWhichPlaysAndPauses()
    {
        cm().clearReceived();
        QVERIFY(press(kFreeze));
        QTRY_COMPARE_WITH_TIMEOUT(trace().join(kBetween), QStringLiteral("SCANNING_FROZEN=2/2"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(softKeys() != m_homeKeys, 10000);
        const QImage stopped = softKeys();
        QVERIFY(m_run->unit.screen().save(QStringLiteral(RENDER_DIR "/cine_menu_zol3.png")));

        cm().clearReceived();
        QVERIFY(press(kPlayPause));
        QTRY_COMPARE_WITH_TIMEOUT(trace().join(kBetween), QStringLiteral("play 0"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(softKeys() != stopped, 10000);
        QVERIFY(press(kPlayPause));
        QTRY_COMPARE_WITH_TIMEOUT(trace().join(kBetween), QStringLiteral("play 0 | play 1"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(softKeys(), stopped, 10000);
    }

    // "Save Cine" while playing: stop, flush with its progress polled, then
    // the save dialog, whose Save stores a real clip; Back unfreezes.
    void saveCineStoresARealClipAndBackUnfreezes()
    {
        QVERIFY(press(kPlayPause));
        const QStringList before =
            filesUnder(onUnit(m_folder), QStringLiteral(".mp4")) + filesUnder(onUnit(m_folder), QStringLiteral(".avi"));
        cm().clearReceived();
        // Not press(): the flush's progress is polled for as long as the
        // clip takes to write, so the control manager does not fall quiet
        // until it is written, which a loaded machine can make long. The key
        // taken and handled is enough; what follows waits for the requests.
        QVERIFY(m_run->sendKey(kSaveCine));
        QVERIFY(m_run->roundTrip());
        QTRY_COMPARE_WITH_TIMEOUT(trace().join(kBetween), QStringLiteral("play 1 | save cine"), 10000);
        // The flush's progress, polled, ends with the confirmation sound;
        // the save dialog follows it: it covers part of the image.
        QTRY_VERIFY_WITH_TIMEOUT(m_run->unit.sounds().contains(AUDIO_CONFIRM), 30000);
        QVERIFY(polls() > 0);
        QVERIFY(m_run->roundTrip());
        QTRY_VERIFY_WITH_TIMEOUT(coveredShare() > 0.05, 30000);
        QVERIFY(m_run->unit.waitQuiet());
        QVERIFY(m_run->unit.screen().save(QStringLiteral(RENDER_DIR "/cine_save_video_zol3.png")));
        // The clip's save is polled the same way: not press().
        QVERIFY(m_run->sendKey(kSave));
        QVERIFY(m_run->roundTrip());
        QStringList after;
        QTRY_VERIFY_WITH_TIMEOUT((after = filesUnder(onUnit(m_folder), QStringLiteral(".mp4"))
                                         + filesUnder(onUnit(m_folder), QStringLiteral(".avi")))
                                     .size()
                > before.size(),
            30000);
        for (const QString &file : std::as_const(after))
            if (!before.contains(file))
                m_clip = m_folder + QLatin1Char('/') + QFileInfo(file).fileName();
        QVERIFY(QFileInfo(onUnit(m_clip)).size() > 0);
        QCOMPARE(trace().filter(QStringLiteral("save clip")).size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(coveredShare() >= 0 && coveredShare() < 0.1, 10000);
        QVERIFY(m_run->unit.waitQuiet());
        const QImage cineKeys = softKeys();

        cm().clearReceived();
        QVERIFY(press(kBack));
        QTRY_VERIFY_WITH_TIMEOUT(trace().contains(QStringLiteral("SCANNING_FROZEN=0/2")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(softKeys() != cineKeys, 10000);
        QCOMPARE(cm().value(S::SCANNING_FROZEN), QByteArray("0"));
        // The home menu again, its keys as they were at the start.
        QTRY_COMPARE_WITH_TIMEOUT(softKeys(), m_homeKeys, 10000);
        // The freeze key's setting went with the image: the next press
        // freezes at once, and Back leaves again.
        QCOMPARE(cm().value(S::FREEZE_BUTTON), QByteArray("false"));
        cm().clearReceived();
        QVERIFY(press(kFreeze));
        QTRY_COMPARE_WITH_TIMEOUT(trace().join(kBetween), QStringLiteral("SCANNING_FROZEN=2/2"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(softKeys(), cineKeys, 10000);
        QVERIFY(press(kBack));
        QTRY_COMPARE_WITH_TIMEOUT(softKeys(), m_homeKeys, 10000);
    }

    // The clip recalled in the browser: freeze steps it frame by frame,
    // freeze again lets it play; Back in the review menu brings live
    // scanning and the browser back.
    void aRecalledClipIsSteppedAndBackReturnsToTheBrowser()
    {
        QVERIFY(!m_clip.isEmpty());
        QVERIFY(press(kReview));
        QTRY_VERIFY_WITH_TIMEOUT(coveredShare() > 0.9, 10000);
        QVERIFY(m_run->unit.waitQuiet());
        m_browserKeys = softKeys();
        cm().clearReceived();
        QVERIFY(press(kSelect));
        QTRY_VERIFY_WITH_TIMEOUT(trace().contains(QStringLiteral("show 2 1 ") + m_clip), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(coveredShare() < 0.1, 10000);
        QVERIFY(m_run->unit.waitQuiet());
        const QImage reviewKeys = softKeys();
        QVERIFY(reviewKeys != m_browserKeys);
        QVERIFY(m_run->unit.screen().save(QStringLiteral(RENDER_DIR "/review_menu_clip_zol3.png")));

        cm().clearReceived();
        QVERIFY(press(kFreeze));
        QTRY_COMPARE_WITH_TIMEOUT(trace().join(kBetween), QStringLiteral("VIDEO_FROZEN=true/2"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(softKeys() != reviewKeys, 10000);
        QVERIFY(m_run->unit.screen().save(QStringLiteral(RENDER_DIR "/stepping_menu_zol3.png")));
        cm().clearReceived();
        QVERIFY(press(kStepBack));
        QVERIFY(press(kStepNext));
        QVERIFY(press(kStepJump));
        QTRY_COMPARE_WITH_TIMEOUT(trace().join(kBetween), QStringLiteral("step -1 | step 1 | step 29"), 10000);

        cm().clearReceived();
        QVERIFY(press(kFreeze));
        QTRY_VERIFY_WITH_TIMEOUT(trace().contains(QStringLiteral("VIDEO_FROZEN=false/2")), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(softKeys(), reviewKeys, 10000);
        QCOMPARE(cm().value(S::VIDEO_FROZEN), QByteArray("false"));

        cm().clearReceived();
        QVERIFY(press(kBack));
        QTRY_VERIFY_WITH_TIMEOUT(trace().contains(QStringLiteral("show 2 0")), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(coveredShare() > 0.9, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(softKeys(), m_browserKeys, 10000);
        QVERIFY(press(kReview));
        QTRY_COMPARE_WITH_TIMEOUT(softKeys(), m_homeKeys, 10000);
    }
};

QTEST_GUILESS_MAIN(TestCineEndToEnd)
#include "tst_cine_e2e.moc"
