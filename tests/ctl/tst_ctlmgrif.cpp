/*
 * Runs the control manager client against a simulated control manager in the same process and
 * checks both ends: what the client returns or signals, and which messages the simulator recorded
 * or which settings it then holds. One simulator and one client instance serve the whole run, so
 * settings, handlers and the push switch outlive a test, while silence and the message record are
 * reset before it. Calls that wait for an answer can be checked at once; plain writes return
 * earlier and need a wait first. A test that replaces an answer puts the default back itself.
 */
#include "ControlManagerSim.h"
#include "ShortReplyWait.h"
#include "Ctl_MgrIf.h"
#include "Ilc_MetaData.h"
#include "MetadataExtract.h"
#include "StdoutCapture.h"
#include "TestDeviceRoot.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

using T = Ctl_MsgTypes;
namespace A = Ctl_Args;

namespace {
// The control manager of this test lives at 127.0.0.2: the client must keep
// the host of its first Instance() call.
constexpr uint32_t kHost = 0x7F000002u;
} // namespace

// Q_OBJECT and the private slots let Qt Test find the tests and run them in the order they are
// declared. Functions ending in _data supply the rows for the test of the same name.
class TestCtlMgrIf : public QObject
{
    Q_OBJECT

    sim::ControlManagerSim *m_cm = nullptr;

    // constLast() needs a list that is not empty, so call this only once a message is known to
    // have arrived: after an answered request, or after waitForReceived().
    Ctl_Msg lastReceived() const { return m_cm->received().constLast(); }

private Q_SLOTS:
    // Runs once, before the tests. The simulator has to be started before its port is read, and
    // this must be the first Instance() call, because that call fixes the host and port for the
    // rest of the run.
    void initTestCase()
    {
        // On a port the system chose, so that tests run side by side.
        m_cm = new sim::ControlManagerSim(0, kHost);
        QCOMPARE(m_cm->start(), CPF_OK);
        // Without this a stored write could be pushed back as a new value, and tests that count
        // signals or messages would see extra ones. A test that wants such pushes turns them on
        // and off again itself.
        m_cm->setPushAfterSet(false);
        QVERIFY(Ctl_MgrIf::Instance(kHost, m_cm->port()));
    }
    void cleanupTestCase() { delete m_cm; }
    // Runs before every test and every data row. Clearing the record lets a test count its
    // messages from zero; handlers and stored settings are left as they are.
    void init()
    {
        m_cm->setSilent(false);
        m_cm->clearReceived();
    }

    void firstHostStays()
    {
        // A later call that names a host gets the same client, still bound to the first host and
        // port. The answered getUser() below shows that the connection still works too.
        Ctl_MgrIf *client = Ctl_MgrIf::Instance(CPF_LOOPBACK_HOST);
        QCOMPARE(client, Ctl_MgrIf::Instance());
        QCOMPARE(client->host(), kHost);
        QCOMPARE(client->port(), m_cm->port());
        // Starts at a value the simulator does not answer, so that the 0 must have come from the
        // reply.
        int user = -1;
        QCOMPARE(client->getUser(user), int(CPF_OK));
        QCOMPARE(user, 0);
    }

