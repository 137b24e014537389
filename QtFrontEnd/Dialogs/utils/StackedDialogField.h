#pragma once

#include "DialogField.h"

#include <QVector>

class QStackedLayout;

// Pages of fields, one shown at a time, across the dialog. The fields of
// the pages are not loaded by the dialog: its owner loads them where it
// needs their settings.
class StackedDialogField : public DialogField
{
    Q_OBJECT

public:
    // columnSpec: pairs of (minimum width of grid column 2k, stretch of grid
    // column 2k + 1), ended by a zero width; null for none. Read at every
    // add(); the caller keeps it alive until then.
    explicit StackedDialogField(int *columnSpec);

    // Adds a page holding field; the first page shows until display().
    void add(DialogField *field);
    // Shows page index (ignored when there is none).
    void display(int index);

    void AddToLayout(QGridLayout *grid, int row, int column) override;
    bool contains(QWidget *widget) override;
    bool setFocus() override;
    QString value() override;
    void setValue(const QString &value) override;
    void setEnabled(bool enabled) override;

    int pageCount() const { return int(m_fields.size()); }
    int currentPage() const;
    DialogField *pageField(int index) const { return m_fields.value(index); }

public Q_SLOTS:
    void RetrieveValue() override;
    void StoreValue() override;

private:
    QStackedLayout *m_pages;
    QVector<DialogField *> m_fields;
    int *m_columnSpec;
};
