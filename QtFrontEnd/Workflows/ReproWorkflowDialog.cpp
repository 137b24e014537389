/*
 * Asks for the session and the animal, and passes them on when the entry is accepted. Return walks
 * through the fields, and the last field and the OK button both end in back, which asks the dialog
 * to close. tryToClose turns away incomplete entries and IDs already taken, and otherwise calls
 * accepted, which makes the animal current through SaveTarget and remembers the pair. That memory
 * is static, so it outlives each dialog and is shared by the next one.
 */
#include "ReproWorkflowDialog.h"

#include "ButtonField.h"
#include "EnumField.h"
#include "LineEditField.h"
#include "MessageDialog.h"
#include "PatientQuery.h"
#include "SaveTarget.h"
#include "Settings.h"
#include "SignalSoftKey.h"
#include "Veltrin.h"
#include "VeltrinApplication.h"

#include <QLineEdit>
#include <QPushButton>

// The key order is animal first, session second. tryToClose and accepted must build it alike, or a
// repeated ID passes unnoticed.
QHash<QPair<QString, QString>, bool> ReproWorkflowDialog::usedPatientIDs;

namespace {
// Not the opposite of secondTagDisabled: a text with neither "on" nor "off" makes both false. Then
// there is no second field, and Return on the animal moves to the next field instead of closing.
bool secondTagEnabled()
{
    return Settings::value(Cfg_Settings::SECOND_TAG_ENABLED).toString().toLower().contains(u"on");
}
bool secondTagDisabled()
{
    return Settings::value(Cfg_Settings::SECOND_TAG_ENABLED).toString().toLower().contains(u"off");
}
} // namespace

ReproWorkflowDialog::ReproWorkflowDialog()
    : SmartDialog(QStringLiteral("Repro Workflow"), DialogField::OPAQUE, false, true)
{
    // Return is used to step through the fields by the connections below, so it must not close the
    // dialog by itself.
    setCloseOnReturn(false);
    m_session = AddField(new LineEditField(
        QStringLiteral("Scan Session"), Settings::value(Cfg_Settings::CARCASS_SCAN_SESSION).toString()));
    m_animal = AddField(new LineEditField(QStringLiteral("Animal ID"), QString()));
    // Without second tags the member stays null, which is why each later use tests it.
    if (secondTagEnabled())
        m_secondTag = AddField(new LineEditField(QStringLiteral("Second Tag"), QString()));
    ButtonField *ok = AddField(new ButtonField({QStringLiteral("OK")}, false));

    Settings::monitor(Cfg_Settings::NEW_RFID_TAG, this, SLOT(newRfidTag(QString)), false);

    if (m_session)
        connect(m_session->lineEdit(), &QLineEdit::returnPressed, this, &SmartDialog::SelectNextField);
    if (m_animal) {
        // With second tags off the animal's ID is the last entry, and Return on it tries to finish
        // the dialog.
        if (secondTagDisabled())
            connect(m_animal->lineEdit(), &QLineEdit::returnPressed, this, &ReproWorkflowDialog::back);
        else
            connect(m_animal->lineEdit(), &QLineEdit::returnPressed, this, &SmartDialog::SelectNextField);
    }
    if (m_secondTag)
        connect(m_secondTag->lineEdit(), &QLineEdit::returnPressed, this, &ReproWorkflowDialog::back);
    if (ok && !ok->buttons().isEmpty())
        connect(ok->buttons().at(0), &QPushButton::clicked, this, &ReproWorkflowDialog::back);

    insertSoftKey(Veltrin::SoftKeyColumns() + Veltrin::SoftKeyRows() - 3,
        new SignalSoftKey(QStringLiteral("Setup"), this, SLOT(showSetupDialog(int))));
    setFocus();
}

bool ReproWorkflowDialog::Install(const int &index)
{
    if (!SmartDialog::Install(index, true))
        return false;
    // Repeated after a successful install, since the constructor's call ran before the dialog was
    // installed.
    setFocus();
    return true;
}

