#pragma once

#include "DialogField.h"
#include "NavigableTreeView.h"
#include "PatientListModel.h"

#include <QPointer>

// The list of patients of the search dialog over a PatientListModel: a search
// lists its first page at once and the rest as it is scrolled into view.
// Column 0 holds the hidden key by which the dialog finds a row's patient.
// The columns share the list's width as PatientColumns has them. Bound to no
// setting.
class PatientListField : public DialogField
{
    Q_OBJECT

public:
    PatientListField();
    ~PatientListField() override;

    // The list from the given grid column through the last one.
    void AddToLayout(QGridLayout *grid, int row, int column) override;
    bool contains(QWidget *widget) override;
    // Focuses the list and highlights its first row; false without rows.
    bool setFocus() override;
    QString value() override;
    void setValue(const QString &value) override;
    void setEnabled(bool enabled) override;

    NavigableTreeView *view() const { return m_view; }
    PatientListModel *model() const { return m_model; }

    // Lists what search finds. The highlight goes first, as a change to no
    // row.
    void search(const PatientListModel::Search &search);
    // The key of the highlighted row; -1 without one.
    int currentKey() const;
    // Highlights the patient's row, reading pages until it is there; false
    // when the search does not list the patient.
    bool setCurrentKey(int key);

Q_SIGNALS:
    // A row was double-clicked.
    void rowActivated(int idKey);
    // The highlight moved to the patient's row; -1: to no row.
    void currentKeyChanged(int idKey);

public Q_SLOTS:
    void RetrieveValue() override;
    void StoreValue() override;

private:
    // Placed straight into the grid, so the window owns it once placed.
    QPointer<NavigableTreeView> m_view;
    PatientListModel *m_model = nullptr;
};
