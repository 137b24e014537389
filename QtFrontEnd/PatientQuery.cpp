#include "PatientQuery.h"
#include "PatientDatabase_p.h"

#include <QSqlError>

namespace {
// Asking the clock for today's date reads the time zone each time; a long
// search takes it once.
QString ageOn(const QDate &birth, const QDate &today)
{
    if (!birth.isValid())
        return QString();
    QDate from = birth;
    if (from.year() > today.year())
        from = from.addYears(-100);
    return QString::number(double(from.daysTo(today)) / 365.25, 'f', 1);
}

constexpr const char *Columns = "idKey,name,owner,id,species,birthdate,rfidTag,gender,neutered,weight FROM patients";
} // namespace

PatientQuery::PatientQuery(const QString &rfidTag)
{
    QString statement = QStringLiteral("select ") + QLatin1String(Columns);
    statement += addCondition(false, QStringLiteral("rfidTag"), rfidTag);
    run(statement);
}

PatientQuery::PatientQuery(bool substring, const QString &name, const QString &owner, const QString &id,
    const QString &species, const QString &gender, const QString &neutered)
{
    run(searchStatement(substring, name, owner, id, species, gender, neutered));
}

PatientQuery::PatientQuery(bool substring, const QString &name, const QString &owner, const QString &id,
    const QString &species, const QString &gender, const QString &neutered, qint64 afterKey, int limit)
{
    QString statement = searchStatement(substring, name, owner, id, species, gender, neutered);
    statement += m_firstCondition ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ");
    m_firstCondition = false;
    // The key is the row id: the range and the order cost no sorting.
    statement += QStringLiteral("idKey > ? order by idKey limit ?");
    m_values << afterKey << limit;
    run(statement);
}

QString PatientQuery::searchStatement(bool substring, const QString &name, const QString &owner, const QString &id,
    const QString &species, const QString &gender, const QString &neutered)
{
    QString statement = QStringLiteral("select distinct ") + QLatin1String(Columns);
    statement += addCondition(substring, QStringLiteral("name"), name);
    statement += addCondition(substring, QStringLiteral("owner"), owner);
    statement += addCondition(substring, QStringLiteral("id"), id);
    statement += addCondition(substring, QStringLiteral("species"), species);
    statement += addCondition(false, QStringLiteral("gender"), gender);
    statement += addCondition(false, QStringLiteral("neutered"), neutered);
    return statement;
}

PatientQuery::PatientQuery(int idKey)
{
    m_values << idKey;
    run(QStringLiteral("select distinct ") + QLatin1String(Columns) + QStringLiteral(" where idKey = ?"));
}

QString PatientQuery::addCondition(bool substring, const QString &column, const QString &value)
{
    if (value.isEmpty())
        return QString();
    QString pattern = QString(value).replace(QLatin1Char('_'), QLatin1String("\\_"));
    if (substring)
        pattern = QLatin1Char('%') + pattern + QLatin1Char('%');
    m_values << pattern;
    const QString start = m_firstCondition ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ");
    m_firstCondition = false;
    return start + column + QStringLiteral(" like ? escape '\\' ");
}

void PatientQuery::run(const QString &statement)
{
    m_statement = statement;
    m_today = QDate::currentDate();
    m_query.setForwardOnly(true);
    m_error = !PatientDb::run(m_query, statement, m_values);
}

bool PatientQuery::next()
{
    return !m_error && m_query.next();
}

PatientQuery::Result PatientQuery::result() const
{
    Result row;
    row.idKey = m_query.value(0).toString();
    row.name = m_query.value(1).toString();
    row.owner = m_query.value(2).toString();
    row.id = m_query.value(3).toString();
    row.species = m_query.value(4).toString();
    row.birthdate = m_query.value(5).toString();
    row.rfidTag = m_query.value(6).toString();
    row.gender = m_query.value(7).toString();
    row.neutered = m_query.value(8).toString();
    row.weight = PatientDb::weightFromStored(m_query.value(9).toString());
    row.age = ageOn(PatientDb::parseDate(row.birthdate), m_today);
    return row;
}

QString PatientQuery::error() const
{
    return PatientDb::errorText(m_statement, m_query);
}

QString PatientQuery::age(const QDate &birth)
{
    return ageOn(birth, QDate::currentDate());
}

QString PatientQuery::age(const QString &birthdate)
{
    return age(PatientDb::parseDate(birthdate));
}