    // Reads one value and one set of limits, then has the limits request refused to see what the
    // client falls back on.
    void readsValuesAndLimits()
    {
        m_cm->setValue(Cfg_Settings::CLINIC_NAME, "Barn Vets");
        QVariant value;
        QCOMPARE(Ctl_MgrIf::Instance()->get(Cfg_Settings::CLINIC_NAME, value), int(CPF_OK));
        // Values travel as text and come out as a byte array, whatever the setting means;
        // converting is left to the caller.
        QCOMPARE(value.metaType().id(), QMetaType::QByteArray);
        QCOMPARE(value.toString(), QStringLiteral("Barn Vets"));

        const Cfg_Settings::SettingLimits gain = Ctl_MgrIf::Instance()->limits(Cfg_Settings::GAIN);
        QVERIFY(gain.enabled());
        QCOMPARE(gain.minimum(), 0);
        QCOMPARE(gain.maximum(), 54);
        QCOMPARE(gain.step(), 1);
        QCOMPARE(gain.defaultValue().toInt(), 0);

        // A silent answer to a limits request leaves the default limits.
        m_cm->setHandler(T::CFG_MSG_GET_LIMITS, [](const Ctl_Msg &r) {
            // The copy keeps the type and arguments of the request, so the status alone tells the
            // client that it was refused.
            Ctl_Msg a = r;
            a.status = CPF_INV_VAL;
            return std::optional<Ctl_Msg>(a);
        });
        const Cfg_Settings::SettingLimits refused = Ctl_MgrIf::Instance()->limits(Cfg_Settings::GAIN);
        // The fallback is an enabled setting with no range and no default value, so a caller must
        // ask hasRange() before relying on a minimum or maximum.
        QVERIFY(refused.enabled());
        QVERIFY(!refused.hasRange());
        QVERIFY(!refused.defaultValue().isValid());
        // A null handler brings back the simulator's own answer. Left in place, the refusal would
        // reach the later tests, as init() does not remove handlers.
        m_cm->setHandler(T::CFG_MSG_GET_LIMITS, nullptr);
    }

    void scanCriticalWritesSyncFirst()
    {
        // Two writes give three messages: the gain goes out alone, while the depth index is
        // preceded by a communication sync. The expected list below fixes that order, so a sync
        // after the write would fail as well.
        QCOMPARE(Ctl_MgrIf::Instance()->set(Cfg_Settings::GAIN, 30), int(CPF_OK));
        QCOMPARE(Ctl_MgrIf::Instance()->set(Cfg_Settings::DEPTH_INDEX, 4), int(CPF_OK));
        // A write is not answered, so set() may return before the simulator has the message. Three
        // is one message for the gain and two for the depth.
        QVERIFY(m_cm->waitForReceived(3));
        QCOMPARE(m_cm->receivedKinds(), (QList<int>{T::CFG_MSG_SET, T::CTL_MSG_COMMUNICATION_SYNC, T::CFG_MSG_SET}));
        const A::SettingWrite set = A::decode<A::SettingWrite>(lastReceived());
        QCOMPARE(set.id, int(Cfg_Settings::DEPTH_INDEX));
        QCOMPARE(set.format, int(Ctl_MsgPayload::APPLY_NORMAL));
        // The number 4 is sent as the text "4". A decoded value is empty when its field had no
        // terminator, and the substitute text makes that case readable in a failure.
        QCOMPARE(set.value.value_or("(unterminated)"), QByteArray("4"));
        // Polled, because no answer marks the moment at which the simulator has stored the write.
        QTRY_COMPARE(m_cm->value(Cfg_Settings::DEPTH_INDEX), QByteArray("4"));
    }

    // Finds the edge between the longest text that is sent and the first that is refused, and
    // checks that a refusal is reported, logged without secrets and sends nothing.
    void valuesThatDoNotFitAreRefused()
    {
        Ctl_MgrIf *client = Ctl_MgrIf::Instance();
        QCOMPARE(client->set(Cfg_Settings::CLINIC_NAME, QByteArray(1002, 'c')), int(CPF_OK));
        QVERIFY(m_cm->waitForReceived(1));
        // The size is taken from the message that arrived, so a text shortened on the way would be
        // noticed: all 1002 bytes must be there.
        QCOMPARE(A::decode<A::SettingWrite>(lastReceived()).value.value_or(QByteArray()).size(), 1002);

        StdoutCapture capture;
        // One byte more than the write above, and the call itself returns the error; no message is
        // needed to learn of it.
        QCOMPARE(client->set(Cfg_Settings::CLINIC_NAME, QByteArray(1003, 'c')), int(CPF_INSUF_RES));
        // 8 + 1100 = 1108 bytes, well over the limit. The refusal is logged, and for this setting
        // the log must show a placeholder instead of the value.
        QCOMPARE(client->set(Cfg_Settings::SAMBA_PASSWORD, QByteArray("hunter2-") + QByteArray(1100, 'x')),
            int(CPF_INSUF_RES));
        // Paths have a larger field than setting values: 1023 bytes and a terminator fit, so 1024
        // bytes are the first length refused.
        QCOMPARE(client->saveVideo(QByteArray(1024, 'p').constData()), int(CPF_INSUF_RES));
        QCOMPARE(client->extractMetadata(QByteArray(2000, 'p').constData(), 'J'), int(CPF_INSUF_RES));
        const QByteArray log = capture.text();
        QVERIFY2(log.contains("set - Can't convert variant to byte array, for id 49, value too big"), log);
        QVERIFY2(log.contains("for id 116, value too big ((hidden))"), log);
        QVERIFY2(!log.contains("hunter2"), log);
        // Nothing cut was sent: an answered request after the refusals has
        // reached the control manager behind anything sent before it.
        int user = -1;
        QCOMPARE(client->getUser(user), int(CPF_OK));
        // Of the five calls with long texts only the first, with 1002 bytes, may appear here,
        // followed by the user request.
        QCOMPARE(m_cm->receivedKinds(), (QList<int>{T::CFG_MSG_SET, T::CFG_MSG_GET_USER}));
    }

