/*
 * Turns single key presses into numbered pictures of the current animal. R, U and P each raise a
 * count held in the settings and store a screenshot named after the animal, the kind and the new
 * count; N compares the counts with the required ones and opens CarcassMeritDialog for the next
 * animal. That dialog sets the counts to 0 on acceptance, and clearing the session sets them to
 * -1. A key handler returns true to consume its key, so a refused key beeps and goes no further.
 */
#include "CarcassWorkflow.h"

#include "ButtonBar.h"
#include "CarcassMeritDialog.h"
#include "CpfLog.h"
#include "GiveWay.h"
#include "KeyContainer.h"
#include "MessageDialog.h"
#include "Settings.h"
#include "VeltrinApplication.h"
#include "VideoPane.h"
#include "WorkflowStatusLabel.h"

#include <QLocale>

CarcassWorkflow::CarcassWorkflow(QObject *parent) : BaseWorkflow(QStringLiteral("Carcass"), parent)
{
    registerKeyCallback(KeyContainer::Key_Save, &CarcassWorkflow::handleSaveKey);
    registerKeyCallback(KeyContainer::Key_Auto, &CarcassWorkflow::rejectKey);
    registerKeyCallback(Qt::Key_N, &CarcassWorkflow::nextAnimal);
    registerKeyCallback(Qt::Key_R, &CarcassWorkflow::incrementR);
    registerKeyCallback(Qt::Key_U, &CarcassWorkflow::incrementU);
    registerKeyCallback(Qt::Key_P, &CarcassWorkflow::incrementP);

    Settings::monitor(Cfg_Settings::CARCASS_SAVE_BUTTON_ENABLE, this, SLOT(handleSaveEnableChange(QString)), true);
    Settings::monitor(Cfg_Settings::PATIENT_WEIGHT, this, SLOT(handleWeightChange(QString)), true);
    Settings::monitor(Cfg_Settings::CARCASS_SCAN_SESSION, this, SLOT(handleSessionChange(QString)), false);
}

void CarcassWorkflow::addSideBarRows()
{
    // Threshold 0 ties in with handleSessionChange: the -1 it writes hides these rows, and the 0
    // of a new animal shows them again. The animal count below appears from 1.
    addLabel(QStringLiteral("R"), Cfg_Settings::CARCASS_MERIT_R_NUMBER, 0);
    addLabel(QStringLiteral("U"), Cfg_Settings::CARCASS_MERIT_U_NUMBER, 0);
    addLabel(QStringLiteral("P"), Cfg_Settings::CARCASS_MERIT_P_NUMBER, 0);
    // The panel may be made long after the last weight change, whose signal it then missed;
    // m_weightText supplies the text to start with.
    addLabel(QString(), this, SIGNAL(updateWeightLabel(QString)), m_weightText, QVariant(QString()));
    addLabel(QStringLiteral("#"), Cfg_Settings::CARCASS_MERIT_ANIMAL_COUNT, 1);
}

bool CarcassWorkflow::setRfidTag(const QString &)
{
    // The tag is not passed on, as the dialog watches NEW_RFID_TAG itself. The tag counts as taken
    // even when the dialog is already open and showDialog makes no new one.
    showDialog<CarcassMeritDialog>(true);
    return true;
}

bool CarcassWorkflow::handleSaveKey()
{
    // Not consumed, so the key goes on to whatever else handles it.
    if (m_saveAllowed)
        return false;
    VeltrinApplication::setAudio(AUDIO_ERROR);
    return true;
}

bool CarcassWorkflow::rejectKey()
{
    VeltrinApplication::setAudio(AUDIO_ERROR);
    return true;
}

// Both arrays must be in the order R, U, P, as nextAnimal builds them. Counts of 2, 0, 1 against
// required 2, 1, 3 give "0/1 U, 1/3 P"; an empty result means nothing is short.
QString CarcassWorkflow::shortCounts(const int (&counts)[3], const int (&required)[3])
{
    static const char *const kinds[3] = {"R", "U", "P"};
    QStringList parts;
    for (int i = 0; i < 3; ++i) {
        if (counts[i] < required[i])
            parts << QStringLiteral("%1/%2 %3").arg(counts[i]).arg(required[i]).arg(QLatin1String(kinds[i]));
    }
    return parts.join(QStringLiteral(", "));
}

