#pragma once

#include "DialogField.h"

class QLineEdit;

// A one-line text of at most 64 characters; a bound field stores its text
// when editing finishes.
class LineEditField : public DialogField
{
    Q_OBJECT

public:
    LineEditField(Cfg_Settings::SettingId id, const QString &label, bool enabled);
    // Bound to no setting, with a first text.
    LineEditField(const QString &label, const QString &text);

    bool contains(QWidget *widget) override;
    bool setFocus() override;
    QString value() override;
    void setValue(const QString &value) override;
    void setEnabled(bool enabled) override;

    // Accepts only text that can still match pattern.
    void setInpFilterRex(const QString &pattern);
    QLineEdit *lineEdit() const { return m_edit; }
    // At least as wide as the widest of texts needs to show whole, without
    // scrolling, in the field's own font and style.
    void fitTexts(const QStringList &texts);

public Q_SLOTS:
    void RetrieveValue() override;

private:
    QLineEdit *m_edit;
};
