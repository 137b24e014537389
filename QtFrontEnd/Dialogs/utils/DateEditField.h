#pragma once

#include "DialogField.h"

#include <QDate>

class QDateEdit;

// A date shown as "MM/dd/yy"; a bound field stores the shown text when
// editing finishes.
class DateEditField : public DialogField
{
    Q_OBJECT

public:
    DateEditField(Cfg_Settings::SettingId id, const QString &label, bool enabled);

    bool contains(QWidget *widget) override;
    bool setFocus() override;
    QString value() override;
    void setValue(const QString &value) override;
    void setEnabled(bool enabled) override;

    // Month, day and year separated by "/" or blanks; a two-digit year below
    // 50 is in this century, 50 to 99 in the last. Fewer than three parts
    // give a null date.
    static QDate date(const QString &text);
    // What the field shows while no date was given: the date it starts at,
    // January 1st 2000 ("01/01/00").
    static QDate noDate() { return QDate(2000, 1, 1); }
    QDateEdit *dateEdit() const { return m_edit; }

public Q_SLOTS:
    void RetrieveValue() override;

private:
    QDateEdit *m_edit;
};