bool CarcassWorkflow::nextAnimal()
{
    const int required[3] = {Settings::value(Cfg_Settings::CARCASS_MERIT_REQUIRED_R_NUMBER).toInt(),
        Settings::value(Cfg_Settings::CARCASS_MERIT_REQUIRED_U_NUMBER).toInt(),
        Settings::value(Cfg_Settings::CARCASS_MERIT_REQUIRED_P_NUMBER).toInt()};
    const int counts[3] = {Settings::value(Cfg_Settings::CARCASS_MERIT_R_NUMBER).toInt(),
        Settings::value(Cfg_Settings::CARCASS_MERIT_U_NUMBER).toInt(),
        Settings::value(Cfg_Settings::CARCASS_MERIT_P_NUMBER).toInt()};
    const QString missing = shortCounts(counts, required);
    // Without a session the counts belong to no animal, so a shortfall is not asked about. With
    // one it is only a warning, which the user may override.
    if (isScanSessionValid(false) && !missing.isEmpty()) {
        VeltrinApplication::setAudio(AUDIO_ERROR);
        if (!MessageDialog::askWarning(QStringLiteral("Have %1").arg(missing), QStringLiteral("Continue anyway?")))
            return true;
        // The question waits in its own event loop: the exam type may have
        // switched the workflow off meanwhile, and its animals with it.
        if (!isEnabled())
            return true;
    }
    showDialog<CarcassMeritDialog>(true);
    return true;
}

bool CarcassWorkflow::incrementR()
{
    return incrementCount(QStringLiteral("R"), Cfg_Settings::CARCASS_MERIT_R_NUMBER);
}

bool CarcassWorkflow::incrementU()
{
    return incrementCount(QStringLiteral("U"), Cfg_Settings::CARCASS_MERIT_U_NUMBER);
}

bool CarcassWorkflow::incrementP()
{
    return incrementCount(QStringLiteral("P"), Cfg_Settings::CARCASS_MERIT_P_NUMBER);
}

bool CarcassWorkflow::incrementCount(const QString &kind, Cfg_Settings::SettingId countSetting)
{
    // Refusals return true as well: the key belongs to this workflow even when no picture can be
    // taken.
    if (!isScanSessionValid(true))
        return true;
    // Without an animal id the name would be a hidden file such as ".R1.jpg".
    if (Settings::value(Cfg_Settings::PATIENT_ID).toString().isEmpty()) {
        VeltrinApplication::setAudio(AUDIO_ERROR);
        return true;
    }
    // The raised count becomes the picture's number. With a count of 2, kind "R" and delimiter "_"
    // the name is "_R3.jpg", and for animal "A12" the file becomes "A12_R3.jpg".
    const int n = Settings::adjustValue(countSetting, 1);
    const QString name = QStringLiteral("%1%2%3.jpg")
                             .arg(Settings::value(Cfg_Settings::CARCASS_MERIT_FILE_DELIMITER).toString(), kind)
                             .arg(n);
    // The separator is empty but must not be null: a null one would leave the animal id out, and
    // pictures of different animals would share names.
    const QString path = getAbsoluteFilePath(name, QStringLiteral(""));
    // Has to come before saveImage, which captures the image area.
    if (VideoPane *pane = VideoPane::Instance())
        pane->HideCursor();
    if (!saveImage(path))
        CPF_LOG(ERROR, "CarcassWorkflow") << "Failed to save screenshot to " << path;
    return true;
}

void CarcassWorkflow::handleWeightChange(QString weight)
{
    // Typed as a decimal number; anything below one (or no number) hides the row.
    bool isNumber = false;
    const double value = QLocale::c().toDouble(weight.trimmed(), &isNumber);
    // Written as a negated comparison so that a NaN, for which every comparison is false, hides
    // the row too. "0.5" hides it, "1" shows it.
    if (!isNumber || !(value >= 1.0))
        m_weightText = QString();
    else
        m_weightText =
            QStringLiteral("%1 %2").arg(weight.trimmed(), Settings::value(Cfg_Settings::WEIGHT_UNITS).toString());
    Q_EMIT updateWeightLabel(m_weightText);
}

void CarcassWorkflow::handleSessionChange(QString session)
{
    // Only a cleared session matters here; for a new one CarcassMeritDialog::accepted sets the
    // counts.
    if (!session.isEmpty())
        return;
    for (const Cfg_Settings::SettingId count : {Cfg_Settings::CARCASS_MERIT_P_NUMBER,
             Cfg_Settings::CARCASS_MERIT_R_NUMBER, Cfg_Settings::CARCASS_MERIT_U_NUMBER})
        Settings::setValue(count, -1, Ctl_MsgPayload::APPLY_NORMAL);
}

void CarcassWorkflow::closeDialogs()
{
    // Through the one door: a message over the dialog stays, and what the
    // vet typed into it is named.
    GiveWay(QStringLiteral("Closed with the carcass merit workflow")).forDialog([](const MenuButtonHandler &h) {
        // Limits the closing to this workflow's own entry dialog. BaseWorkflow::setEnabled gets
        // here when the workflow is switched off.
        return dynamic_cast<const CarcassMeritDialog *>(&h) != nullptr;
    });
}

void CarcassWorkflow::handleSaveEnableChange(QString value)
{
    // The whole value must be "on", in any letter case. Anything else, an empty value included,
    // makes handleSaveKey refuse the key.
    m_saveAllowed = value.compare(u"on", Qt::CaseInsensitive) == 0;
    CPF_LOG(DEBUG, "CarcassWorkflow") << "Saving during carcass workflow " << (m_saveAllowed ? "enabled" : "disabled");
}
