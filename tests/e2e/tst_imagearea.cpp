// The image area of the built QtFrontEnd, driven from outside: the control
// manager's stand-in pushes the needle guide's settings and records the zoom
// requests; the keys come from the hardware monitor on port 5678; what the
// front end draws is read back from the video pipeline's overlay buffers.
#include "BootEnvironment.h"
#include "ControlManagerSim.h"
#include "FpgaSim.h"
#include "FrontEndProcess.h"
#include "HardwareMonitorSim.h"
#include "PowerButtonDriverSim.h"
#include "StubTool.h"
#include "SystemManagerSim.h"
#include "TestDeviceRoot.h"
#include "VideoPipelineSim.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QThread>
#include <QUdpSocket>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/mman.h>
#include <unistd.h>

namespace {
using S = Cfg_Settings;
using T = Ctl_MsgTypes;

// The ZOL3 model's LCD, and its image area under the top bar.
constexpr int kWidth = 800;
constexpr int kHeight = 600;
const QRect kImageArea(0, 30, 720, 540);
// The keypad's codes of the keys used here.
constexpr int kZoom = '\'';

quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

// Whether a UDP socket is bound to port (the front end's mailbox is open).
bool udpBound(quint16 port)
{
    QFile table(QStringLiteral("/proc/net/udp"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray wanted = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 1 && fields[1].endsWith(wanted))
            return true;
    }
    return false;
}

QByteArray readShm(const QString &name, qsizetype size)
{
    const int fd = ::shm_open(name.toLocal8Bit().constData(), O_RDONLY, 0);
    if (fd < 0)
        return {};
    QByteArray bytes(size, '\0');
    const ssize_t n = ::pread(fd, bytes.data(), size_t(size), 0);
    ::close(fd);
    return n == size ? bytes : QByteArray();
}

// A ZOL3 unit scanning with a probe: device root, FPGA with its clock chip,
// the control manager (pushing back every write, as the unit does), the
// power-button driver and the video pipeline, all stand-ins in this process.
class Unit
{
public:
    Unit() : m_pipeline(kWidth, kHeight) {}
    ~Unit()
    {
        if (m_cm)
            m_cm->stop();
        if (m_fpga)
            m_fpga->stop();
        if (m_driver)
            m_driver->stop();
        m_pipeline.removeBuffers();
    }

    bool start()
    {
        const sim::BootEnvironment boot(m_root.path());
        if (!boot.install() || !boot.set(QStringLiteral("modelId"), QStringLiteral("ZOL3")))
            return false;
        if (!m_root.writeFile(QStringLiteral("/dev/fb1"), QByteArray(kWidth * kHeight * 4, '\0'))
            || !QDir().mkpath(m_root.file(QStringLiteral("/tmp")))
            || !QDir().mkpath(m_root.file(QStringLiteral("/home/root/veltrin_data/.local_system")))
            || !sim::StubTool::install(m_root.path(), QStringLiteral("/usr/sbin/i2cget"), "0x0000\n"))
            return false;
        m_fpga = std::make_unique<sim::FpgaSim>(m_root.path());
        if (!m_fpga->ensureBitstream(sim::FpgaSim::packTimestamp(1, 1, 24, 12, 0, 0)) || !m_fpga->start())
            return false;
        const QDeadlineTimer deadline(60000);
        for (;;) {
            m_cm = std::make_unique<sim::ControlManagerSim>();
            if (m_cm->start() == CPF_OK)
                break;
            if (deadline.hasExpired())
                return false;
            QThread::msleep(100);
        }
        // The image fills the image area.
        m_cm->setValue(S::ULTRASOUND_X1, QByteArray::number(kImageArea.left()));
        m_cm->setValue(S::ULTRASOUND_Y1, QByteArray::number(kImageArea.top()));
        m_cm->setValue(S::ULTRASOUND_X2, QByteArray::number(kImageArea.right()));
        m_cm->setValue(S::ULTRASOUND_Y2, QByteArray::number(kImageArea.bottom()));
        m_cm->setValue(S::NEEDLE_GUIDE, "Off");
        m_driver = std::make_unique<sim::PowerButtonDriverSim>(m_root.path());
        return m_driver->start() && m_pipeline.createBuffers();
    }

    sim::ControlManagerSim &controlManager() { return *m_cm; }
    sim::VideoPipelineSim &videoPipeline() { return m_pipeline; }

    // The overlay's alpha plane in the video pipeline's buffer.
    QByteArray overlayAlpha() const { return readShm(m_pipeline.alphaName(), kWidth * kHeight); }

