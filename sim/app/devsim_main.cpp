// veltrin-devsim: plays the device's other processes for a front end that runs
// on a development machine. Each stand-in is a class of the sim library that
// tests start in-process as well; this program only hosts them.

#include "BluetoothDaemonSim.h"
#include "BootEnvironment.h"
#include "ControlManagerSim.h"
#include "CpfLog.h"
#include "DeviceRoot.h"
#include "FpgaSim.h"
#include "HelpPages.h"
#include "InternalStoreSim.h"
#include "PartitionSim.h"
#include "PowerButtonDriverSim.h"
#include "ScreenViewer.h"
#include "ExportTools.h"
#include "ShellTools.h"
#include "SplashFlashSim.h"
#include "StubTool.h"
#include "SystemManagerSim.h"
#include "Veltrin.h"
#include "TrainingTree.h"
#include "VideoOutputSim.h"
#include "RadioTestSim.h"
#include "WirelessSim.h"
#include "VideoPipelineSim.h"

#include <QCommandLineParser>
#include <QMetaEnum>
#include <QPainter>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTimer>
#include <QtCore/private/qhooks_p.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
int g_signalPipe[2] = {-1, -1};

// What a signal asks of the event loop, passed through the self-pipe.
enum : char { REQUEST_QUIT = 1, REQUEST_PICTURE = 2 };

