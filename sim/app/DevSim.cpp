#include "DevSim.h"

#include "BootEnvironment.h"
#include "CpfLog.h"
#include "DeskKeypad.h"
#include "DeviceRoot.h"
#include "ExportTools.h"
#include "HelpPages.h"
#include "InternalStoreSim.h"
#include "PartitionSim.h"
#include "PowerSupplySim.h"
#include "RadioTestSim.h"
#include "ScreenViewer.h"
#include "ShellTools.h"
#include "SplashFlashSim.h"
#include "StubTool.h"
#include "SystemManagerSim.h"
#include "TrainingTree.h"
#include "Veltrin.h"
#include "VideoOutputSim.h"
#include "WirelessSim.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPainter>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTimer>
#include <QtCore/private/qhooks_p.h>

#include <atomic>
#include <csignal>
#include <cstdio>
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
    // The charger's controller answers on the I2C bus, and the charger and
    // the battery's gas gauge in sysfs as the unit's drivers do: a battery at
    // 80 % on battery power. Written at every start, as the kernel makes them
    // at every boot.
    sim::StubTool::install(root, QStringLiteral("/usr/sbin/i2cget"), QByteArrayLiteral("0x0000\n"));
    if (!sim::PowerSupplySim(root).install())
        qWarning("no charger or battery under %s/sys", qPrintable(root));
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
    // The radio: three networks in range (one whose name is not ASCII, which
    // the unit's files name in hex), the wireless tools' stubs and the
    // file-sharing tools.
    const sim::WirelessSim radio(root);
    radio.install();
    if (!QFileInfo::exists(root + QStringLiteral("/var/lib/wireless-standin/networks"))) {
        radio.addNetwork(QStringLiteral("Barn"), true, 75, QStringLiteral("barn-pass-1"));
        radio.addNetwork(QStringLiteral("Yard"), false, 40, QString());
        radio.addNetwork(QStringLiteral("Scheune Süd"), true, 60, QStringLiteral("scheune2024"));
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
            boot.value(QStringLiteral("modelId")).value_or(QString()).endsWith(QLatin1String("ZOL3"))
                ? QStringLiteral("0")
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

} // namespace

// The system manager: once the front end's mailbox answers INIT, START; at
// the end SHUTDOWN. Runs on its own thread, since its exchanges block.
class DevSim::SystemManagerRun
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