    // An answer must match its request in type and in setting id. If it does not, the caller gets
    // an error and its output variable keeps what it held.
    void mismatchingAnswersAreErrors()
    {
        QVariant value(QStringLiteral("untouched"));
        m_cm->setHandler(T::CFG_MSG_GET, [](const Ctl_Msg &r) {
            Ctl_Msg a = r;
            // Answers with a well-formed value, but for the setting after the one asked for, so
            // that only the id gives the mismatch away.
            A::encode(A::Setting{A::decode<A::Setting>(r).id + 1, "7"}, a);
            return std::optional<Ctl_Msg>(a);
        });
        m_cm->setHandler(T::CFG_MSG_GET_METADATA, [](const Ctl_Msg &r) {
            Ctl_Msg a = r;
            A::MetadataRead asked = A::decode<A::MetadataRead>(r);
            // The same for metadata: the location asked for stays right and the setting id is one
            // too high.
            ++asked.id;
            A::encode(asked, a);
            return std::optional<Ctl_Msg>(a);
        });
        m_cm->setHandler(T::CTL_MSG_SAVE_COMPLETION_PERCENTAGE, [](const Ctl_Msg &r) {
            Ctl_Msg a = r;
            // The arguments would read as a valid progress of 100; the type is the only thing
            // wrong.
            a.type = T::CTL_MSG_RECORD_STATUS; // an answer to some other request
            A::encode(A::SaveProgress{100}, a);
            return std::optional<Ctl_Msg>(a);
        });
        QCOMPARE(Ctl_MgrIf::Instance()->get(Cfg_Settings::GAIN, value), int(CPF_COM_ERROR));
        QCOMPARE(Ctl_MgrIf::Instance()->getMetadata(QDM_SCREEN_LOCATION_WHOLE, Cfg_Settings::GAIN, value),
            int(CPF_COM_ERROR));
        QCOMPARE(value.toString(), QStringLiteral("untouched"));
        // Neither 0 nor the 100 in the false answer, so either of them being written would show.
        int percent = 12;
        QCOMPARE(Ctl_MgrIf::Instance()->saveComplete(percent), int(CPF_COM_ERROR));
        QCOMPARE(percent, 12);
        for (int kind :
            std::initializer_list<int>{T::CFG_MSG_GET, T::CFG_MSG_GET_METADATA, T::CTL_MSG_SAVE_COMPLETION_PERCENTAGE})
            m_cm->setHandler(kind, nullptr);

        // An unterminated value is refused and leaves the variant as it was.
        m_cm->setHandler(T::CFG_MSG_GET, [](const Ctl_Msg &r) {
            Ctl_Msg a = r;
            // Takes the position and size of the value field from the layout itself and fills it
            // to the last byte, which leaves no room for a terminator.
            const auto value = std::get<1>(A::Setting::fields());
            a.setFixed(value.offset, value.size, QByteArray(value.size, 'z'));
            return std::optional<Ctl_Msg>(a);
        });
        // A different error from the mismatches above: here the id is right and the text is what
        // cannot be accepted.
        QCOMPARE(Ctl_MgrIf::Instance()->get(Cfg_Settings::GAIN, value), int(CPF_INSUF_RES));
        QCOMPARE(value.toString(), QStringLiteral("untouched"));
        m_cm->setHandler(T::CFG_MSG_GET, nullptr);
    }

