// The patient search of the built QtFrontEnd, driven from outside: the
// Patient key opens it; a typed name and Create make a new patient current;
// End Exam and Yes empty the current patient; typed letters narrow the list
// so that the first row is the one Start Exam makes current; "Add Files To
// Patient" moves a start folder of real files saved without a patient into
// the highlighted patient's folder, each file's record then naming that
// patient. Keys come through the hardware monitor's port 5678; the current
// patient is read from the control manager's stand-in, which holds the
// settings, and the patients from the unit's database.
#include "EndToEndTest.h"

#include "PatientDatabase.h"
#include "PatientInsert.h"
#include "SaveWriter.h"
#include "SavedMedia.h"
#include "ShellTools.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace {
using namespace e2e;
using S = Cfg_Settings;

constexpr int kPatient = Qt::Key_Alt;
constexpr int kSelect = Qt::Key_Return;
// The soft keys of the ZOL3 model's one row, by slot.
constexpr int kSoftKey0 = Qt::Key_F1;
constexpr int kEndExam = kSoftKey0 + 1;
constexpr int kCreate = kSoftKey0 + 2;
constexpr int kBack = kSoftKey0 + 6;
// The create form's Create, a question's Yes and "Add Files" take slot 0.
constexpr int kFirst = kSoftKey0;

const QString kData = QStringLiteral("/home/root/veltrin_data");
const QString kStart = QStringLiteral("2026Dec12_09.30");

const QList<S::SettingId> kPatientSettings{S::PATIENT_KEY, S::PATIENT_NAME, S::PATIENT_SPECIES, S::PATIENT_ID,
    S::PATIENT_OWNER, S::PATIENT_GENDER, S::PATIENT_NEUTERED, S::PATIENT_BIRTHDATE, S::PATIENT_AGE, S::PATIENT_WEIGHT,
    S::PATIENT_RFID_TAG, S::PATIENT_DIRECTORY};
} // namespace

class TestPatientEndToEnd : public EndToEndTest
{
    Q_OBJECT

    int m_ruby = -1;
    QStringList m_unassigned; // device paths

    double coveredShare() const { return m_run->unit.overlayCoveredShare(); }

    // The Patient key opens the search over the whole image area.
    bool openSearch()
    {
        return press(kPatient) && QTest::qWaitFor([this] { return coveredShare() > 0.9; }, 10000)
            && m_run->unit.waitQuiet();
    }

    bool searchClosed()
    {
        return QTest::qWaitFor([this] { return coveredShare() >= 0 && coveredShare() < 0.1; }, 10000);
    }

    QString current(S::SettingId id) { return QString::fromUtf8(cm().value(id)); }

    // The stored patients' names with this name, in the unit's database.
    int storedNamed(const QString &name)
    {
        QSqlQuery count;
        count.prepare(QStringLiteral("select count(*) from patients where name = ?"));
        count.addBindValue(name);
        return count.exec() && count.next() ? count.value(0).toInt() : -1;
    }

    QString output() const { return QString::fromUtf8(m_run->frontEnd.output().right(3000)); }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("VELTRIN_SHM_PREFIX", "tst_patient_e2e_" + QByteArray::number(QCoreApplication::applicationPid()) + '_');
        m_run = std::make_unique<FrontEndOnUnit>();
        QVERIFY(m_run->startUnit());
        m_run->unit.seedImageArea();
        // The unit's moves run "mv" and "cp".
        QVERIFY(sim::ShellTools::installFileTools(QFileInfo(m_run->unit.path(QStringLiteral("/tmp"))).path()));
        // The patients, in the unit's own database: Rex ahead of Ruby.
        PatientDatabase::setWeightUnitsSource([] { return QStringLiteral("kg"); });
        PatientDatabase::Instance();
        for (const QString &name : {QStringLiteral("Rex"), QStringLiteral("Ruby"), QStringLiteral("Bella")}) {
            PatientInsert insert(name, QStringLiteral("Hill Farm"), QStringLiteral("ID-") + name,
                QStringLiteral("Bovine"), QStringLiteral("03/01/2022"), QStringLiteral("TAG") + name,
                QStringLiteral("F"), QStringLiteral("N"), QStringLiteral("450"));
            QVERIFY2(!insert.hasError(), qPrintable(insert.error()));
            if (name == QLatin1String("Ruby"))
                m_ruby = insert.idKey();
        }
        // A start folder saved without a patient: an image and a clip as the
        // control manager writes them.
        const QString start = kData + QStringLiteral("/Unassigned/") + kStart;
        QVERIFY(QDir().mkpath(m_run->unit.path(start)));
        const QByteArray record = "Metadat1SCAN_MODE=B`PATIENT_NAME=`PATIENT_DIRECTORY=`";
        for (const QString &name : {QStringLiteral("scan.jpg"), QStringLiteral("clip.avi")}) {
            sim::SaveWriter writer;
            sim::SaveWriter::Request request;
            request.kind =
                name.endsWith(QLatin1String(".jpg")) ? sim::SaveWriter::Kind::Image : sim::SaveWriter::Kind::Clip;
            request.devicePath = start + QLatin1Char('/') + name;
            request.picture = sim::SavedMedia::syntheticScan(QSize(160, 120));
            request.metadataBlock = record + '\0';
            QCOMPARE(writer.start(request), CPF_OK);
            writer.wait();
            QCOMPARE(writer.lastResult(), CPF_OK);
            m_unassigned << request.devicePath;
        }

