#pragma once

#include "PatientQuery.h"

#include <QSqlQuery>
#include <QString>

// Adds a patient unless it may be one already stored: one with the same
// non-empty name, owner, ID and species (ASCII case ignored), as sameAnimal
// tells. The birth date is stored "MM/dd/yyyy", the weight in kilograms.
class PatientInsert
{
public:
    // Whether stored, found by the new patient's name, owner, ID and
    // species, may be the animal of name and rfidTag. A new patient that
    // has no name but a tag (a calf read at the chute, its owner's other
    // animals matching the owner alone) is only the animal holding that tag:
    // another animal of the owner must not be offered to take its tag.
    static bool sameAnimal(const PatientQuery::Result &stored, const QString &name, const QString &rfidTag);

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
