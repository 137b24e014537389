/*
 * Runs the patient command objects against a real SQLite file below a test device root and
 * compares what they store, find and report. initTestCase() opens the database once, and init()
 * then gives each test an empty patients table. The tests write through PatientInsert, PatientSave
 * and PatientDelete, and read back through PatientQuery or, where the stored text itself matters,
 * through raw SQL on the same default connection. Shared state is that connection, the file behind
 * it and the weight unit in g_units. Some tests drop the table, lock the file or kill a writing
 * process to see which rows survive.
 */
#include "PatientDatabase.h"
#include "PatientDelete.h"
#include "PatientInsert.h"
#include "PatientLabels.h"
#include "PatientQuery.h"
#include "PatientSave.h"
#include "StdoutCapture.h"
#include "TestDeviceRoot.h"

#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <csignal>

namespace {

// The function handed to setWeightUnitsSource() reads this when it is called, so a test can change
// the unit long after the database was opened.
QString g_units = QStringLiteral("kg");

// Herd fills these by position, so a new or moved member shifts the texts of every entry.
struct Patient {
    QString name, owner, id, species, gender, neutered, tag;
};

// Patients whose names hold the characters a user can type that mean
// something to SQL or to LIKE.
const QList<Patient> Herd = {
    {"Rex", "Ann", "1", "Canine", "M", "Y", "TAG1"},
    {"XAB_CY", "Bob", "2", "Feline", "F", "N", "A_1"},
    {"abxc", "Bob", "3", "Feline", "F", "Y", "AB1"},
    {"abc", "Cy", "4", "Equine", "", "", ""},
    {"O'Brien", "Dee's", "5", "Bovine", "M", "N", ""},
    {"Say \"Hi\"", "Ed", "6", "Canine", "F", "", ""},
    {"a%c", "Fay", "7", "Canine", "", "", ""},
    {"x; DROP TABLE patients; --", "Gus", "8", "Ovine", "", "", ""},
    {"back\\slash", "Hal", "9", "Ovine", "", "", ""},
};

// Reads the query to its end. Sorting makes the comparison independent of row order, so the
// expected list must be sorted the same way: by character code, with "XAB_CY" before "a%c".
QStringList names(PatientQuery &query)
{
    QStringList found;
    while (query.next())
        found << query.result().name;
    found.sort();
    return found;
}

// Shows the text as it lies in the table, before PatientQuery converts weights or dates. A column
// name cannot be bound, so it is pasted into the statement and must be a plain identifier. A NULL
// column reads as an empty text, while a missing row or a failed statement gives "<no row>", so
// the two cannot be confused.
QString stored(const QString &column, int key)
{
    QSqlQuery raw;
    raw.prepare(QStringLiteral("select %1 from patients where idKey = ?").arg(column));
    raw.addBindValue(key);
    if (!raw.exec() || !raw.next())
        return QStringLiteral("<no row>");
    return raw.value(0).toString();
}

// A failed statement gives -1, which no expected count can equal, so a missing table never passes
// for an empty one.
int rowCount()
{
    QSqlQuery raw(QStringLiteral("select count(*) from patients"));
    return raw.next() ? raw.value(0).toInt() : -1;
}

QStringList warnings(const QByteArray &log)
{
    QStringList lines;
    for (const QString &line : sourceLogLines(log, QStringLiteral("PatientDatabase"), false))
        if (line.contains(QLatin1String("WARNING!")))
            lines << line;
    return lines;
}

QString databaseFile(const TestDeviceRoot &root)
{
    return root.file(QString::fromLatin1(PatientDatabase::DevicePath));
}

// A second connection that holds the database file's exclusive lock, as
// another writer would, until it is released or goes out of scope: a check
// that ends the test early leaves no lock for the tests after it.
class DatabaseLock
{
public:
    // With a busy timeout of 0 a lock held by someone else makes BEGIN EXCLUSIVE fail at once
    // instead of waiting, and held() is then false. The transaction belongs to the connection, not
    // to the temporary query, so it stays open after this constructor.
    explicit DatabaseLock(const QString &file)
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(Connection));
        other.setDatabaseName(file);
        other.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        m_held = other.open() && QSqlQuery(other).exec(QStringLiteral("BEGIN EXCLUSIVE"));
    }
    ~DatabaseLock()
    {
        // The order matters: release() closes the connection and lets go of its own handle, and
        // only then may the name be removed. Qt warns about a connection removed while still in
        // use.
        release();
        QSqlDatabase::removeDatabase(QLatin1String(Connection));
    }
    DatabaseLock(const DatabaseLock &) = delete;
    DatabaseLock &operator=(const DatabaseLock &) = delete;

    bool held() const { return m_held; }

    // Rolls the transaction back and closes the connection; false when the
    // rollback failed (closing ends the lock all the same).
    bool release()
    {
        // The false keeps Qt from opening the connection again when the destructor comes here
        // after an explicit release().
        QSqlDatabase other = QSqlDatabase::database(QLatin1String(Connection), false);
        // Without a held lock there is nothing to roll back and the answer is true, so a second
        // call sends no stray ROLLBACK.
        const bool rolledBack = !m_held || QSqlQuery(other).exec(QStringLiteral("ROLLBACK"));
        m_held = false;
        other.close();
        return rolledBack;
    }