void ReproWorkflowDialog::setFocus()
{
    SmartDialog::setFocus();
    // With a session already stored, the next entry needed is the animal; otherwise the choice of
    // the base class stands. The stored setting is asked, not the text in the field.
    if (m_animal && !Settings::value(Cfg_Settings::CARCASS_SCAN_SESSION).toString().isEmpty())
        m_animal->setFocus();
}

// The gate before an animal becomes current: false keeps the entry from being accepted, and
// accepted runs only after both tests have passed.
bool ReproWorkflowDialog::tryToClose()
{
    const QString session = m_session ? m_session->value() : QString();
    const QString animal = m_animal ? m_animal->value() : QString();
    if (session.isEmpty() || animal.isEmpty()) {
        VeltrinApplication::setAudio(AUDIO_ERROR);
        VeltrinApplication::playAudio();
        return false;
    }
    // After "12" was accepted in session "North", "12" is refused there but still free in session
    // "South".
    if (usedPatientIDs.contains({animal, session})) {
        if (MessageDialog *message = MessageDialog::createError(
                QStringLiteral("Patient ID ") + animal + QStringLiteral(" already in use!"), QStringLiteral("ERROR!")))
            message->setCloseOnReturn(false);
        return false;
    }
    accepted();
    return true;
}

// Checks nothing itself, though it is a public slot: a caller other than tryToClose must first
// make sure that both texts are filled and the pair is unused.
void ReproWorkflowDialog::accepted()
{
    const QString session = m_session ? m_session->value() : QString();
    const QString animal = m_animal ? m_animal->value() : QString();
    // The animal's own second tag, or none: never the animal's before.
    const QString secondTag = secondTagEnabled() && m_secondTag ? m_secondTag->value() : QString();
    SaveTarget::chooseAnimal({session, animal, QString(), secondTag});
    usedPatientIDs.insert({animal, session}, true);
}

void ReproWorkflowDialog::newRfidTag(QString tag)
{
    if (!m_animal)
        return;
    // Another animal's tag over the one before: the second tag typed was
    // that animal's. Into an empty ID the tag is read after the typing.
    const QString before = m_animal->value();
    // The old ID has to be read before it is overwritten. With "A12" in the field, the tag "B34"
    // empties the second tag; reading the tag of "A12" again keeps it.
    if (!before.isEmpty() && !PatientQuery::sameTag(before, tag) && m_secondTag)
        m_secondTag->setValue(QString());
    m_animal->setValue(tag);
}

void ReproWorkflowDialog::showSetupDialog(int index)
{
    auto *setup = new SmartDialog(QStringLiteral("Workflow Setup"), DialogField::OPAQUE, false, true);
    // "Image" and "Video" are the stored values. addValue compares with "video" regardless of
    // case, so a renamed choice has to be changed there too.
    setup->AddField(new EnumField(Cfg_Settings::REPRO_IMG_VIDEO, QStringLiteral("Store Repro Data"),
        {QStringLiteral("Image"), QStringLiteral("Video")}));
    const QList<QPair<QString, Cfg_Settings::SettingId>> names{
        {QStringLiteral("Group 1 Name"), Cfg_Settings::REPRO_WORKFLOW_1},
        {QStringLiteral("Group 2 Name"), Cfg_Settings::REPRO_WORKFLOW_2},
        {QStringLiteral("Group 3 Name"), Cfg_Settings::REPRO_WORKFLOW_3},
        {QStringLiteral("Group 4 Name"), Cfg_Settings::REPRO_WORKFLOW_4},
        {QStringLiteral("B Name"), Cfg_Settings::REPRO_WORKFLOW_B},
        {QStringLiteral("O Name"), Cfg_Settings::REPRO_WORKFLOW_O}};
    // These names are what addValue puts into file names and rows, so a change shows from the next
    // animal classified.
    for (const auto &name : names)
        setup->AddField(new LineEditField(name.second, name.first, true));
    setup->Install(index, true);
}

// Runs inside a signal of the dialog's own line edit or button, so the dialog is deleted later:
// deleting it here would destroy the sender while it is still emitting. When the close is refused,
// the dialog stays with its entries.
void ReproWorkflowDialog::back()
{
    if (close(false))
        deleteLater();
}
