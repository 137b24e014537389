/*
 * Collects the next animal's session, id and weight and makes it current once the entries pass the
 * checks. Return moves from field to field and, from the weight, ends in back(), as the OK button
 * does. tryToClose decides whether the entries will do and calls accepted(), which publishes the
 * animal, resets its counts and records the id as used. The two validators keep the typed numbers
 * in the form the settings store.
 */
#include "CarcassMeritDialog.h"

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
#include <QLocale>
#include <QPushButton>

// Used as a set: tryToClose tests only whether the key is present. The key's order is id first,
// then session.
QHash<QPair<QString, QString>, bool> CarcassMeritDialog::usedPatientIDs;

namespace {
constexpr auto kApply = Ctl_MsgPayload::APPLY_NORMAL;

// Numbers as the settings store them: a point for decimals, and no comma
// anywhere (the C locale would take one as a group separator).
QLocale plainNumbers()
{
    QLocale locale = QLocale::c();
    locale.setNumberOptions(QLocale::RejectGroupSeparator | QLocale::OmitGroupSeparator);
    return locale;
}
} // namespace

AllowEmptyDoubleValidator::AllowEmptyDoubleValidator(QObject *parent) : QDoubleValidator(parent)
{
    setLocale(plainNumbers());
    // Standard notation rules out exponents such as "1e3".
    setNotation(QDoubleValidator::StandardNotation);
}

QValidator::State AllowEmptyDoubleValidator::validate(QString &input, int &pos) const
{
    // The base class calls empty input Intermediate, and QLineEdit emits returnPressed only for
    // acceptable input. Without this, Return in an empty weight field would not reach back().
    if (input.isEmpty())
        return Acceptable;
    return QDoubleValidator::validate(input, pos);
}

DisallowEmptyIntValidator::DisallowEmptyIntValidator(int minimum, int maximum, QObject *parent)
    : QIntValidator(minimum, maximum, parent)
{
    setLocale(plainNumbers());
}

QValidator::State DisallowEmptyIntValidator::validate(QString &input, int &pos) const
{
    // The field may be emptied while a new number is typed, but Return is not taken as finishing
    // the entry until a number is there.
    if (input.isEmpty())
        return Intermediate;
    return QIntValidator::validate(input, pos);
}

void DisallowEmptyIntValidator::limitsChanged(Cfg_Settings::SettingLimits limits)
{
    setRange(limits.minimum(), limits.maximum());
}

CarcassMeritDialog::CarcassMeritDialog()
    : SmartDialog(QStringLiteral("Carcass Merit"), DialogField::OPAQUE, false, true)
{
    m_session = AddField(new LineEditField(
        QStringLiteral("Scan Session"), Settings::value(Cfg_Settings::CARCASS_SCAN_SESSION).toString()));
    m_id = AddField(new LineEditField(QStringLiteral("ID"), QString()));
    m_weight = AddField(new LineEditField(QStringLiteral("Weight"), QString()));
    // The line edit is the validator's parent and so deletes it.
    if (m_weight)
        m_weight->lineEdit()->setValidator(new AllowEmptyDoubleValidator(m_weight->lineEdit()));
    ButtonField *ok = AddField(new ButtonField({QStringLiteral("OK")}, false));

    Settings::monitor(Cfg_Settings::NEW_RFID_TAG, this, SLOT(newRfidTag(QString)), false);

    if (m_session)
        connect(m_session->lineEdit(), &QLineEdit::returnPressed, this, &SmartDialog::SelectNextField);
    if (m_id)
        connect(m_id->lineEdit(), &QLineEdit::returnPressed, this, &SmartDialog::SelectNextField);
    if (m_weight)
        connect(m_weight->lineEdit(), &QLineEdit::returnPressed, this, &CarcassMeritDialog::back);
    if (ok && !ok->buttons().isEmpty())
        connect(ok->buttons().at(0), &QPushButton::clicked, this, &CarcassMeritDialog::back);

    insertSoftKey(Veltrin::SoftKeyColumns() + Veltrin::SoftKeyRows() - 3,
        new SignalSoftKey(QStringLiteral("Setup"), this, SLOT(showSetupDialog(int))));
    setFocus();
}

bool CarcassMeritDialog::Install(const int &index)
{
    if (!SmartDialog::Install(index, true))
        return false;
    setFocus();
    return true;
}

void CarcassMeritDialog::setFocus()
{
    // With a session already set, the focus goes on to the ID, the first entry that differs for
    // the next animal. Without one it stays where the base class put it.
    SmartDialog::setFocus();
    if (m_id && !Settings::value(Cfg_Settings::CARCASS_SCAN_SESSION).toString().isEmpty())
        m_id->setFocus();
}

