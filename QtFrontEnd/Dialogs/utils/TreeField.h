#pragma once

#include "DialogField.h"
#include "NavigableTreeWidget.h"

#include <QPointer>

class QTreeWidgetItem;

// A tree across the dialog (the patient lists fill it and subclass the
// field), stepped with Left and Right. It is bound to no setting.
class TreeField : public DialogField
{
    Q_OBJECT

public:
    TreeField();
    ~TreeField() override;

    // The tree from the given grid column through the last one.
    void AddToLayout(QGridLayout *grid, int row, int column) override;
    bool contains(QWidget *widget) override;
    bool setFocus() override;
    QString value() override;
    void setValue(const QString &value) override;
    void setEnabled(bool enabled) override;

    NavigableTreeWidget *tree() const { return m_tree; }

    // The look of the dialogs' lists over background: a quarter brighter,
    // white text, the focus framed.
    static void applyStyle(QTreeView *tree, const QColor &background);

Q_SIGNALS:
    void itemDoubleClicked(QTreeWidgetItem *item, int column);
    void currentItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);

public Q_SLOTS:
    void RetrieveValue() override;
    void StoreValue() override;

protected:
    // Placed straight into the grid, so the window owns it once placed.
    QPointer<NavigableTreeWidget> m_tree;
};
