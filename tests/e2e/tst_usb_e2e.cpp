// The USB storage dialog of the built QtFrontEnd, driven from outside: from
// the home menu, Setup and USB open it, "Export Files" opens the export
// browser on the current patient's files, and a ticked file goes onto the
// stand-in stick with Export. Keys come through the hardware monitor's port
// 5678.
#include "EndToEndTest.h"
#include "UsbStickSim.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <memory>

namespace {
using namespace e2e;
using S = Cfg_Settings;

constexpr int kF1 = Qt::Key_F1;
constexpr int kHome = Qt::Key_Home;
// Super menu: Options, Setup, ...; Setup: USB, ...
constexpr int kSetup = kF1 + 1;
constexpr int kUsb = kF1;
const QString kData = QStringLiteral("/home/root/veltrin_data");
} // namespace

class TestUsbEndToEnd : public EndToEndTest
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("VELTRIN_SHM_PREFIX", "tst_usb_e2e_" + QByteArray::number(QCoreApplication::applicationPid()) + '_');
        m_run = std::make_unique<FrontEndOnUnit>();
        QVERIFY(m_run->startUnit());
        QVERIFY(sim::UsbStickSim(m_run->unit.path(QString())).install());
        QVERIFY2(m_run->start(), m_run->why());
        QVERIFY(m_run->unit.waitQuiet());
    }

    void cleanupTestCase()
    {
        if (m_run && m_run->frontEnd.running())
            m_run->end();
    }

    void exportFilesCopiesATickedFileOntoTheStick()
    {
        cm().setValue(S::PATIENT_NAME, "Bella", true);
        cm().setValue(S::PATIENT_DIRECTORY, "Bella", true);
        cm().setValue(S::EXPORT_FORMAT, "Standard", true);
        QVERIFY(m_run->unit.waitQuiet());
        const QString relative = QStringLiteral("/Patients/Bella/") + QString::fromUtf8(cm().value(S::SYSTEM_START_TIME))
            + QStringLiteral("/scan_0001.jpg");
        const QString stored = m_run->unit.path(kData + relative);
        QVERIFY(QDir().mkpath(QFileInfo(stored).absolutePath()));
        const QByteArray content("stored image");
        QFile file(stored);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        file.close();

        const qsizetype mark = m_run->frontEnd.outputMark();
        QVERIFY(sim::UsbStickSim(m_run->unit.path(QString()))
                    .plug(QStringLiteral("/dev/sda1"), QStringLiteral("STICK"), QStringLiteral("1234-ABCD")));
        QVERIFY2(m_run->waitForMountedDrive(QStringLiteral("/media/sda1"), mark), m_run->frontEnd.output().right(3000));

        QVERIFY(press(kHome));
        QVERIFY(press(kSetup));
        QVERIFY(press(kUsb));
        // "Export Files" is the first row and has the focus.
        QVERIFY(press(Qt::Key_Return));
        // The browser: format, location, then the file list on the
        // patient's folder of this start; its first file gets the tick.
        QVERIFY(press(Qt::Key_Down));
        QVERIFY(press(Qt::Key_Down));
        QVERIFY(press(Qt::Key_Return));
        QVERIFY(press(kF1 + 2)); // Search, Up Dir, Export, ...
        const QString copy = m_run->unit.path(QStringLiteral("/media/sda1") + relative);
        QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(copy), m_run->frontEnd.output().right(3000).constData(), 15000);
        QFile copied(copy);
        QVERIFY(copied.open(QIODevice::ReadOnly));
        QCOMPARE(copied.readAll(), content);
    }
};

QTEST_GUILESS_MAIN(TestUsbEndToEnd)
#include "tst_usb_e2e.moc"