        QVERIFY2(m_run->start(), m_run->why());
        QTRY_VERIFY_WITH_TIMEOUT(m_run->unit.overlayAlpha(5, kHeight - 5) == 255, 20000);
        QVERIFY(m_run->unit.waitQuiet());
        QVERIFY(current(S::PATIENT_NAME).isEmpty());
    }

    void cleanupTestCase()
    {
        if (m_run)
            QCOMPARE(m_run->end(), 0);
    }

    // A name typed into the empty search and Create: the create form with
    // that name, and its Create stores the patient and makes it current.
    void createMakesTheTypedPatientCurrent()
    {
        QVERIFY2(openSearch(), qPrintable(output()));
        QVERIFY(type("max"));
        QVERIFY(press(kCreate));
        QVERIFY(press(kFirst));
        QTRY_COMPARE_WITH_TIMEOUT(current(S::PATIENT_NAME), QStringLiteral("max"), 10000);
        QCOMPARE(current(S::PATIENT_DIRECTORY), QStringLiteral("max"));
        QVERIFY(!current(S::PATIENT_KEY).isEmpty());
        QCOMPARE(storedNamed(QStringLiteral("max")), 1);
        QVERIFY(searchClosed());
    }

    // End Exam asks, and Yes empties every patient setting.
    void endExamEmptiesThePatientSettings()
    {
        QVERIFY(!current(S::PATIENT_NAME).isEmpty());
        QVERIFY(openSearch());
        QVERIFY(press(kEndExam));
        QVERIFY(press(kFirst));
        for (const S::SettingId id : kPatientSettings)
            QTRY_VERIFY2_WITH_TIMEOUT(current(id).isEmpty(), qPrintable(QString::number(id)), 10000);
        QVERIFY(searchClosed());
    }

    // "bel" leaves Bella alone in the list; Up highlights her row, two more
    // reach "Add Files To Patient", and Select opens the unassigned files.
    // Select checks the start folder; "Add Files" moves it into Bella's
    // folder and every file now names her.
    void addFilesMovesUnassignedFilesToTheHighlightedPatient()
    {
        QVERIFY(openSearch());
        QVERIFY(type("bel"));
        QVERIFY(press(Qt::Key_Up)); // the list, its first row
        QVERIFY(press(Qt::Key_Up)); // "Move Patient To Patient"
        QVERIFY(press(Qt::Key_Up)); // "Add Files To Patient"
        QVERIFY(press(kSelect));
        QVERIFY(press(kSelect)); // checks the start folder
        QVERIFY(press(kFirst)); // "Add Files"
        const QString folder = kData + QStringLiteral("/Patients/Bella/") + kStart;
        for (const QString &file : m_unassigned) {
            const QString moved = m_run->unit.path(folder + QLatin1Char('/') + QFileInfo(file).fileName());
            QTRY_VERIFY2_WITH_TIMEOUT(QFileInfo::exists(moved), qPrintable(moved + '\n' + output()), 10000);
            QVERIFY(!QFileInfo::exists(m_run->unit.path(file)));
            const QByteArray block = sim::SavedMedia::readMetadataBlock(moved);
            QVERIFY2(block.contains("PATIENT_NAME=Bella`"), block.constData());
            QVERIFY(block.contains("PATIENT_OWNER=Hill Farm`"));
        }
        // The current patient did not change.
        QVERIFY(current(S::PATIENT_NAME).isEmpty());
        QVERIFY(m_run->unit.waitQuiet(2500));
        QVERIFY(press(kBack)); // the add-files dialog
        QVERIFY(press(kBack)); // the search
        QVERIFY(searchClosed());
    }

    // "ru" leaves Ruby first, ahead of whom Rex stood: Up highlights the
    // first row and Select makes it current.
    void typedLettersNarrowTheListAndStartExamChoosesTheRow()
    {
        QVERIFY(openSearch());
        QVERIFY(type("ru"));
        QVERIFY(press(Qt::Key_Up));
        QVERIFY(press(kSelect));
        QTRY_COMPARE_WITH_TIMEOUT(current(S::PATIENT_NAME), QStringLiteral("Ruby"), 10000);
        QCOMPARE(current(S::PATIENT_KEY), QString::number(m_ruby));
        QVERIFY(searchClosed());
    }
};

QTEST_GUILESS_MAIN(TestPatientEndToEnd)
#include "tst_patient_e2e.moc"
