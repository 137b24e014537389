/*
 * Pages through a patient search by key: each page is a fresh query for keys above the last one
 * read, so the rows held are the beginning of the result. search() resets that state; fetchMore()
 * and rowOfKey() then extend it through readPage(), which moves the last key on and notes the end.
 * Removing a row leaves the last key alone, so the next page still starts where the previous one
 * ended.
 */
#include "PatientListModel.h"

#include "CpfLog.h"

namespace {
const char *const Headers[] = {"IDKey", "Patient", "Owner", "ID", "Species", "Birthdate", "Age", "Gender"};
static_assert(std::size(Headers) == PatientListModel::ColumnCount);
} // namespace

PatientListModel::PatientListModel(QObject *parent) : QAbstractTableModel(parent)
{
}

bool PatientListModel::search(const Search &search)
{
    beginResetModel();
    // Kept as a copy, because every later page and the probe in rowOfKey() must repeat the same
    // conditions.
    m_search = search;
    m_rows.clear();
    m_lastKey = -1;
    m_complete = false;
    const bool read = readPage(false);
    endResetModel();
    return read;
}

int PatientListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a patient's row, which has no children: the model is a flat table even in
    // a tree view.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int PatientListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant PatientListModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    return m_rows.at(index.row()).at(index.column());
}

QVariant PatientListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return QVariant();
    return QString::fromLatin1(Headers[section]);
}

bool PatientListModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && !m_complete;
}

void PatientListModel::fetchMore(const QModelIndex &parent)
{
    if (canFetchMore(parent))
        readPage(true);
}

int PatientListModel::idKey(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).at(KeyColumn).toInt() : -1;
}

int PatientListModel::rowOfKey(int key)
{
    for (int row = 0; row < m_rows.size(); ++row) {
        if (idKey(row) == key)
            return row;
    }
    // The rows come in the order of the keys: a key up to the last one read
    // is not in the search, and a later one is read only if the search finds
    // it, not by reading every page to learn that it does not.
    if (m_complete || key <= m_lastKey)
        return -1;
    const Search &s = m_search;
    // Asks for the first match from key upwards: for key 500 it reads one row above 499, and
    // getting 503 shows that 500 is not in the search.
    PatientQuery probe(
        s.substring, s.name, s.owner, s.id, s.species, s.gender, s.neutered, qint64(key) - 1, 1, s.rfidTag);
    if (!probe.next() || probe.result().idKey.toInt() != key)
        return -1;
    // Ends because each successful page either raises m_lastKey or sets m_complete.
    while (m_lastKey < key && !m_complete) {
        if (!readPage(true))
            return -1;
    }
    // Searched from the end, as the row sought was in the last page read; it may still be missing
    // if the patient went after the probe.
    for (int row = int(m_rows.size()) - 1; row >= 0; --row) {
        if (idKey(row) == key)
            return row;
    }
    return -1;
}

void PatientListModel::removeKey(int key)
{
    for (int row = int(m_rows.size()) - 1; row >= 0; --row) {
        if (idKey(row) == key) {
            beginRemoveRows(QModelIndex(), row, row);
            m_rows.removeAt(row);
            endRemoveRows();
        }
    }
}

QString PatientListModel::genderCell(const PatientQuery::Result &record)
{
    QString gender = record.gender;
    // Any "y" in either case counts, so "Male" with "Yes" gives "Male N".
    if (record.neutered.toLower().contains(QLatin1Char('y')))
        gender += QLatin1String(" N");
    return gender;
}

bool PatientListModel::readPage(bool announce)
{
    const Search &s = m_search;
    PatientQuery query(
        s.substring, s.name, s.owner, s.id, s.species, s.gender, s.neutered, m_lastKey, PageSize, s.rfidTag);
    if (query.hasError()) {
        CPF_LOG(ERROR, "PatientListModel") << query.error();
        // Stops canFetchMore() from offering more, or a view would repeat the refused query.
        m_complete = true;
        return false;
    }
    QList<Row> page;
    page.reserve(PageSize);
    while (query.next()) {
        const PatientQuery::Result record = query.result();
        page.append(Row{record.idKey, record.name, record.owner, record.id, record.species, record.birthdate,
            record.age, genderCell(record)});
        m_lastKey = record.idKey.toLongLong();
    }
    // A short page is the last one.
    m_complete = page.size() < PageSize;
    if (page.isEmpty())
        return true;
    // Inside search()'s reset the views learn of the rows from the reset.
    if (!announce) {
        m_rows.append(page);
        return true;
    }
    const int first = int(m_rows.size());
    // The last row is inclusive, which is why an empty page must have returned before this.
    beginInsertRows(QModelIndex(), first, first + int(page.size()) - 1);
    m_rows.append(page);
    endInsertRows();
    return true;
}
