// The patient list's model: a search read a page at a time gives the rows of
// the whole search in its order, finds a patient's row without reading pages
// it need not, leaves the database free for writers between pages, and lists
// nothing when the database refuses the search. Texts of three characters or
// more go through the trigram index: it finds what the table's own search
// finds, follows every write, and is built on start when missing.

#include "PatientDatabase.h"
#include "PatientDelete.h"
#include "PatientInsert.h"
#include "PatientListModel.h"
#include "PatientQuery.h"
#include "PatientSave.h"
#include "TestDeviceRoot.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace {
constexpr int Patients = 300;

QStringList names(const PatientListModel &model)
{
    QStringList found;
    for (int row = 0; row < model.rowCount(); ++row)
        found << model.index(row, PatientListModel::NameColumn).data().toString();
    return found;
}

void fetchAll(PatientListModel &model)
{
    while (model.canFetchMore(QModelIndex()))
        model.fetchMore(QModelIndex());
}

QStringList searched(const PatientListModel::Search &search)
{
    PatientListModel model;
    if (!model.search(search))
        return {QStringLiteral("<refused>")};
    fetchAll(model);
    return names(model);
}

QStringList unpaged(const PatientListModel::Search &s)
{
    QStringList found;
    PatientQuery query(s.substring, s.name, s.owner, s.id, s.species, s.gender, s.neutered);
    while (query.next())
        found << query.result().name;
    return found;
}
} // namespace

Q_DECLARE_METATYPE(PatientListModel::Search)

class TestPatientListModel : public QObject
{
    Q_OBJECT

