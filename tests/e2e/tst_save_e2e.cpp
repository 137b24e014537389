// The main road of the built QtFrontEnd, driven from outside: a patient
// chosen by an RFID read, the Save key leaving a real JPEG with the patient's
// record in the patient's folder, recordings leaving real clips, and the
// disk rule refusing images and recordings on a full or missing store. Keys
// come through the hardware monitor's port 5678; the control manager's
// stand-in writes the files under the unit's device root.
#include "EndToEndTest.h"
#include "InternalStoreSim.h"

#include "PatientDatabase.h"
#include "PatientInsert.h"

#include <QDir>
#include <QProcess>
#include <QTest>

#include <memory>

namespace {
using namespace e2e;
using S = Cfg_Settings;

constexpr int kSave = '[';
constexpr int kRecord = '\\';
constexpr int kHome = Qt::Key_Home;

const QList<S::SettingId> kPatientSettings{S::PATIENT_KEY, S::PATIENT_NAME, S::PATIENT_SPECIES, S::PATIENT_ID,
    S::PATIENT_OWNER, S::PATIENT_GENDER, S::PATIENT_NEUTERED, S::PATIENT_BIRTHDATE, S::PATIENT_AGE, S::PATIENT_WEIGHT,
    S::PATIENT_RFID_TAG, S::PATIENT_DIRECTORY, S::LAST_LOAD_DIR};

// The data of the JPEG comment segments of a file, in order.
QList<QByteArray> jpegComments(const QByteArray &jpeg)
{
    QList<QByteArray> comments;
    qsizetype at = 2; // after SOI
    while (at + 4 <= jpeg.size() && uchar(jpeg.at(at)) == 0xFF) {
        const int marker = uchar(jpeg.at(at + 1));
        if (marker == 0xDA) // the scan: no more header segments
            break;
        const int length = (uchar(jpeg.at(at + 2)) << 8) | uchar(jpeg.at(at + 3));
        if (marker == 0xFE)
            comments << jpeg.mid(at + 4, length - 2);
        at += 2 + length;
    }
    return comments;
}


// What ffprobe says of a clip's streams; empty when it cannot read it.
QByteArray probe(const QString &file)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
            QStringLiteral("stream=codec_type"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), file});
    if (!ffprobe.waitForFinished(30000) || ffprobe.exitCode() != 0)
        return QByteArray();
    return ffprobe.readAllStandardOutput();
}
} // namespace

class TestSaveEndToEnd : public EndToEndTest
{
    Q_OBJECT

    QString m_start;

    QString data(const QString &below = QString()) const
    {
        return m_run->unit.path(QStringLiteral("/home/root/veltrin_data") + below);
    }

    QList<int> sounds() const { return m_run->unit.sounds(); }

    // The patient settings the control manager was told, in order.
    QList<int> patientWrites() const
    {
        QList<int> ids;
        for (const Ctl_Msg &message : cm().received()) {
            if (message.type != T::CFG_MSG_SET)
                continue;
            const int id = Ctl_Args::decode<Ctl_Args::SettingWrite>(message).id;
            if (kPatientSettings.contains(S::SettingId(id)))
                ids << id;
        }
        return ids;
    }

    // Saves an image with the Save key (open, then save) and returns the new
    // file under folder.
    QString saveImage(const QString &folder)
    {
        const QStringList before = filesUnder(folder, QStringLiteral(".jpg"));
        if (!press(kSave) || !press(kSave))
            return QString();
        QStringList after;
        (void)QTest::qWaitFor(
            [&] {
                after = filesUnder(folder, QStringLiteral(".jpg"));
                return after.size() > before.size();
            },
            10000);
        for (const QString &file : after)
            if (!before.contains(file))
                return file;
        return QString();
    }

    // The record key that starts a recording, sent and handled: true once
    // the control manager records. Not press(): while the recording runs the
    // side bar's dot blinks, a redraw reported every half second, which a
    // loaded machine brings closer together than the quiet press() waits for.
    bool startRecording() { return m_run->sendKey(kRecord) && m_run->roundTrip() && cm().recording(); }

