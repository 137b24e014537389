/*
 * Runs the static Settings client against a simulated control manager and checks what is sent,
 * cached and delivered to watchers. A write leaves as a CFG_MSG_SET that the simulator records,
 * while a value or limit set on the simulator comes back as a push that updates the client's cache
 * and calls the watchers' slots. Both travel asynchronously, hence the QTRY checks. The simulator
 * and the cache live through the whole run: init() clears the records and the beep count, not the
 * cached settings, so some tests rely on being the first to use a setting.
 */
#include "ControlManagerSim.h"
#include "ShortReplyWait.h"
#include "Ctl_MgrIf.h"
#include "Settings.h"
#include "StdoutCapture.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>

using T = Ctl_MsgTypes;
namespace A = Ctl_Args;
using Id = Cfg_Settings::SettingId;

namespace {
// Global because the audio hook is a plain function with no test object to count in; init() zeroes
// it.
std::atomic<int> g_beeps{0};
void countBeep(userAudioSounds sound)
{
    if (sound == AUDIO_ERROR)
        ++g_beeps;
}
} // namespace

// Receives what Settings delivers and keeps each delivery in order, so that tests can check how
// many came as well as their values.
class Watcher : public QObject
{
    Q_OBJECT
public:
    QStringList texts;
    QList<int> ints;
    // One entry for each text, taken inside the slot, so it names the thread the delivery ran in.
    QList<QThread *> threads;
    QList<Cfg_Settings::SettingLimits> limits;
public Q_SLOTS:
    void setText(QString text)
    {
        texts << text;
        threads << QThread::currentThread();
    }
    void setNumber(int value) { ints << value; }
    void twoNumbers(int, int) { }
    void setLimits(Cfg_Settings::SettingLimits l) { limits << l; }
};

class TestSettings : public QObject
{
    Q_OBJECT

    sim::ControlManagerSim *m_cm = nullptr;

    int setsOf(Id id) const
    {
        int n = 0;
        // The type is tested first, so only CFG_MSG_SET messages are decoded as a SettingWrite. An
        // apply-now write with id -1 counts for no setting.
        for (const Ctl_Msg &m : m_cm->received())
            n += m.type == T::CFG_MSG_SET && A::decode<A::SettingWrite>(m).id == id;
        return n;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_cm = new sim::ControlManagerSim(0);
        QCOMPARE(m_cm->start(), CPF_OK);
        // Pushes then come only where a test asks for one, which keeps the counts of deliveries
        // exact.
        m_cm->setPushAfterSet(false);
        QVERIFY(Settings::setHost(CPF_LOOPBACK_HOST, m_cm->port()));
        // A second call must not double the pushes, nor move the client.
        QVERIFY(Settings::setHost(CPF_LOOPBACK_HOST, m_cm->port()));
        QVERIFY(!Settings::setHost(CPF_LOOPBACK_HOST, Ctl_MgrIf::PORT));
        Settings::setAudioHook(countBeep);
    }
    void cleanupTestCase() { delete m_cm; }
    void init()
    {
        m_cm->setSilent(false);
        m_cm->clearReceived();
        g_beeps = 0;
    }

    void unchangedWritesAreDropped()
    {
        QVERIFY(Settings::setValue(Cfg_Settings::GAIN, 5));
        QVERIFY(!Settings::setValue(Cfg_Settings::GAIN, 5));
        // APPLY_NOW is sent even though 5 is cached already, so two of these three calls reach the
        // control manager.
        QVERIFY(Settings::setValue(Cfg_Settings::GAIN, 5, Ctl_MsgPayload::APPLY_NOW));
        QTRY_COMPARE(setsOf(Cfg_Settings::GAIN), 2);
        QCOMPARE(A::decode<A::SettingWrite>(m_cm->received().constLast()).format, int(Ctl_MsgPayload::APPLY_NOW));

        // The cache holds a wire value as text: the integer 27 repeats "27".
        m_cm->setValue(Cfg_Settings::GAIN, "27", true);
        // Until the push has arrived the cache still holds 5, and writing 27 would count as a
        // change.
        QTRY_COMPARE(Settings::value(Cfg_Settings::GAIN).toByteArray(), QByteArray("27"));
        // Drops the two earlier writes, so that the count below covers 28 alone.
        m_cm->clearReceived();
        QVERIFY(!Settings::setValue(Cfg_Settings::GAIN, 27));
        QVERIFY(!Settings::setValue(Cfg_Settings::GAIN, QStringLiteral("27")));
        QVERIFY(Settings::setValue(Cfg_Settings::GAIN, 28));
        QTRY_COMPARE(setsOf(Cfg_Settings::GAIN), 1);
    }