    TestDeviceRoot m_root;
    // The keys of Pat0 .. Pat299 by number.
    QList<int> m_keys;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(m_root.file(QStringLiteral("/home/root"))));
        PatientDatabase::setWeightUnitsSource([] { return QStringLiteral("kg"); });
        PatientDatabase::Instance();
    }

    // Pat0 .. Pat299: the odd ones Bob's neutered males, the even ones
    // Ann's females; those up to Pat70 felines, the others canines; those
    // whose number ends in 5 are deleted again, so that the keys have gaps
    // (270 patients, 64 of them felines).
    void init()
    {
        PatientDatabase::Recreate();
        m_keys.clear();
        QSqlDatabase::database().transaction();
        QSqlQuery insert;
        QVERIFY(insert.prepare(QStringLiteral(
            "insert into patients (name, owner, id, species, birthdate, gender, neutered) values (?,?,?,?,?,?,?)")));
        for (int i = 0; i < Patients; ++i) {
            insert.addBindValue(QStringLiteral("Pat%1").arg(i));
            insert.addBindValue(i % 2 ? QStringLiteral("Bob") : QStringLiteral("Ann"));
            insert.addBindValue(QString::number(i));
            insert.addBindValue(i <= 70 ? QStringLiteral("Feline") : QStringLiteral("Canine"));
            insert.addBindValue(QStringLiteral("01/15/2020"));
            insert.addBindValue(i % 2 ? QStringLiteral("M") : QStringLiteral("F"));
            insert.addBindValue(i % 2 ? QStringLiteral("Y") : QStringLiteral("N"));
            QVERIFY(insert.exec());
            m_keys << insert.lastInsertId().toInt();
        }
        QVERIFY(QSqlQuery().exec(QStringLiteral("delete from patients where cast(id as integer) % 10 = 5")));
        QVERIFY(QSqlDatabase::database().commit());
    }

    // The first page comes with the search, the others as they are asked
    // for; together they are the whole search's rows in its order.
    void thePagesAreTheWholeSearch_data()
    {
        QTest::addColumn<PatientListModel::Search>("search");
        QTest::addColumn<int>("found");
        QTest::newRow("everyone") << PatientListModel::Search{} << 270;
        QTest::newRow("Bob's, in any case") << PatientListModel::Search{true, {}, "bOB"} << 120;
        QTest::newRow("part of the name") << PatientListModel::Search{true, "t2"} << 100;
        QTest::newRow("males by the exact gender") << PatientListModel::Search{true, {}, {}, {}, {}, "M"} << 120;
        QTest::newRow("one page exactly") << PatientListModel::Search{true, {}, {}, {}, "eline"} << 64;
        QTest::newRow("nobody") << PatientListModel::Search{true, "Rex"} << 0;
    }
    void thePagesAreTheWholeSearch()
    {
        QFETCH(PatientListModel::Search, search);
        QFETCH(int, found);
        PatientListModel model;
        QVERIFY(model.search(search));
        QCOMPARE(model.rowCount(), std::min(found, int(PatientListModel::PageSize)));
        fetchAll(model);
        QCOMPARE(model.rowCount(), found);
        QCOMPARE(names(model), unpaged(search));
        QVERIFY(!model.canFetchMore(QModelIndex()));
    }

    // The cells as the lists show them; the key column is what the dialogs
    // read back.
    void theCellsOfARow()
    {
        PatientListModel model;
        QVERIFY(model.search({true, QStringLiteral("Pat7")}));
        QCOMPARE(model.columnCount(), 8);
        QStringList headers, cells;
        for (int column = 0; column < model.columnCount(); ++column) {
            headers << model.headerData(column, Qt::Horizontal).toString();
            cells << model.index(0, column).data().toString();
        }
        QCOMPARE(headers, (QStringList{"IDKey", "Patient", "Owner", "ID", "Species", "Birthdate", "Age", "Gender"}));
        QCOMPARE(cells,
            (QStringList{QString::number(m_keys.at(7)), "Pat7", "Bob", "7", "Feline", "01/15/2020",
                PatientQuery::age(QStringLiteral("01/15/2020")), "M N"}));
        QCOMPARE(model.idKey(0), m_keys.at(7));
        QCOMPARE(model.idKey(-1), -1);
        QCOMPARE(model.idKey(model.rowCount()), -1);
    }

    // A patient's row is read up to it, and a patient the search does not
    // find costs no further page.
    void theRowOfAKey_data()
    {
        QTest::addColumn<int>("patient");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("rowsRead");
        QTest::newRow("on the first page") << 3 << 3 << 64;
        QTest::newRow("on the fourth page") << 250 << 225 << 256;
        QTest::newRow("the last one") << 299 << 269 << 270;
        QTest::newRow("not found, past the rows read") << 205 << -1 << 64;
        QTest::newRow("not found, among the rows read") << 15 << -1 << 64;
    }
    void theRowOfAKey()
    {
        QFETCH(int, patient);
        QFETCH(int, row);
        QFETCH(int, rowsRead);
        PatientListModel model;
        QVERIFY(model.search({}));
        QCOMPARE(model.rowOfKey(m_keys.at(patient)), row);
        QCOMPARE(model.rowCount(), rowsRead);
        if (row >= 0)
            QCOMPARE(
                model.index(row, PatientListModel::NameColumn).data().toString(), QStringLiteral("Pat%1").arg(patient));
    }

    void removingARow()
    {
        PatientListModel model;
        QVERIFY(model.search({true, QStringLiteral("Pat1")}));
        const QStringList before = names(model);
        model.removeKey(m_keys.at(12));
        model.removeKey(m_keys.at(15)); // deleted before: not listed
        QStringList expected = before;
        expected.removeOne(QStringLiteral("Pat12"));
        QCOMPARE(names(model), expected);
    }

    // Between pages no statement is left open: another connection can write
    // (rollback journal: an open read would keep its commit out), and its
    // new patient comes with a later page.
    void aWriterIsNotLockedOutBetweenPages()
    {
        PatientListModel model;
        QVERIFY(model.search({}));
        QVERIFY(model.canFetchMore(QModelIndex()));
        {
            QSqlDatabase writer = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
            writer.setDatabaseName(QSqlDatabase::database().databaseName());
            writer.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
            QVERIFY(writer.open());
            QSqlQuery insert(writer);
            QVERIFY2(insert.exec(QStringLiteral("insert into patients (name) values ('Newcomer')")),
                qPrintable(insert.lastError().text()));
            writer.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("writer"));
        fetchAll(model);
        QCOMPARE(model.rowCount(), 271);
        QCOMPARE(names(model).last(), QStringLiteral("Newcomer"));
    }

    // Through the index as through the table: LIKE's case rule (ASCII
    // letters only), and the texts the index cannot take.
    void theIndexFindsWhatTheTableFinds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("ASCII in another case") << "REX" << QStringList{"Rex_Jr", "rex"};
        QTest::newRow("accented, same case") << QString::fromUtf8("émi") << QStringList{QString::fromUtf8("émile")};
        QTest::newRow("accented, other case")
            << QString::fromUtf8("ÉMI") << QStringList{QString::fromUtf8("ÉMILE"), QString::fromUtf8("Émile")};
        QTest::newRow("underscore, literal") << "x_J" << QStringList{"Rex_Jr"};
        // "\" makes the next character literal: here the backslash itself.
        QTest::newRow("backslash") << "k\\\\s" << QStringList{"back\\slash"};
        QTest::newRow("percent, any run") << "50%f" << QStringList{"50% off"};
        QTest::newRow("quote") << "'Br" << QStringList{"O'Brien"};
        QTest::newRow("nobody") << "zzz" << QStringList{};
        // Characters are counted as the index counts them: one outside the
        // Basic Multilingual Plane is one character (two UTF-16 units).
        QTest::newRow("two characters, one outside the BMP")
            << QString::fromUtf8("🐶a") << QStringList{QString::fromUtf8("Lucky 🐶art")};
        QTest::newRow("three characters, one outside the BMP")
            << QString::fromUtf8(" 🐶a") << QStringList{QString::fromUtf8("Lucky 🐶art")};
    }
    void theIndexFindsWhatTheTableFinds()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        for (const char *name :
            {"émile", "Émile", "ÉMILE", "rex", "Rex_Jr", "back\\slash", "50% off", "O'Brien", "Lucky 🐶art"}) {
            QSqlQuery insert;
            QVERIFY(insert.prepare(QStringLiteral("insert into patients (name) values (?)")));
            insert.addBindValue(QString::fromUtf8(name));
            QVERIFY(insert.exec());
        }
        const PatientListModel::Search search{true, text};
        QStringList listed = searched(search);
        QCOMPARE(listed, unpaged(search));
        listed.sort();
        QCOMPARE(listed, found);
    }

    // Inserts, edits and deletes by the command objects reach the index.
    void theIndexFollowsEveryWrite()
    {
        const auto byName = [](const char *text) { return searched({true, QString::fromLatin1(text)}); };
        PatientInsert insert(QStringLiteral("Zorro"), QStringLiteral("Ann"), QStringLiteral("77"),
            QStringLiteral("Equine"), QString(), QString(), QStringLiteral("M"), QStringLiteral("N"), QString());
        QVERIFY2(!insert.hasError(), qPrintable(insert.error()));
        QCOMPARE(byName("orr"), QStringList{"Zorro"});
        PatientSave save(insert.idKey(), QStringLiteral("Zelda"), QStringLiteral("Ann"), QStringLiteral("77"),
            QStringLiteral("Equine"), QString(), QString(), QStringLiteral("F"), QStringLiteral("N"), QString());
        QVERIFY2(!save.hasError(), qPrintable(save.error()));
        QCOMPARE(byName("orr"), QStringList{});
        QCOMPARE(byName("eld"), QStringList{"Zelda"});
        PatientDelete remove(insert.idKey());
        QVERIFY2(!remove.hasError(), qPrintable(remove.error()));
        QCOMPARE(byName("eld"), QStringList{});
        QCOMPARE(byName("Pat29"),
            (QStringList{
                "Pat29", "Pat290", "Pat291", "Pat292", "Pat293", "Pat294", "Pat296", "Pat297", "Pat298", "Pat299"}));
    }

    // A search of three characters goes through the index: a row the index
    // lost is not found.
    void aLongerTextGoesThroughTheIndex()
    {
        QSqlQuery forget;
        QVERIFY(forget.prepare(QStringLiteral("insert into patients_trigram(patients_trigram, rowid, name, owner, id, "
                                              "species) select 'delete', idKey, name, owner, id, species from "
                                              "patients where name = 'Pat7'")));
        QVERIFY(forget.exec());
        QVERIFY(!searched({true, QStringLiteral("Pat7")}).contains(QStringLiteral("Pat7")));
        QVERIFY(unpaged({true, QStringLiteral("Pat7")}).contains(QStringLiteral("Pat7")));
        // Two characters are searched in the table.
        QVERIFY(searched({true, QStringLiteral("t7")}).contains(QStringLiteral("Pat7")));
    }

    // A database of an earlier version, without the index or with one of
    // its triggers missing, gets a complete index when it is opened, over
    // the rows it holds.
    void aMissingIndexIsBuiltOnStart_data()
    {
        QTest::addColumn<QStringList>("dropped");
        QTest::newRow("no index") << QStringList{"trigger patients_trigram_insert", "trigger patients_trigram_delete",
            "trigger patients_trigram_update", "table patients_trigram"};
        QTest::newRow("a trigger missing") << QStringList{"trigger patients_trigram_insert"};
    }
    void aMissingIndexIsBuiltOnStart()
    {
        QFETCH(QStringList, dropped);
        for (const QString &object : dropped)
            QVERIFY(QSqlQuery().exec(QStringLiteral("drop ") + object));
        QVERIFY(QSqlQuery().exec(QStringLiteral("insert into patients (name) values ('Quincy')")));
        PatientDatabase::reopen();
        QSqlQuery objects(QStringLiteral("select count(*) from sqlite_master where name like 'patients_trigram%'"));
        QVERIFY(objects.next());
        // The table, its shadow tables and the three triggers.
        QVERIFY2(objects.value(0).toInt() >= 4, qPrintable(objects.value(0).toString()));
        QCOMPARE(searched({true, QStringLiteral("uinc")}), QStringList{"Quincy"});
        QCOMPARE(searched({true, QStringLiteral("Pat299")}), QStringList{"Pat299"});
        QSqlQuery indexed(QStringLiteral("select count(*) from patients_trigram where name like '%Pat%'"));
        QVERIFY(indexed.next());
        QCOMPARE(indexed.value(0).toInt(), Patients - 30);
    }

    // A search the database refuses lists nothing and offers no more.
    void aRefusedSearchListsNothing()
    {
        PatientListModel model;
        QVERIFY(model.search({}));
        QVERIFY(QSqlQuery().exec(QStringLiteral("alter table patients rename to moved_away")));
        const bool listed = model.search({true, QStringLiteral("Pat")});
        QVERIFY(QSqlQuery().exec(QStringLiteral("alter table moved_away rename to patients")));
        QVERIFY(!listed);
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(!model.canFetchMore(QModelIndex()));
        QCOMPARE(model.rowOfKey(m_keys.at(0)), -1);
    }
};

QTEST_GUILESS_MAIN(TestPatientListModel)
#include "tst_patientlistmodel.moc"