    // Checks that pushed values and limits are signalled once each, with their contents intact, on
    // the thread this test object lives in.
    void pushesArriveOnTheOwnersThread()
    {
        QSignalSpy values(Ctl_MgrIf::Instance(), &Ctl_MgrIf::newValue);
        QSignalSpy limits(Ctl_MgrIf::Instance(), &Ctl_MgrIf::newLimits);
        QThread *owner = nullptr;
        // A direct connection runs the lambda on the thread that emits the signal, which is what
        // has to be observed. A queued one would run on the receiver's thread and prove nothing.
        auto c = connect(
            Ctl_MgrIf::Instance(), &Ctl_MgrIf::newValue, this,
            [&](int, const QVariant &) { owner = QThread::currentThread(); }, Qt::DirectConnection);
        m_cm->setValue(Cfg_Settings::FRAME_RATE, "31", true);
        // The arguments are default value, minimum, maximum, step and enabled. Being disabled with
        // a step of 2 sets these limits apart from the fallback ones.
        Cfg_Settings::SettingLimits odd(QVariant(), 1, 9, 2, false);
        m_cm->setLimits(Cfg_Settings::FRAME_RATE, odd, true);
        // QTRY_COMPARE runs the event loop while it waits, so that signals handed over from
        // another thread can be delivered.
        QTRY_COMPARE(values.size(), 1);
        QTRY_COMPARE(limits.size(), 1);
        disconnect(c);
        QCOMPARE(owner, thread());
        QCOMPARE(values.at(0).at(0).toInt(), int(Cfg_Settings::FRAME_RATE));
        QCOMPARE(values.at(0).at(1).value<QVariant>().toByteArray(), QByteArray("31"));
        const auto pushed = limits.at(0).at(1).value<Cfg_Settings::SettingLimits>();
        QCOMPARE(pushed.minimum(), 1);
        QCOMPARE(pushed.maximum(), 9);
        QCOMPARE(pushed.step(), 2);
        QVERIFY(!pushed.enabled());
    }

    // Asking again for the live image that is already requested succeeds without a message, while
    // a changed flag or a stored file is always sent.
    void liveSourceRequestsAreNotRepeated()
    {
        TestDeviceRoot root;
        QVERIFY(root.writeFile(QStringLiteral("/a.jpg"), "x"));
        Ctl_MgrIf *client = Ctl_MgrIf::Instance();
        QCOMPARE(client->setSource(QDM_SCREEN_LOCATION_WHOLE, QDM_SOURCE_LIVE, nullptr, false, false, false), 0);
        QCOMPARE(client->setSource(QDM_SCREEN_LOCATION_WHOLE, QDM_SOURCE_LIVE, nullptr, false, false, false), 0);
        QCOMPARE(client->setSource(QDM_SCREEN_LOCATION_WHOLE, QDM_SOURCE_LIVE, nullptr, false, true, false), 0);
        QCOMPARE(client->setSource(QDM_SCREEN_LOCATION_LEFT, QDM_SOURCE_FILE, "/a.jpg", true, false, true), 0);
        QCOMPARE(client->setSource(QDM_SCREEN_LOCATION_LEFT, QDM_SOURCE_FILE, "/a.jpg", true, false, true), 0);
        // Five calls, four messages: the first live request, the one with its second flag changed,
        // and both file requests. The identical second live request is the one left out.
        QCOMPARE(m_cm->received().size(), 4);
        const A::Source file = A::decode<A::Source>(lastReceived());
        QCOMPARE(file.source, int(QDM_SOURCE_FILE));
        QCOMPARE(file.location, int(QDM_SCREEN_LOCATION_LEFT));
        // Of the three flags passed to setSource() the first and the third are found in the
        // decoded message.
        QCOMPARE(file.first, true);
        QCOMPARE(file.third, true);
        QCOMPARE(file.path, QByteArray("/a.jpg"));
    }

