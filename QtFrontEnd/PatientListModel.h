#pragma once

#include "PatientQuery.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include <array>

// The patients a search finds, as the patient lists show them: one row per
// patient in the order of the keys, column 0 the key by which the dialogs find
// a row's patient. Rows are read a page at a time as a view asks for more
// (canFetchMore/fetchMore), so a search that finds 100,000 patients builds
// only the rows that were scrolled into view.
class PatientListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        KeyColumn,
        NameColumn,
        OwnerColumn,
        IdColumn,
        SpeciesColumn,
        BirthdateColumn,
        AgeColumn,
        GenderColumn
    };
    static constexpr int ColumnCount = GenderColumn + 1;
    // About two screenfuls of the tallest list. A tree view reads one page
    // more each time it lays out the rows after a search.
    static constexpr int PageSize = 64;

    // What the search looks for: each non-empty text constrains its column
    // as PatientQuery's search does.
    struct Search {
        bool substring = true;
        QString name;
        QString owner;
        QString id;
        QString species;
        QString gender;
        QString neutered;
        // The patients holding this tag only; empty: any tag.
        QString rfidTag;
    };

    explicit PatientListModel(QObject *parent = nullptr);

    // Starts over with search: the rows read so far go and the first page
    // is read. False, with the error logged and no rows, when the database
    // refuses the search.
    bool search(const Search &search);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // The patient's key of row; -1 outside the rows.
    int idKey(int row) const;
    // The row of the patient with key, reading further pages until it is
    // read or the search has no more; -1 if the search does not find it.
    int rowOfKey(int key);
    // Takes the patient's row out, if it was read.
    void removeKey(int key);

    // The Gender cell: the gender, with " N" for a neutered patient.
    static QString genderCell(const PatientQuery::Result &record);

private:
    // The cells of one row, as shown.
    using Row = std::array<QString, ColumnCount>;

    // Reads the next page and appends its rows, announcing them to the views
    // unless announce is false (inside a reset); false on the database's
    // refusal, after which the search has no more rows.
    bool readPage(bool announce);

    Search m_search;
    QList<Row> m_rows;
    qint64 m_lastKey = -1;
    bool m_complete = true;
};