    // Records a clip with the record key (start, stop) and saves it with the
    // Save key in the dialog the end of the recording opens.
    QString recordClip(const QString &suffix)
    {
        const QStringList before = filesUnder(data(), suffix);
        const qsizetype requests = cm().savePaths().size();
        const qsizetype confirmations = sounds().count(AUDIO_CONFIRM);
        // The record start is answered within the key's handling.
        if (!startRecording())
            return QString();
        if (!press(kRecord) || !press(kSave))
            return QString();
        // The clip is encoded by the stand-in once the front end asks for
        // it, which takes as long as the machine makes it: waited for as
        // the stand-in reports it, not for a fixed time. (The time below
        // only bounds a front end that never asks.)
        if (!QTest::qWaitFor([&] { return cm().savePaths().size() > requests; }, 120000))
            return QString();
        cm().waitForSave();
        QStringList after;
        (void)QTest::qWaitFor(
            [&] {
                after = filesUnder(data(), suffix);
                return after.size() > before.size();
            },
            10000);
        // The save's progress dialog takes every key until it ends with the
        // confirmation sound, which comes after the file is whole: the next
        // key waits for it, or the dialog swallows it.
        if (!QTest::qWaitFor([&] { return sounds().count(AUDIO_CONFIRM) > confirmations; }, 120000))
            return QString();
        for (const QString &file : after)
            if (!before.contains(file))
                return file;
        return QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("VELTRIN_SHM_PREFIX", "tst_save_e2e_" + QByteArray::number(QCoreApplication::applicationPid()) + '_');
        m_run = std::make_unique<FrontEndOnUnit>();
        QVERIFY(m_run->startUnit());
        // The animal the RFID reader will name, in the unit's own database.
        PatientDatabase::setWeightUnitsSource([] { return QStringLiteral("kg"); });
        PatientDatabase::Instance();
        PatientInsert bella(QStringLiteral("Bella"), QStringLiteral("Hill Farm"), QStringLiteral("UK123"),
            QStringLiteral("Bovine"), QStringLiteral("03/01/2022"), QStringLiteral("AB12"), QStringLiteral("F"),
            QStringLiteral("N"), QStringLiteral("450"));
        QVERIFY2(!bella.hasError(), qPrintable(bella.error()));
        m_start = QString::fromUtf8(cm().value(S::SYSTEM_START_TIME));
        QVERIFY(!m_start.isEmpty());
        // A recording lasts until the record key stops it: one of a fixed
        // length ends on the front end's own clock, which a loaded machine
        // can bring before the test's next key.
        cm().setValue(S::RECORDING_LENGTH, "Start/Stop");
        QVERIFY2(m_run->start(), m_run->why());
        QTRY_VERIFY_WITH_TIMEOUT(m_run->unit.overlayAlpha(5, kHeight - 5) == 255, 20000);
        // The RFID reader is listened to from the delayed start-up on.
        QVERIFY(m_run->waitForDelayedStartup());
        QVERIFY(m_run->unit.waitQuiet());
        // A healthy store raises no warning at start.
        QVERIFY(!m_run->frontEnd.output().contains("Failed to statvfs"));
    }

    void cleanupTestCase()
    {
        if (m_run)
            QCOMPARE(m_run->end(), 0);
    }

    void anRfidReadChoosesThePatientAndTheSaveKeyStoresIntoItsFolder()
    {
        cm().clearReceived();
        cm().setValue(S::NEW_RFID_TEMP, "AB-12", true);
        QTRY_COMPARE_WITH_TIMEOUT(patientWrites().size(), 13, 10000);
        QList<int> expected;
        for (S::SettingId id : kPatientSettings)
            expected << id;
        QCOMPARE(patientWrites(), expected);
        QCOMPARE(cm().value(S::PATIENT_NAME), QByteArray("Bella"));
        QCOMPARE(cm().value(S::PATIENT_DIRECTORY), QByteArray("Bella"));

        cm().clearReceived();
        const QString file = saveImage(data(QStringLiteral("/Patients/Bella/") + m_start));
        QVERIFY2(!file.isEmpty(), m_run->frontEnd.output().right(3000).constData());
        QVERIFY(QFileInfo(file).fileName().contains(
            QRegularExpression("^\\d{4}[A-Z][a-z]{2}\\d\\d-\\d\\d\\.\\d\\d\\.\\d\\d\\.jpg$")));
        QFile jpeg(file);
        QVERIFY(jpeg.open(QIODevice::ReadOnly));
        const QList<QByteArray> comments = jpegComments(jpeg.readAll());
        QCOMPARE(comments.size(), 1);
        QVERIFY(comments.first().startsWith("Metadat1"));
        QVERIFY2(comments.first().contains("PATIENT_NAME=Bella"), comments.first().constData());
        QVERIFY2(comments.first().contains("MODEL_ID=ZOL3"), comments.first().constData());
        // The progress dialog's end: the confirmation sound.
        QTRY_VERIFY_WITH_TIMEOUT(sounds().contains(AUDIO_CONFIRM), 10000);
    }