private:
    static constexpr const char *Connection = "locker";
    bool m_held = false;
};

} // namespace

// QTest calls init() before every test function and again before every row of its _data table, so
// no row sees patients that another one stored.
class PatientDatabaseTest : public QObject
{
    Q_OBJECT

private slots:
    // The unit source and the capture are set up before Instance(), because the warnings checked
    // here are printed while that call opens the database and creates the table.
    void initTestCase()
    {
        QVERIFY(m_root.writeFile(QStringLiteral("/etc/debug.level"), "5"));
        QVERIFY(QDir().mkpath(m_root.file(QStringLiteral("/home/root"))));
        PatientDatabase::setWeightUnitsSource([] { return g_units; });
        StdoutCapture capture;
        PatientDatabase::Instance();
        const QStringList lines = warnings(capture.text());
        // The exact count comes first: QCOMPARE leaves the function when it fails, so at(1) below
        // cannot reach past the end of the list.
        QCOMPARE(lines.size(), 5);
        QVERIFY2(lines.at(1).endsWith(QLatin1String("WARNING!  Detected 'patients' table with no 'rfidTag' column.  "
                                                    "DELETING current 'patients' table, creating a new one.")),
            qPrintable(lines.at(1)));
        QVERIFY(QFile::exists(databaseFile(m_root)));
        // Comparing the whole statement pins down the names, types and order of all columns; a
        // change to the schema has to be repeated here.
        QSqlQuery table(QStringLiteral("select sql from sqlite_master where type = 'table' and name = 'patients'"));
        QVERIFY(table.next());
        // SQLite keeps the statement's text, with its first words in capitals.
        QCOMPARE(table.value(0).toString(),
            QStringLiteral("CREATE TABLE patients (idKey integer primary key, id varchar(32), name varchar(32), "
                           "owner varchar(32), rfidTag varchar(32), birthdate varchar(32), species varchar(32), "
                           "gender varchar(1), neutered varchar(1), weight varchar(8), directory varchar(40))"));
    }

    // The unit is reset because weightIsStoredInKilograms() leaves its last one behind. Recreate()
    // must also cope with no table at all, as failedStatementsReportStatementAndDriverText() drops
    // it and does not put it back.
    void init()
    {
        g_units = QStringLiteral("kg");
        PatientDatabase::Recreate();
    }

