#pragma once

#include "Cfg_Settings.h"
#include "SmartDialog.h"

#include <QDoubleValidator>
#include <QHash>
#include <QIntValidator>
#include <QPair>
#include <QString>

class LineEditField;

// A decimal number (a point, never a comma, whatever the locale) or nothing.
class AllowEmptyDoubleValidator : public QDoubleValidator
{
    Q_OBJECT

public:
    explicit AllowEmptyDoubleValidator(QObject *parent = nullptr);
    QValidator::State validate(QString &input, int &pos) const override;
};

// A whole number within the range; nothing is not yet a value.
class DisallowEmptyIntValidator : public QIntValidator
{
    Q_OBJECT

public:
    DisallowEmptyIntValidator(int minimum, int maximum, QObject *parent = nullptr);
    QValidator::State validate(QString &input, int &pos) const override;

public Q_SLOTS:
    // Follows the live limits of the setting the field edits.
    void limitsChanged(Cfg_Settings::SettingLimits limits);
};

// The entry dialog of the carcass-merit workflow: scan session, animal id
// and weight of the next animal. Accepting makes the animal current and
// starts its R, U and P counts at 0; an id is taken once per session while
// the system runs, and the weight may be required. Its "Setup" key opens the
// required numbers, the weight rule and the file-name delimiter.
class CarcassMeritDialog : public SmartDialog
{
    Q_OBJECT

public:
    CarcassMeritDialog();

    bool Install(const int &index);
    using SmartDialog::Install;
    void setFocus() override;
    bool tryToClose() override;

    // Every (animal id, session) accepted since the system started, apart
    // from the reproduction dialog's.
    static QHash<QPair<QString, QString>, bool> usedPatientIDs;

    LineEditField *sessionField() const { return m_session; }
    LineEditField *idField() const { return m_id; }
    LineEditField *weightField() const { return m_weight; }

    // The road by which the exam changes: it stays while the exam it
    // starts or ends gives way.
    Closing closesWithExam() const override { return Closing::Stays; }

public Q_SLOTS:
    void accepted();
    // A tag read while the dialog is open becomes the ID; one that replaces
    // another animal's ID empties the weight typed for that animal.
    void newRfidTag(QString tag);
    void showSetupDialog(int index);

private:
    void back();

    LineEditField *m_session = nullptr;
    LineEditField *m_id = nullptr;
    LineEditField *m_weight = nullptr;
};