    // Pins the layouts byte for byte, independently of Ctl_Args: the
    // numbers are the assertion here.
    void argumentLayouts()
    {
        Ctl_MgrIf *client = Ctl_MgrIf::Instance();
        client->zoom(10, 20, 300, 400);
        client->updateScreen(QRect(1, 2, 30, 40));
        // The four texts do not go out in argument order: they land at 8, 104, 72 and 40. The next
        // four numbers are 16 bits wide from offset 136, the last three 32 bits wide from 144,
        // which puts the final 7 at 152.
        client->setProbeFields("one", "two", "three", "four", 1, -2, 70000, 4, 5, 6, 7);
        QVERIFY(m_cm->waitForReceived(3));
        const QList<Ctl_Msg> got = m_cm->received();
        // Offsets count from the start of the message, whose type and status fill the first 8
        // bytes. The last two arguments of zoom() are swapped on the wire: 300, 400 is sent as
        // 400, 300.
        QCOMPARE((QList<int>{got[0].i32(8), got[0].i32(12), got[0].i32(16), got[0].i32(20)}),
            (QList<int>{10, 20, 400, 300}));
        // The height, 40, goes before the width, 30.
        QCOMPARE(
            (QList<int>{got[1].i32(8), got[1].i32(12), got[1].i32(16), got[1].i32(20)}), (QList<int>{1, 2, 40, 30}));
        const Ctl_Msg probe = got[2];
        QCOMPARE(probe.text(8, 32), QByteArray("one"));
        QCOMPARE(probe.text(104, 32), QByteArray("two"));
        QCOMPARE(probe.text(72, 32), QByteArray("three"));
        QCOMPARE(probe.text(40, 32), QByteArray("four"));
        QCOMPARE(int(probe.i16(138)), -2);
        // Only the low 16 bits are kept: 70000 - 65536 = 4464.
        QCOMPARE(int(probe.i16(140)), int(int16_t(70000)));
        QCOMPARE(probe.i32(152), 7);

        // The write became the record; the read is pinned on a record of
        // its own.
        m_cm->probeRecord().setRecord(
            Ctl_Args::ProbeConfig{"C5-2", "PCB-7", "SIM0001", "Convex", {1, 2, 3, 4}, {100, 200, 300}});
        // Reading hands out the texts in another order than writing takes them: the third is the
        // one at 40 here, but the one at 72 there. The numbers come back as strings.
        QString t[4], s[4], w[3];
        QCOMPARE(client->getProbeFields(t[0], t[1], t[2], t[3], s[0], s[1], s[2], s[3], w[0], w[1], w[2]), 0);
        QCOMPARE(t[0], QStringLiteral("C5-2")); // text at 8
        QCOMPARE(t[1], QStringLiteral("Convex")); // text at 104
        QCOMPARE(t[2], QStringLiteral("PCB-7")); // text at 40
        QCOMPARE(s[3], QStringLiteral("4"));
        QCOMPARE(w[2], QStringLiteral("300"));

        int a, b, c, d, e, f;
        QCOMPARE(client->powerMonitorGet(a, b, c, d, e, f), 0);
        // 76 comes second and 850 third, while the power readings sample in tst_ctlmsg.cpp has 850
        // before 76 on the wire.
        QCOMPARE((QList<int>{a, b, c, d, e, f}), (QList<int>{11800, 76, 850, 31, 5000, 3300}));
    }

