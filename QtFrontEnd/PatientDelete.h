#pragma once

#include <QSqlQuery>
#include <QString>

// Deletes one patient's row; the patient's stored files are not touched.
class PatientDelete
{
public:
    explicit PatientDelete(int idKey);

    PatientDelete(const PatientDelete &) = delete;
    PatientDelete &operator=(const PatientDelete &) = delete;

    bool hasError() const { return m_error; }
    QString error() const;

private:
    QSqlQuery m_query;
    QString m_statement;
    bool m_error = false;
};
