/*
 * Reads the connected probe's record from the control manager, lets it be edited field by field
 * and writes it back. The constructor fetches the record as text and builds the rows from it,
 * giving number fields their limits through addLine. The Save key runs saveAndClose, which closes
 * the dialog only after saveProbe has checked those limits and the manager has accepted the
 * record. When the record cannot be read, the dialog holds just a notice, without fields or a Save
 * key.
 */
#include "ProbeTestDialog.h"

#include "ClickableSlider.h"
#include "ComboBoxField.h"
#include "CpfLog.h"
#include "Cpf_Trace.h"
#include "Ctl_MgrIf.h"
#include "LeftRightComboBox.h"
#include "LineEditField.h"
#include "MessageDialog.h"
#include "ProcessingDialog.h"
#include "Settings.h"
#include "SignalSoftKey.h"
#include "SliderField.h"
#include "StaticTextField.h"
#include "VeltrinApplication.h"

#include <QIntValidator>
#include <QLineEdit>
#include <QSlider>

#include <climits>

namespace {

constexpr int kBacklashMaximum = 16383;
constexpr unsigned kProgressMs = 250;
// Written into the value between month and M-mode position on every save.
constexpr int kFurtherValue = 10;

// Both the read and the write of the record go to the control manager at the loopback host, on
// this machine.
Ctl_MgrIf *controlManager()
{
    return Ctl_MgrIf::Instance(CPF_LOOPBACK_HOST);
}

// A missing field, or text that is not a number, gives 0, which is why saveProbe checks the inputs
// before it calls this.
int number(const LineEditField *field)
{
    return field ? field->lineEdit()->text().toInt() : 0;
}

} // namespace

// Hours are not carried into days, and the width of 2 is only a minimum: 3661 gives 01:01:01 and
// 360000 gives 100:00:00.
QString ProbeTestDialog::runtimeText(qint64 seconds)
{
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds / 60 - hours * 60;
    const qint64 rest = seconds - (seconds / 60) * 60;
    const QChar zero(QLatin1Char('0'));
    return QStringLiteral("Total Runtime: %1:%2:%3")
        .arg(hours, 2, 10, zero)
        .arg(minutes, 2, 10, zero)
        .arg(rest, 2, 10, zero);
}

// Keeps what stands before the first '=' of each comma-separated entry: "A=1,B=2" gives A and B.
// The order matters, because the constructor uses a position in this list as the combo box index.
QStringList ProbeTestDialog::registeredNames(const QString &setting)
{
    QStringList names;
    for (const QString &entry : setting.split(QLatin1Char(',')))
        names << entry.section(QLatin1Char('='), 0, 0);
    return names;
}

ProbeTestDialog::ProbeTestDialog()
    : SmartDialog(QStringLiteral("Probe Configuration"), DialogField::OPAQUE, false, true)
{
    QString type, revision, serial, unitModel, year, month, extra, mModePos, backlash, backlashStep, runtime;
    const int status = controlManager()->getProbeFields(
        type, revision, serial, unitModel, year, month, extra, mModePos, backlash, backlashStep, runtime);

    const QStringList names = registeredNames(Settings::value(Cfg_Settings::REGISTERED_PROBES).toString());
    const int current = names.indexOf(type);
    if (current >= 0)
        cpf_trace(0, "TRACE: Current Probe %s %d\n", qPrintable(type), current);

    if (status != CPF_OK) {
        AddField(new StaticTextField(QStringLiteral("No Probe Detected!"), QStringLiteral("Settings not available.")));
        return;
    }

    m_type = AddField(
        new ComboBoxField(Cfg_Settings::INVALID, Cfg_Settings::INVALID, QStringLiteral("Probe Type:"), names, true));
    if (m_type) {
        m_type->setEditable(true);
        // A type that is not registered stays as the text to edit, so that a
        // save without a change writes it back instead of wiping it.
        if (current >= 0)
            m_type->comboBox()->setCurrentIndex(current);
        else
            m_type->comboBox()->setEditText(type);
    }
    m_unitModel = addLine(QStringLiteral("Unit/Model:"), unitModel);
    m_serial = addLine(QStringLiteral("Serial No:"), serial);
    m_year = addLine(QStringLiteral("Year:"), year, 1970, 3000);
    m_month = addLine(QStringLiteral("Month:"), month, 1, 12);
    m_revision = addLine(QStringLiteral("Revision:"), revision);
    m_mModePos = addLine(QStringLiteral("M Mode Pos:"), mModePos, 0, 255);

    // The value read is shown as it is; the step applies to moves only.
    m_backlash = AddField(new SliderField(QStringLiteral("Backlash:"), QString(), 0, kBacklashMaximum, 1));
    if (m_backlash) {
        m_backlash->newValue(backlash.toInt());
        m_backlash->slider()->setSingleStep(backlashStep.toInt());
        m_backlash->slider()->setPageStep(backlashStep.toInt());
    }
    m_backlashStep = addLine(QStringLiteral("Backlash Step:"), backlashStep, 1, 1361);
    if (m_backlashStep)
        connect(m_backlashStep->lineEdit(), &QLineEdit::editingFinished, this, &ProbeTestDialog::backlash_stepChanged);

    m_runtimeRow = AddField(new StaticTextField(runtimeText(runtime.toLongLong()), QString()));
    // Emptied, the running time would be saved as 0: it must stay a number.
    m_runtime = addLine(QStringLiteral("Edit Runtime (s):"), runtime, 0, INT_MAX);

    // SLOT turns the name into text that is looked up at run time: after renaming saveAndClose
    // this would still compile, but the key would no longer find it.
    add(new SignalSoftKey(QStringLiteral("Save"), this, SLOT(saveAndClose())));
}

