#include "PatientTree.h"

#include "NavigableTreeWidget.h"

#include <QTreeWidgetItem>

PatientTree::PatientTree()
{
    m_tree->setHeaderLabels(
        {QStringLiteral("IDKey"), QStringLiteral("Patient"), QStringLiteral("Owner"), QStringLiteral("ID"),
            QStringLiteral("Species"), QStringLiteral("Birthdate"), QStringLiteral("Age"), QStringLiteral("Gender")});
    m_tree->setColumnHidden(0, true);
    // The list keeps the order of the query's rows.
    m_tree->setSortingEnabled(false);
}

QTreeWidgetItem *PatientTree::addQueryResult(const PatientQuery::Result &record)
{
    QString gender = record.gender;
    if (record.neutered.toLower().contains(QLatin1Char('y')))
        gender += QLatin1String(" N");
    auto *item = new QTreeWidgetItem(QStringList{
        record.idKey, record.name, record.owner, record.id, record.species, record.birthdate, record.age, gender});
    m_tree->addTopLevelItem(item);
    return item;
}