void onSignal(int signal)
{
    const char c = signal == SIGUSR2 ? REQUEST_PICTURE : REQUEST_QUIT;
    [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

// Creates path (and its folder) as a zero-filled framebuffer of the screen's
// size unless it already is one; false when that fails.
bool createFramebufferFile(const QString &path, const QSize &size)
{
    const qint64 bytes = qint64(size.width()) * size.height() * 4;
    if (QFileInfo(path).size() == bytes)
        return true;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.resize(bytes);
}

// What has to be known before the application object exists: the device
// root (the model, and so the screen size, lies in its boot environment)
// and whether, and on which platform, the screen window shows.
struct EarlyOptions {
    QString root;
    bool show = false;
    bool platformGiven = false;
};

EarlyOptions earlyOptions(int argc, char **argv)
{
    EarlyOptions options;
    options.platformGiven = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--show")
            options.show = true;
        else if (argument == "-platform" || argument == "--platform")
            options.platformGiven = true;
        else if (argument == "--root" && i + 1 < argc)
            options.root = QString::fromLocal8Bit(argv[i + 1]);
        else if (argument.startsWith("--root="))
            options.root = QString::fromLocal8Bit(argument.mid(7));
    }
    return options;
}

// The unit's files under the device root: its /tmp (where the front end
// makes its start-up FIFO), its data folder, the boot environment with a model unless one is
// set, the tools the front end runs and its help pages.
void prepareRoot(const QString &folder)
{
    const QString root = QDir(folder).absolutePath();
    QDir().mkpath(root + QStringLiteral("/tmp"));
    // The internal store, mounted and about 10 % used; where the front end
    // appends its crash records.
    sim::InternalStoreSim(root).install();
    QDir().mkpath(root + QStringLiteral("/home/root/veltrin_data/.local_system"));
    qputenv("VELTRIN_ROOT", QFile::encodeName(root));
    const sim::BootEnvironment boot(root);
    boot.install();
    if (!boot.value(QStringLiteral("modelId")))
        boot.set(QStringLiteral("modelId"), QStringLiteral("ZOL3"));
    // The charger's controller answers on the I2C bus.
    sim::StubTool::install(root, QStringLiteral("/usr/sbin/i2cget"), QByteArrayLiteral("0x0000\n"));
    // The power-log dump finds nothing to keep; the uptime is this machine's.
    sim::StubTool::install(root, QStringLiteral("/usr/local/bin/ltcLogDump"));
    QDir().mkpath(root + QStringLiteral("/proc"));
    if (!QFileInfo(root + QStringLiteral("/proc/uptime")).isSymLink())
        QFile::link(QStringLiteral("/proc/uptime"), root + QStringLiteral("/proc/uptime"));
    // The help pages the help key opens.
    sim::HelpPages::install(root);
    // mv and cp, with which stored files move between patients.
    sim::ShellTools::installFileTools(root);
    // avprobe, avconv and xml2dcm for the DICOM export.
    if (!sim::ExportTools::install(root))
        qWarning("no DICOM export tools: ffprobe, ffmpeg or xml2dcm missing");
    // The radio: two networks in range, the wireless tools' stubs and the
    // file-sharing tools.
    const sim::WirelessSim radio(root);
    radio.install();
    if (!QFileInfo::exists(root + QStringLiteral("/var/lib/wireless-standin/networks"))) {
        radio.addNetwork(QStringLiteral("Barn"), true, 75, QStringLiteral("barn-pass-1"));
        radio.addNetwork(QStringLiteral("Yard"), false, 40, QString());
    }
    // The radio test tools of the service dialogs.
    sim::RadioTestSim(root).install();
    // The SD output format file and the shutdown stub a format change restarts with.
    sim::VideoOutputSim(root).install();
    // The long test recordings and the stand-in codec's ALSA configuration
    // (a front end started with ALSA_CONFIG_PATH=<root>/etc/asound.conf uses it).
    sim::AudioSim(root).install();
    // The reboot of a system upgrade (dialog or command server) is recorded,
    // never run.
    sim::StubTool::install(root, QStringLiteral("/sbin/telinit"));
    // The data partitions a backup to USB mounts: mount and umount stubs
    // over fixture folders.
    sim::PartitionSim(root).install();

    // The boot pictures of every model, and flashcp and sync recorded, never
    // run, for the boot-environment dialog.
    sim::SplashFlashSim(root).install();
    // Run level 4's link folder, where the factory reset links its script.
    QDir().mkpath(root + QStringLiteral("/etc/rc4.d"));
    // The identity the boot-environment dialog loads.
    if (!boot.value(QStringLiteral("serialId")))
        boot.set(QStringLiteral("serialId"), QStringLiteral("SIM-0001"));
    if (!boot.value(QStringLiteral("keyboardSel")))
        boot.set(QStringLiteral("keyboardSel"),
            boot.value(QStringLiteral("modelId")).value_or(QString()).endsWith(QLatin1String("ZOL3")) ? QStringLiteral("0")
                                                                                                       : QStringLiteral("1"));
    // Two training clips for the super menu's Training key.
    QString trainingError;
    if (!sim::installTrainingTree(root, &trainingError))
        qWarning("no training clips: %s", qPrintable(trainingError));
}

QString kinds(const QList<int> &answers)
{
    QStringList texts;
    for (int kind : answers)
        texts << QString::number(kind);
    return texts.isEmpty() ? QStringLiteral("nothing") : texts.join(QLatin1Char(' '));
}

// Qt's VNC platform listens on every address of the machine, and its window
// takes keys for the unit: devsim serves it on 127.0.0.1 only. Until the VNC
// server has tried to listen, the port is held on every address, so that its
// listen fails; then the same server listens on the loopback address. The
// server is found among the objects made meanwhile (Qt's object hooks).
class LocalVnc
{
public:
    // Call before the application object exists.
    static void prepare(quint16 port)
    {
        s_port = port;
        s_blocker = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int no = 0;
        ::setsockopt(s_blocker, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);
        sockaddr_in6 any{};
        any.sin6_family = AF_INET6;
        any.sin6_port = htons(port);
        any.sin6_addr = in6addr_any;
        if (::bind(s_blocker, reinterpret_cast<sockaddr *>(&any), sizeof any) != 0)
            std::fprintf(stderr, "veltrin-devsim: VNC port %u is taken\n", unsigned(port));
        qtHookData[QHooks::AddQObject] = reinterpret_cast<quintptr>(&objectMade);
        qtHookData[QHooks::RemoveQObject] = reinterpret_cast<quintptr>(&objectGone);
    }

    // Call from the event loop until it returns true.
    static bool moveToLoopback()
    {
        QTcpServer *server = nullptr;
        {
            const std::lock_guard<std::mutex> lock(s_mutex);
            for (QObject *object : std::as_const(s_made)) {
                if ((server = qobject_cast<QTcpServer *>(object)))
                    break;
            }
        }
        if (!server)
            return false;
        qtHookData[QHooks::AddQObject] = 0;
        qtHookData[QHooks::RemoveQObject] = 0;
        {
            const std::lock_guard<std::mutex> lock(s_mutex);
            s_made.clear();
        }
        ::close(s_blocker);
        server->close();
        if (server->listen(QHostAddress::LocalHost, s_port))
            std::printf("veltrin-devsim: screen window on VNC 127.0.0.1:%u (display :%d)\n", unsigned(s_port),
                int(s_port) - 5900);
        else
            std::printf("veltrin-devsim: the screen window cannot listen on 127.0.0.1:%u: %s\n", unsigned(s_port),
                qPrintable(server->errorString()));
        std::fflush(stdout);
        return true;
    }

private:
    static void objectMade(QObject *object)
    {
        const std::lock_guard<std::mutex> lock(s_mutex);
        s_made.append(object);
    }
    static void objectGone(QObject *object)
    {
        const std::lock_guard<std::mutex> lock(s_mutex);
        s_made.removeAll(object);
    }

    static inline std::mutex s_mutex;
    static inline QList<QObject *> s_made;
    static inline int s_blocker = -1;
    static inline quint16 s_port = 0;
};

// The system manager: once the front end's mailbox answers INIT, START; at
// the end SHUTDOWN. Runs on its own thread, since its exchanges block.
class SystemManagerRun
{
public:
    explicit SystemManagerRun(uint16_t port) : m_manager(port), m_port(port) { }
    ~SystemManagerRun() { stop(); }

    void start()
    {
        if (m_manager.open() != CPF_OK) {
            std::printf("veltrin-devsim: system manager cannot open its mailbox\n");
            return;
        }
        m_thread = std::thread([this] { run(); });
    }

    // Ends the run; with a started front end, sends SHUTDOWN.
    void stop()
    {
        m_quit = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_started.exchange(false)) {
            m_manager.send(CPF_IPC_MSG_SHUTDOWN);
            report("SHUTDOWN", m_manager.answers(1, 3000));
        }
    }

private:
    void report(const char *request, const QList<int> &answers)
    {
        std::printf("veltrin-devsim: system manager: %s to port %u answered with %s\n", request, unsigned(m_port),
            qPrintable(kinds(answers)));
        std::fflush(stdout);
    }

    // Sends kind until count answers come (the front end may still be
    // waiting for the video pipeline), or the run ends.
    QList<int> exchange(Cpf_IpcMsgType kind, int count)
    {
        while (!m_quit) {
            m_manager.send(kind);
            const QList<int> answers = m_manager.answers(count, 1000);
            if (!answers.isEmpty())
                return answers;
        }
        return {};
    }

    void run()
    {
        const QList<int> init = exchange(CPF_IPC_MSG_INIT, 2);
        if (m_quit)
            return;
        report("INIT", init);
        // Building the screen takes a moment; START is sent once.
        m_manager.send(CPF_IPC_MSG_START);
        QList<int> start;
        while (!m_quit && start.size() < 2)
            start += m_manager.answers(2 - int(start.size()), 1000);
        if (m_quit)
            return;
        report("START", start);
        m_started = true;
        report("PING", exchange(CPF_IPC_MSG_PING, 1));
    }

    sim::SystemManagerSim m_manager;
    uint16_t m_port;
    std::thread m_thread;
    std::atomic<bool> m_quit{false};
    std::atomic<bool> m_started{false};
};
} // namespace

