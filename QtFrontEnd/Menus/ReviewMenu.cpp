#include "ReviewMenu.h"

#include "AnnotateMenu.h"
#include "BMModeMenu.h"
#include "ButtonBar.h"
#include "CaliperMenu.h"
#include "Ctl_MgrIf.h"
#include "GenericDopplerMenu.h"
#include "MenuSoftKey.h"
#include "MyDialog.h"
#include "QuickSelectPatientDialog.h"
#include "Settings.h"
#include "SignalSoftKey.h"
#include "SmartDialog.h"
#include "VeltrinApplication.h"
#include "VideoPane.h"

ReviewMenu::ReviewMenu(bool noMeasuring, QString path)
    : SoftKeyBar(true), m_noMeasuring(noMeasuring), m_path(std::move(path))
{
    // The overlays of a mode menu under this one belong to live scanning,
    // not to the stored file.
    if (ButtonBar *bar = ButtonBar::Instance()) {
        m_doppler = bar->Find<GenericDopplerMenu>();
        m_bmMode = bar->Find<BMModeMenu>();
    }
    if (m_doppler)
        m_doppler->setDrawingVisible(false);
    if (m_bmMode)
        m_bmMode->setDrawingVisible(false);

    if (!m_noMeasuring) {
        add(new MenuSoftKey<AnnotateMenu>(QStringLiteral("Annotate")));
        add(new MenuSoftKey<CaliperMenu>(QStringLiteral("Caliper")));
    }
    // The dual view shows the file beside live scanning; a move would take
    // it from under the half that shows it.
    if (!m_path.isEmpty() && Settings::viewMode() != QDM_VIEW_MODE_DUAL) {
        add(new SignalSoftKey(QStringLiteral("Move File"), this, SLOT(moveFile())));
        add(new SignalSoftKey(QStringLiteral("Copy File"), this, SLOT(copyFile())));
    }
    bool tagged = false;
    const Qdm_ScreenLocation_t location =
        VideoPane::Instance() ? VideoPane::Instance()->focusLocation() : QDM_SCREEN_LOCATION_WHOLE;
    if (Ctl_MgrIf::Instance()->sourceHasAudioTag(location, tagged) == CPF_OK && tagged)
        add(new RKey_Memo);
}

ReviewMenu::ReviewMenu(bool noMeasuring) : ReviewMenu(noMeasuring, QString())
{
}

ReviewMenu::~ReviewMenu()
{
    Settings::setViewMode(QDM_VIEW_MODE_SINGLE, Settings::fullscreen(), false);
    Ctl_MgrIf::Instance()->setSource(QDM_SCREEN_LOCATION_WHOLE, QDM_SOURCE_LIVE, nullptr, false, false, true);
    // The review browser hid itself while the file showed.
    if (ButtonBar *bar = ButtonBar::Instance()) {
        if (SmartDialog *dialog = bar->Find<SmartDialog>();
            dialog && dialog->dialogWindow() && dialog->dialogWindow()->isHidden())
            dialog->dialogWindow()->show();
    }
    if (m_doppler)
        m_doppler->setDrawingVisible(true);
    if (m_bmMode)
        m_bmMode->setDrawingVisible(true);
}

void ReviewMenu::choosePatient(const QString &action)
{
    auto *dialog = new QuickSelectPatientDialog(action, m_path);
    if (!dialog->Install(-1, true))
        dialog->deleteLater();
}

void ReviewMenu::moveFile()
{
    choosePatient(QStringLiteral("Move File"));
}

void ReviewMenu::copyFile()
{
    choosePatient(QStringLiteral("Copy File"));
}

RKey_Memo::RKey_Memo() : SoftKey(QStringLiteral("Memo"), SoftKey::PLAIN_KEY)
{
}

void RKey_Memo::clicked()
{
    Ctl_MgrIf::Instance()->playAudioTag(QDM_SCREEN_LOCATION_WHOLE);
    // The memo is the sound of this press: no key click over it.
    VeltrinApplication::setAudio(AUDIO_INVALID);
}
