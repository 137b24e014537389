#include "Tables.h"

// Placeholder bodies: the data and lookups are filled in with the tables.
const Table Tables::s_tables[] = {{0, "", "", "", "", 0, nullptr}};
const Table *Tables::s_activeTable = nullptr;

QString Table::getValue(float, int) const
{
    return QString();
}

const Table *Tables::GetTable(const QString &, const QString &)
{
    return nullptr;
}

void Tables::setActiveTable(const QString &, const QString &)
{
}

QStringList Tables::TableNames(const QString &)
{
    return {};
}

QStringList Tables::SpeciesNames()
{
    return {};
}
