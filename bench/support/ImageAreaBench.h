#pragma once

#include "BootEnvironment.h"
#include "ControlManagerSim.h"
#include "VideoPipelineSim.h"

#include <QApplication>
#include <QTemporaryDir>

#include <memory>

class VideoPane;

// What the image area's benchmarks run on: a ZOL3 unit under a temporary
// device root, the video pipeline's overlay buffers (every redraw is exported
// into them, as on the unit), the front end's own 800 x 600 screen, the
// control-manager stand-in on its fixed port, and the video pane where the
// screen lays it out, in the main window.
class ImageAreaBench
{
public:
    // name: the benchmark's, for its shared-memory names and messages.
    ImageAreaBench(int &argc, char **argv, const char *name);
    ~ImageAreaBench();

    // False when the unit could not be set up (the reason is printed).
    bool ok() const { return m_ok; }
    sim::ControlManagerSim &controlManager() { return *m_cm; }
    VideoPane *pane() const { return m_pane; }

    // Google Benchmark over the remaining arguments; the process's result.
    int run(int &argc, char **argv);

private:
    QTemporaryDir m_root;
    std::unique_ptr<sim::BootEnvironment> m_env;
    std::unique_ptr<sim::VideoPipelineSim> m_pipeline;
    std::unique_ptr<QApplication> m_app;
    std::unique_ptr<sim::ControlManagerSim> m_cm;
    VideoPane *m_pane = nullptr;
    bool m_ok = false;
};