quint16 DevSim::prepare(const QString &root, bool show, bool platformGiven)
{
    if (!root.isEmpty())
        prepareRoot(root);
    // Without a display the window is served over VNC, on 127.0.0.1 only.
    quint16 vncPort = 0;
    const bool display = qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    if (show && !platformGiven && !display) {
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
    return vncPort;
}

DevSim::DevSim(DevSimOptions options)
    : m_options(std::move(options)),
      m_screen(Veltrin::getScreenWidth(), Veltrin::getScreenHeight()),
      m_fpga(DeviceRoot::root()),
      m_videoPipeline(m_screen.width(), m_screen.height()),
      m_powerButtonDriver(DeviceRoot::root()),
      m_sticks(DeviceRoot::root())
{
}

DevSim::~DevSim()
{
    // The control manager stops answering before the pipeline it captures
    // goes, however start() ended.
    m_controlManager.stop();
}

int DevSim::start()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return 1;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGUSR2, m_options.pictureFile.isEmpty() ? SIG_IGN : onSignal);

    for (const auto &[id, value] : std::as_const(m_options.settings))
        m_controlManager.setValue(id, value);
    Cpf_Status status = m_controlManager.start();
    if (status != CPF_OK) {
        CPF_LOG(ERROR, "devsim") << "cannot open the control manager's mailbox on port "
                                 << int(sim::ControlManagerSim::PORT) << ": " << status;
        return 1;
    }

    status = m_bluetoothDaemon.start();
    if (status != CPF_OK) {
        CPF_LOG(ERROR, "devsim") << "cannot open the Bluetooth daemon's mailbox on port " << int(BT_DAEMON_PORT) << ": "
                                 << status;
        return 1;
    }

    // The FPGA behind the SPI and GPIO device files, with its clock chip and a
    // bitstream to load; only under a device root, never the machine's /dev.
    m_fpgaRuns = DeviceRoot::isSet() && m_fpga.ensureBitstream(sim::FpgaSim::packTimestamp(1, 1, 24, 12, 0, 0))
        && m_fpga.start();

    // The start of the video pipeline: the overlay buffers of the LCD's
    // size, the LCD framebuffer the front end mirrors its screen into, and
    // "RUN" into the start-up FIFO once the front end waits on it. Only under
    // a device root.
    const QString framebuffer = DeviceRoot::path(QStringLiteral("/dev/fb1"));
    // The scan shows in the front end's image area, beside the bars.
    m_videoPipeline.setImageArea(
        QRect(Veltrin::UltraSoundX(), Veltrin::UltraSoundY(), Veltrin::UltraSoundWidth(), Veltrin::UltraSoundHeight()));
    // The circles the control manager was asked to draw (the sheep
    // workflow's aging circles) show in the scan.
    m_videoPipeline.setScanDecoration([this](QImage &scan) {
        QPainter painter(&scan);
        painter.setPen(QPen(Qt::white, 2));
        for (const Ctl_Args::Circle &circle : m_controlManager.drawnCircles())
            painter.drawEllipse(QPoint(circle.a, circle.b), circle.c, circle.c);
    });
    if (DeviceRoot::isSet()) {
        m_pipelineRuns = m_videoPipeline.createBuffers() && createFramebufferFile(framebuffer, m_screen);
        if (m_pipelineRuns)
            m_videoPipeline.releaseStartup();
    }
    // Saved images and clips show the display the pipeline composes.
    m_controlManager.setScreen(m_screen, [this] { return m_pipelineRuns ? m_videoPipeline.compose() : QImage(); });

    m_signalNotifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(m_signalNotifier.get(), &QSocketNotifier::activated, QCoreApplication::instance(),
        [this] { onSignalRequest(); });

    // The power-button driver: the front end registers on its device and
    // polls its alarm lines, which a person can change in a file.
    m_driverRuns = DeviceRoot::isSet() && m_powerButtonDriver.start();

    // The mount tables as the unit's system has them from the start: its
    // own mounts and no stick. Only under a device root.
    m_sticksRun = DeviceRoot::isSet() && m_sticks.install() && startStickControl();

    if (m_options.frontEndPort)
        m_systemManager = std::make_unique<SystemManagerRun>(*m_options.frontEndPort);

    if (m_options.show) {
        if (!m_pipelineRuns) {
            std::fprintf(stderr, "veltrin-devsim: no screen under %s\n", qPrintable(DeviceRoot::root()));
            return 1;
        }
        m_viewer =
            std::make_unique<ScreenViewer>(m_videoPipeline, m_bluetoothDaemon, m_screen, [this] { toggleDeskStick(); });
        m_viewer->show();
        if (m_options.vncPort) {
            // The VNC server tries to listen once the event loop runs.
            auto *poll = new QTimer(QCoreApplication::instance());
            QObject::connect(poll, &QTimer::timeout, poll, [poll] {
                if (LocalVnc::moveToLoopback())
                    poll->deleteLater();
            });
            poll->start(10);
        }
    }

    printSummary();

    if (m_systemManager)
        m_systemManager->start();
    return 0;
}

void DevSim::onSignalRequest()
{
    char request = 0;
    if (::read(g_signalPipe[0], &request, 1) != 1)
        return;
    if (request != REQUEST_PICTURE) {
        QCoreApplication::quit();
        return;
    }
    if (m_videoPipeline.writePng(m_options.pictureFile))
        std::printf("veltrin-devsim: display written to %s\n", qPrintable(m_options.pictureFile));
    else
        std::printf("veltrin-devsim: cannot write the display to %s\n", qPrintable(m_options.pictureFile));
    std::fflush(stdout);
}