    void withoutAPatientTheImageLandsInTheUnassignedFolder()
    {
        for (S::SettingId id : kPatientSettings)
            cm().setValue(id, QByteArray(), true);
        QVERIFY(m_run->unit.waitQuiet());
        const QString file = saveImage(data(QStringLiteral("/Unassigned/") + m_start));
        QVERIFY2(!file.isEmpty(), m_run->frontEnd.output().right(3000).constData());
    }

    void recordingsLeaveClipsThatFfprobeReads_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("MP4") << QByteArray("MP4") << ".mp4";
        QTest::newRow("AVI") << QByteArray("AVI") << ".avi";
    }
    void recordingsLeaveClipsThatFfprobeReads()
    {
        QFETCH(QByteArray, format);
        QFETCH(QString, suffix);
        cm().setValue(S::VIDEO_FORMAT, format, true);
        QVERIFY(m_run->unit.waitQuiet());
        const QString file = recordClip(suffix);
        QVERIFY2(!file.isEmpty(), m_run->frontEnd.output().right(3000).constData());
        QVERIFY(file.startsWith(data(QStringLiteral("/Unassigned/") + m_start)));
        QVERIFY2(probe(file).contains("video"), qPrintable(file));
    }

    void aFullStoreRefusesImagesAndRecordingsButKeepsAClip()
    {
        sim::InternalStoreSim store(m_run->unit.path(QString()));
        cm().setValue(S::VIDEO_FORMAT, "MP4", true);
        QVERIFY(m_run->frontEndHas(S::VIDEO_FORMAT, "MP4"));
        // A recording that runs while the store fills is still saved.
        QVERIFY(startRecording());
        store.setUsedPercent(100);
        const QStringList clipsBefore = filesUnder(data(), QStringLiteral(".mp4"));
        cm().clearReceived();
        QVERIFY(press(kRecord));
        QVERIFY(press(kSave));
        QTRY_VERIFY_WITH_TIMEOUT(filesUnder(data(), QStringLiteral(".mp4")).size() > clipsBefore.size(), 30000);
        QVERIFY(press(kHome));

        // The Save key opens the dialog, but the save itself is refused.
        cm().clearReceived();
        QVERIFY(press(kSave));
        QVERIFY(press(kSave));
        QVERIFY(m_run->unit.received(T::CTL_MSG_SCREENSHOT_TAKE));
        QVERIFY(!m_run->unit.received(T::CTL_MSG_SCREENSHOT_SAVE));
        QVERIFY(sounds().contains(AUDIO_ERROR));
        QVERIFY(press(kHome));

        // No recording starts.
        cm().clearReceived();
        QVERIFY(press(kRecord));
        QVERIFY(!m_run->unit.received(T::CTL_MSG_RECORD_START));
        QVERIFY(sounds().contains(AUDIO_ERROR));
        QVERIFY(press(kHome));
        store.setUsedPercent(10);
    }

    // Runs last: a new unit whose store is gone.
    void withoutTheInternalStoreStartShowsTheMemoryError()
    {
        QCOMPARE(m_run->end(), 0);
        m_run = std::make_unique<FrontEndOnUnit>();
        QVERIFY(m_run->startUnit());
        sim::InternalStoreSim(m_run->unit.path(QString())).setMounted(false);
        QVERIFY2(m_run->start(), m_run->why());
        QTRY_VERIFY_WITH_TIMEOUT(m_run->frontEnd.output().contains("Failed to statvfs"), 20000);
        QVERIFY(m_run->frontEnd.output().contains(": mounted 0"));
    }
};

QTEST_GUILESS_MAIN(TestSaveEndToEnd)
#include "tst_save_e2e.moc"
