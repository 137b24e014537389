/*
 * Answers the check-state role of column 0 from a map keyed by file path and leaves other requests
 * to QFileSystemModel. A click in a view reaches setData, which stores the mark, repeats it for
 * the child rows and signals the change; data then reads the same map. getCheckedItems needs only
 * that map, not the rows.
 */
#include "CheckableFileSystemModel.h"

#include "Cpf_Trace.h"

CheckableFileSystemModel::CheckableFileSystemModel(QObject *parent) : QFileSystemModel(parent)
{
}

Qt::ItemFlags CheckableFileSystemModel::flags(const QModelIndex &index) const
{
    return QFileSystemModel::flags(index) | Qt::ItemIsUserCheckable;
}

QVariant CheckableFileSystemModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::CheckStateRole || index.column() != 0 || !index.isValid())
        return QFileSystemModel::data(index, role);
    const auto state = m_checks.constFind(filePath(index));
    if (state != m_checks.constEnd())
        return int(*state);
    m_checks.insert(filePath(index), Qt::Unchecked);
    return int(Qt::Unchecked);
}

bool CheckableFileSystemModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || index.column() != 0 || !index.isValid()) {
        cpf_trace(0, "TRACE: Selected files:\n");
        for (auto it = m_checks.cbegin(); it != m_checks.cend(); ++it)
            cpf_trace(0, "TRACE: \t%s\n", qPrintable(it.key()));
        return QFileSystemModel::setData(index, value, role);
    }
    // Stored before the signals go out, so a slot on itemChecked that calls getCheckedItems
    // already finds the new state.
    m_checks.insert(filePath(index), static_cast<Qt::CheckState>(value.toInt()));
    // Only the rows loaded so far: a folder never opened is reported by its
    // own path alone.
    const int rows = rowCount(index);
    // Each child runs through this whole method, so signals come from the deepest rows first: a
    // folder with two loaded files emits itemChecked three times, its own last.
    for (int row = 0; row < rows; ++row)
        setData(this->index(row, 0, index), value, Qt::CheckStateRole);
    Q_EMIT itemChecked(index);
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

void CheckableFileSystemModel::getCheckedItems(QStringList &items) const
{
    for (auto it = m_checks.cbegin(); it != m_checks.cend(); ++it) {
        // The map also holds the Unchecked entries that data adds for rows merely shown.
        if (*it == Qt::Checked)
            items.append(it.key());
    }
}

void CheckableFileSystemModel::resetCheckedItems()
{
    m_checks.clear();
}
