#pragma once

#include "DialogField.h"

#include <QList>

class QBoxLayout;
class QPushButton;

// A row (or column) of push buttons whose signals the dialog connects.
// Without a label the buttons span their dialog column; with one they stand
// in the caption column and the label follows them.
class ButtonField : public DialogField
{
    Q_OBJECT

public:
    ButtonField(const QStringList &entries, bool vertical);
    ButtonField(const QStringList &entries, const QString &label, bool vertical);

    void AddToLayout(QGridLayout *grid, int row, int column) override;
    // The buttons (and the label after them) at (row, column) with the
    // given spans.
    virtual void AddToLayout(QGridLayout *grid, int row, int column, int rowSpan, int columnSpan);
    bool contains(QWidget *widget) override;
    bool setFocus() override;
    QString value() override;
    void setValue(const QString &value) override;
    void setEnabled(bool enabled) override;

    const QList<QPushButton *> &buttons() const { return m_buttons; }

public Q_SLOTS:
    void RetrieveValue() override;
    void StoreValue() override;

private:
    bool hasLabel() const;

    QList<QPushButton *> m_buttons;
    QBoxLayout *m_box;
};
