#pragma once

#include "DialogField.h"

class QTextEdit;

// A multi-line free text bound to no setting; it spans its dialog column.
class TextEditField : public DialogField
{
    Q_OBJECT

public:
    TextEditField();

    void AddToLayout(QGridLayout *grid, int row, int column) override;
    bool contains(QWidget *widget) override;
    bool setFocus() override;
    QString value() override;
    void setValue(const QString &value) override;
    void setEnabled(bool enabled) override;

    QTextEdit *textEdit() const { return m_edit; }

public Q_SLOTS:
    void RetrieveValue() override;
    void StoreValue() override;

private:
    QTextEdit *m_edit;
};
