#pragma once

#include <QFileSystemModel>
#include <QMap>
#include <QStringList>

// A file-system model whose entries carry check boxes. The check marks are
// kept per path, apart from the loaded rows, so a path keeps its mark while
// the view shows another folder. Checking spreads downwards to the rows
// loaded so far and never upwards: a folder stays checked when one of its
// children is unchecked, and children not yet loaded stand for themselves
// only through their folder's path.
class CheckableFileSystemModel : public QFileSystemModel
{
    Q_OBJECT

public:
    explicit CheckableFileSystemModel(QObject *parent = nullptr);

    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Appends every checked path (as the model names it), in path order.
    void getCheckedItems(QStringList &items) const;
    void resetCheckedItems();

Q_SIGNALS:
    // After every change of a check state.
    void itemChecked(const QModelIndex &index);

private:
    // Filled when a state is set, and with Unchecked when a view first asks.
    mutable QMap<QString, Qt::CheckState> m_checks;
};