int main(int argc, char **argv)
{
    const EarlyOptions early = earlyOptions(argc, argv);
    if (early.show && early.root.isEmpty()) {
        std::fprintf(stderr, "veltrin-devsim: --show needs --root\n");
        return 2;
    }
    if (!early.root.isEmpty())
        prepareRoot(early.root);
    const bool window = early.show;
    // Without a display the window is served over VNC, on 127.0.0.1 only.
    quint16 vncPort = 0;
    const bool display = qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    if (window && !early.platformGiven && !display) {
        bool isPort = false;
        vncPort = quint16(qEnvironmentVariableIntValue("VELTRIN_VNC_PORT", &isPort));
        if (!isPort)
            vncPort = 5900;
        qputenv("QT_QPA_PLATFORM",
            QStringLiteral("vnc:size=%1x%2:port=%3")
                .arg(Veltrin::getScreenWidth())
                .arg(Veltrin::getScreenHeight())
                .arg(vncPort)
                .toLatin1());
        LocalVnc::prepare(vncPort);
    }
    std::unique_ptr<QCoreApplication> app;
    if (window)
        app = std::make_unique<QGuiApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("veltrin-devsim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-ins for the scanner's other processes."));
    parser.addHelpOption();
    QCommandLineOption rootOption(
        QStringLiteral("root"), QStringLiteral("Device root folder (sets VELTRIN_ROOT)."), QStringLiteral("dir"));
    QCommandLineOption frontEndOption(QStringLiteral("frontend-port"),
        QStringLiteral("Play the system manager against the front end's mailbox port: "
                       "INIT and START once it answers, SHUTDOWN at the end."),
        QStringLiteral("port"));
    QCommandLineOption showOption(QStringLiteral("show"),
        QStringLiteral("Show the display in a window (needs --root): the scan with the "
                       "front end's overlay, as the video pipeline composes it. Keys "
                       "pressed there go to the front end as the hardware monitor's. "
                       "Without a display the window is served over VNC on 127.0.0.1, "
                       "port 5900 or VELTRIN_VNC_PORT."));
    QCommandLineOption pictureOption(QStringLiteral("png"),
        QStringLiteral("On SIGUSR2, write the display as the video pipeline composes it "
                       "(the scan with the front end's overlay) to this PNG file "
                       "(needs --root)."),
        QStringLiteral("file"));
    parser.addOption(rootOption);
    parser.addOption(frontEndOption);
    parser.addOption(showOption);
    QCommandLineOption setOption(QStringLiteral("set"),
        QStringLiteral("Seed a setting of the control manager by its name, e.g. "
                       "ACTIVE_WORKFLOW=Sheep (repeatable)."),
        QStringLiteral("NAME=VALUE"));
    parser.addOption(pictureOption);
    parser.addOption(setOption);
    parser.process(*app);
    const QString pictureFile =
        parser.isSet(pictureOption) ? QFileInfo(parser.value(pictureOption)).absoluteFilePath() : QString();
    if (!pictureFile.isEmpty() && !DeviceRoot::isSet()) {
        std::fprintf(stderr, "veltrin-devsim: --png needs --root\n");
        return 2;
    }

    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return 1;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGUSR2, pictureFile.isEmpty() ? SIG_IGN : onSignal);

    sim::ControlManagerSim controlManager;
    const QMetaEnum settingIds = QMetaEnum::fromType<Cfg_Settings::SettingId>();
    for (const QString &assignment : parser.values(setOption)) {
        const qsizetype equals = assignment.indexOf(QLatin1Char('='));
        bool known = false;
        const int id = equals > 0 ? settingIds.keyToValue(assignment.left(equals).toLatin1().constData(), &known) : -1;
        if (!known) {
            std::fprintf(stderr, "veltrin-devsim: --set %s: no such setting\n", qPrintable(assignment));
            return 2;
        }
        controlManager.setValue(id, assignment.mid(equals + 1).toUtf8());
    }
    Cpf_Status status = controlManager.start();
    if (status != CPF_OK) {
        CPF_LOG(ERROR, "devsim") << "cannot open the control manager's mailbox on port "
                                 << int(sim::ControlManagerSim::PORT) << ": " << status;
        return 1;
    }

    sim::BluetoothDaemonSim bluetoothDaemon;
    status = bluetoothDaemon.start();
    if (status != CPF_OK) {
        CPF_LOG(ERROR, "devsim") << "cannot open the Bluetooth daemon's mailbox on port " << int(BT_DAEMON_PORT) << ": "
                                 << status;
        return 1;
    }

    // The FPGA behind the SPI and GPIO device files, with its clock chip and a
    // bitstream to load; only under a device root, never the machine's /dev.
    sim::FpgaSim fpga(DeviceRoot::root());
    const bool fpgaRuns =
        DeviceRoot::isSet() && fpga.ensureBitstream(sim::FpgaSim::packTimestamp(1, 1, 24, 12, 0, 0)) && fpga.start();

    // The start of the video pipeline: the overlay buffers of the LCD's
    // size, the LCD framebuffer the front end mirrors its screen into, and
    // "RUN" into the start-up FIFO once the front end waits on it. Only under
    // a device root.
    const QSize screen(Veltrin::getScreenWidth(), Veltrin::getScreenHeight());
    const QString framebuffer = DeviceRoot::path(QStringLiteral("/dev/fb1"));
    sim::VideoPipelineSim videoPipeline(screen.width(), screen.height());
    // The scan shows in the front end's image area, beside the bars.
    videoPipeline.setImageArea(
        QRect(Veltrin::UltraSoundX(), Veltrin::UltraSoundY(), Veltrin::UltraSoundWidth(), Veltrin::UltraSoundHeight()));
    // The circles the control manager was asked to draw (the sheep
    // workflow's aging circles) show in the scan.
    videoPipeline.setScanDecoration([&controlManager](QImage &scan) {
        QPainter painter(&scan);
        painter.setPen(QPen(Qt::white, 2));
        for (const Ctl_Args::Circle &circle : controlManager.drawnCircles())
            painter.drawEllipse(QPoint(circle.a, circle.b), circle.c, circle.c);
    });
    bool pipelineRuns = false;
    if (DeviceRoot::isSet()) {
        pipelineRuns = videoPipeline.createBuffers() && createFramebufferFile(framebuffer, screen);
        if (pipelineRuns)
            videoPipeline.releaseStartup();
    }
    // Saved images and clips show the display the pipeline composes; the
    // control manager stops answering before the pipeline goes away.
    controlManager.setScreen(
        screen, [&videoPipeline, pipelineRuns] { return pipelineRuns ? videoPipeline.compose() : QImage(); });
    struct StopFirst {
        sim::ControlManagerSim &controlManager;
        ~StopFirst() { controlManager.stop(); }
    } stopControlManagerFirst{controlManager};

    QSocketNotifier signalNotifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, app.get(), [&] {
        char request = 0;
        if (::read(g_signalPipe[0], &request, 1) != 1)
            return;
        if (request != REQUEST_PICTURE) {
            QCoreApplication::quit();
            return;
        }
        if (videoPipeline.writePng(pictureFile))
            std::printf("veltrin-devsim: display written to %s\n", qPrintable(pictureFile));
        else
            std::printf("veltrin-devsim: cannot write the display to %s\n", qPrintable(pictureFile));
        std::fflush(stdout);
    });

    // The power-button driver: the front end registers on its device and
    // polls its alarm lines, which a person can change in a file.
    sim::PowerButtonDriverSim powerButtonDriver(DeviceRoot::root());
    const bool driverRuns = DeviceRoot::isSet() && powerButtonDriver.start();

    std::unique_ptr<SystemManagerRun> systemManager;
    if (parser.isSet(frontEndOption)) {
        bool isPort = false;
        const uint port = parser.value(frontEndOption).toUInt(&isPort);
        if (!isPort || port == 0 || port > 0xFFFF) {
            std::fprintf(stderr, "veltrin-devsim: --frontend-port needs a port number\n");
            return 2;
        }
        systemManager = std::make_unique<SystemManagerRun>(uint16_t(port));
    }

    std::unique_ptr<ScreenViewer> viewer;
    if (window) {
        if (!pipelineRuns) {
            std::fprintf(stderr, "veltrin-devsim: no screen under %s\n", qPrintable(DeviceRoot::root()));
            return 1;
        }
        viewer = std::make_unique<ScreenViewer>(videoPipeline, bluetoothDaemon, screen);
        viewer->show();
        if (vncPort) {
            // The VNC server tries to listen once the event loop runs.
            auto *poll = new QTimer(app.get());
            QObject::connect(poll, &QTimer::timeout, poll, [poll] {
                if (LocalVnc::moveToLoopback())
                    poll->deleteLater();
            });
            poll->start(10);
        }
    }

    std::printf("veltrin-devsim: device root %s\n",
        DeviceRoot::isSet() ? qPrintable(DeviceRoot::root()) : "(none: device paths as they are)");
    std::printf("veltrin-devsim: control manager on 127.0.0.1:%u (a unit scanning with a probe attached)\n",
        unsigned(controlManager.port()));
    std::printf("veltrin-devsim: Bluetooth daemon mailbox on 127.0.0.1:%u (a remote and an RFID reader in range)\n",
        unsigned(bluetoothDaemon.port()));
    std::printf("veltrin-devsim: FPGA %s\n",
        fpgaRuns ? "on /dev/spidev2.0 with clock chip /sys/si5332/frequency" : "not simulated (needs --root)");
    if (pipelineRuns)
        std::printf("veltrin-devsim: video pipeline: overlay buffers and /dev/fb1 of %dx%d, \"RUN\" into "
                    "/tmp/qtstartup once the front end waits\n",
            screen.width(), screen.height());
    else
        std::printf("veltrin-devsim: video pipeline not simulated (needs --root)\n");
    if (!pictureFile.isEmpty())
        std::printf("veltrin-devsim: SIGUSR2 writes the display to %s\n", qPrintable(pictureFile));
    if (driverRuns)
        std::printf("veltrin-devsim: power-button driver on /dev/veltrin_irq_device; alarm lines (active low) in %s\n",
            qPrintable(powerButtonDriver.alarmLinesFile()));
    else
        std::printf("veltrin-devsim: power-button driver not simulated (needs --root)\n");
    if (systemManager)
        std::printf("veltrin-devsim: system manager for the front end's mailbox on port %s\n",
            qPrintable(parser.value(frontEndOption)));
    if (viewer)
        std::printf("veltrin-devsim: screen window on platform \"%s\"; its keys go to the hardware monitor's port "
                    "%u\n",
            qPrintable(QGuiApplication::platformName()), unsigned(sim::HardwareMonitorSim::PORT));
    std::printf("veltrin-devsim: Ctrl-C ends it\n");
    std::fflush(stdout);

    if (systemManager)
        systemManager->start();

    const int rc = app->exec();
    if (systemManager)
        systemManager->stop();
    viewer.reset();
    powerButtonDriver.stop();
    videoPipeline.removeBuffers();
    bluetoothDaemon.stop();
    controlManager.stop();
    fpga.stop();
    std::printf("veltrin-devsim: stopped\n");
    return rc;
}
