// QtFrontEnd <mboxPort> [--host a.b.c.d]: the scanner's front end, started by
// the system manager with the port of its mailbox.

#include "CpfLog.h"
#include "DeviceRoot.h"
#include "Fpga.h"
#include "OemConfig.h"
#include "PatientMoveHelper.h"
#include "ProcessSignals.h"
#include "ServiceCopy.h"
#include "Settings.h"
#include "StartUp.h"
#include "Veltrin.h"
#include "VeltrinApplication.h"
#include "VeltrinPlatform.h"
#include "mainwindow.h"

#include <QPixmap>
#include <QTimer>
#include <QtPlugin>

#include <exception>
#include <memory>
#include <unistd.h>

Q_IMPORT_PLUGIN(VeltrinPlatformPlugin)

namespace {

QStringList argumentList(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

void showLoadingPicture(MainWindow *window)
{
    const QString picture = DeviceRoot::path(QStringLiteral("/usr/local/veltrin/img/%1-logo-loading-configuration.png")
                                                 .arg(OemConfig::Instance()->getOemName()));
    const QPixmap loading(picture);
    if (loading.isNull()) {
        CPF_LOG(WARN, "main") << "no loading picture " << picture;
        return;
    }
    window->setScreenBackground(QBrush(loading));
}

// From the application object to the end of the event loop; the status of
// the process.
int runApplication(int argc, char **argv, const StartUp::CommandLine &line, bool hardwareFailure)
{
    OemConfig *model = OemConfig::Instance();
    const int width = Veltrin::getScreenWidth();
    const int height = Veltrin::getScreenHeight();
    CPF_LOG(DEBUG, "main") << "CV " << (model->hasCV() ? "enabled" : "disabled") << ", Resolution " << width << "x"
                           << height;
    // The front end draws on its own screen of the model's size, whatever
    // platform the environment names; only "-platform" overrides it.
    VeltrinPlatform::makeDefault(argc, argv, QSize(width, height));

    const QString firmware = Settings::value(Cfg_Settings::FIRMWARE_VERSION).toString();
    CPF_LOG(DEBUG, "main") << "Start Veltrin app Version: " << firmware;

    auto app = std::make_unique<VeltrinApplication>(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Quendal"));
    QCoreApplication::setApplicationName(QStringLiteral("Veltrin"));
    QCoreApplication::setApplicationVersion(firmware);
    qInstallMessageHandler(qtMessageToCpfLog);
    installQtSignalHandlers();
    // From here SIGTERM and SIGINT end the event loop rather than the
    // process from inside the handler.
    enableShutdownThroughEventLoop();

    MainWindow *window = nullptr;
    try {
        window = MainWindow::Instance(line.mailboxPort, line.controlManagerHost, hardwareFailure);
    } catch (const std::exception &e) {
        CPF_LOG(ERROR, "main") << "QtFrontEnd: exception during MainWindow init: " << e.what();
        logUnhandledExceptionBacktrace();
        return 1;
    } catch (...) {
        CPF_LOG(ERROR, "main") << "QtFrontEnd: unknown exception during MainWindow init";
        logUnhandledExceptionBacktrace();
        return 1;
    }
    window->setWindowTitle(QStringLiteral("Veltrin, built " __DATE__ "@" __TIME__));
    showLoadingPicture(window);
    if (line.mailboxPort == 0) {
        // No system manager to send START: the screen is built at once.
        CPF_LOG(WARN, "main") << "no mailbox port: starting without a system manager";
        QTimer::singleShot(0, window, &MainWindow::start);
    }

    int code = 1;
    try {
        code = app->exec();
    } catch (const std::exception &e) {
        CPF_LOG(ERROR, "main") << "QtFrontEnd: exception during event loop: " << e.what();
        logUnhandledExceptionBacktrace();
        return 1;
    } catch (...) {
        CPF_LOG(ERROR, "main") << "QtFrontEnd: unknown exception during event loop";
        logUnhandledExceptionBacktrace();
        return 1;
    }
    CPF_LOG(DEBUG, "main") << "QtFrontEnd: event loop exited with code " << code;
    return code;
}

} // namespace

int main(int argc, char **argv)
{
    // Before any thread starts: one heap for every thread, so that the free
    // heap given back after the screens settle includes what short-lived
    // workers freed (see StartUp::shareOneHeap).
    const bool oneHeap = StartUp::shareOneHeap();
    try {
        if (!oneHeap)
            CPF_LOG(WARN, "main") << "the threads keep heaps of their own";
        // Drawing keeps up with the keypad and the image (fails quietly
        // without the privilege, as on a development machine).
        [[maybe_unused]] const int niceness = ::nice(-19);
        installQtSignalHandlers();
        CPF_LOG(DEBUG, "main") << "QtFrontEnd: signal handlers installed";

        const std::optional<StartUp::CommandLine> line = StartUp::parseCommandLine(argumentList(argc, argv));
        if (!line)
            return 255;
        // Every control-manager request of the run goes to this address, the
        // firmware-version read included.
        Settings::setHost(line->controlManagerHost);
        if (!StartUp::raiseOpenFileLimit())
            CPF_LOG(WARN, "main") << "the limit of open files stays as it was";
        // An update cut short by a cut power leaves the installation's
        // programs aside: back in place before anything reads them.
        for (const QString &folder : ServiceCopy::updatedFolders())
            ServiceCopy::settleInterruptedUpdate(DeviceRoot::path(folder));
        // A move or a copy of stored files between patients cut short leaves
        // hidden copies in the patients' folders: gone before anything
        // moves or copies again.
        PatientMoveHelper::removeLeftovers();

        const bool hardwareFailure = !Fpga::startUp();
        CPF_LOG(DEBUG, "main") << "Qt startup";
        StartUp::waitForVideoPipeline();
        return runApplication(argc, argv, *line, hardwareFailure);
    } catch (const std::exception &e) {
        CPF_LOG(ERROR, "main") << "QtFrontEnd: unhandled exception: " << e.what();
        logUnhandledExceptionBacktrace();
        return 1;
    } catch (...) {
        CPF_LOG(ERROR, "main") << "QtFrontEnd: unhandled unknown exception";
        logUnhandledExceptionBacktrace();
        return 1;
    }
}