// The limits apply only when maximum is not below minimum; otherwise the field takes free text.
// The validator is a child of the line edit and is deleted with it. The result can be null, so
// callers test it.
LineEditField *ProbeTestDialog::addLine(const QString &label, const QString &text, int minimum, int maximum)
{
    auto *field = AddField(new LineEditField(label, text));
    if (field && maximum >= minimum)
        field->lineEdit()->setValidator(new QIntValidator(minimum, maximum, field->lineEdit()));
    return field;
}

void ProbeTestDialog::backlash_stepChanged()
{
    if (!m_backlash || !m_backlashStep)
        return;
    const int step = m_backlashStep->lineEdit()->text().toInt();
    m_backlash->slider()->setSingleStep(step);
    m_backlash->slider()->setPageStep(step);
}

bool ProbeTestDialog::saveProbe()
{
    if (!m_type)
        return false;
    // A number its limits refuse (or none at all) would reach the probe as
    // 0: nothing is written until every field holds an acceptable one.
    for (LineEditField *field : {m_year, m_month, m_mModePos, m_backlashStep, m_runtime}) {
        if (field && !field->lineEdit()->hasAcceptableInput()) {
            VeltrinApplication::setAudio(AUDIO_ERROR);
            field->setFocus();
            return false;
        }
    }
    // These arrays have to outlive the setProbeFields call below, since constData only points into
    // them.
    const QByteArray type = m_type->comboBox()->currentText().toUtf8();
    const QByteArray revision = m_revision ? m_revision->value().toUtf8() : QByteArray();
    const QByteArray unitModel = m_unitModel ? m_unitModel->value().toUtf8() : QByteArray();
    const QByteArray serial = m_serial ? m_serial->value().toUtf8() : QByteArray();
    // Unit/model comes before the serial number here, while getProbeFields delivers the serial
    // number first. Both are plain character pointers, so a swap would compile and store each in
    // the other's place.
    const int status = controlManager()->setProbeFields(type.constData(), revision.constData(), unitModel.constData(),
        serial.constData(), number(m_year), number(m_month), kFurtherValue, number(m_mModePos),
        m_backlash ? m_backlash->sliderPosition() : 0, number(m_backlashStep), number(m_runtime));
    if (status != CPF_OK) {
        CPF_LOG(ERROR, "ProbeTestDialog") << "probe record not written: " << Cpf_Status(status);
        MessageDialog::createError(
            QStringLiteral("Failed to save probe settings."), getIndex(), QStringLiteral("ERROR!"));
        return false;
    }
    // The record is already written at this point, so a progress dialog that cannot be installed
    // is only deleted, and the save still counts as done.
    auto *progress = new ProcessingDialog(kProgressMs, true);
    if (!progress->Install(getIndex(), true))
        progress->deleteLater();
    return true;
}

void ProbeTestDialog::saveAndClose()
{
    // After a refused or failed save the dialog stays open with the edits in place, ready to be
    // corrected or saved again.
    if (saveProbe())
        close(true);
}
