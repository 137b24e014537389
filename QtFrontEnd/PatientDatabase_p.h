#pragma once

#include <QDate>
#include <QSqlQuery>
#include <QString>

// Helpers shared by the patient command objects.
namespace PatientDb {

// "MM/dd/yy", "MM dd yyyy" and the like: month, day and year separated by
// "/" or blanks; a year below 50 is 20xx, one below 100 is 19xx.
QDate parseDate(const QString &text);

// True when WEIGHT_UNITS is not "kg": weights then travel in pounds.
bool poundsShown();

// A weight as typed (pounds when poundsShown()) to the stored kilograms.
QString weightToStored(const QString &weight);

// A stored weight in kilograms to the shown unit.
QString weightFromStored(const QString &weight);

// "[statement]: driver's text" of the query's last error.
QString errorText(const QString &statement, const QSqlQuery &query);

// Whether the trigram index beside the table is complete and in step: only
// then may a search use it.
bool trigramIndex();

// Prepares the statement, binds the values in order and runs it.
bool run(QSqlQuery &query, const QString &statement, const QVariantList &values);

} // namespace PatientDb
