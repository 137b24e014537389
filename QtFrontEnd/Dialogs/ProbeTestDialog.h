#pragma once

#include "SmartDialog.h"

class ComboBoxField;
class LineEditField;
class SliderField;
class StaticTextField;

// Reads and rewrites the identity and calibration record the connected probe
// carries (type, unit/model, serial number, date of manufacture, revision,
// M-mode position, backlash and its step, running time). The record is read
// once, when the dialog is built; "Save" writes it back and closes.
class ProbeTestDialog : public SmartDialog
{
    Q_OBJECT

public:
    ProbeTestDialog();

    // "Total Runtime: hh:mm:ss" for a running time in seconds; the hours are
    // not bounded, every part has at least two digits.
    static QString runtimeText(qint64 seconds);
    // The probe names of a REGISTERED_PROBES text: what comes before the
    // first "=" of each comma-separated entry, empty entries kept.
    static QStringList registeredNames(const QString &setting);

    // Whether a record was read (otherwise only the notice row is shown).
    bool hasProbe() const { return m_type != nullptr; }
    ComboBoxField *typeField() const { return m_type; }
    SliderField *backlashField() const { return m_backlash; }
    StaticTextField *runtimeRow() const { return m_runtimeRow; }

    // A service or test screen: it works on no exam.
    Closing closesWithExam() const override { return Closing::Stays; }

public Q_SLOTS:
    void saveAndClose();
    void backlash_stepChanged();

public:
    // Writes the record; false when a field holds text its limits refuse
    // (nothing is written then, the field has the focus) or the control
    // manager refused the write (reported to the user).
    bool saveProbe();

private:
    LineEditField *addLine(const QString &label, const QString &text, int minimum = 0, int maximum = -1);

    ComboBoxField *m_type = nullptr;
    LineEditField *m_unitModel = nullptr;
    LineEditField *m_serial = nullptr;
    LineEditField *m_year = nullptr;
    LineEditField *m_month = nullptr;
    LineEditField *m_revision = nullptr;
    LineEditField *m_mModePos = nullptr;
    SliderField *m_backlash = nullptr;
    LineEditField *m_backlashStep = nullptr;
    StaticTextField *m_runtimeRow = nullptr;
    LineEditField *m_runtime = nullptr;
};