    void disabledSettingsAreNotSent()
    {
        // Range up to 10 in steps of 1; the last argument is what makes enabled() answer false.
        Cfg_Settings::SettingLimits disabled(QVariant(0), 0, 10, 1, false);
        m_cm->setLimits(Cfg_Settings::SPECKLE, disabled, true);
        QTRY_VERIFY(!Settings::limits(Cfg_Settings::SPECKLE).enabled());
        const QVariant before = Settings::value(Cfg_Settings::SPECKLE);
        // The result is true although nothing is sent or cached: for a disabled setting it does
        // not mean that the value was taken.
        QVERIFY(Settings::setValue(Cfg_Settings::SPECKLE, 3));
        QCOMPARE(Settings::value(Cfg_Settings::SPECKLE), before);
        QCOMPARE(Settings::adjustValue(Cfg_Settings::SPECKLE, 1), before.toInt());
        QCOMPARE(g_beeps.load(), 1);
        // Apply-now on a disabled setting asks the control manager to apply
        // what it stored, without changing a setting.
        QVERIFY(Settings::setValue(Cfg_Settings::SPECKLE, 3, Ctl_MsgPayload::APPLY_NOW));
        // Counts every CFG_MSG_SET, since setsOf(SPECKLE) would miss a message whose id is -1.
        QTRY_COMPARE(m_cm->receivedKinds().count(T::CFG_MSG_SET), 1);
        const A::SettingWrite applied = A::decode<A::SettingWrite>(m_cm->received().constLast());
        QCOMPARE(applied.id, -1);
        QCOMPARE(applied.value.value_or("(unterminated)"), QByteArray("0"));
        QCOMPARE(setsOf(Cfg_Settings::SPECKLE), 0);
    }

    void adjustAndCircleStayWithinLimits()
    {
        m_cm->setValue(Cfg_Settings::BRIGHTNESS, "100", true);
        QTRY_COMPARE(Settings::value(Cfg_Settings::BRIGHTNESS).toInt(), 100);
        m_cm->clearReceived();
        // At the upper end adjustValue stays put, beeps and writes nothing, whereas circleValue
        // goes on to the minimum.
        QCOMPARE(Settings::adjustValue(Cfg_Settings::BRIGHTNESS, 1), 100);
        QCOMPARE(g_beeps.load(), 1);
        QCOMPARE(
            Settings::circleValue(Cfg_Settings::BRIGHTNESS, 1), Settings::limits(Cfg_Settings::BRIGHTNESS).minimum());
        QCOMPARE(Settings::circleValue(Cfg_Settings::BRIGHTNESS, -1), 100);
        QCOMPARE(Settings::adjustValue(Cfg_Settings::BRIGHTNESS, -10), 90);
        QCOMPARE(g_beeps.load(), 1); // wrap-around does not beep
        // The writes are the minimum, 100 and 90; the adjustment refused at 100 sent none.
        QTRY_COMPARE(setsOf(Cfg_Settings::BRIGHTNESS), 3);

        // A step of 0 keeps the value; limits without a range never write -1.
        m_cm->setLimits(Cfg_Settings::PERSISTENCE, Cfg_Settings::SettingLimits(QVariant(0), 0, 5, 0, true), true);
        // A maximum of -1 under a minimum of 0 is an empty range: clamping to it would give -1.
        m_cm->setLimits(Cfg_Settings::ENHANCE, Cfg_Settings::SettingLimits(QVariant(0), 0, -1, 0, true), true);
        QTRY_COMPARE(Settings::limits(Cfg_Settings::ENHANCE).maximum(), -1);
        QTRY_COMPARE(Settings::limits(Cfg_Settings::PERSISTENCE).step(), 0);
        const int persistence = Settings::value(Cfg_Settings::PERSISTENCE).toInt();
        QCOMPARE(Settings::circleValue(Cfg_Settings::PERSISTENCE, 1), persistence);
        QCOMPARE(Settings::adjustValueScaled(Cfg_Settings::PERSISTENCE, 2), persistence);
        const int enhance = Settings::value(Cfg_Settings::ENHANCE).toInt();
        QCOMPARE(Settings::adjustValue(Cfg_Settings::ENHANCE, 1), enhance);
        QCOMPARE(Settings::circleValue(Cfg_Settings::ENHANCE, 1), enhance);
        QCOMPARE(setsOf(Cfg_Settings::ENHANCE), 0);
    }

