// veltrin-devsim: plays the device's other processes for a front end that runs
// on a development machine. Each stand-in is a class of the sim library that
// tests start in-process as well; DevSim hosts them, and this program only
// reads its options.

#include "DevSim.h"

#include "Cfg_Settings.h"
#include "DeviceRoot.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMetaEnum>

#include <cstdio>
#include <memory>

namespace {
// What has to be known before the application object exists: the device
// root (the model, and so the screen size, lies in its boot environment)
// and whether, and on which platform, the screen window shows.
struct EarlyOptions {
    QString root;
    bool show = false;
    bool platformGiven = false;
    // A request to the simulator running on the root (--plug, --pull):
    // this run lays out nothing and starts nothing.
    bool control = false;
};

// Scans the raw arguments by hand, since Qt chooses its platform while the application object is
// being built. Arguments it does not know are passed over here, and the full parser in main
// rejects them later. When --root is repeated the last one wins, as it does with
// QCommandLineParser::value().
EarlyOptions earlyOptions(int argc, char **argv)
{
    EarlyOptions options;
    // A platform named in the environment counts the same as one named by an argument further
    // down.
    options.platformGiven = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        // A value may follow as its own argument or after an equals sign: --root=/tmp/unit loses
        // its first 7 characters and leaves /tmp/unit.
        if (argument == "--show")
            options.show = true;
        else if (argument == "-platform" || argument == "--platform")
            options.platformGiven = true;
        else if (argument == "--root" && i + 1 < argc)
            options.root = QString::fromLocal8Bit(argv[i + 1]);
        else if (argument.startsWith("--root="))
            options.root = QString::fromLocal8Bit(argument.mid(7));
        else if (argument == "--plug" || argument == "--pull" || argument.startsWith("--plug=")
            || argument.startsWith("--pull="))
            options.control = true;
    }
    return options;
}

// veltrin-devsim --root DIR --plug LABEL (or --pull LABEL): the request to
// the simulator that runs on DIR.
int sendControl(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("veltrin-devsim"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Plugs or pulls a stand-in stick of a running simulator."));
    parser.addHelpOption();
    QCommandLineOption rootOption(
        QStringLiteral("root"), QStringLiteral("The running simulator's device root."), QStringLiteral("dir"));
    QCommandLineOption plugOption(
        QStringLiteral("plug"), QStringLiteral("Plug the stand-in stick labelled LABEL."), QStringLiteral("LABEL"));
    QCommandLineOption pullOption(
        QStringLiteral("pull"), QStringLiteral("Pull the stand-in stick labelled LABEL."), QStringLiteral("LABEL"));
    parser.addOptions({rootOption, plugOption, pullOption});
    parser.process(app);
    // Equal isSet results mean neither or both of --plug and --pull, and both cases are refused.
    // The count also catches a repeated option: --plug A --plug B gives 2 + 0 values, and one
    // request carries one label.
    if (!parser.isSet(rootOption) || parser.isSet(plugOption) == parser.isSet(pullOption)
        || parser.values(plugOption).size() + parser.values(pullOption).size() != 1) {
        std::fprintf(stderr, "veltrin-devsim: --root DIR and one --plug LABEL or --pull LABEL\n");
        return 2;
    }
    // DevSim::sendControl expects the device root to be set already, so this has to come first. A
    // relative folder is resolved against the current directory.
    qputenv("VELTRIN_ROOT", QFile::encodeName(QFileInfo(parser.value(rootOption)).absoluteFilePath()));
    const bool plug = parser.isSet(plugOption);
    const QString label = plug ? parser.value(plugOption) : parser.value(pullOption);
    // The option becomes the verb of the control request, so --plug DATA1 sends "plug DATA1".
    return DevSim::sendControl((plug ? "plug " : "pull ") + label.toUtf8());
}

} // namespace