QString DevSim::controlSocket()
{
    return DeviceRoot::path(QStringLiteral("/run/veltrin-devsim.socket"));
}

int DevSim::sendControl(const QByteArray &request)
{
    QLocalSocket socket;
    socket.connectToServer(controlSocket());
    if (!socket.waitForConnected(10000)) {
        std::fprintf(stderr, "veltrin-devsim: no simulator answers on %s: %s\n", qPrintable(controlSocket()),
            qPrintable(socket.errorString()));
        return 1;
    }
    socket.write(request + '\n');
    // Only a guard against a simulator that stopped answering.
    while (!socket.canReadLine() && socket.state() == QLocalSocket::ConnectedState)
        if (!socket.waitForReadyRead(60000))
            break;
    const QByteArray answer = socket.readLine().trimmed();
    if (answer.isEmpty()) {
        std::fprintf(stderr, "veltrin-devsim: the simulator gave no answer\n");
        return 1;
    }
    std::printf("veltrin-devsim: %s\n", answer.constData());
    return answer.startsWith("OK: ") ? 0 : 1;
}

bool DevSim::startStickControl()
{
    m_stickControl = std::make_unique<QLocalServer>();
    m_stickControl->setSocketOptions(QLocalServer::UserAccessOption);
    QDir().mkpath(QFileInfo(controlSocket()).absolutePath());
    // A socket file a simulator killed on this root left behind; one that
    // still runs would hold the control manager's port, which start()
    // took before.
    QLocalServer::removeServer(controlSocket());
    if (!m_stickControl->listen(controlSocket())) {
        std::printf("veltrin-devsim: no stick control on %s: %s\n", qPrintable(controlSocket()),
            qPrintable(m_stickControl->errorString()));
        m_stickControl.reset();
        return true; // the window's key still plugs the desk's stick
    }
    QObject::connect(m_stickControl.get(), &QLocalServer::newConnection, m_stickControl.get(), [this] {
        while (QLocalSocket *client = m_stickControl->nextPendingConnection()) {
            QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            QObject::connect(client, &QLocalSocket::readyRead, client, [this, client] {
                constexpr qint64 kLongestRequest = 64;
                if (!client->canReadLine()) {
                    if (client->bytesAvailable() > kLongestRequest)
                        client->abort();
                    return;
                }
                const QByteArray answer = stickRequest(client->readLine(kLongestRequest + 1).trimmed());
                std::printf("veltrin-devsim: %s\n", answer.constData());
                std::fflush(stdout);
                client->write(answer + '\n');
                client->disconnectFromServer();
            });
        }
    });
    return true;
}

QByteArray DevSim::stickRequest(const QByteArray &request)
{
    const qsizetype blank = request.indexOf(' ');
    const QByteArray verb = blank < 0 ? request : request.left(blank);
    const QString label = blank < 0 ? QString() : QString::fromUtf8(request.mid(blank + 1));
    QString why;
    if (verb == "plug") {
        const QString folder = m_sticks.plugLabelled(label, &why);
        if (!folder.isEmpty())
            return QStringLiteral("OK: stick %1 plugged: /dev/%2 mounted at %3, its files in %4")
                .arg(label, QFileInfo(folder).fileName(), folder, DeviceRoot::path(folder))
                .toUtf8();
    } else if (verb == "pull") {
        if (m_sticks.pullLabelled(label, &why))
            return QStringLiteral("OK: stick %1 pulled, its files kept in %2")
                .arg(label, DeviceRoot::path(sim::UsbStickSim::storedFolder(label)))
                .toUtf8();
    } else {
        why = QStringLiteral("unknown request (plug LABEL or pull LABEL)");
    }
    return "ERROR: " + why.toUtf8();
}

