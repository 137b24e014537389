/*
 * Builds the unit the image benchmarks measure on, one stage after the other, and then hands over
 * to Google Benchmark. Each stage that fails prints its reason and leaves the constructor early,
 * so m_ok stays false and later members stay null. Callers therefore check ok() before they use
 * controlManager() or pane(), or call run().
 */
#include "ImageAreaBench.h"

#include "Settings.h"
#include "Veltrin.h"
#include "VeltrinPlatform.h"
#include "VideoPane.h"
#include "mainwindow.h"

#include <QFile>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <unistd.h>

ImageAreaBench::ImageAreaBench(int &argc, char **argv, const char *name)
{
    qputenv("VELTRIN_ROOT", QFile::encodeName(m_root.path()));
    m_env = std::make_unique<sim::BootEnvironment>(m_root.path());
    if (!m_env->install() || !m_env->set(QStringLiteral("modelId"), QStringLiteral("ZOL3"))) {
        fprintf(stderr, "%s: the device root cannot be set up\n", name);
        return;
    }
    // The process number keeps the shared-memory names of two runs apart.
    qputenv("VELTRIN_SHM_PREFIX", QByteArray(name) + '_' + QByteArray::number(getpid()) + '_');
    m_pipeline = std::make_unique<sim::VideoPipelineSim>(800, 600);
    if (!m_pipeline->createBuffers()) {
        fprintf(stderr, "%s: the overlay buffers cannot be made\n", name);
        return;
    }
    // Has to come before the QApplication, which picks its platform while it is constructed.
    VeltrinPlatform::makeDefault(argc, argv, QSize(800, 600));
    m_app = std::make_unique<QApplication>(argc, argv);
    m_cm = std::make_unique<sim::ControlManagerSim>();
    if (m_cm->start() != CPF_OK) {
        fprintf(stderr, "%s: port %u is taken\n", name, unsigned(sim::ControlManagerSim::PORT));
        return;
    }
    m_cm->setPushAfterSet(false);
    Settings::setHost(CPF_LOOPBACK_HOST);
    // A pointer move reads the keyboard backlight's timeout. Read now, not
    // first in the middle of a benchmark: the stand-in, still recording the
    // flood of an earlier benchmark, may drop that one awaited request, and
    // the move then waits out the 30 s reply timeout.
    Settings::value(Cfg_Settings::KEYBOARD_BACKLIGHT_TIMEOUT);

    MainWindow *window = MainWindow::Instance();
    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    // UltraSoundY() is 30, so the pane starts 30 pixels down; the stretch below takes the spare
    // height and keeps it there.
    layout->setContentsMargins(0, Veltrin::UltraSoundY(), 0, 0);
    m_pane = VideoPane::Instance();
    m_pane->setFixedSize(Veltrin::UltraSoundWidth(), Veltrin::UltraSoundHeight());
    layout->addWidget(m_pane, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addStretch(1);
    window->setCentralWidget(central);
    window->setGeometry(0, 0, 800, 600);
    window->show();
    // Showing the window posts events that can post more, so several rounds run here, before any
    // timing starts.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    m_ok = true;
}

ImageAreaBench::~ImageAreaBench()
{
    if (m_pipeline)
        m_pipeline->removeBuffers();
}

int ImageAreaBench::run(int &argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