// More than a question: on success it also accepts the entries. accepted() records the id, so a
// second call with the same entries would be refused as already in use.
bool CarcassMeritDialog::tryToClose()
{
    const QString session = m_session ? m_session->value() : QString();
    const QString id = m_id ? m_id->value() : QString();
    // A missing session or id is answered by the error sound alone; the cases below show a
    // message.
    if (session.isEmpty() || id.isEmpty()) {
        VeltrinApplication::setAudio(AUDIO_ERROR);
        VeltrinApplication::playAudio();
        return false;
    }
    // Holds one message. When the weight is missing and the id is used too, the later check
    // overwrites the first, so the id is what gets reported.
    QString error;
    if (Settings::value(Cfg_Settings::CARCASS_MERIT_REQUIRED_WEIGHT).toString().toLower().contains(u"yes")
        && (!m_weight || m_weight->value().isEmpty()))
        error = QStringLiteral("Weight is required");
    // The same id may return in another session: after "12" in session "A", "12" in "B" passes,
    // but "12" in "A" again does not.
    if (usedPatientIDs.contains({id, session}))
        error = QStringLiteral("Patient ID ") + id + QStringLiteral(" already in use!");
    if (!error.isEmpty()) {
        if (MessageDialog *message = MessageDialog::createError(error, QStringLiteral("ERROR!")))
            message->setCloseOnReturn(false);
        return false;
    }
    accepted();
    return true;
}

void CarcassMeritDialog::accepted()
{
    const QString session = m_session ? m_session->value() : QString();
    const QString id = m_id ? m_id->value() : QString();
    SaveTarget::chooseAnimal({session, id, m_weight ? m_weight->value() : QString(), QString()});
    // All three start at 0, so the first picture of each kind is number 1. They are written after
    // the animal is chosen, replacing the -1 that CarcassWorkflow sets when a session is cleared.
    Settings::setValue(Cfg_Settings::CARCASS_MERIT_P_NUMBER, 0, kApply);
    Settings::setValue(Cfg_Settings::CARCASS_MERIT_R_NUMBER, 0, kApply);
    Settings::setValue(Cfg_Settings::CARCASS_MERIT_U_NUMBER, 0, kApply);
    usedPatientIDs.insert({id, session}, true);
}

void CarcassMeritDialog::newRfidTag(QString tag)
{
    if (!m_id)
        return;
    // Another animal's tag over the one before: the weight typed was that
    // animal's. Into an empty ID the tag is read after the weighing.
    const QString before = m_id->value();
    // Reading the tag of the same animal again, as sameTag judges it, keeps the weight.
    if (!before.isEmpty() && !PatientQuery::sameTag(before, tag) && m_weight)
        m_weight->setValue(QString());
    m_id->setValue(tag);
}

void CarcassMeritDialog::showSetupDialog(int index)
{
    auto *setup = new SmartDialog(QStringLiteral("Carcass Setup"), DialogField::OPAQUE, false, true);
    const QList<QPair<QString, Cfg_Settings::SettingId>> counts{
        {QStringLiteral("Required R Count"), Cfg_Settings::CARCASS_MERIT_REQUIRED_R_NUMBER},
        {QStringLiteral("Required U Count"), Cfg_Settings::CARCASS_MERIT_REQUIRED_U_NUMBER},
        {QStringLiteral("Required P Count"), Cfg_Settings::CARCASS_MERIT_REQUIRED_P_NUMBER}};
    for (const auto &count : counts) {
        if (auto *field = setup->AddField(new LineEditField(count.second, count.first, true))) {
            const Cfg_Settings::SettingLimits limits = Settings::limits(count.second);
            // Starts with the limits of this moment; the monitor below passes later changes to
            // limitsChanged, so the open field follows them.
            auto *validator = new DisallowEmptyIntValidator(limits.minimum(), limits.maximum(), field->lineEdit());
            Settings::monitorLimits(count.second, validator, SLOT(limitsChanged(Cfg_Settings::SettingLimits)));
            field->lineEdit()->setValidator(validator);
        }
    }
    // tryToClose looks for "yes" in this setting in any letter case, so a reworded option has to
    // keep that word.
    setup->AddField(new EnumField(Cfg_Settings::CARCASS_MERIT_REQUIRED_WEIGHT, QStringLiteral("Weight Required:"),
        {QStringLiteral("Yes"), QStringLiteral("No")}));
    // CarcassWorkflow::incrementCount puts this between the animal id and the kind letter of a
    // picture's file name.
    setup->AddField(new EnumField(Cfg_Settings::CARCASS_MERIT_FILE_DELIMITER, QStringLiteral("File delimiter:"),
        {QStringLiteral("."), QStringLiteral("_")}));
    setup->Install(index, true);
}

void CarcassMeritDialog::back()
{
    // A refused close leaves the dialog open with its entries. Deletion is deferred because this
    // slot runs from a signal of the dialog's own button or line edit, which must outlive the
    // call.
    if (close(false))
        deleteLater();
}
