// The reproduction and carcass-merit workflows of the built front end, keys
// through the keypad's port and a tag through the Bluetooth daemon's
// stand-in: the exam type allowing the reproduction workflow and its option
// on make it current at start; a tag opens its dialog with the animal; class
// keys store a real JPEG, a 2 s MP4 clip of a frozen image and the results
// file; the carcass images by kind; a name in the wrong letter case changes
// nothing; and the sheep workflow takes over.

#include "EndToEndTest.h"

#include "BluetoothDaemonSim.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace {
using namespace e2e;
using S = Cfg_Settings;

constexpr int kPatient = Qt::Key_Alt;
constexpr int kDown = Qt::Key_Down;
constexpr int kSelect = Qt::Key_Return;
constexpr int kSave = '[';
constexpr int kAuto = Qt::Key_Pause;
const QByteArray kTag = "9820001234";
const QString kPatients = QStringLiteral("/home/root/veltrin_data/Patients");
} // namespace

class TestHerdEndToEnd : public EndToEndTest
{
    Q_OBJECT

    sim::BluetoothDaemonSim m_daemon;

    QByteArray read(const QString &devicePath) const
    {
        QFile file(m_run->unit.path(devicePath));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString folder(const QString &session) { return kPatients + "/" + session + "/" + QString::fromLatin1(cm().value(S::SYSTEM_START_TIME)); }
    QStringList savedNames()
    {
        QStringList names;
        for (const QByteArray &path : cm().savePaths())
            names << QFileInfo(QString::fromUtf8(path)).fileName();
        return names;
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("VELTRIN_SHM_PREFIX", "tst_herd_e2e_" + QByteArray::number(QCoreApplication::applicationPid()) + '_');
        QCOMPARE(m_daemon.start(), CPF_OK);
        m_run = std::make_unique<FrontEndOnUnit>();
        QVERIFY(m_run->startUnit());
        m_run->unit.seedImageArea();
        cm().setValue(S::SUPPORTED_WORKFLOWS, "Carcass,Repro");
        cm().setValue(S::ACTIVE_WORKFLOW, "");
        cm().setValue(S::REPRO_WORKFLOW_ENABLED, "On");
        cm().setValue(S::SECOND_TAG_ENABLED, "Off");
        cm().setValue(S::BT_ENABLED, "On");
        cm().setValue(S::CLINIC_NAME, "Vet Clinic");
        cm().setValue(S::CARCASS_SCAN_SESSION, "");
        cm().setValue(S::PATIENT_DIRECTORY, "");
        QVERIFY2(m_run->start(), m_run->why());
        QTRY_VERIFY_WITH_TIMEOUT(m_run->unit.overlayAlpha(5, kHeight - 5) == 255, 20000);
        QVERIFY(m_run->unit.waitQuiet());
    }

    void cleanupTestCase()
    {
        if (m_run)
            QCOMPARE(m_run->end(), 0);
        m_daemon.stop();
    }

    void aTagOpensTheDialogAndClassKeysStoreTheAnimal()
    {
        // The front end registers with the daemon a few seconds after start.
        QVERIFY(m_daemon.waitForReceived(1, std::chrono::seconds(30)));
        QVERIFY(m_run->waitForDelayedStartup());
        QCOMPARE(m_daemon.pushRfid(kTag), CPF_OK);
        QTRY_COMPARE_WITH_TIMEOUT(cm().value(S::NEW_RFID_TAG), kTag, 60000);
        QVERIFY(m_run->unit.waitQuiet());
        // The dialog opened on the session, the tag in the animal id.
        QVERIFY(type("HERD"));
        QVERIFY(press(kSelect)); // on to Animal ID
        QVERIFY(press(kSelect)); // accept
        QTRY_COMPARE_WITH_TIMEOUT(cm().value(S::PATIENT_ID), kTag, 60000);
        QCOMPARE(cm().value(S::CARCASS_SCAN_SESSION), QByteArray("HERD"));

        const QString dir = folder("HERD");
        const QString image = dir + "/" + kTag + "_Group 2_0.jpg";
        QVERIFY(press(Qt::Key_2));
        QTRY_VERIFY_WITH_TIMEOUT(read(image).startsWith("\xff\xd8\xff"), 60000);
        const QByteArray results = read(dir + "/HERD.csv");
        const QByteArray title = "ZOL Repro Workflow Results\nVet Clinic," + cm().value(S::SYSTEM_START_TIME)
            + ",HERD\n\nTime,Animal ID,Second Tag,Status,Image #,Animal Count,Image Filename\n";
        QVERIFY2(results.startsWith(title), results.constData());
        QCOMPARE(results.mid(title.size()).count('\n'), 1);
        QVERIFY2(results.endsWith("," + kTag + ",,Group 2,1,1," + kTag + "_Group 2_0.jpg\n"), results.constData());

        // A frozen image: a 2 s clip, then live again. The control manager
        // takes one save at a time: the image's has ended.
        cm().waitForSave();
        cm().setValue(S::SCANNING_FROZEN, "1", true);
        QVERIFY(m_run->frontEndHas(S::SCANNING_FROZEN, "1"));
        QVERIFY(m_run->unit.waitQuiet());
        QVERIFY(press(Qt::Key_2));
        const QString clip = dir + "/" + kTag + "_Group 2_0.mp4";
        QTRY_VERIFY_WITH_TIMEOUT(read(clip).mid(4, 4) == "ftyp", 60000);
        QCOMPARE(cm().recordArgument(), 2207);
        QTRY_COMPARE_WITH_TIMEOUT(cm().value(S::SCANNING_FROZEN), QByteArray("0"), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(read(dir + "/HERD.csv").endsWith(kTag + "_Group 2_0.mp4\n"), 60000);

        // The same class again: the first image stays, the next takes "_2".
        cm().waitForSave();
        QVERIFY(press(Qt::Key_2));
        QTRY_VERIFY_WITH_TIMEOUT(read(dir + "/" + kTag + "_Group 2_0_2.jpg").startsWith("\xff\xd8\xff"), 60000);
        QVERIFY(read(image).startsWith("\xff\xd8\xff"));
        QTRY_VERIFY_WITH_TIMEOUT(read(dir + "/HERD.csv").endsWith(kTag + "_Group 2_0_2.jpg\n"), 60000);
    }

    // The exam type starts carcass merit: the reproduction session ends
    // with its workflow, and N takes the next animal in a session of its
    // own, whose images R stores by kind.
    void carcassImagesByKind()
    {
        cm().waitForSave();
        cm().setValue(S::CARCASS_SAVE_BUTTON_ENABLE, "Off", true);
        cm().setValue(S::CARCASS_MERIT_FILE_DELIMITER, ".", true);
        cm().setValue(S::CARCASS_MERIT_REQUIRED_WEIGHT, "No", true);
        cm().setValue(S::ACTIVE_WORKFLOW, "Carcass", true);
        QVERIFY(m_run->frontEndHas(S::ACTIVE_WORKFLOW, "Carcass"));
        QVERIFY(m_run->unit.waitQuiet());
        QTRY_COMPARE_WITH_TIMEOUT(cm().value(S::CARCASS_SCAN_SESSION), QByteArray(), 60000);
        QVERIFY(press(Qt::Key_N));
        QVERIFY(type("PEN"));
        QVERIFY(press(kSelect)); // on to ID
        QVERIFY(type("1234"));
        QVERIFY(press(kSelect)); // on to Weight
        QVERIFY(press(kSelect)); // accept
        QTRY_COMPARE_WITH_TIMEOUT(cm().value(S::PATIENT_ID), QByteArray("1234"), 60000);
        QCOMPARE(cm().value(S::CARCASS_SCAN_SESSION), QByteArray("PEN"));
        QCOMPARE(cm().value(S::PATIENT_NAME), QByteArray("PEN"));
        const QString dir = folder("PEN");
        // One image at a time: the control manager refuses a save while one runs.
        QVERIFY(press(Qt::Key_R));
        QTRY_VERIFY_WITH_TIMEOUT(read(dir + "/1234.R1.jpg").startsWith("\xff\xd8\xff"), 60000);
        cm().waitForSave();
        QVERIFY(press(Qt::Key_R));
        QTRY_VERIFY_WITH_TIMEOUT(read(dir + "/1234.R2.jpg").startsWith("\xff\xd8\xff"), 60000);
        cm().waitForSave();
        const qsizetype saves = cm().savePaths().size();
        const qsizetype refusals = m_run->unit.sounds().count(AUDIO_ERROR);
        QVERIFY(press(kAuto));
        QVERIFY(press(kSave));
        // Nothing saved: both keys are refused with the error beep, which
        // comes once each key has been handled, and a save would have been
        // asked for by then.
        QTRY_COMPARE_WITH_TIMEOUT(m_run->unit.sounds().count(AUDIO_ERROR), refusals + 2, 10000);
        QCOMPARE(cm().savePaths().size(), saves);

        // A name in another letter case changes nothing.
        cm().setValue(S::ACTIVE_WORKFLOW, "sheep", true);
        QVERIFY(m_run->frontEndHas(S::ACTIVE_WORKFLOW, "sheep"));
        QVERIFY(m_run->unit.waitQuiet());
        QVERIFY(press(Qt::Key_R));
        QTRY_VERIFY_WITH_TIMEOUT(read(dir + "/1234.R3.jpg").startsWith("\xff\xd8\xff"), 60000);
    }

    // The sheep workflow takes over with no session of the cattle's: its
    // count goes into the flock's own file once the flock is named.
    void sheepTakesOver()
    {
        cm().setValue(S::ACTIVE_WORKFLOW, "Repro", true);
        QVERIFY(m_run->unit.waitQuiet());
        cm().setValue(S::ACTIVE_WORKFLOW, "Sheep", true);
        QVERIFY(m_run->frontEndHas(S::ACTIVE_WORKFLOW, "Sheep"));
        QVERIFY(m_run->unit.waitQuiet());
        QTRY_COMPARE_WITH_TIMEOUT(cm().value(S::CARCASS_SCAN_SESSION), QByteArray(), 60000);
        QCOMPARE(cm().value(S::PATIENT_ID), QByteArray());
        QVERIFY(press(kPatient));
        QVERIFY(type("FLOCK"));
        QVERIFY(press(kDown)); // New
        QVERIFY(press(kSelect));
        QTRY_COMPARE_WITH_TIMEOUT(cm().value(S::CARCASS_SCAN_SESSION), QByteArray("FLOCK"), 60000);
        QVERIFY(press(Qt::Key_2));
        QTRY_VERIFY_WITH_TIMEOUT(read(folder("FLOCK") + "/Sheep.csv").endsWith("0,0,1,0,0,0,0,0,0,0,0,2,1\n"), 60000);
        QVERIFY(!QFileInfo::exists(m_run->unit.path(folder("HERD") + "/Sheep.csv")));
    }
};

QTEST_MAIN(TestHerdEndToEnd)
#include "tst_herd_e2e.moc"