    // The front end's screen as it mirrors it into the LCD framebuffer.
    QImage screen() const
    {
        const QByteArray bytes = m_root.readFile(QStringLiteral("/dev/fb1"));
        if (bytes.size() != kWidth * kHeight * 4)
            return QImage();
        return QImage(reinterpret_cast<const uchar *>(bytes.constData()), kWidth, kHeight, QImage::Format_ARGB32)
            .copy();
    }

    int zoomRequests() const
    {
        int n = 0;
        for (const Ctl_Msg &m : m_cm->received())
            n += m.type == T::CTL_MSG_SET_ZOOM;
        return n;
    }

private:
    TestDeviceRoot m_root;
    std::unique_ptr<sim::FpgaSim> m_fpga;
    std::unique_ptr<sim::ControlManagerSim> m_cm;
    std::unique_ptr<sim::PowerButtonDriverSim> m_driver;
    sim::VideoPipelineSim m_pipeline;
};

// The opaque pixels of the overlay in rows [top, bottom] of the image area,
// as x positions.
QList<int> opaqueColumns(const QByteArray &alpha, int top, int bottom)
{
    QList<int> columns;
    if (alpha.isEmpty())
        return columns;
    for (int y = top; y <= bottom; ++y) {
        for (int x = kImageArea.left(); x <= kImageArea.right(); ++x) {
            if (uchar(alpha.at(y * kWidth + x)) == 255)
                columns << x;
        }
    }
    return columns;
}

// The bounding rectangle of the opaque overlay pixels inside the image area
// (away from its bottom row, where the dual view's bar would lie).
QRect opaqueBounds(const QByteArray &alpha)
{
    QRect bounds;
    if (alpha.isEmpty())
        return bounds;
    for (int y = kImageArea.top(); y <= kImageArea.bottom() - 8; ++y) {
        for (int x = kImageArea.left(); x <= kImageArea.right(); ++x) {
            if (uchar(alpha.at(y * kWidth + x)) == 255)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

bool allWithin(const QList<int> &columns, int from, int to)
{
    return !columns.isEmpty() && std::all_of(columns.begin(), columns.end(), [&](int x) { return x >= from && x <= to; });
}
} // namespace

class TestImageArea : public QObject
{
    Q_OBJECT

    std::unique_ptr<Unit> m_unit;
    std::unique_ptr<FrontEndProcess> m_frontEnd;
    std::unique_ptr<sim::SystemManagerSim> m_manager;

private Q_SLOTS:
    void initTestCase()
    {
        QDir().mkpath(QStringLiteral(RENDER_DIR));
        qputenv("VELTRIN_SHM_PREFIX", "tst_imagearea_" + QByteArray::number(QCoreApplication::applicationPid()) + '_');
        m_unit = std::make_unique<Unit>();
        QVERIFY(m_unit->start());
        const quint16 port = freeUdpPort();
        m_frontEnd = std::make_unique<FrontEndProcess>();
        m_manager = std::make_unique<sim::SystemManagerSim>(port);
        m_frontEnd->start({QString::number(port)});
        m_unit->videoPipeline().releaseStartup();
        QTRY_VERIFY_WITH_TIMEOUT(udpBound(port) || !m_frontEnd->running(), 20000);
        QVERIFY2(m_frontEnd->running(), m_frontEnd->output().constData());
        QCOMPARE(m_manager->open(), CPF_OK);
        m_manager->send(CPF_IPC_MSG_START);
        QCOMPARE(m_manager->answers(2, 30000), QList<int>({7, CPF_IPC_MSG_START_COMP}));
        // The screen is up once the overlay shows the soft-key bar.
        QTRY_VERIFY_WITH_TIMEOUT(!m_unit->overlayAlpha().isEmpty()
                                     && uchar(m_unit->overlayAlpha().at((kHeight - 5) * kWidth + 5)) == 255,
                                 20000);
    }

    void cleanupTestCase()
    {
        if (m_frontEnd) {
            m_frontEnd->signal(SIGTERM);
            QCOMPARE(m_frontEnd->waitForExit(), 0);
        }
    }

    void needleGuideReachesTheOverlay()
    {
        sim::ControlManagerSim &cm = m_unit->controlManager();
        const int centre = kImageArea.left() + kImageArea.width() / 2;
        const int top = kImageArea.top() + 2;
        const int bottom = kImageArea.bottom() - 2;
        QVERIFY(opaqueColumns(m_unit->overlayAlpha(), top, bottom).isEmpty());

        cm.setValue(S::GUIDE_ANGLE, "0", true);
        cm.setValue(S::NEEDLE_GUIDE, "On", true);
        // Upright through the image's centre, dashed: opaque rows and gaps.
        QTRY_VERIFY_WITH_TIMEOUT(allWithin(opaqueColumns(m_unit->overlayAlpha(), top, bottom), centre - 2, centre + 2),
                                 10000);
        const QByteArray alpha = m_unit->overlayAlpha();
        int opaqueRows = 0;
        for (int y = top; y <= bottom; ++y)
            opaqueRows += uchar(alpha.at(y * kWidth + centre)) == 255;
        QVERIFY2(opaqueRows > (bottom - top) / 5 && opaqueRows < (bottom - top) * 3 / 4,
                 qPrintable(QString::number(opaqueRows)));
        const QImage screen = m_unit->screen();
        for (int y = top; y <= bottom; ++y) {
            if (uchar(alpha.at(y * kWidth + centre)) == 255) {
                QCOMPARE(QColor(screen.pixel(centre, y)), QColor(Qt::darkRed));
                break;
            }
        }
        screen.copy(kImageArea).save(QStringLiteral(RENDER_DIR "/guide_overlay_0_zol3.png"));

        cm.setValue(S::NEEDLE_GUIDE, "Off", true);
        QTRY_VERIFY_WITH_TIMEOUT(opaqueColumns(m_unit->overlayAlpha(), top, bottom).isEmpty(), 10000);

        // A negative angle leans the top to the right. (A pushed angle is
        // only stored; the guide shows it when it is next drawn.)
        cm.setValue(S::GUIDE_ANGLE, "-20", true);
        cm.setValue(S::NEEDLE_GUIDE, "On", true);
        QTRY_VERIFY_WITH_TIMEOUT(allWithin(opaqueColumns(m_unit->overlayAlpha(), top, top + 60), centre + 20, kImageArea.right()),
                                 10000);
        QVERIFY(allWithin(opaqueColumns(m_unit->overlayAlpha(), bottom - 60, bottom), kImageArea.left(), centre - 20));
        m_unit->screen().copy(kImageArea).save(QStringLiteral(RENDER_DIR "/guide_overlay_minus20_zol3.png"));

        cm.setValue(S::NEEDLE_GUIDE, "Off", true);
        QTRY_VERIFY_WITH_TIMEOUT(opaqueColumns(m_unit->overlayAlpha(), top, bottom).isEmpty(), 10000);
        cm.setValue(S::GUIDE_ANGLE, "0", true);
    }

    void zoomBoxThroughTheKeypad()
    {
        sim::ControlManagerSim &cm = m_unit->controlManager();
        sim::HardwareMonitorSim monitor;
        cm.clearReceived();
        QVERIFY(monitor.sendKey(kZoom));
        // The box shows: 16 x 12 inside a 2-pixel outline.
        QRect outline;
        QTRY_VERIFY_WITH_TIMEOUT((outline = opaqueBounds(m_unit->overlayAlpha())).isValid(), 10000);
        QVERIFY2(qAbs(outline.width() - 18) <= 1 && qAbs(outline.height() - 14) <= 1,
                 qPrintable(QStringLiteral("%1x%2").arg(outline.width()).arg(outline.height())));
        const QPoint corner = outline.topLeft() + QPoint(1, 1);
        for (int key : {int(Qt::Key_Return), int(Qt::Key_Right), int(Qt::Key_Right), int(Qt::Key_Right),
                        int(Qt::Key_Return)})
            QVERIFY(monitor.sendKey(key));
        // The box in pane coordinates, grown to 19 x 14.
        QTRY_COMPARE_WITH_TIMEOUT(cm.zoomArea().size(), QSize(19, 14), 10000);
        const QPoint sent = cm.zoomArea().topLeft() + kImageArea.topLeft();
        QVERIFY2((sent - corner).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("sent %1,%2 drawn %3,%4").arg(sent.x()).arg(sent.y()).arg(corner.x()).arg(corner.y())));
        QCOMPARE(m_unit->zoomRequests(), 1);
        // The box is gone from the overlay.
        QTRY_VERIFY_WITH_TIMEOUT(!opaqueBounds(m_unit->overlayAlpha()).isValid(), 10000);

        // Zoom again: the whole screen.
        QVERIFY(monitor.sendKey(kZoom));
        QTRY_COMPARE_WITH_TIMEOUT(cm.zoomArea(), QRect(0, 0, kWidth, kHeight), 10000);
        QCOMPARE(m_unit->zoomRequests(), 2);
    }

    void noZoomOnAFrozenImage()
    {
        sim::ControlManagerSim &cm = m_unit->controlManager();
        sim::HardwareMonitorSim monitor;
        cm.setValue(S::SCANNING_FROZEN, "1", true);
        cm.clearReceived();
        QVERIFY(monitor.sendKey(kZoom));
        // The refusal shows on the screen; a zoom request would have come by
        // now.
        QTest::qWait(1500);
        QCOMPARE(m_unit->zoomRequests(), 0);
        cm.setValue(S::SCANNING_FROZEN, "0", true);
    }
};

QTEST_GUILESS_MAIN(TestImageArea)
#include "tst_imagearea.moc"