void DevSim::toggleDeskStick()
{
    const QString label = QString::fromLatin1(sim::DeskKeypad::kDeskStick);
    bool plugged = false;
    for (const sim::UsbStickSim::Stick &stick : m_sticks.sticks())
        plugged = plugged || stick.label == label;
    const QByteArray answer = stickRequest((plugged ? "pull " : "plug ") + label.toUtf8());
    std::printf("veltrin-devsim: %s\n", answer.constData());
    std::fflush(stdout);
}

void DevSim::printSummary() const
{
    std::printf("veltrin-devsim: device root %s\n",
        DeviceRoot::isSet() ? qPrintable(DeviceRoot::root()) : "(none: device paths as they are)");
    std::printf("veltrin-devsim: control manager on 127.0.0.1:%u (a unit scanning with a probe attached)\n",
        unsigned(m_controlManager.port()));
    std::printf("veltrin-devsim: Bluetooth daemon mailbox on 127.0.0.1:%u (a remote and an RFID reader in range)\n",
        unsigned(m_bluetoothDaemon.port()));
    std::printf("veltrin-devsim: FPGA %s\n",
        m_fpgaRuns ? "on /dev/spidev2.0 with clock chip /sys/si5332/frequency" : "not simulated (needs --root)");
    if (m_pipelineRuns)
        std::printf("veltrin-devsim: video pipeline: overlay buffers and /dev/fb1 of %dx%d, \"RUN\" into "
                    "/tmp/qtstartup once the front end waits\n",
            m_screen.width(), m_screen.height());
    else
        std::printf("veltrin-devsim: video pipeline not simulated (needs --root)\n");
    if (!m_options.pictureFile.isEmpty())
        std::printf("veltrin-devsim: kill -USR2 %lld writes the display to %s\n",
            static_cast<long long>(QCoreApplication::applicationPid()), qPrintable(m_options.pictureFile));
    if (m_driverRuns)
        std::printf("veltrin-devsim: power-button driver on /dev/veltrin_irq_device; alarm lines (active low) in %s\n",
            qPrintable(m_powerButtonDriver.alarmLinesFile()));
    else
        std::printf("veltrin-devsim: power-button driver not simulated (needs --root)\n");
    if (m_sticksRun)
        std::printf("veltrin-devsim: mount tables /proc/self/mounts and /etc/mtab with the unit's own mounts; "
                    "stand-in sticks plugged and pulled with --plug / --pull LABEL on this root%s\n",
            m_viewer ? " or the window's Shift+F5" : "");
    else
        std::printf("veltrin-devsim: USB sticks not simulated (needs --root)\n");
    if (m_systemManager)
        std::printf("veltrin-devsim: system manager for the front end's mailbox on port %u\n",
            unsigned(*m_options.frontEndPort));
    if (m_viewer)
        std::printf("veltrin-devsim: screen window on platform \"%s\"; its keys go to the hardware monitor's port "
                    "%u\n",
            qPrintable(QGuiApplication::platformName()), unsigned(sim::HardwareMonitorSim::PORT));
    std::printf("veltrin-devsim: Ctrl-C ends it\n");
    std::fflush(stdout);
}

void DevSim::stop()
{
    if (m_systemManager)
        m_systemManager->stop();
    m_viewer.reset();
    // Every stand-in stick out, so that its files wait for it under the
    // root rather than in a mount folder that nothing lists.
    m_stickControl.reset();
    for (const sim::UsbStickSim::Stick &stick : m_sticks.sticks()) {
        QString why;
        if (!m_sticks.pullLabelled(stick.label, &why))
            std::printf("veltrin-devsim: %s\n", qPrintable(why));
    }
    m_powerButtonDriver.stop();
    m_videoPipeline.removeBuffers();
    m_bluetoothDaemon.stop();
    m_controlManager.stop();
    m_fpga.stop();
    std::printf("veltrin-devsim: stopped\n");
}