    void watchersFollowWritesAndPushes()
    {
        Watcher watcher;
        // The last argument asks for the current value at once, which is the first text; the write
        // and the push add the second and third.
        Settings::monitor(Cfg_Settings::CLINIC_NAME, &watcher, SLOT(setText(QString)), true);
        QCOMPARE(watcher.texts.size(), 1);
        Settings::setValue(Cfg_Settings::CLINIC_NAME, QStringLiteral("Dairy Vets"));
        QCOMPARE(watcher.texts.constLast(), QStringLiteral("Dairy Vets")); // at once, before any push
        m_cm->setValue(Cfg_Settings::CLINIC_NAME, "Herd Health", true);
        QTRY_COMPARE(watcher.texts.constLast(), QStringLiteral("Herd Health"));
        QCOMPARE(watcher.texts.size(), 3); // one push, delivered once
        // thread() is the thread this test object lives in; slots that touch widgets may run only
        // there.
        for (QThread *t : watcher.threads)
            QCOMPARE(t, thread());

        StdoutCapture capture;
        Settings::monitor(Cfg_Settings::GAIN, &watcher, SLOT(twoNumbers(int, int)), false);
        // Even with delivery at once requested, an invalid id yields no number.
        Settings::monitor(Cfg_Settings::INVALID, &watcher, SLOT(setNumber(int)), true);
        QVERIFY(watcher.ints.isEmpty());

        // Takes no flag for it: the current limits are delivered on registering.
        Settings::monitorLimits(Cfg_Settings::GAIN, &watcher, SLOT(setLimits(Cfg_Settings::SettingLimits)));
        QCOMPARE(watcher.limits.size(), 1);
        QCOMPARE(watcher.limits.constFirst().maximum(), 54);
    }

    // Two-state settings travel as "true" and "false"; a number watcher
    // (the lid, the freeze button) must not read "true" as 0.
    void twoStateTextsReachNumberWatchersAsOneAndZero()
    {
        Watcher watcher;
        Settings::monitor(Cfg_Settings::LID_OPEN, &watcher, SLOT(setNumber(int)), false);
        for (const QByteArray text : {"true", "false", "True", "1", "0"})
            m_cm->setValue(Cfg_Settings::LID_OPEN, text, true);
        // Comparing the whole list also checks order and number: "True" and "1" both read as 1,
        // and each is delivered.
        QTRY_COMPARE(watcher.ints, (QList<int>{1, 0, 1, 1, 0}));
    }

    // No earlier test may use FPGA_TEMPERATURE, as its cache entry would exist already and the
    // push would fetch nothing.
    void pushForUnusedSettingMakesItsEntry()
    {
        // The pushed value is at hand: only the limits are fetched.
        m_cm->setValue(Cfg_Settings::FPGA_TEMPERATURE, "48", true);
        QTRY_COMPARE(m_cm->receivedKinds(), QList<int>{T::CFG_MSG_GET_LIMITS});
        QCOMPARE(A::decode<A::Setting>(m_cm->received().constFirst()).id, int(Cfg_Settings::FPGA_TEMPERATURE));
        QCOMPARE(Settings::value(Cfg_Settings::FPGA_TEMPERATURE).toInt(), 48);
        // Still the one limits request, so reading the value was answered from the cache.
        QCOMPARE(m_cm->received().size(), 1);

        Watcher watcher;
        // Without delivery at once the 48 already cached is not reported, and 49 is the first
        // number.
        Settings::monitor(Cfg_Settings::FPGA_TEMPERATURE, &watcher, SLOT(setNumber(int)), false);
        m_cm->setValue(Cfg_Settings::FPGA_TEMPERATURE, "49", true);
        QTRY_COMPARE(watcher.ints, QList<int>{49});
    }