    void searchMatchesAsLikeWithOnlyUnderscoreEscaped_data()
    {
        QTest::addColumn<bool>("substring");
        QTest::addColumn<QStringList>("fields"); // name, owner, id, species, gender, neutered
        QTest::addColumn<QStringList>("expected");
        // Builds the six texts in the order in which the test hands them to PatientQuery. ID and
        // neutered stay empty, and an empty text sets no condition.
        const auto f = [](const QString &name, const QString &owner = {}, const QString &species = {},
                           const QString &gender = {}) {
            return QStringList{name, owner, QString(), species, gender, QString()};
        };
        // Taken from Herd, so a patient added there is expected here without a further change. The
        // other rows name their patients and must be checked by hand.
        QStringList all;
        for (const Patient &p : Herd)
            all << p.name;
        all.sort();
        QTest::newRow("all empty lists every patient") << true << f({}) << all;
        // As a LIKE wildcard the underscore would also find "abxc"; taken literally it leaves only
        // the name that contains "AB_C".
        QTest::newRow("underscore is literal") << true << f("ab_c") << QStringList{"XAB_CY"};
        // The search is for an "a" with a "c" anywhere after it, in either case. "back\slash"
        // belongs to the result because of its "ac", where the percent sign matches nothing at
        // all.
        QTest::newRow("percent matches any run")
            << true << f("a%c") << QStringList{"XAB_CY", "a%c", "abc", "abxc", "back\\slash"};
        QTest::newRow("backslash makes percent literal") << true << f("a\\%c") << QStringList{"a%c"};
        QTest::newRow("exact ignores ASCII case") << false << f("REX") << QStringList{"Rex"};
        QTest::newRow("exact is not a substring") << false << f("Re") << QStringList{};
        QTest::newRow("apostrophe") << true << f("O'B") << QStringList{"O'Brien"};
        QTest::newRow("lone apostrophe") << true << f("'") << QStringList{"O'Brien"};
        QTest::newRow("apostrophe in owner") << false << f({}, "dee's") << QStringList{"O'Brien"};
        QTest::newRow("double quotes") << false << f("say \"hi\"") << QStringList{"Say \"Hi\""};
        QTest::newRow("statement in a name")
            << true << f("; DROP TABLE patients; --") << QStringList{"x; DROP TABLE patients; --"};
        // If the apostrophe ended the SQL text, the rest would become a condition true for every
        // row. An empty result shows that the whole text was only compared with names.
        QTest::newRow("quote then comment") << true << f("' OR 1=1 --") << QStringList{};
        // The backslash escapes the "s" after it, so the pattern looks for "backslash" and misses
        // the name that holds a real backslash. Finding that one takes two backslashes in the
        // search text.
        QTest::newRow("backslash before a letter") << true << f("back\\slash") << QStringList{};
        QTest::newRow("conditions combine") << true << f("b", "bob", "feline", "F") << QStringList{"XAB_CY", "abxc"};
        QTest::newRow("gender is exact") << true << f({}, {}, "canine", "m") << QStringList{"Rex"};
    }
    // The count at the end shows that neither storing nor searching a name with "DROP TABLE" in it
    // touched the table.
    void searchMatchesAsLikeWithOnlyUnderscoreEscaped()
    {
        QFETCH(bool, substring);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, expected);
        expected.sort();
        addHerd();
        PatientQuery query(substring, fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]);
        QVERIFY2(!query.hasError(), qPrintable(query.error()));
        QCOMPARE(names(query), expected);
        QCOMPARE(rowCount(), Herd.size());
    }

    void tagQueryIsExactIgnoringCase_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("same case") << "TAG1" << QStringList{"Rex"};
        QTest::newRow("other case") << "tag1" << QStringList{"Rex"};
        // Patient "abxc" carries the tag "AB1", which a wildcard underscore would match as well.
        QTest::newRow("underscore literal") << "A_1" << QStringList{"XAB_CY"};
        QTest::newRow("prefix only") << "TAG" << QStringList{};
        QTest::newRow("apostrophe") << "'" << QStringList{};
    }
    void tagQueryIsExactIgnoringCase()
    {
        QFETCH(QString, tag);
        QFETCH(QStringList, expected);
        addHerd();
        // The type of the single argument picks the lookup: a text is a tag, an int is the row's
        // key.
        PatientQuery query(tag);
        QVERIFY(!query.hasError());
        QCOMPARE(names(query), expected);
    }

    // The date is typed as "3 4 2019" and comes back as "03/04/2019", month first and padded with
    // zeros. The expected age is worked out at run time, so the test does not go stale as the
    // years pass.
    void keyQueryReadsEveryField()
    {
        PatientInsert insert(QStringLiteral("O'Brien"), QStringLiteral("Dee"), QStringLiteral("7"),
            QStringLiteral("Bovine"), QStringLiteral("3 4 2019"), QStringLiteral("T9"), QStringLiteral("M"),
            QStringLiteral("N"), QStringLiteral("412.5"));
        QVERIFY2(!insert.hasError(), qPrintable(insert.error()));
        PatientQuery query(insert.idKey());
        QVERIFY(query.next());
        const PatientQuery::Result r = query.result();
        const QStringList got{
            r.idKey, r.name, r.owner, r.id, r.species, r.birthdate, r.age, r.rfidTag, r.gender, r.neutered, r.weight};
        const QStringList want{QString::number(insert.idKey()), "O'Brien", "Dee", "7", "Bovine", "03/04/2019",
            PatientQuery::age(QDate(2019, 3, 4)), "T9", "M", "N", "412.5"};
        QCOMPARE(got, want);
        QVERIFY(!query.next());
    }

    void recreateEmptiesTheTable()
    {
        addHerd();
        int key = 0;
        {
            // A live query keeps its statement open, and SQLite refuses to
            // drop a table while one reads it.
            PatientQuery first(false, "Rex", {}, {}, {}, {}, {});
            QVERIFY(first.next());
            key = first.result().idKey.toInt();
        }
        PatientDatabase::Recreate();
        PatientQuery byKey(key);
        // Together with the failing next() this tells "the table is there but has no such row"
        // from "the statement failed".
        QVERIFY(!byKey.hasError());
        QVERIFY(!byKey.next());
        PatientQuery search(true, {}, {}, {}, {}, {}, {});
        QVERIFY(!search.next());
    }

    // Each row is tried against the stored Rex of Ann, ID 1, Canine. Only the details filled in
    // are compared: "REX" alone is a duplicate, while "Rex" with owner Bob is not. The texts act
    // as whole LIKE patterns, so "R%" matches Rex and is refused, but "Re" is not.
    void insertRefusesDuplicates_data()
    {
        QTest::addColumn<QStringList>("fields"); // name, owner, id, species
        QTest::addColumn<bool>("refused");
        QTest::newRow("same name, others empty") << QStringList{"REX", "", "", ""} << true;
        QTest::newRow("all four equal in other case") << QStringList{"rex", "ann", "1", "canine"} << true;
        QTest::newRow("other owner") << QStringList{"Rex", "Bob", "", ""} << false;
        QTest::newRow("name is not a prefix") << QStringList{"Re", "", "", ""} << false;
        QTest::newRow("percent matches any run") << QStringList{"R%", "", "", ""} << true;
        QTest::newRow("underscore is literal") << QStringList{"R_x", "", "", ""} << false;
        QTest::newRow("apostrophe name of its own") << QStringList{"Rex'", "", "", ""} << false;
    }
    void insertRefusesDuplicates()
    {
        QFETCH(QStringList, fields);
        QFETCH(bool, refused);
        PatientInsert first(QStringLiteral("Rex"), QStringLiteral("Ann"), QStringLiteral("1"), QStringLiteral("Canine"),
            {}, {}, {}, {}, {});
        QVERIFY(!first.hasError());
        // Tag, gender and weight differ from the first patient's on purpose: they must not make a
        // duplicate acceptable.
        PatientInsert second(fields[0], fields[1], fields[2], fields[3], {}, QStringLiteral("other tag"),
            QStringLiteral("F"), {}, QStringLiteral("3"));
        QCOMPARE(second.nameUniqueError(), refused);
        QCOMPARE(second.hasError(), refused);
        QCOMPARE(rowCount(), refused ? 1 : 2);
        // The usual form is "[statement]: driver text". A refusal is no failed statement, so both
        // parts are empty and nameUniqueError() is what tells the cause.
        if (refused)
            QCOMPARE(second.error(), QStringLiteral("[]: "));
    }

    // Pounds are converted when stored and converted back when read, to six significant digits: 10
    // lb is kept as 4.53593 and read as 10 again. An empty weight in pounds becomes 0. In
    // kilograms the typed text is kept as it is, so "10.50" keeps its last zero and even "heavy"
    // is stored.
    void weightIsStoredInKilograms_data()
    {
        QTest::addColumn<QString>("units");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("read");
        QTest::newRow("pounds") << "lb"
                                << "10"
                                << "4.53593"
                                << "10";
        QTest::newRow("pounds, units in capitals") << "LB"
                                                   << "22.0462"
                                                   << "10"
                                                   << "22.0462";
        QTest::newRow("pounds, empty") << "lb"
                                       << ""
                                       << "0"
                                       << "0";
        QTest::newRow("kilograms unchanged") << "KG"
                                             << "10.50"
                                             << "10.50"
                                             << "10.50";
        QTest::newRow("kilograms, text kept") << "kg"
                                              << "heavy"
                                              << "heavy"
                                              << "heavy";
    }
    void weightIsStoredInKilograms()
    {
        QFETCH(QString, units);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(QString, read);
        g_units = units;
        PatientInsert insert(QStringLiteral("Rex"), {}, {}, {}, {}, {}, {}, {}, typed);
        QVERIFY(!insert.hasError());
        QCOMPARE(stored("weight", insert.idKey()), kept);
        PatientQuery back(insert.idKey());
        QVERIFY(back.next());
        QCOMPARE(back.result().weight, read);

        // Saving the same typed weight must leave the same stored text as inserting it, so both
        // writers have to apply the same conversion.
        PatientSave save(insert.idKey(), QStringLiteral("Rex"), {}, {}, {}, {}, {}, {}, {}, typed);
        QVERIFY2(!save.hasError(), qPrintable(save.error()));
        QCOMPARE(stored("weight", insert.idKey()), kept);
    }

    // The two writers store different forms: the insert widens "01/15/21" to a year of four
    // digits, while the save only turns the blanks of "01 15 21" into slashes. Reading has to take
    // both as 2021, which the equal ages show.
    void birthDateFormsReadToTheSameAge()
    {
        PatientInsert insert(QStringLiteral("Rex"), {}, {}, {}, QStringLiteral("01/15/21"), {}, {}, {}, {});
        QCOMPARE(stored("birthdate", insert.idKey()), QStringLiteral("01/15/2021"));
        PatientQuery inserted(insert.idKey());
        QVERIFY(inserted.next());
        const QString age = inserted.result().age;
        QVERIFY(!age.isEmpty());

        PatientSave save(insert.idKey(), QStringLiteral("Rex"), {}, {}, {}, QStringLiteral("01 15 21"), {}, {}, {}, {});
        QVERIFY(!save.hasError());
        QCOMPARE(stored("birthdate", insert.idKey()), QStringLiteral("01/15/21"));
        PatientQuery saved(insert.idKey());
        QVERIFY(saved.next());
        QCOMPARE(saved.result().age, age);

        PatientInsert bad(QStringLiteral("Max"), {}, {}, {}, QStringLiteral("someday"), {}, {}, {}, {});
        // An empty text, not "<no row>": the patient is stored although the date could not be
        // read, only without a birth date.
        QCOMPARE(stored("birthdate", bad.idKey()), QString());
    }

    void ageCountsYearsOfDays_data()
    {
        QTest::addColumn<QString>("birthdate");
        QTest::addColumn<QString>("age");
        const QDate today = QDate::currentDate();
        const auto text = [](const QDate &d) { return d.toString(QStringLiteral("MM/dd/yyyy")); };
        // 1278 days divided by 365.25 are 3.499 years, shown with one decimal as 3.5.
        QTest::newRow("three and a half years") << text(today.addDays(-1278)) << "3.5";
        QTest::newRow("today") << text(today) << "0.0";
        QTest::newRow("not a date") << "15/45/2020"
                                    << "";
        QTest::newRow("empty") << ""
                               << "";
        // A year that lies ahead is taken as one of the century before: with today in 2030, a
        // birth year of 2031 counts from 1931, which is today's year minus 99. The first of the
        // month is used because 29 February does not exist in every year.
        QTest::newRow("a year ahead counts a century back")
            << text(QDate(today.year() + 1, today.month(), 1))
            << QString::number(double(QDate(today.year() - 99, today.month(), 1).daysTo(today)) / 365.25, 'f', 1);
    }
    void ageCountsYearsOfDays()
    {
        QFETCH(QString, birthdate);
        QFETCH(QString, age);
        QCOMPARE(PatientQuery::age(birthdate), age);
    }

    // The command objects run their statements while they are constructed, so each error can be
    // read right away. A missing table must count as an error of the insert, but not as a
    // duplicate name.
    void failedStatementsReportStatementAndDriverText()
    {
        QSqlQuery(QStringLiteral("drop table patients"));
        PatientQuery query(3);
        QVERIFY(query.hasError());
        QVERIFY(!query.next());
        PatientSave save(3, "a", {}, {}, {}, {}, {}, {}, {}, {});
        PatientDelete del(3);
        PatientInsert insert("a", {}, {}, {}, {}, {}, {}, {}, {});
        QVERIFY(insert.hasError());
        QVERIFY(!insert.nameUniqueError());
        for (const QString &error : {query.error(), save.error(), del.error(), insert.error()}) {
            QVERIFY2(error.startsWith(QLatin1Char('[')) && error.contains(QLatin1String("]: "))
                    && error.contains(QLatin1String("no such table")),
                qPrintable(error));
        }
        QVERIFY(query.error().startsWith(QLatin1String("[select distinct idKey,")));
        QVERIFY(del.error().startsWith(QLatin1String("[DELETE FROM patients WHERE idKey=")));
    }

    // The query rex is still on its row during the delete. SQLite allows that on one connection,
    // unlike dropping the table.
    void deleteRemovesOneRow()
    {
        addHerd();
        PatientQuery rex(QStringLiteral("TAG1"));
        QVERIFY(rex.next());
        PatientDelete del(rex.result().idKey.toInt());
        QVERIFY(!del.hasError());
        QCOMPARE(rowCount(), Herd.size() - 1);
        PatientQuery gone(QStringLiteral("TAG1"));
        QVERIFY(!gone.next());
    }

    // The table made here also lacks owner, birthdate, species and directory, yet one warning is
    // expected: the first gap found replaces the whole table, with all eleven columns. The row
    // "Old" goes with it.
    void missingColumnRecreatesTheTable()
    {
        QSqlQuery(QStringLiteral("drop table patients"));
        QVERIFY(QSqlQuery().exec(QStringLiteral("create table patients (idKey integer primary key, id varchar(32), "
                                                "name varchar(32), gender varchar(1), neutered varchar(1), "
                                                "weight varchar(8))")));
        QVERIFY(QSqlQuery().exec(QStringLiteral("insert into patients (name) values ('Old')")));
        StdoutCapture capture;
        PatientDatabase::reopen();
        const QStringList lines = warnings(capture.text());
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().contains(QLatin1String("'rfidTag'")));
        QCOMPARE(QSqlDatabase::database().record(QStringLiteral("patients")).count(), 11);
        QCOMPARE(rowCount(), 0);
    }

    void lockedFileKeepsEveryRow()
    {
        addHerd();
        {
            DatabaseLock lock(databaseFile(m_root));
            QVERIFY(lock.held());
            StdoutCapture capture;
            // The lock makes the look at the table fail. The answer must then be false, since a
            // column reported missing leads to the table being deleted with all its patients.
            const bool missing = PatientDatabase::columnMissing(QStringLiteral("rfidTag"));
            const QByteArray log = capture.text();
            QVERIFY(!missing);
            QVERIFY(warnings(log).isEmpty());
            QVERIFY2(log.contains("locked"), log.constData());
            // Released before the rows are counted, because the exclusive lock would keep that
            // read out too.
            QVERIFY(lock.release());
        }
        QCOMPARE(rowCount(), Herd.size());
    }

    // SIGKILL gives the writer no chance to finish or clean up, so the database must recover by
    // itself. Every key the writer printed stands for a row that has to be there afterwards.
    void killedWriterLeavesEveryCommittedRow()
    {
        QProcess writer;
        writer.start(QStringLiteral(INSERTER_PATH), {});
        QVERIFY(writer.waitForStarted());
        QList<int> keys;
        QByteArray pending;
        while (keys.size() < 300) {
            QVERIFY2(writer.waitForReadyRead(10000), writer.readAllStandardError().constData());
            pending += writer.readAllStandardOutput();
            // Output arrives in arbitrary pieces, so only text up to a newline is a key: "12\n1"
            // yields 12 and leaves "1" waiting for the rest of its number.
            while (pending.contains('\n')) {
                const int end = pending.indexOf('\n');
                keys << pending.left(end).toInt();
                pending.remove(0, end + 1);
            }
        }
        ::kill(pid_t(writer.processId()), SIGKILL);
        QVERIFY(writer.waitForFinished());
        // Only whole lines were printed after their row was committed.
        pending += writer.readAllStandardOutput();
        QList<QByteArray> lines = pending.split('\n');
        // What follows the last newline is either empty or a line cut off by the kill. From
        // "7\n8\n9" the 9 is dropped, as it may be the start of a longer number.
        lines.removeLast();
        for (const QByteArray &line : lines)
            keys << line.toInt();

        PatientDatabase::reopen();
        QSqlQuery check(QStringLiteral("PRAGMA integrity_check"));
        QVERIFY(check.next());
        QCOMPARE(check.value(0).toString(), QStringLiteral("ok"));
        for (int key : keys) {
            PatientQuery row(key);
            QVERIFY2(row.next(), qPrintable(QString::number(key)));
        }
        // More rows than keys are fine: the writer can be killed after a commit and before it
        // prints the key.
        QVERIFY(rowCount() >= keys.size());
    }

    // The stored patient the top bar could be showing where it shows three
    // texts: whole texts are the stored ones, an ellipsis one character or
    // more; the current patient's own row never counts, characters that
    // mean something to GLOB stand for themselves, and an ID left empty may
    // be stored as nothing at all.
    void aShownPatientMayBeAnotherStoredOne_data()
    {
        // The column "found" holds one text of the patient expected, be it name, owner or ID;
        // empty means that no other patient may be reported.
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("whole");
        QTest::addColumn<QString>("found");
        const QString id = QStringLiteral("2760981062345610000000000000000000000000000000000000000000004711");
        QString idEnd = id;
        idEnd[63] = u'2';
        QString idMiddle = id;
        idMiddle[26] = u'9';
        QTest::newRow("whole, only itself") << QStringList{"rex", "hofmann", id} << QStringList{"rex", "hofmann", id}
                                            << "";
        QTest::newRow("the end shown, the middle not")
            << QStringList{"rex", "hofmann", id.left(15) + "…" + id.right(20)} << QStringList{"rex", "hofmann", id}
            << idMiddle;
        // The three characters shown from the middle are zeros. The other ID has a 9 in that place
        // but the same run of zeros elsewhere, and since an ellipsis hides positions, it still
        // fits.
        QTest::newRow("the middle's run found elsewhere in the other")
            << QStringList{"rex", "hofmann", id.left(15) + "…" + id.mid(24, 3) + "…" + id.right(20)}
            << QStringList{"rex", "hofmann", id} << idMiddle;
        // The beginning now reaches index 26, the one place where idMiddle differs, so that
        // patient is ruled out.
        QTest::newRow("the beginning through the middle")
            << QStringList{"rex", "hofmann", id.left(27) + "…" + id.right(20)} << QStringList{"rex", "hofmann", id}
            << "";
        // Schulz was stored with a null ID and must still match the empty one shown.
        QTest::newRow("the owner an ellipsis") << QStringList{"max", "…", ""} << QStringList{"max", "meyer", ""}
                                               << "schulz";
        QTest::newRow("the owner tells") << QStringList{"max", "m…", ""} << QStringList{"max", "meyer", ""} << "";
        QTest::newRow("a star is a star") << QStringList{"a*…", "Bob", "10"} << QStringList{"a*bc", "Bob", "10"} << "";
        QTest::newRow("a star, another name") << QStringList{"a*…", "Bob", "10"} << QStringList{"a*bd", "Bob", "10"}
                                              << "a*bc";
        // After an ellipsis the shown beginning no longer bounds the range:
        // only the pattern tells such a character from what GLOB makes of it.
        QTest::newRow("a star after the ellipsis")
            << QStringList{"b…*z", "Bob", "10"} << QStringList{"bx*z", "Bob", "10"} << "";
        QTest::newRow("a question mark after the ellipsis")
            << QStringList{"c…?z", "Bob", "10"} << QStringList{"cx?z", "Bob", "10"} << "";
        QTest::newRow("brackets after the ellipsis")
            << QStringList{"d…[yz]", "Bob", "10"} << QStringList{"dx[yz]", "Bob", "10"} << "";
        // GLOB finds no match for a bracket that is never closed, so an unescaped pattern would
        // miss "ey[1" here.
        QTest::newRow("an open bracket after the ellipsis, another name")
            << QStringList{"e…[1", "Bob", "10"} << QStringList{"ex[1", "Bob", "10"} << "ey[1";
    }
    void aShownPatientMayBeAnotherStoredOne()
    {
        QFETCH(QStringList, shown);
        QFETCH(QStringList, whole);
        QFETCH(QString, found);
        const QString id = QStringLiteral("2760981062345610000000000000000000000000000000000000000000004711");
        // One variant differs in the end that the shortened texts still show, the other in the
        // middle that they may hide.
        QString idEnd = id;
        idEnd[63] = u'2';
        QString idMiddle = id;
        idMiddle[26] = u'9';
        const QList<QStringList> stored{{"rex", "hofmann", id}, {"rex", "hofmann", idEnd}, {"rex", "hofmann", idMiddle},
            {"max", "meyer", ""}, {"max", "schulz", QString()}, {"a*bc", "Bob", "10"}, {"abbc", "Bob", "10"},
            {"bx*z", "Bob", "10"}, {"bxyz", "Bob", "10"}, {"cx?z", "Bob", "10"}, {"cxyz", "Bob", "10"},
            {"dx[yz]", "Bob", "10"}, {"dxy", "Bob", "10"}, {"ex[1", "Bob", "10"}, {"ey[1", "Bob", "10"}};
        for (const QStringList &p : stored) {
            PatientInsert insert(p.at(0), p.at(1), p.at(2), QStringLiteral("Canine"), {}, {}, {}, {}, {});
            QVERIFY2(!insert.hasError(), qPrintable(insert.error()));
        }
        // The first argument is what is shown, the second the full texts of the current patient,
        // whose own row is left out of the result.
        const std::optional<PatientLabels::Texts> other = PatientLabels::mightBeShown(
            {shown.at(0), shown.at(1), shown.at(2)}, {whole.at(0), whole.at(1), whole.at(2)});
        const QStringList texts = other ? QStringList(other->cbegin(), other->cend()) : QStringList();
        const QString why = texts.join(QLatin1String(" / "));
        if (found.isEmpty()) {
            QVERIFY2(!other, qPrintable(why));
            return;
        }
        QVERIFY(other);
        QVERIFY2(texts.contains(found), qPrintable(why));
    }

private:
    // Even "a%c" gets past the duplicate check: as a pattern it matches the name "abc" stored
    // before it, but its owner Fay does not. A failed check here ends only this helper, while the
    // calling test runs on, already marked as failed.
    void addHerd()
    {
        for (const Patient &p : Herd) {
            PatientInsert insert(p.name, p.owner, p.id, p.species, {}, p.tag, p.gender, p.neutered, {});
            QVERIFY2(!insert.hasError(), qPrintable(insert.error()));
        }
    }

    // Built with the test object, before initTestCase() asks it for paths, and kept for the whole
    // run: the database file stays the same while init() renews its table.
    TestDeviceRoot m_root;
};

// Supplies the QCoreApplication that Qt's SQL drivers and QProcess rely on, without needing a
// display.
QTEST_GUILESS_MAIN(PatientDatabaseTest)
#include "tst_patientdatabase.moc"
