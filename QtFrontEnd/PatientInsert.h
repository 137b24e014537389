#pragma once

#include <QSqlQuery>
#include <QString>

// Adds a patient unless one already has the same non-empty name, owner, ID
// and species (ASCII case ignored). The birth date is stored "MM/dd/yyyy",
// the weight in kilograms.
class PatientInsert
{
public:
    PatientInsert(const QString &name, const QString &owner, const QString &id, const QString &species,
        const QString &birthdate, const QString &rfidTag, const QString &gender, const QString &neutered,
        const QString &weight);

    PatientInsert(const PatientInsert &) = delete;
    PatientInsert &operator=(const PatientInsert &) = delete;

    // The key of the new row.
    int idKey() const;
    // True when the insert was refused as a duplicate.
    bool nameUniqueError() const { return m_duplicate; }

    bool hasError() const { return m_duplicate || m_error; }
    // Empty statement and text for a refused duplicate.
    QString error() const;

private:
    QSqlQuery m_query;
    QString m_statement;
    bool m_duplicate = false;
    bool m_error = false;
};
