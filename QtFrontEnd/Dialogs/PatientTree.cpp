/*
 * Fills the flat patient list: the constructor sets up eight columns and hides the key, and
 * addQueryResult turns one query record into a row beneath them.
 */
#include "PatientTree.h"

#include "NavigableTreeWidget.h"
#include "PatientColumns.h"
#include "PatientListModel.h"

#include <QTreeWidgetItem>

PatientTree::PatientTree()
{
    auto *columns = new PatientColumns(m_tree);
    m_tree->setHeaderLabels(
        {QStringLiteral("IDKey"), QStringLiteral("Patient"), QStringLiteral("Owner"), QStringLiteral("ID"),
            QStringLiteral("Species"), QStringLiteral("Birthdate"), QStringLiteral("Age"), QStringLiteral("Gender")});
    columns->watchModel();
    m_tree->setColumnHidden(0, true);
    // The list keeps the order of the query's rows.
    m_tree->setSortingEnabled(false);
}

QTreeWidgetItem *PatientTree::addQueryResult(const PatientQuery::Result &record)
{
    // The values must follow the order of the header labels, key first, or they would show under
    // the wrong captions.
    auto *item = new QTreeWidgetItem(QStringList{record.idKey, record.name, record.owner, record.id, record.species,
        record.birthdate, record.age, PatientListModel::genderCell(record)});
    m_tree->addTopLevelItem(item);
    return item;
}
