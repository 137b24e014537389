/*
 * Checks from which source Cfg_Settings answers a setting, where it writes one, what a reset
 * deletes and how it announces a change of the shown metadata record. The tests plant INI files
 * below a test device root with writeConf(), ask the store through value() or text(), and read the
 * raw bytes back with fileText(), so the store is not its own witness. initTestCase() must have
 * built the root before a path helper works. QtTest runs the slots in the order they are declared,
 * and cleanup() follows each test, but it does not undo the user, probe or exam selection.
 */
#include "BootEnvironment.h"
#include "Cfg_Settings.h"
#include "Cpf_Trace_p.h"
#include "Ilc_MetaData.h"
#include "StdoutCapture.h"
#include "TestDeviceRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// The store keeps process-wide state (file objects, the user, probe and exam
// selection), so one device root serves the whole run; each test starts from
// an empty settings folder and no shown record. The selection test runs last.
class TestSettingsStore : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDeviceRoot> m_root;

    QString folder() const { return m_root->file(QStringLiteral("/home/root/.config/Quendal")); }
    QString conf(const QString &application) const
    {
        return folder() + QLatin1Char('/') + application + QStringLiteral(".conf");
    }
    // Replaces the whole file, so keys from an earlier call for the same name are gone. The QFile
    // closes when the helper returns, which puts the complete text on disk before the test asks
    // the store. The checks inside leave only this helper when they fail: the test is marked
    // failed but carries on after the call.
    void writeConf(const QString &application, const QByteArray &ini)
    {
        QDir().mkpath(folder());
        QFile f(conf(application));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The ten extra bytes are the section line with its newline: "A=1\n" is 4 bytes, so
        // write() must report 14. QSettings reads keys under [General] as keys without a group.
        QCOMPARE(f.write("[General]\n" + ini), ini.size() + 10);
    }
    // A file that cannot be opened reads as empty, just like one without content, so comparing
    // with the exact text also proves that the file exists.
    QByteArray fileText(const QString &application) const
    {
        QFile f(conf(application));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Turns an invalid value into an empty string and drops the type. Checks that care about "not
    // set" or about number against text use value() directly.
    static QString text(Cfg_Settings::SettingId id) { return Cfg_Settings::value(id).toString(); }

    // The record of the saved file in the test fixture (MODEL_ID ZOL3,
    // PATIENT_NAME Rex, GAIN 27, ...), as the review loads it.
    static std::unique_ptr<Ilc_MetaData> fixtureRecord()
    {
        auto record = std::make_unique<Ilc_MetaData>(Ilc_MetaData::DefaultCapacity);
        if (record->loadExtract(QStringLiteral(VELTRIN_TEST_DATA "/metadata/meta.raw")) != CPF_OK)
            return nullptr;
        return record;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_root = std::make_unique<TestDeviceRoot>();
        const sim::BootEnvironment boot(m_root->path());
        QVERIFY(boot.install());
        QVERIFY(boot.set(QStringLiteral("modelId"), QStringLiteral("ZOL3")));
    }

    // Runs after a failed test too. Passing true also drops the record shown before, so no record
    // of a finished test is left to compare with. The folder itself goes as well, which is why
    // writeConf() creates it anew.
    void cleanup()
    {
        Cfg_Settings::setMetadata(nullptr, true);
        QDir(folder()).removeRecursively();
    }

    void recordingSplitFromTheUserFile()
    {
        QCOMPARE(Cfg_Settings::value(Cfg_Settings::RECORDING_SPLIT), QVariant(QStringLiteral("none")));
        // The default "none" is answered by value() but does not count as having a value.
        QVERIFY(!Cfg_Settings::hasValue(Cfg_Settings::RECORDING_SPLIT));
        // The control manager writes the file while the front end runs.
        writeConf(QStringLiteral("VeltrinPreset0"), "RECORDING_SPLIT=MP4\n");
        QVERIFY(Cfg_Settings::hasValue(Cfg_Settings::RECORDING_SPLIT));
        QCOMPARE(text(Cfg_Settings::RECORDING_SPLIT), QStringLiteral("MP4"));
        // The file changes again after its value was read, with no reload call in between. A store
        // that kept its first reading would still answer MP4.
        writeConf(QStringLiteral("VeltrinPreset0"), "RECORDING_SPLIT=AVI-10min\n");
        QCOMPARE(text(Cfg_Settings::RECORDING_SPLIT), QStringLiteral("AVI-10min"));
    }

    // Record (metadata settings while a file is shown), then the setting's
    // own layer file, then the memory-only cache, then the catalogue default.
    void readOrder()
    {
        // Keys are planted in files that must not answer them: RECORDING_SPLIT here and
        // GLASSES_FORMAT in the user file are decoys, and LID_OPEN belongs in no file at all.
        writeConf(
            QStringLiteral("Veltrin"), "MODEL_ID=ZOL9\nGLASSES_FORMAT=NTSC\nRECORDING_SPLIT=global\nLID_OPEN=7\n");
        writeConf(QStringLiteral("VeltrinPreset0"), "RECORDING_SPLIT=MP4\nGLASSES_FORMAT=user\nFREQUENCY_INDEX=3\n");

        // Each setting reads its own layer's file only.
        QCOMPARE(text(Cfg_Settings::GLASSES_FORMAT), QStringLiteral("NTSC"));
        QCOMPARE(text(Cfg_Settings::RECORDING_SPLIT), QStringLiteral("MP4"));
        QCOMPARE(text(Cfg_Settings::MODEL_ID), QStringLiteral("ZOL9"));
        QCOMPARE(text(Cfg_Settings::FREQUENCY_INDEX), QStringLiteral("3")); // exam layer without a probe: user file

        // Memory only: never a file, then the cache, then the default.
        QVERIFY(!Cfg_Settings::hasValue(Cfg_Settings::LID_OPEN));
        // The memory-only layer has no file, hence no object to hand out.
        QCOMPARE(Cfg_Settings::Instance(Cfg_Settings::MEMORY_ONLY, -1, QString(), QString()), nullptr);
        // The default 1, not the 7 planted in the global file.
        QCOMPARE(Cfg_Settings::value(Cfg_Settings::LID_OPEN), QVariant(1));
        // A setting with neither a cached value nor a default reads as invalid, and clear() below
        // has to bring it back to that.
        QVERIFY(!Cfg_Settings::value(Cfg_Settings::VIEW_MODE).isValid());
        Cfg_Settings::setValue(Cfg_Settings::VIEW_MODE, 2);
        QCOMPARE(Cfg_Settings::value(Cfg_Settings::VIEW_MODE), QVariant(2));
        Cfg_Settings::clear(Cfg_Settings::VIEW_MODE);
        QVERIFY(!Cfg_Settings::value(Cfg_Settings::VIEW_MODE).isValid());

        // A shown record answers its metadata settings, as text, and nothing
        // else answers them: a key the record lacks reads as invalid.
        Cfg_Settings::setValue(Cfg_Settings::FRAME_RATE, 25);
        const auto record = fixtureRecord();
        QVERIFY(record);
        // The test keeps ownership of the record, so it has to outlive its time as the shown one.
        Cfg_Settings::setMetadata(record.get(), false);
        QCOMPARE(Cfg_Settings::value(Cfg_Settings::MODEL_ID), QVariant(QStringLiteral("ZOL3")));
        QCOMPARE(Cfg_Settings::value(Cfg_Settings::GAIN), QVariant(QStringLiteral("27")));
        QCOMPARE(Cfg_Settings::value(Cfg_Settings::PATIENT_NAME), QVariant(QStringLiteral("Rex")));
        QCOMPARE(text(Cfg_Settings::CLINIC_NAME), QString::fromUtf8("Tier\xc3\xa4rzte am Hof"));
        // The user file still holds 3 for this key. Invalid here means that the shown record
        // blocks the lower layers instead of falling through to them.
        QVERIFY(!Cfg_Settings::value(Cfg_Settings::FREQUENCY_INDEX).isValid());
        // The 25 cached before the record was shown is hidden in the same way, and it comes back
        // once the record is gone.
        QVERIFY(!Cfg_Settings::value(Cfg_Settings::FRAME_RATE).isValid());
        QCOMPARE(text(Cfg_Settings::RECORDING_SPLIT), QStringLiteral("MP4")); // no metadata flag
        QCOMPARE(Cfg_Settings::value(Cfg_Settings::LID_OPEN), QVariant(1));

        // The shown file's description cannot be changed.
        Cfg_Settings::setValue(Cfg_Settings::MODEL_ID, QStringLiteral("X"));
        Cfg_Settings::setValue(Cfg_Settings::PATIENT_NAME, QStringLiteral("X"));
        QCOMPARE(text(Cfg_Settings::MODEL_ID), QStringLiteral("ZOL3"));

        Cfg_Settings::setMetadata(nullptr, false);
        // ZOL9 is the file's own value: neither the record's ZOL3 nor the refused X has reached
        // the file.
        QCOMPARE(text(Cfg_Settings::MODEL_ID), QStringLiteral("ZOL9"));
        // The refused write was not kept for later either, or X would appear now.
        QVERIFY(!Cfg_Settings::value(Cfg_Settings::PATIENT_NAME).isValid());
        QCOMPARE(text(Cfg_Settings::FREQUENCY_INDEX), QStringLiteral("3"));
        QCOMPARE(Cfg_Settings::value(Cfg_Settings::FRAME_RATE), QVariant(25));
        // The cache lives in the process and not in the folder, so cleanup() would leave this
        // value to the following tests.
        Cfg_Settings::clear(Cfg_Settings::FRAME_RATE);
    }

    void writesGoToTheLayerFile()
    {
        Cfg_Settings::setValue(Cfg_Settings::GLASSES_FORMAT, QStringLiteral("NTSC"));
        Cfg_Settings::setValue(Cfg_Settings::SPEAKER_VOLUME, 55);
        // What is on disk, not what this process's Qt caches.
        QCOMPARE(fileText(QStringLiteral("Veltrin")), QByteArray("[General]\nGLASSES_FORMAT=NTSC\n"));
        QCOMPARE(fileText(QStringLiteral("VeltrinPreset0")), QByteArray("[General]\nSPEAKER_VOLUME=55\n"));
        QCOMPARE(Cfg_Settings::value(Cfg_Settings::SPEAKER_VOLUME).toInt(), 55);
        Cfg_Settings::remove(Cfg_Settings::SPEAKER_VOLUME);
        QCOMPARE(Cfg_Settings::value(Cfg_Settings::SPEAKER_VOLUME), QVariant(80));

        // remove() spares a metadata setting while a file is shown; clear() does not.
        Cfg_Settings::setValue(Cfg_Settings::CLINIC_NAME, QStringLiteral("Town Vets"));
        const auto record = fixtureRecord();
        Cfg_Settings::setMetadata(record.get(), false);
        Cfg_Settings::remove(Cfg_Settings::CLINIC_NAME);
        QVERIFY(Cfg_Settings::hasValue(Cfg_Settings::CLINIC_NAME));
        // Called while the record is still shown. The effect can be seen only after the record is
        // taken away: had the stored "Town Vets" survived, it would be answered instead of the
        // default.
        Cfg_Settings::clear(Cfg_Settings::CLINIC_NAME);
        Cfg_Settings::setMetadata(nullptr, false);
        QCOMPARE(Cfg_Settings::value(Cfg_Settings::CLINIC_NAME),
            Cfg_Settings::limits(Cfg_Settings::CLINIC_NAME).defaultValue());

        // Ids that are no settings touch nothing.
        Cfg_Settings::setValue(Cfg_Settings::INVALID, 1);
        Cfg_Settings::setValue(Cfg_Settings::LAST_SETTING, 1);
        QVERIFY(!fileText(QStringLiteral("Veltrin")).contains("INVALID"));
        QVERIFY(!fileText(QStringLiteral("Veltrin")).contains("LAST_SETTING"));
        QVERIFY(!Cfg_Settings::value(Cfg_Settings::INVALID).isValid());
    }

    void resetAllDeletesEverySettingsFile()
    {
        writeConf(QStringLiteral("Veltrin"), "GLASSES_FORMAT=NTSC\n");
        writeConf(QStringLiteral("VeltrinPreset0"), "SPEAKER_VOLUME=10\n");
        writeConf(QStringLiteral("VeltrinPreset3-L7-Cardiac"), "GAIN=5\n"); // never opened here
        // Quotes, spaces and $() are legal in a file name but special to a shell, so the reset
        // must take the name literally.
        writeConf(QStringLiteral("Veltrin 'quoted' $(name)"), "A=1\n");
        writeConf(QStringLiteral("Other"), "A=1\n");
        // Differs from the store's file only in letter case and must survive, so the match is
        // case-sensitive. The test needs a file system that keeps both names apart.
        writeConf(QStringLiteral("veltrin"), "A=1\n");
        QVERIFY(QFile(conf(QStringLiteral("Other"))).copy(folder() + QStringLiteral("/Veltrin.conf.bak")));
        // Reading both files first makes the store open them, so the reset also has to drop values
        // it has already loaded and not just delete files.
        QCOMPARE(text(Cfg_Settings::GLASSES_FORMAT), QStringLiteral("NTSC"));
        QCOMPARE(Cfg_Settings::value(Cfg_Settings::SPEAKER_VOLUME).toInt(), 10);

        Cfg_Settings::resetAllSettings();

        QStringList left = QDir(folder()).entryList(QDir::Files);
        // The plain string sort puts capitals before small letters, which gives Other, Veltrin,
        // veltrin whatever order the directory listing uses.
        left.sort();
        QCOMPARE(left,
            QStringList(
                {QStringLiteral("Other.conf"), QStringLiteral("Veltrin.conf.bak"), QStringLiteral("veltrin.conf")}));
        QCOMPARE(text(Cfg_Settings::GLASSES_FORMAT), QStringLiteral("PAL 4:3"));
        QCOMPARE(Cfg_Settings::value(Cfg_Settings::SPEAKER_VOLUME), QVariant(80));
    }

    void secretValuesNeverLogged()
    {
        QVERIFY(m_root->writeFile(QStringLiteral("/etc/debug.level"), "5"));
        // The trace level is remembered once read, so it must be forgotten for the file just
        // written to count, and again after the file is removed.
        cpf_traceForgetDebugLevel();
        StdoutCapture capture;
        Cfg_Settings::setValue(Cfg_Settings::SAMBA_USERNAME, QStringLiteral("alice"));
        Cfg_Settings::setValue(Cfg_Settings::SAMBA_PASSWORD, QStringLiteral("pw-s3cret"));
        Cfg_Settings::setValue(Cfg_Settings::WIFI_DIRECT_PASSPHRASE, QStringLiteral("pp-s3cret"));
        const QByteArray out = capture.text();
        // Tracing is switched back before the first check, since a failing check returns at once
        // and would leave it on for the tests that follow.
        QFile::remove(m_root->file(QStringLiteral("/etc/debug.level")));
        cpf_traceForgetDebugLevel();
        QVERIFY2(out.contains("SAMBA_USERNAME = alice"), out); // tracing is on
        QVERIFY2(out.contains("SAMBA_PASSWORD"), out);
        // Both secrets contain this text, so one search covers the password and the passphrase.
        // The checks above show that the lines were logged, without which its absence would prove
        // nothing.
        QVERIFY2(!out.contains("s3cret"), out);
        QCOMPARE(text(Cfg_Settings::SAMBA_PASSWORD), QStringLiteral("pw-s3cret")); // still stored
    }

    void shownRecordSwitching()
    {
        // Both records live on the stack, so the test has to end with no record shown.
        Ilc_MetaData a(Ilc_MetaData::DefaultCapacity);
        Ilc_MetaData b(Ilc_MetaData::DefaultCapacity);
        const QByteArray common(127, 'c');
        for (Ilc_MetaData *r : {&a, &b})
            r->setStringForKey("PATIENT_NAME", "Rex");
        a.setStringForKey("PATIENT_ID", "1");
        b.setStringForKey("PATIENT_ID", "2");
        a.setStringForKey("PATIENT_OWNER", "only in a");
        // Equal in their first 127 characters: the comparison looks no further.
        a.setStringForKey("CLINIC_NAME", (common + "x").constData());
        b.setStringForKey("CLINIC_NAME", (common + "y").constData());

        // The signal comes from the global layer's object. The empty qOverload picks it out from
        // the function of the same name that takes a setting id.
        QSignalSpy spy(Cfg_Settings::Instance(Cfg_Settings::GLOBAL, -1, QString(), QString()),
            qOverload<>(&Cfg_Settings::metadataChanged));
        Cfg_Settings::setMetadata(&a, false);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(Cfg_Settings::metadata(), &a);
        QVERIFY(Cfg_Settings::metadataChanged(Cfg_Settings::PATIENT_NAME)); // nothing to compare with
        // Showing the same record again is no change and sends no signal.
        Cfg_Settings::setMetadata(&a, false);
        QCOMPARE(spy.size(), 1);

        Cfg_Settings::setMetadata(&b, false);
        QCOMPARE(spy.size(), 2);
        QVERIFY(!Cfg_Settings::metadataChanged(Cfg_Settings::PATIENT_NAME));
        QVERIFY(Cfg_Settings::metadataChanged(Cfg_Settings::PATIENT_ID));
        // Only the earlier record has this key; a key missing on one side counts as changed.
        QVERIFY(Cfg_Settings::metadataChanged(Cfg_Settings::PATIENT_OWNER));
        // Each text has 128 characters and they differ in the last one alone, just past the part
        // that is compared.
        QVERIFY(!Cfg_Settings::metadataChanged(Cfg_Settings::CLINIC_NAME));
        Cfg_Settings::clearOldMetadata();
        QVERIFY(Cfg_Settings::metadataChanged(Cfg_Settings::PATIENT_NAME));

        Cfg_Settings::setMetadata(&a, false);
        Cfg_Settings::setMetadata(&a, true); // the same record again, forgetting the one before
        // Two signals so far, one for going back from b to a and one for the repeat: with true
        // even the same record is announced.
        QCOMPARE(spy.size(), 4);
        // The name is Rex in both records, so "changed" can come only from having nothing to
        // compare with.
        QVERIFY(Cfg_Settings::metadataChanged(Cfg_Settings::PATIENT_NAME));
        Cfg_Settings::setMetadata(nullptr, false);
        QCOMPARE(spy.size(), 5);
        QCOMPARE(Cfg_Settings::metadata(), nullptr);
    }

    // Runs last: it changes the process-wide user, probe and exam selection.
    void probeExamAndUserLayers()
    {
        // With no probe or exam chosen, the most specific layer falls back to the user's own
        // object, the same pointer and not a second one on the same file.
        QCOMPARE(Cfg_Settings::Instance(Cfg_Settings::PER_USER_PROBE_EXAM, -1, QString(), QString()),
            Cfg_Settings::Instance(Cfg_Settings::PER_USER, -1, QString(), QString()));
        QCOMPARE(Cfg_Settings::Instance(static_cast<Cfg_Settings::SettingType>(5), -1, QString(), QString()), nullptr);

        // The names are built as user, probe, exam. Each value differs from file to file, so the
        // answer tells which file was read.
        writeConf(QStringLiteral("VeltrinPreset0"), "NEEDLE_GUIDE=user\nSCAN_DIRECTION=1\n");
        writeConf(QStringLiteral("VeltrinPreset0-L7"), "NEEDLE_GUIDE=probe\n");
        writeConf(QStringLiteral("VeltrinPreset0-L7-Cardiac"), "SCAN_DIRECTION=2\n");
        writeConf(QStringLiteral("VeltrinPreset1-L7"), "EXAM_TYPE_INDEX=2\n");
        writeConf(QStringLiteral("VeltrinPreset1-L7-Repro"), "SCAN_DIRECTION=3\n");
        QCOMPARE(text(Cfg_Settings::NEEDLE_GUIDE), QStringLiteral("user"));
        QCOMPARE(text(Cfg_Settings::SCAN_DIRECTION), QStringLiteral("1"));

        QCOMPARE(Cfg_Settings::changeProbe(QStringLiteral("L7"), false), QStringLiteral("L7"));
        QCOMPARE(Cfg_Settings::probeName(), QStringLiteral("L7"));
        // The probe's file now wins over the user's, which still says "user".
        QCOMPARE(text(Cfg_Settings::NEEDLE_GUIDE), QStringLiteral("probe"));
        QCOMPARE(Cfg_Settings::changeExam(QStringLiteral("Cardiac"), false), QStringLiteral("Cardiac"));
        QCOMPARE(text(Cfg_Settings::SCAN_DIRECTION), QStringLiteral("2"));

        // A new user brings the exam type its index selects.
        Cfg_Settings::setValue(Cfg_Settings::EXAM_TYPE_OPTIONS, QStringLiteral("Abdomen,Cardiac,Repro"));
        // User 1 has EXAM_TYPE_INDEX=2 in the file for probe L7. Counted from zero in
        // "Abdomen,Cardiac,Repro" that is Repro, so the exam leaves Cardiac and SCAN_DIRECTION
        // comes from the Repro file as 3. The options must be set before the switch, which looks
        // the index up in them.
        QCOMPARE(Cfg_Settings::changeUser(1, false), 1);
        QCOMPARE(Cfg_Settings::user(), 1);
        QCOMPARE(Cfg_Settings::examName(), QStringLiteral("Repro"));
        QCOMPARE(text(Cfg_Settings::SCAN_DIRECTION), QStringLiteral("3"));
        QCOMPARE(QFileInfo(Cfg_Settings::Instance(Cfg_Settings::PER_USER_PROBE_EXAM, -1, QString(), QString())
                               ->settings()
                               ->fileName())
                     .fileName(),
            QStringLiteral("VeltrinPreset1-L7-Repro.conf"));
        // The user layer follows the new user but leaves probe and exam out of its file name.
        QCOMPARE(
            QFileInfo(Cfg_Settings::Instance(Cfg_Settings::PER_USER, -1, QString(), QString())->settings()->fileName())
                .fileName(),
            QStringLiteral("VeltrinPreset1.conf"));
    }
};

// Starts a QCoreApplication without a GUI. The moc output is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
