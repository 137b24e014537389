#include "WidgetBench.h"

#include "BootEnvironment.h"
#include "ControlManagerSim.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

bool prepareWidgetBench(const QTemporaryDir &root, const char *name)
{
    qputenv("VELTRIN_ROOT", QFile::encodeName(root.path()));
    // QApplication reads this variable while it is constructed; set later, it would have no
    // effect.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const sim::BootEnvironment env(root.path());
    // The checks stop at the first failure, so nothing is installed without a valid temporary
    // folder.
    if (!root.isValid() || !env.install() || !env.set(QStringLiteral("modelId"), QStringLiteral("ZOL3"))) {
        std::fprintf(stderr, "%s: the device root cannot be set up\n", name);
        return false;
    }
    return true;
}

bool startBenchControlManager(sim::ControlManagerSim &cm, const char *name)
{
    if (cm.start() != CPF_OK) {
        std::fprintf(stderr, "%s: port %u is taken\n", name, unsigned(sim::ControlManagerSim::PORT));
        return false;
    }
    cm.setPushAfterSet(false);
    return true;
}
