#include "TrainingScreen.h"

#include "DeviceRoot.h"

#include <QDir>

namespace {
const char *const kTrainingRoot = "/usr/local/veltrin/training/";
} // namespace

TrainingScreen::TrainingScreen() = default;

bool TrainingScreen::hasTrainingData()
{
    const QDir root(DeviceRoot::path(QString::fromLatin1(kTrainingRoot)));
    return !root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden).isEmpty();
}
