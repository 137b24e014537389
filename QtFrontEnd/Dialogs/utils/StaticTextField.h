#pragma once

#include "DialogField.h"

// A read-only row: a caption and a text. Unbound with an empty text it is a
// centred heading across its dialog column; bound, it shows the setting's
// text as it was when the dialog was built.
class StaticTextField : public DialogField
{
    Q_OBJECT

public:
    StaticTextField(const QString &label, const QString &text);
    StaticTextField(const QString &label, Cfg_Settings::SettingId id);

    void AddToLayout(QGridLayout *grid, int row, int column) override;
    // Only the value, at (row, column) with the given spans.
    void AddToLayout(QGridLayout *grid, int row, int column, int rowSpan, int columnSpan);
    bool contains(QWidget *widget) override;
    bool setFocus() override;
    QString value() override;
    void setValue(const QString &value) override;

    QLabel *textLabel() const { return m_text; }

public Q_SLOTS:
    void RetrieveValue() override;
    void StoreValue() override;

private:
    bool isHeading() const;

    QLabel *m_text;
};
