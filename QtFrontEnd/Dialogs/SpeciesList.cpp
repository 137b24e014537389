/*
 * Builds the text from the setting on each call, so species stored by the editor appear the next
 * time a caller asks.
 */
#include "SpeciesList.h"

#include "Settings.h"

QString SpeciesList(bool withAddNew)
{
    QString list = QStringLiteral("Bovine,Camelid,Canine,Caprine,Cervid,Equine,Feline,Ovine,Porcine,Other");
    const QString own = Settings::value(Cfg_Settings::SPECIES_OPTIONS).toString();
    if (!own.isEmpty())
        list += QLatin1Char(',') + own;
    // The leading comma makes the empty first choice: ",Bovine,...,Other,Add New".
    if (withAddNew)
        list = QLatin1Char(',') + list + QStringLiteral(",Add New");
    return list;
}
