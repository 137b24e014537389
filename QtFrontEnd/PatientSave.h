#pragma once

#include <QSqlQuery>
#include <QString>

// Updates one patient's row with the form's values. The birth date is stored
// as the date field shows it ("MM/dd/yy"); the weight in kilograms.
class PatientSave
{
public:
    PatientSave(int idKey, const QString &name, const QString &owner, const QString &id, const QString &species,
        const QString &birthdate, const QString &rfidTag, const QString &gender, const QString &neutered,
        const QString &weight);

    PatientSave(const PatientSave &) = delete;
    PatientSave &operator=(const PatientSave &) = delete;

    bool hasError() const { return m_error; }
    QString error() const;

private:
    QSqlQuery m_query;
    QString m_statement;
    bool m_error = false;
};
