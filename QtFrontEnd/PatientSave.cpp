/*
 * Writes all of a patient's editable fields to the row with the given key as soon as it is
 * constructed, keeping the outcome for error().
 */
#include "PatientSave.h"
#include "PatientDatabase_p.h"

PatientSave::PatientSave(int idKey, const QString &name, const QString &owner, const QString &id,
    const QString &species, const QString &birthdate, const QString &rfidTag, const QString &gender,
    const QString &neutered, const QString &weight)
    : m_statement(QStringLiteral("UPDATE patients SET name=?,owner=?,id=?,species=?,birthdate=?,rfidTag=?,gender=?,"
                                 "neutered=?,weight=? WHERE idKey = ?"))
{
    // A date typed as "12 31 2020" is stored as "12/31/2020".
    const QString date = QString(birthdate).replace(QLatin1Char(' '), QLatin1Char('/'));
    // Bound by position: the order must match the placeholders, with idKey last.
    m_error = !PatientDb::run(m_query, m_statement,
        {name, owner, id, species, date, rfidTag, gender, neutered, PatientDb::weightToStored(weight), idKey});
}

QString PatientSave::error() const
{
    return PatientDb::errorText(m_statement, m_query);
}
