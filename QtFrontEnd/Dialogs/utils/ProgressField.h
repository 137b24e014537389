#pragma once

#include "DialogField.h"

class QProgressBar;

// A progress bar across its dialog column, 0 to 100 unless told otherwise.
// A label containing "Progress:" shows the bar alone; any other label stands
// in front of it.
class ProgressField : public DialogField
{
    Q_OBJECT

public:
    explicit ProgressField(const QString &label);

    void AddToLayout(QGridLayout *grid, int row, int column) override;
    bool contains(QWidget *widget) override;
    bool setFocus() override;
    QString value() override;
    void setValue(const QString &value) override;
    // The bar's value.
    int value() const;
    QProgressBar *progressBar() const { return m_bar; }

public Q_SLOTS:
    void setMinimum(int minimum);
    void setMaximum(int maximum);
    void setValue(int value);
    void RetrieveValue() override;
    void StoreValue() override;

private:
    QProgressBar *m_bar;
};