    // What a unit shows after a source request: a clip plays where it was
    // put, a picture plays nowhere, live scanning leaves the place it gave up.
    void showingAStoredFileMovesTheLiveImage_data()
    {
        // The last two columns are screen locations as stored: "0" is the left half, "1" the right
        // half, "2" the whole area and "3" nowhere.
        QTest::addColumn<int>("location");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("video");
        QTest::addColumn<QByteArray>("ultrasound");
        QTest::newRow("picture, whole") << int(QDM_SCREEN_LOCATION_WHOLE) << "a.jpg" << 0 << QByteArray("3")
                                        << QByteArray("3");
        QTest::newRow("clip, whole") << int(QDM_SCREEN_LOCATION_WHOLE) << "a.mp4" << 0 << QByteArray("2")
                                     << QByteArray("3");
        // The clip takes the left half, so the live image moves to the right. The upper-case
        // extension must still count as a clip.
        QTest::newRow("clip, left") << int(QDM_SCREEN_LOCATION_LEFT) << "a.AVI" << 0 << QByteArray("0")
                                    << QByteArray("1");
        // A failed request changes nothing: the locations stay as the live request before it left
        // them.
        QTest::newRow("missing file") << int(QDM_SCREEN_LOCATION_WHOLE) << "none.jpg" << int(CPF_FILE_ERROR)
                                      << QByteArray("3") << QByteArray("2");
    }
    void showingAStoredFileMovesTheLiveImage()
    {
        QFETCH(int, location);
        QFETCH(QString, file);
        QFETCH(int, status);
        QFETCH(QByteArray, video);
        QFETCH(QByteArray, ultrasound);
        TestDeviceRoot root;
        for (const char *name : {"/a.jpg", "/a.mp4", "/a.AVI"})
            QVERIFY(root.writeFile(QString::fromLatin1(name), "x"));
        Ctl_MgrIf *client = Ctl_MgrIf::Instance();
        // Puts each row on the same footing, live on the whole area and no clip, whatever the
        // previous row left behind.
        QCOMPARE(client->setSource(QDM_SCREEN_LOCATION_WHOLE, QDM_SOURCE_LIVE, nullptr, false, true, false), 0);
        const QByteArray path = "/" + file.toUtf8();
        QCOMPARE(
            client->setSource(Qdm_ScreenLocation_t(location), QDM_SOURCE_FILE, path.constData(), true, false, true),
            status);
        QCOMPARE(m_cm->value(Cfg_Settings::VIDEO_SCREEN_LOCATION), video);
        QCOMPARE(m_cm->value(Cfg_Settings::ULTRASOUND_SCREEN_LOCATION), ultrasound);
        // The refusals a test asks for.
        m_cm->setShowFileStatus(8);
        // The file exists, so the 8 can only be the status set above, passed through to the caller
        // unchanged.
        QCOMPARE(client->setSource(QDM_SCREEN_LOCATION_WHOLE, QDM_SOURCE_FILE, "/a.jpg", true, false, true), 8);
        m_cm->setShowFileStatus(0);
        QCOMPARE(client->setSource(QDM_SCREEN_LOCATION_WHOLE, QDM_SOURCE_LIVE, nullptr, false, true, false), 0);
        QCOMPARE(m_cm->value(Cfg_Settings::VIDEO_SCREEN_LOCATION), QByteArray("3"));
        QCOMPARE(m_cm->value(Cfg_Settings::ULTRASOUND_SCREEN_LOCATION), QByteArray("2"));
    }

