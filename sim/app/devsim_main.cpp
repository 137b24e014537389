// veltrin-devsim: plays the device's other processes for a front end that runs
// on a development machine. Each stand-in is a class of the sim library that
// tests start in-process as well; this program only hosts them.

#include "BluetoothDaemonSim.h"
#include "BootEnvironment.h"
#include "CpfLog.h"
#include "DeviceRoot.h"
#include "ControlManagerSim.h"
#include "FpgaSim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_signalPipe[2] = {-1, -1};

void onTerminate(int)
{
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &c, 1);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("veltrin-devsim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-ins for the scanner's other processes."));
    parser.addHelpOption();
    QCommandLineOption rootOption(QStringLiteral("root"), QStringLiteral("Device root folder (sets VELTRIN_ROOT)."),
                                  QStringLiteral("dir"));
    parser.addOption(rootOption);
    parser.process(app);

    if (parser.isSet(rootOption)) {
        const QString root = QDir(parser.value(rootOption)).absolutePath();
        QDir().mkpath(root);
        qputenv("VELTRIN_ROOT", QFile::encodeName(root));
        // The unit's boot environment: the tools, and a model unless one is set.
        const sim::BootEnvironment boot(root);
        boot.install();
        if (!boot.value(QStringLiteral("modelId")))
            boot.set(QStringLiteral("modelId"), QStringLiteral("ZOL3"));
    }

    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return 1;
    std::signal(SIGINT, onTerminate);
    std::signal(SIGTERM, onTerminate);
    QSocketNotifier quitNotifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&quitNotifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);

    sim::ControlManagerSim controlManager;
    Cpf_Status status = controlManager.start();
    if (status != CPF_OK) {
        CPF_LOG(ERROR, "devsim") << "cannot open the control manager's mailbox on port "
                                 << int(sim::ControlManagerSim::PORT) << ": " << status;
        return 1;
    }

    sim::BluetoothDaemonSim bluetoothDaemon;
    status = bluetoothDaemon.start();
    if (status != CPF_OK) {
        CPF_LOG(ERROR, "devsim") << "cannot open the Bluetooth daemon's mailbox on port " << int(BT_DAEMON_PORT)
                                 << ": " << status;
        return 1;
    }

    // The FPGA behind the SPI and GPIO device files, with its clock chip and a
    // bitstream to load; only under a device root, never the machine's /dev.
    sim::FpgaSim fpga(DeviceRoot::root());
    const bool fpgaRuns = DeviceRoot::isSet() && fpga.ensureBitstream(sim::FpgaSim::packTimestamp(1, 1, 24, 12, 0, 0))
                          && fpga.start();

    std::printf("veltrin-devsim: device root %s\n",
                DeviceRoot::isSet() ? qPrintable(DeviceRoot::root()) : "(none: device paths as they are)");
    std::printf("veltrin-devsim: control manager on 127.0.0.1:%u (a unit scanning with a probe attached)\n",
                unsigned(controlManager.port()));
    std::printf("veltrin-devsim: Bluetooth daemon mailbox on 127.0.0.1:%u (a remote and an RFID reader in range)\n",
                unsigned(bluetoothDaemon.port()));
    std::printf("veltrin-devsim: FPGA %s\n", fpgaRuns ? "on /dev/spidev2.0 with clock chip /sys/si5332/frequency"
                                                     : "not simulated (needs --root)");
    std::printf("veltrin-devsim: Ctrl-C ends it\n");
    std::fflush(stdout);

    const int rc = app.exec();
    bluetoothDaemon.stop();
    controlManager.stop();
    fpga.stop();
    std::printf("veltrin-devsim: stopped\n");
    return rc;
}
