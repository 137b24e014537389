#include "PatientDatabase.h"
#include "PatientDatabase_p.h"

#include "CpfLog.h"
#include "DeviceRoot.h"
#include "Settings.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

constexpr const char *CreateStatement =
    "create table patients (idKey integer primary key, id varchar(32), name varchar(32), owner varchar(32), "
    "rfidTag varchar(32), birthdate varchar(32), species varchar(32), gender varchar(1), neutered varchar(1), "
    "weight varchar(8), directory varchar(40))";

// Searches by exact name (the duplicate test of every insert) and by RFID
// tag would otherwise read every row; SQLite uses a case-blind index for a
// LIKE whose pattern starts with a literal. The table itself stays as created.
constexpr const char *IndexStatements[] = {
    "CREATE INDEX IF NOT EXISTS patients_name ON patients (name COLLATE NOCASE)",
    "CREATE INDEX IF NOT EXISTS patients_rfidTag ON patients (rfidTag COLLATE NOCASE)",
    // The texts in their stored order: the top bar looks up the patients
    // whose name, owner or ID lies next to the current one's or begins as
    // its shortened text does, at every change of patient.
    "CREATE INDEX IF NOT EXISTS patients_name_stored ON patients (name)",
    "CREATE INDEX IF NOT EXISTS patients_owner_stored ON patients (owner)",
    "CREATE INDEX IF NOT EXISTS patients_id_stored ON patients (id)",
};

// A substring search (LIKE '%text%') reads every row; SQLite's trigram
// tokenizer indexes every three characters of the searched columns, so that a
// text of three characters or more finds its few rows at once. The index keeps
// no copy of the texts (it reads them from the table) and the triggers keep it
// in step with every write, whoever makes it.
constexpr const char *TrigramObjects[] = {
    "patients_trigram", "patients_trigram_insert", "patients_trigram_delete", "patients_trigram_update"};
constexpr const char *TrigramStatements[] = {
    "DROP TRIGGER IF EXISTS patients_trigram_insert",
    "DROP TRIGGER IF EXISTS patients_trigram_delete",
    "DROP TRIGGER IF EXISTS patients_trigram_update",
    "DROP TABLE IF EXISTS patients_trigram",
    "CREATE VIRTUAL TABLE patients_trigram USING fts5(name, owner, id, species, content='patients', "
    "content_rowid='idKey', tokenize='trigram')",
    "CREATE TRIGGER patients_trigram_insert AFTER INSERT ON patients BEGIN "
    "INSERT INTO patients_trigram(rowid, name, owner, id, species) "
    "VALUES (new.idKey, new.name, new.owner, new.id, new.species); END",
    "CREATE TRIGGER patients_trigram_delete AFTER DELETE ON patients BEGIN "
    "INSERT INTO patients_trigram(patients_trigram, rowid, name, owner, id, species) "
    "VALUES ('delete', old.idKey, old.name, old.owner, old.id, old.species); END",
    "CREATE TRIGGER patients_trigram_update AFTER UPDATE ON patients BEGIN "
    "INSERT INTO patients_trigram(patients_trigram, rowid, name, owner, id, species) "
    "VALUES ('delete', old.idKey, old.name, old.owner, old.id, old.species); "
    "INSERT INTO patients_trigram(rowid, name, owner, id, species) "
    "VALUES (new.idKey, new.name, new.owner, new.id, new.species); END",
    // Indexes the rows already there.
    "INSERT INTO patients_trigram(patients_trigram) VALUES ('rebuild')",
};

bool g_trigramIndex = false;

bool trigramIndexComplete()
{
    QSqlQuery query;
    query.prepare(QStringLiteral("select count(*) from sqlite_master where name in (?, ?, ?, ?)"));
    for (const char *name : TrigramObjects)
        query.addBindValue(QString::fromLatin1(name));
    return query.exec() && query.next() && query.value(0).toInt() == int(std::size(TrigramObjects));
}

// Builds the trigram index when it or one of its triggers is missing (a
// database of an earlier version): all or nothing, so that an index is never
// used that misses rows.
void createTrigramIndex()
{
    g_trigramIndex = trigramIndexComplete();
    if (g_trigramIndex)
        return;
    QSqlDatabase db = QSqlDatabase::database();
    if (!db.transaction()) {
        CPF_LOG(ERROR, "PatientDatabase") << db.lastError().text();
        return;
    }
    QSqlQuery query;
    for (const char *statement : TrigramStatements) {
        if (!query.exec(QString::fromLatin1(statement))) {
            CPF_LOG(ERROR, "PatientDatabase") << PatientDb::errorText(QString::fromLatin1(statement), query);
            query.finish();
            db.rollback();
            return;
        }
    }
    g_trigramIndex = db.commit();
    if (!g_trigramIndex)
        CPF_LOG(ERROR, "PatientDatabase") << db.lastError().text();
}

void createIndexes()
{
    QSqlQuery query;
    for (const char *statement : IndexStatements)
        if (!query.exec(QString::fromLatin1(statement)))
            CPF_LOG(ERROR, "PatientDatabase") << PatientDb::errorText(QString::fromLatin1(statement), query);
    createTrigramIndex();
}