    // Live scanning brought to one half of the dual view takes that half (and
    // says so, or the front end could not follow it); a clip there gives way,
    // a clip on the other half plays on.
    void liveScanningOnAHalfTakesThatHalf_data()
    {
        QTest::addColumn<int>("clipAt"); // -1: no clip
        QTest::addColumn<int>("location");
        QTest::addColumn<QByteArray>("video");
        QTest::addColumn<QByteArray>("ultrasound");
        QTest::newRow("left, no clip") << -1 << int(QDM_SCREEN_LOCATION_LEFT) << QByteArray("3") << QByteArray("0");
        QTest::newRow("right, no clip") << -1 << int(QDM_SCREEN_LOCATION_RIGHT) << QByteArray("3") << QByteArray("1");
        // The halves do not overlap, so the clip keeps "0" while live scanning takes "1".
        QTest::newRow("right, clip on the left")
            << int(QDM_SCREEN_LOCATION_LEFT) << int(QDM_SCREEN_LOCATION_RIGHT) << QByteArray("0") << QByteArray("1");
        QTest::newRow("right over its clip")
            << int(QDM_SCREEN_LOCATION_RIGHT) << int(QDM_SCREEN_LOCATION_RIGHT) << QByteArray("3") << QByteArray("1");
    }
    void liveScanningOnAHalfTakesThatHalf()
    {
        QFETCH(int, clipAt);
        QFETCH(int, location);
        QFETCH(QByteArray, video);
        QFETCH(QByteArray, ultrasound);
        TestDeviceRoot root;
        QVERIFY(root.writeFile(QStringLiteral("/a.mp4"), "x"));
        Ctl_MgrIf *client = Ctl_MgrIf::Instance();
        QCOMPARE(client->setSource(QDM_SCREEN_LOCATION_WHOLE, QDM_SOURCE_LIVE, nullptr, false, true, false), 0);
        // A row with -1 starts without a clip; the locations themselves begin at 0, so the sign is
        // enough to tell.
        if (clipAt >= 0)
            QCOMPARE(client->setSource(Qdm_ScreenLocation_t(clipAt), QDM_SOURCE_FILE, "/a.mp4", true, false, true), 0);

        // Turned on only around the request under test, so that the setup above adds no pushes to
        // the spy.
        m_cm->setPushAfterSet(true);
        QSignalSpy pushed(client, &Ctl_MgrIf::newValue);
        QCOMPARE(client->setSource(Qdm_ScreenLocation_t(location), QDM_SOURCE_LIVE, nullptr, true, true, true), 0);
        m_cm->setPushAfterSet(false);
        QCOMPARE(m_cm->value(Cfg_Settings::VIDEO_SCREEN_LOCATION), video);
        QCOMPARE(m_cm->value(Cfg_Settings::ULTRASOUND_SCREEN_LOCATION), ultrasound);
        // Searches all the pushes for the right one, since the request may push other settings
        // too. The wait runs the event loop and ends as soon as the predicate holds.
        QVERIFY(QTest::qWaitFor([&] {
            for (const QList<QVariant> &push : std::as_const(pushed))
                if (push.at(0).toInt() == Cfg_Settings::ULTRASOUND_SCREEN_LOCATION
                    && push.at(1).value<QVariant>().toByteArray() == ultrasound)
                    return true;
            return false;
        }));

        // The whole area again: live fills the screen, no clip plays.
        QCOMPARE(client->setSource(QDM_SCREEN_LOCATION_WHOLE, QDM_SOURCE_LIVE, nullptr, false, true, false), 0);
        QCOMPARE(m_cm->value(Cfg_Settings::VIDEO_SCREEN_LOCATION), QByteArray("3"));
        QCOMPARE(m_cm->value(Cfg_Settings::ULTRASOUND_SCREEN_LOCATION), QByteArray("2"));
    }