// The order matters: early scan, preparation of the root and the platform, application object,
// full parse, then the simulator. Refused option values end with status 2, a failed start with the
// status start() gives, and a normal run with that of the event loop.
int main(int argc, char **argv)
{
    const EarlyOptions early = earlyOptions(argc, argv);
    if (early.control)
        return sendControl(argc, argv);
    // The screen size is derived from files under the root, so a window cannot be laid out without
    // one. This is checked before prepare() touches anything.
    if (early.show && early.root.isEmpty()) {
        std::fprintf(stderr, "veltrin-devsim: --show needs --root\n");
        return 2;
    }
    const quint16 vncPort = DevSim::prepare(early.root, early.show, early.platformGiven);
    std::unique_ptr<QCoreApplication> app;
    // A QGuiApplication needs a working platform plugin, while the plain application also runs on
    // a machine with no display.
    if (early.show)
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
    // The parser has to know this option to accept it and list it in the help, but its value is
    // taken from the early scan.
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
    // --plug and --pull are declared here for the help text: a run that uses them has already
    // branched off to sendControl.
    QCommandLineOption plugOption(QStringLiteral("plug"),
        QStringLiteral("With --root of a running simulator: plug its stand-in stick labelled LABEL (1 to 11 "
                       "of A-Z, a-z, 0-9, _ and -), mounted at the first free /media/sdX1 under the root; "
                       "nothing else runs."),
        QStringLiteral("LABEL"));
    QCommandLineOption pullOption(QStringLiteral("pull"),
        QStringLiteral("With --root of a running simulator: pull its stand-in stick labelled LABEL; its files "
                       "wait under /var/lib/stick-standin/LABEL for the next plug."),
        QStringLiteral("LABEL"));
    parser.addOption(pictureOption);
    parser.addOption(plugOption);
    parser.addOption(pullOption);
    parser.addOption(setOption);
    parser.process(*app);
    // The path is made absolute only when the option is given, because an empty string has to stay
    // empty to mean that no picture is written.
    const QString pictureFile =
        parser.isSet(pictureOption) ? QFileInfo(parser.value(pictureOption)).absoluteFilePath() : QString();
    if (!pictureFile.isEmpty() && !DeviceRoot::isSet()) {
        std::fprintf(stderr, "veltrin-devsim: --png needs --root\n");
        return 2;
    }

    DevSimOptions options;
    options.root = early.root;
    options.show = early.show;
    options.vncPort = vncPort;
    options.pictureFile = pictureFile;
    // The enum's meta-object turns the setting names typed on the command line into ids, so no
    // separate table of names is needed here.
    const QMetaEnum settingIds = QMetaEnum::fromType<Cfg_Settings::SettingId>();
    for (const QString &assignment : parser.values(setOption)) {
        // The split is at the first equals sign, so a value may contain more of them.
        // ACTIVE_WORKFLOW=Sheep splits at index 15 into the name and "Sheep", while NAME= seeds an
        // empty value.
        const qsizetype equals = assignment.indexOf(QLatin1Char('='));
        bool known = false;
        // A missing sign (-1) or an empty name (0) skips the lookup and leaves known false. The
        // flag decides, not the id, since keyToValue also returns -1 for a name it does not find.
        const int id = equals > 0 ? settingIds.keyToValue(assignment.left(equals).toLatin1().constData(), &known) : -1;
        if (!known) {
            std::fprintf(stderr, "veltrin-devsim: --set %s: no such setting\n", qPrintable(assignment));
            return 2;
        }
        // Repeated names are all kept in the order given.
        options.settings.append({id, assignment.mid(equals + 1).toUtf8()});
    }
    if (parser.isSet(frontEndOption)) {
        bool isPort = false;
        const uint port = parser.value(frontEndOption).toUInt(&isPort);
        // The range is checked before narrowing to 16 bits: 70000 parses as a number but would
        // turn into port 4464.
        if (!isPort || port == 0 || port > 0xFFFF) {
            std::fprintf(stderr, "veltrin-devsim: --frontend-port needs a port number\n");
            return 2;
        }
        options.frontEndPort = uint16_t(port);
    }

    // Declared after app and so destroyed before it: the simulator's Qt objects go while the
    // application object still exists. The options are moved from and must not be read below.
    DevSim devsim(std::move(options));
    if (const int failed = devsim.start(); failed != 0)
        return failed;
    const int rc = app->exec();
    devsim.stop();
    return rc;
}