// The columns whose absence marks a table of an older layout.
constexpr const char *TestedColumns[] = {"idKey", "rfidTag", "gender", "weight", "neutered"};

QString defaultWeightUnits()
{
    return Settings::value(Cfg_Settings::WEIGHT_UNITS).toString();
}

PatientDatabase::WeightUnitsSource g_weightUnits = defaultWeightUnits;

// Only these answers mean the table's layout is wrong; a locked, busy or
// unreadable file also fails the probe but its rows must survive.
bool layoutMissing(const QSqlError &error)
{
    const QString text = error.databaseText();
    return text.startsWith(QLatin1String("no such column")) || text.startsWith(QLatin1String("no such table"));
}

} // namespace

PatientDatabase::PatientDatabase()
{
    open();
}

PatientDatabase *PatientDatabase::Instance()
{
    static PatientDatabase database;
    return &database;
}

void PatientDatabase::open()
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(DeviceRoot::path(QString::fromLatin1(DevicePath)));
    if (!db.open()) {
        CPF_LOG(DEBUG, "PatientDatabase") << db.lastError().text();
        return;
    }
    // Every committed patient must survive a power cut: the rollback journal
    // with a full sync at each commit.
    QSqlQuery pragma(db);
    if (!pragma.exec(QStringLiteral("PRAGMA synchronous=FULL")))
        CPF_LOG(ERROR, "PatientDatabase") << PatientDb::errorText(QStringLiteral("PRAGMA synchronous=FULL"), pragma);

    bool missing = false;
    for (const char *column : TestedColumns)
        missing = columnMissing(QString::fromLatin1(column)) || missing;
    if (missing)
        Recreate();
    else
        createIndexes();
}

void PatientDatabase::reopen()
{
    {
        QSqlDatabase db = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
        db.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    open();
}

bool PatientDatabase::columnMissing(const QString &column)
{
    QSqlQuery query;
    const QString statement = QStringLiteral("SELECT %1 FROM patients;").arg(column);
    if (query.exec(statement))
        return false;
    if (!layoutMissing(query.lastError())) {
        CPF_LOG(ERROR, "PatientDatabase") << PatientDb::errorText(statement, query);
        return false;
    }
    CPF_LOG(DEBUG, "PatientDatabase") << QStringLiteral(
        "WARNING!  Detected 'patients' table with no '%1' column.  DELETING current 'patients' "
        "table, creating a new one.")
                                             .arg(column);
    return true;
}

void PatientDatabase::Recreate()
{
    QSqlQuery query;
    g_trigramIndex = false;
    // The index's triggers go with the table; the index itself does not.
    if (!query.exec(QStringLiteral("drop table IF EXISTS patients_trigram")))
        CPF_LOG(DEBUG, "PatientDatabase") << query.lastError().text();
    if (!query.exec(QStringLiteral("drop table IF EXISTS patients")))
        CPF_LOG(DEBUG, "PatientDatabase") << query.lastError().text();
    if (!query.exec(QString::fromLatin1(CreateStatement))) {
        CPF_LOG(DEBUG, "PatientDatabase") << query.lastError().text();
        return;
    }
    createIndexes();
}

QString PatientDatabase::weightUnits()
{
    return g_weightUnits ? g_weightUnits() : QString();
}

void PatientDatabase::setWeightUnitsSource(WeightUnitsSource source)
{
    g_weightUnits = source ? source : defaultWeightUnits;
}

namespace PatientDb {

QDate parseDate(const QString &text)
{
    const QStringList parts = QString(text).replace(QLatin1Char(' '), QLatin1Char('/')).split(QLatin1Char('/'));
    if (parts.size() < 3)
        return QDate();
    const int month = parts.at(0).toInt();
    const int day = parts.at(1).toInt();
    int year = parts.at(2).toInt();
    if (year < 50)
        year += 2000;
    else if (year < 100)
        year += 1900;
    return QDate(year, month, day);
}

namespace {
constexpr double PoundsPerKilogram = 2.20462;
}

bool poundsShown()
{
    return PatientDatabase::weightUnits().toLower() != QLatin1String("kg");
}

QString weightToStored(const QString &weight)
{
    if (!poundsShown())
        return weight;
    return QString::number(double(weight.toFloat()) / PoundsPerKilogram, 'g', 6);
}

QString weightFromStored(const QString &weight)
{
    if (!poundsShown())
        return weight;
    return QString::number(double(weight.toFloat()) * PoundsPerKilogram, 'g', 6);
}

QString errorText(const QString &statement, const QSqlQuery &query)
{
    return QStringLiteral("[%1]: %2").arg(statement, query.lastError().text());
}

bool trigramIndex()
{
    return g_trigramIndex;
}

bool run(QSqlQuery &query, const QString &statement, const QVariantList &values)
{
    if (!query.prepare(statement))
        return false;
    for (const QVariant &value : values)
        query.addBindValue(value);
    return query.exec();
}

} // namespace PatientDb
