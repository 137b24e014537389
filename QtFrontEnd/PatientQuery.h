#pragma once

#include <QDate>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

// Reads patients: by RFID tag, by a search over the form's fields, or by key.
// The statement runs in the constructor; next() then walks its rows.
class PatientQuery
{
public:
    // One patient as the dialogs show it; weight in the WEIGHT_UNITS unit,
    // age computed from birthdate.
    struct Result {
        QString idKey;
        QString name;
        QString owner;
        QString id;
        QString species;
        QString birthdate;
        QString age;
        QString rfidTag;
        QString gender;
        QString neutered;
        QString weight;
    };

    // The rows whose tag equals rfidTag (ASCII case ignored).
    explicit PatientQuery(const QString &rfidTag);
    // The search: each non-empty argument constrains its column; name,
    // owner, id and species by substring when substring is true, else
    // exactly; gender and neutered always exactly.
    PatientQuery(bool substring, const QString &name, const QString &owner, const QString &id, const QString &species,
        const QString &gender, const QString &neutered);
    // One page of that search, in the order of the keys (the order in which
    // the whole search gives its rows): at most limit rows whose key is above
    // afterKey. Each page is a statement of its own, so nothing stays open
    // between pages to hold the database's lock. A substring text of three
    // characters or more is looked up in the trigram index when the database
    // has it; the rows are the same. A non-empty rfidTag keeps the rows whose
    // tag is that tag, compared as the query by tag compares it.
    PatientQuery(bool substring, const QString &name, const QString &owner, const QString &id, const QString &species,
        const QString &gender, const QString &neutered, qint64 afterKey, int limit, const QString &rfidTag = QString());
    // The row of one patient.
    explicit PatientQuery(int idKey);

    PatientQuery(const PatientQuery &) = delete;
    PatientQuery &operator=(const PatientQuery &) = delete;

    bool next();
    Result result() const;

    bool hasError() const { return m_error; }
    QString error() const;

    // Days since birth over 365.25 with one decimal; empty for a text that
    // is no date. A year after the current one counts a century earlier.
    static QString age(const QDate &birth);
    static QString age(const QString &birthdate);

    // Whether two tags are one tag as the query by tag finds them: equal but
    // for the case of ASCII letters. An empty tag is no tag and is no other.
    static bool sameTag(const QString &a, const QString &b);

    // The condition fragment for column, with its value bound in order; empty
    // for an empty value. "_" is literal, "%" matches any run, "\" makes the
    // next character literal.
    QString addCondition(bool substring, const QString &column, const QString &value);

private:
    QString searchStatement(bool substring, const QString &name, const QString &owner, const QString &id,
        const QString &species, const QString &gender, const QString &neutered);
    void run(const QString &statement);

    QSqlQuery m_query;
    QString m_statement;
    QDate m_today;
    QVariantList m_values;
    bool m_firstCondition = true;
    bool m_error = false;
};
