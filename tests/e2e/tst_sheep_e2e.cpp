// The sheep workflow of the built front end through the keypad's port on a
// one-row unit whose exam type starts it: the aging circles drawn by the
// control manager (and removed with "Off"), a session named in the patient
// key's dialog, ewes counted into that session's Sheep.csv, a count taken
// back in the file, and a stored session loaded and counted on.

#include "EndToEndTest.h"

#include "Ctl_MsgLayouts.h"

#include <QDir>
#include <QTest>

#include <memory>

namespace {
using namespace e2e;
using S = Cfg_Settings;
namespace A = Ctl_Args;

constexpr int kPatient = Qt::Key_Alt;
constexpr int kSelect = Qt::Key_Return;
constexpr int kDown = Qt::Key_Down;
constexpr int kRight = Qt::Key_Right;

const QString kPatients = QStringLiteral("/home/root/veltrin_data/Patients");
const QByteArray kHeader = "Empty,One,Two,Three,Four,Five,Six,Seven,Eight,Nine,Unclear,Lambs,Total";
} // namespace

class TestSheepEndToEnd : public EndToEndTest
{
    Q_OBJECT

    QStringList drawn()
    {
        QStringList circles;
        for (const A::Circle &c : cm().drawnCircles())
            circles << QStringLiteral("%1,%2,%3,%4,%5").arg(c.a).arg(c.b).arg(c.c).arg(c.d).arg(c.e);
        return circles;
    }
    QByteArray read(const QString &devicePath) const
    {
        QFile file(m_run->unit.path(devicePath));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QByteArray lastLine(const QString &devicePath) const
    {
        const QList<QByteArray> lines = read(devicePath).trimmed().split('\n');
        return lines.constLast();
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("VELTRIN_SHM_PREFIX", "tst_sheep_e2e_" + QByteArray::number(QCoreApplication::applicationPid()) + '_');
        m_run = std::make_unique<FrontEndOnUnit>();
        QVERIFY(m_run->startUnit());
        m_run->unit.seedImageArea();
        // The exam type allows and starts the sheep workflow.
        cm().setValue(S::SUPPORTED_WORKFLOWS, "Sheep");
        cm().setValue(S::ACTIVE_WORKFLOW, "Sheep");
        cm().setValue(S::ULTRASOUND_SCALE, "100000");
        cm().setValue(S::SHEEP_AGING_INDICATORS, "On");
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
    }

    // The 80- and 63-day circles on the left, the 70-day one on the right,
    // below the image area's top; "Off" erases them.
    void theAgingCircles()
    {
        const int y = 228 + kImageArea.top();
        const QStringList expected{QStringLiteral("228,%1,225,128,2").arg(y),
            QStringLiteral("228,%1,155,128,2").arg(y),
            QStringLiteral("%1,%2,185,128,2").arg(kImageArea.width() - 228).arg(y)};
        QTRY_COMPARE_WITH_TIMEOUT(drawn(), expected, 10000);
        cm().clearReceived();
        cm().setValue(S::SHEEP_AGING_INDICATORS, "Off", true);
        QTRY_COMPARE_WITH_TIMEOUT(drawn(), QStringList(), 10000);
        QVERIFY(m_run->unit.received(T::CTL_MSG_DSP_DRAW_CIRCLE,
            [](const Ctl_Msg &m) { return A::decode<A::Circle>(m).d == 0; }));
        cm().setValue(S::SHEEP_AGING_INDICATORS, "On", true);
        QTRY_COMPARE_WITH_TIMEOUT(drawn(), expected, 10000);
    }

    void countingIntoANamedSession()
    {
        QVERIFY(press(kPatient));
        QVERIFY(type("NORTH"));
        QVERIFY(press(kDown)); // New
        QVERIFY(press(kSelect));
        QTRY_COMPARE_WITH_TIMEOUT(cm().value(S::CARCASS_SCAN_SESSION), QByteArray("NORTH"), 10000);
        QCOMPARE(cm().value(S::PATIENT_DIRECTORY), QByteArray("NORTH"));

        for (const int key : {int(Qt::Key_2), int(Qt::Key_2), int(Qt::Key_0), int(Qt::Key_U)})
            QVERIFY(press(key));
        const QString file =
            kPatients + "/NORTH/" + QString::fromLatin1(cm().value(S::SYSTEM_START_TIME)) + "/Sheep.csv";
        QTRY_VERIFY_WITH_TIMEOUT(read(file).endsWith("1,0,2,0,0,0,0,0,0,0,1,4,4\n"), 10000);
        QCOMPARE(read(file),
            "ZOL Sheep Workflow Results\nVet Clinic," + cm().value(S::SYSTEM_START_TIME) + ",NORTH\n\n" + kHeader
                + "\n1,0,2,0,0,0,0,0,0,0,1,4,4\n");
        QVERIFY(press(Qt::Key_Backspace));
        QTRY_COMPARE_WITH_TIMEOUT(lastLine(file), QByteArray("1,0,2,0,0,0,0,0,0,0,0,4,3"), 10000);
        // Done with this session: only the stored one below is left.
        QVERIFY(QDir(m_run->unit.path(kPatients + "/NORTH")).removeRecursively());
    }

    void loadingAStoredSessionCountsOnInIt()
    {
        const QString stored = kPatients + "/SOUTH/2019Mar05_14.30/Sheep.csv";
        QVERIFY(QDir().mkpath(QFileInfo(m_run->unit.path(stored)).path()));
        QFile file(m_run->unit.path(stored));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("ZOL Sheep Workflow Results\nVet Clinic,2019Mar05_14.30,SOUTH\n\n" + kHeader
            + "\n1,5,3,0,0,0,0,0,0,0,0,11,9\n");
        file.close();

        QVERIFY(press(kPatient));
        QVERIFY(press(kDown)); // New
        QVERIFY(press(kDown)); // Sessions
        QVERIFY(press(kRight)); // the stored file
        QVERIFY(press(kDown)); // Delete Session, Delete All
        QVERIFY(press(kDown)); // Load
        QVERIFY(press(kSelect));
        QTRY_COMPARE_WITH_TIMEOUT(cm().value(S::CARCASS_SCAN_SESSION), QByteArray("SOUTH"), 10000);
        QVERIFY(press(Qt::Key_1));
        QTRY_COMPARE_WITH_TIMEOUT(lastLine(stored), QByteArray("1,6,3,0,0,0,0,0,0,0,0,12,10"), 10000);
    }
};

QTEST_MAIN(TestSheepEndToEnd)
#include "tst_sheep_e2e.moc"
