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

// The same columns read through the trigram index: each patient's row once,
// in the order of the keys (the index's order).
constexpr const char *IndexedColumns = "p.idKey,p.name,p.owner,p.id,p.species,p.birthdate,p.rfidTag,p.gender,"
                                       "p.neutered,p.weight FROM patients_trigram t JOIN patients p ON "
                                       "p.idKey = t.rowid";

// The index answers LIKE '%text%' for a text of three characters or more,
// but takes no escape character: a text with "\", "%" or "_" is left to the
// table. It counts characters (code points): one outside the Basic
// Multilingual Plane is one character though it takes two UTF-16 units: an
// emoji and a letter are two characters, too few for the index.
bool indexable(const QString &text)
{
    return text.toUcs4().size() >= 3 && !text.contains(QLatin1Char('\\')) && !text.contains(QLatin1Char('%'))
        && !text.contains(QLatin1Char('_'));
}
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
    const QString &species, const QString &gender, const QString &neutered, qint64 afterKey, int limit,
    const QString &rfidTag)
{
    // The first text the index can answer for narrows the rows through it;
    // the conditions on the table then decide as they do without it (the
    // index's LIKE is the wider: any case, no escape).
    QString indexed;
    if (substring && PatientDb::trigramIndex()) {
        const QStringList columns{"name", "owner", "id", "species"};
        const QStringList texts{name, owner, id, species};
        for (int i = 0; i < texts.size() && indexed.isEmpty(); ++i) {
            if (indexable(texts.at(i))) {
                indexed = columns.at(i);
                m_values << QLatin1Char('%') + texts.at(i) + QLatin1Char('%');
            }
        }
    }
    QString statement;
    if (indexed.isEmpty()) {
        statement = searchStatement(substring, name, owner, id, species, gender, neutered);
        statement += addCondition(false, QStringLiteral("rfidTag"), rfidTag);
        statement += m_firstCondition ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ");
        // The key is the row id: the range and the order cost no sorting.
        statement += QStringLiteral("idKey > ? order by idKey limit ?");
    } else {
        m_firstCondition = false;
        statement = QStringLiteral("select ") + QLatin1String(IndexedColumns) + QStringLiteral(" WHERE t.") + indexed
            + QStringLiteral(" like ? ");
        statement += addCondition(substring, QStringLiteral("p.name"), name);
        statement += addCondition(substring, QStringLiteral("p.owner"), owner);
        statement += addCondition(substring, QStringLiteral("p.id"), id);
        statement += addCondition(substring, QStringLiteral("p.species"), species);
        statement += addCondition(false, QStringLiteral("p.gender"), gender);
        statement += addCondition(false, QStringLiteral("p.neutered"), neutered);
        statement += addCondition(false, QStringLiteral("p.rfidTag"), rfidTag);
        statement += QStringLiteral(" AND t.rowid > ? order by t.rowid limit ?");
    }
    m_firstCondition = false;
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

bool PatientQuery::sameTag(const QString &a, const QString &b)
{
    if (a.isEmpty() || a.size() != b.size())
        return false;
    // SQLite's LIKE folds the ASCII letters only: "é" is not "É" to it.
    const auto fold = [](QChar c) { return c.unicode() < 128 ? c.toLower() : c; };
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (fold(a.at(i)) != fold(b.at(i)))
            return false;
    }
    return true;
}
