/*
 * Runs the delete in the constructor; an idKey that matches no row counts as success.
 */
#include "PatientDelete.h"
#include "PatientDatabase_p.h"

PatientDelete::PatientDelete(int idKey) : m_statement(QStringLiteral("DELETE FROM patients WHERE idKey=?"))
{
    m_error = !PatientDb::run(m_query, m_statement, {idKey});
}

QString PatientDelete::error() const
{
    return PatientDb::errorText(m_statement, m_query);
}
