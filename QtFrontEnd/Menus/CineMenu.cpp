#include "CineMenu.h"

#include "ButtonBar.h"
#include "Ctl_MgrIf.h"
#include "ProcessingDialog.h"
#include "SaveCompletion.h"
#include "SaveFileDialog.h"
#include "Settings.h"

#include <string>

CineMenu::CineMenu() : SoftKeyBar(true)
{
    add(new CKey_PlayPause(*this));
    add(new CKey_Save(*this));
}

CineMenu::~CineMenu()
{
    // Off the stack before the freeze key's setting is written: whoever
    // follows that setting may close handlers, and must not meet this one.
    ButtonBar::Instance()->ReleaseButtons(this);
    Settings::setScanningFreeze(0);
    // The freeze key toggles its setting. Left at "frozen" over live
    // scanning, the next press would only clear it and the image would
    // stay live.
    Settings::setValue(Cfg_Settings::FREEZE_BUTTON, false);
}

void CineMenu::playPause()
{
    m_playing = !m_playing;
    // The request's flag means "stop": false starts playback.
    Ctl_MgrIf::Instance()->cineloopPlay(!m_playing);
    refresh();
}

void CineMenu::saveCine()
{
    m_playing = false;
    Ctl_MgrIf::Instance()->cineloopPlay(true);
    ButtonBar::Instance()->RefreshButtonNames();

    int result = -1;
    std::string fileName;
    const int status = Ctl_MgrIf::Instance()->cineloopSave(result, fileName);
    // No answer counts as a refusal as much as a refused save does; either
    // is reported, and nothing follows it.
    const QString name = fileName.empty() ? QStringLiteral("cineloop") : QString::fromStdString(fileName);
    if (!SaveCompletion::start(status != CPF_OK ? status : result, name))
        return;

    auto *progress = new ProcessingDialog("Flushing cineloop to disk.", 10, &SaveCompletion::poll, false, QString());
    if (!progress->Install(getIndex(), true)) {
        progress->deleteLater();
        return;
    }
    m_saving = progress;
    connect(progress, &QObject::destroyed, this, &CineMenu::processingDialogClosed);
    // A cine menu closed while the loop is flushed takes the progress with
    // it; no save dialog follows then.
    connect(this, &QObject::destroyed, progress, &QObject::deleteLater);
}

void CineMenu::processingDialogClosed()
{
    // A failed or stalled flush was reported; there is no clip to save.
    if (!SaveCompletion::completed())
        return;
    auto *dialog = new SaveFileDialog(SaveFileDialog::SAVE_VIDEO);
    if (!dialog->Install(-1, true)) {
        dialog->deleteLater();
        return;
    }
    m_saving = dialog;
}

CKey_PlayPause::CKey_PlayPause(CineMenu &menu) : SoftKey(QStringLiteral("Play/Pause"), SoftKey::PLAIN_KEY), m_menu(menu)
{
}

QString CKey_PlayPause::getName() const
{
    return m_menu.playing() ? QStringLiteral("Pause Cine") : QStringLiteral("Play Cine");
}

void CKey_PlayPause::clicked()
{
    m_menu.playPause();
}

CKey_Save::CKey_Save(CineMenu &menu) : SoftKey(QStringLiteral("Save Cine"), SoftKey::PLAIN_KEY), m_menu(menu)
{
}

void CKey_Save::clicked()
{
    m_menu.saveCine();
}