    void invalidIdAsksNothing()
    {
        QVERIFY(!Settings::value(Cfg_Settings::INVALID).isValid());
        QVERIFY(!Settings::limits(Cfg_Settings::INVALID).enabled());
        QVERIFY(!Settings::exists(Cfg_Settings::INVALID));
        // Nothing was asked: an answered request after them has reached the
        // control manager behind anything sent before it, and is all there is.
        int user = -1;
        QCOMPARE(Ctl_MgrIf::Instance()->getUser(user), int(CPF_OK));
        QCOMPARE(m_cm->receivedKinds(), QList<int>{T::CFG_MSG_GET_USER});
    }

    void refusedWriteIsNotCached()
    {
        const QVariant before = Settings::value(Cfg_Settings::PATIENT_NAME);
        // False means refused here, not unchanged: 1500 characters differ from the cached name,
        // which must stay as it was.
        QVERIFY(!Settings::setValue(Cfg_Settings::PATIENT_NAME, QString(1500, QLatin1Char('n'))));
        QCOMPARE(Settings::value(Cfg_Settings::PATIENT_NAME), before);
    }

    void viewStateHelpers()
    {
        m_cm->setValue(Cfg_Settings::VIEW_MODE, "1", true);
        m_cm->setValue(Cfg_Settings::ULTRASOUND_SCREEN_LOCATION, "0", true);
        QTRY_COMPARE(Settings::viewMode(), 1);
        QTRY_VERIFY(Settings::scanningVisible());
        // Asks for the state already held, so nothing is sent; the single message counted below
        // belongs to the change to single view.
        QVERIFY(!Settings::setViewMode(QDM_VIEW_MODE_DUAL, Settings::fullscreen(), false));
        QVERIFY(Settings::setViewMode(QDM_VIEW_MODE_SINGLE, false, false));
        QTRY_COMPARE(m_cm->receivedKinds().count(T::CTL_MSG_VIEW_MODE_SET), 1);
    }

    // HOST_REVISION must be unused until here, or a cached value would answer without asking the
    // silent control manager.
    void silentControlManagerCostsTheWaitOnly()
    {
        m_cm->setSilent(true);
        const ShortReplyWait shortWait;
        const QVariant value = Settings::value(Cfg_Settings::HOST_REVISION);
        QVERIFY(!value.isValid());
        // Limits that were never answered count as enabled, unlike those of an invalid id.
        QVERIFY(Settings::limits(Cfg_Settings::HOST_REVISION).enabled());
        m_cm->setSilent(false);
        // The entry is never fetched again; a push fills it.
        m_cm->setValue(Cfg_Settings::HOST_REVISION, "B2", true);
        QTRY_COMPARE(Settings::value(Cfg_Settings::HOST_REVISION).toString(), QStringLiteral("B2"));
    }

    // Each thread reads the setting the other one writes, so reads and writes of the same entry
    // overlap.
    void workerThreadsMayReadAndWrite()
    {
        std::atomic<bool> done{false};
        QThread *worker = QThread::create([&] {
            for (int i = 0; i < 300; ++i) {
                Settings::value(static_cast<Id>(Cfg_Settings::WIFI_SSID));
                Settings::setValue(Cfg_Settings::WIFI_SIGNAL_STRENGTH, i % 100);
            }
            done = true;
        });
        worker->start();
        for (int i = 0; i < 300; ++i) {
            Settings::value(Cfg_Settings::WIFI_SIGNAL_STRENGTH);
            // Both i % 7 and i % 100 differ from one round to the next, so no write is dropped as
            // unchanged.
            Settings::setValue(Cfg_Settings::WIFI_SSID, QStringLiteral("barn-%1").arg(i % 7));
            QCoreApplication::processEvents();
        }
        // The bound turns a deadlock between the threads into a failure instead of a hang.
        QVERIFY(worker->wait(20000));
        // QThread::create leaves the object to its caller, and a thread may be deleted only once
        // it has finished.
        delete worker;
        QVERIFY(done);
    }
};

// A QCoreApplication is enough: it provides the event loop the QTRY checks spin, without needing a
// display.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
