#pragma once

class QTemporaryDir;

namespace sim {
class ControlManagerSim;
}

// The unit a widget benchmark runs on, in two steps around its QApplication.
// Both print why they failed, under the benchmark's name.

// Before the QApplication: root as the device root, whose boot environment
// names the ZOL3 model, and the offscreen platform.
bool prepareWidgetBench(const QTemporaryDir &root, const char *name);
// After it: the control-manager stand-in on its fixed port, answering writes
// without pushes. The caller connects the settings facade (Settings::setHost)
// once it has scripted the stand-in.
bool startBenchControlManager(sim::ControlManagerSim &cm, const char *name);
