#include "TrainingScreen.h"

#include "ButtonBar.h"
#include "Ctl_MgrIf.h"
#include "DeviceRoot.h"
#include "MessageDialog.h"
#include "SignalSoftKey.h"
#include "Veltrin.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString kTrainingRoot = QStringLiteral("/usr/local/veltrin/training");
const QString kError = QStringLiteral("ERROR!");

// The first clip or image the folder (a device path) lists, in the file
// system's own order; empty when there is none.
QString shownFileOf(const QString &folder)
{
    const QStringList files =
        QDir(DeviceRoot::path(folder))
            .entryList({QStringLiteral("*.avi"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")},
                QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Unsorted);
    return files.value(0);
}

QString subFolder(const QString &folder, int index)
{
    return folder + QStringLiteral("/F") + QString::number(index + 1);
}

bool isRealFolder(const QString &devicePath)
{
    const QFileInfo info(DeviceRoot::path(devicePath));
    return info.isDir() && !info.isSymLink();
}

void showStatusError(int status)
{
    MessageDialog::createError(QStringLiteral("Ctl_MgrIf::setSource returned status = %1").arg(status), kError);
}
} // namespace

TrainingScreen::TrainingScreen(const QString &folder)
    : SoftKeyBar(true), m_folder(folder.isEmpty() ? kTrainingRoot : folder), m_file(shownFileOf(m_folder))
{
    LoadFile();

    // The key in slot i always opens "F" + (i + 1), and is named after that
    // folder, whatever order the file system lists the folders in; the last
    // slot stays Back's.
    const int keys = Veltrin::SoftKeyCount() - 1;
    for (int i = 0; i < keys; ++i) {
        const QString sub = subFolder(m_folder, i);
        if (!isRealFolder(sub))
            continue;
        const QString file = shownFileOf(sub);
        // Everything from the first "." on is the extension: "a.b.avi" is "a".
        const QString label = file.isEmpty() ? QFileInfo(sub).fileName() : QFileInfo(file).baseName();
        insertSoftKey(i, new SignalSoftKey(label, this, SLOT(load(int))));
    }
}

TrainingScreen::~TrainingScreen()
{
    // The level below shows its own file again.
    ButtonBar *bar = ButtonBar::Instance();
    if (!bar)
        return;
    const QList<TrainingScreen *> levels = bar->FindAll<TrainingScreen>();
    for (auto it = levels.crbegin(); it != levels.crend(); ++it) {
        if (*it != this) {
            (*it)->LoadFile();
            return;
        }
    }
}

QString TrainingScreen::className() const
{
    return SoftKeyBar::className() + QLatin1Char(' ') + m_folder;
}

bool TrainingScreen::helpPage(QString &topic, QString &anchor) const
{
    // The keys are named after the clips, so one page serves every level.
    topic = QStringLiteral("TrainingScreen");
    anchor.clear();
    return true;
}

bool TrainingScreen::hasTrainingData()
{
    const QDir root(DeviceRoot::path(kTrainingRoot));
    return !root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden).isEmpty();
}

void TrainingScreen::LoadFile()
{
    if (m_file.isEmpty()) {
        const int status =
            Ctl_MgrIf::Instance()->setSource(QDM_SCREEN_LOCATION_WHOLE, QDM_SOURCE_LIVE, nullptr, true, false, true);
        if (status != 0)
            showStatusError(status);
        return;
    }
    const QByteArray path = (m_folder + QLatin1Char('/') + m_file).toUtf8();
    const int status = Ctl_MgrIf::Instance()->setSource(
        QDM_SCREEN_LOCATION_WHOLE, QDM_SOURCE_FILE, path.constData(), true, false, false);
    if (status == 2) {
        MessageDialog::createError(QStringLiteral("Cannot load this type of file into dual mode."), kError);
    } else if (status == 8) {
        MessageDialog::createError(
            QStringList{QStringLiteral("Unable to load AVI file. Decoder is in use. "), QString(),
                QStringLiteral(" Please stop the currently running video and try again.")},
            kError);
    } else if (status != 0) {
        showStatusError(status);
    }
}

void TrainingScreen::load(int index)
{
    auto *level = new TrainingScreen(subFolder(m_folder, index));
    if (!level->Install(index, true))
        level->deleteLater();
}