    // The record a stored file carries, whatever is on screen now; a file
    // without one, or no file, leaves no extract to be read by mistake.
    void metadataExtractIsTheStoredFilesRecord_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<char>("kind");
        QTest::addColumn<bool>("extracted");
        QTest::newRow("JPEG") << "scan.jpg" << 'J' << true;
        QTest::newRow("MP4") << "loop.mp4" << 'M' << true;
        QTest::newRow("AVI") << "loop.avi" << 'M' << true;
        // The save itself succeeds for a bitmap; it is the extraction that must fail.
        QTest::newRow("bitmap: no record") << "scan.bmp" << 'J' << false;
        QTest::newRow("no such file") << "missing.jpg" << 'J' << false;
    }
    // Three probe types tell the possible sources apart: "L7-4" is in the file, "C5-2" is the
    // current setting and "stale" is in an older extract. Only the first is a right answer.
    void metadataExtractIsTheStoredFilesRecord()
    {
        QFETCH(QString, file);
        QFETCH(char, kind);
        QFETCH(bool, extracted);
        TestDeviceRoot root;
        QVERIFY(QDir().mkpath(root.file(QStringLiteral("/home/root/veltrin_data"))));
        const QString path = QStringLiteral("/home/root/veltrin_data/") + file;
        // Has to be set before the save, which is when the record is written into the file.
        m_cm->setValue(Cfg_Settings::PROBE_TYPE, "L7-4");
        if (!file.startsWith(QLatin1String("missing"))) {
            Ctl_MgrIf *client = Ctl_MgrIf::Instance();
            QCOMPARE(client->takeScreenShot(), int(CPF_OK));
            const QByteArray bytes = path.toUtf8();
            QCOMPARE(kind == 'J' ? client->saveScreenShot(bytes.constData()) : client->saveVideo(bytes.constData()),
                int(CPF_OK));
            // The save request is answered before the file is finished, so its result is only
            // known after this wait.
            m_cm->waitForSave();
            QCOMPARE(m_cm->lastSaveResult(), CPF_OK);
        }
        // What is on screen now differs from what the file holds.
        m_cm->setValue(Cfg_Settings::PROBE_TYPE, "C5-2");
        // A stale extract of another file must not be taken for this one's.
        Ilc_MetaData stale(Ilc_MetaData::DefaultCapacity);
        QCOMPARE(stale.setStringForCfgSetting(Cfg_Settings::PROBE_TYPE, "stale"), CPF_OK);
        QVERIFY(QDir().mkpath(root.file(QStringLiteral("/tmp"))));
        QCOMPARE(stale.saveExtract(), CPF_OK);

        Ilc_MetaData record(Ilc_MetaData::DefaultCapacity);
        const Cpf_Status status = MetadataExtract::extract(path, kind, record);
        // Shows that the extraction went through the control manager, with the kind sent as its
        // character code.
        QCOMPARE(A::decode<A::Path>(lastReceived()).argument, int(kind));
        char text[64] = {};
        if (!extracted) {
            QVERIFY(status != CPF_OK);
            // The stale extract must be gone as well, or a later reader would take it for this
            // file's record.
            QVERIFY(!QFile::exists(Ilc_MetaData::extractPath()));
            QVERIFY(record.getStringForCfgSetting(Cfg_Settings::PROBE_TYPE, text, sizeof text) != CPF_OK);
            return;
        }
        QCOMPARE(status, CPF_OK);
        QCOMPARE(record.getStringForCfgSetting(Cfg_Settings::PROBE_TYPE, text, sizeof text), CPF_OK);
        QCOMPARE(QByteArray(text), QByteArray("L7-4"));
        QVERIFY(record.getStringForCfgSetting(Cfg_Settings::WIFI_SSID, text, sizeof text) != CPF_OK); // not metadata
    }

    // With no answer the request has to end by itself, within a bound, with its output untouched;
    // afterwards the same client must work again.
    void silentControlManagerTimesOut()
    {
        m_cm->setSilent(true);
        const ShortReplyWait shortWait;
        StdoutCapture capture;
        QElapsedTimer timer;
        timer.start();
        int percent = 3;
        QCOMPARE(Ctl_MgrIf::Instance()->saveComplete(percent), int(CPF_TIMEOUT));
        QVERIFY(timer.elapsed() < 5000);
        QCOMPARE(percent, 3);
        // The log names the request by its kind, so that a timeout can be traced to the call that
        // waited.
        QVERIFY(
            capture.text().contains("receive msg response failed for CTL_MSG_SAVE_COMPLETION_PERCENTAGE, status:13"));
        // The client gets no new setup here: the questions below use the same instance that has
        // just timed out.
        m_cm->setSilent(false);
        // The answer climbs to 100 over a few questions after an earlier
        // test's save, as a unit's does.
        for (int question = 0; question < 5 && percent != 100; ++question)
            QCOMPARE(Ctl_MgrIf::Instance()->saveComplete(percent), int(CPF_OK));
        QCOMPARE(percent, 100);
    }
};

// Runs the tests under a QCoreApplication, which gives them an event loop without needing a
// display. The moc file is included because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCtlMgrIf)
#include "tst_ctlmgrif.moc"
