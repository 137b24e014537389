/*
 * Inserts one patient from within the constructor, unless a search made first finds the same
 * animal; a duplicate ends construction before the insert is prepared, which leaves m_statement
 * empty.
 */
#include "PatientInsert.h"
#include "PatientDatabase_p.h"
#include "PatientQuery.h"

#include <QVariant>

PatientInsert::PatientInsert(const QString &name, const QString &owner, const QString &id, const QString &species,
    const QString &birthdate, const QString &rfidTag, const QString &gender, const QString &neutered,
    const QString &weight)
{
    {
        PatientQuery same(false, name, owner, id, species, QString(), QString());
        // A failed search does not block the insert: the insert reports its
        // own error if the database is unusable.
        while (!same.hasError() && same.next()) {
            if (sameAnimal(same.result(), name, rfidTag)) {
                m_duplicate = true;
                return;
            }
        }
    }
    const QDate date = PatientDb::parseDate(birthdate);
    // "3/7/24" is stored as "03/07/2024"; text that gives no valid date stores no date, and the
    // insert still goes on.
    const QString stored = date.isValid() ? date.toString(QStringLiteral("MM/dd/yyyy")) : QString();
    m_statement =
        QStringLiteral("INSERT INTO patients (name,owner,id,species,birthdate,rfidTag,gender,neutered,weight) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    m_error = !PatientDb::run(m_query, m_statement,
        {name, owner, id, species, stored, rfidTag, gender, neutered, PatientDb::weightToStored(weight)});
}

bool PatientInsert::sameAnimal(const PatientQuery::Result &stored, const QString &name, const QString &rfidTag)
{
    // A nameless patient with a tag is a duplicate only if the tags match too; otherwise whatever
    // row the search returned counts as one.
    if (!name.isEmpty() || rfidTag.isEmpty())
        return true;
    return PatientQuery::sameTag(stored.rfidTag, rfidTag);
}

int PatientInsert::idKey() const
{
    // 0 after a duplicate, since no insert ran.
    return m_query.lastInsertId().toInt();
}

QString PatientInsert::error() const
{
    if (m_duplicate)
        return QStringLiteral("[]: ");
    return PatientDb::errorText(m_statement, m_query);
}
