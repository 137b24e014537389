// The patient list's model: a search read a page at a time gives the rows of
// the whole search in its order, finds a patient's row without reading pages
// it need not, leaves the database free for writers between pages, and lists
// nothing when the database refuses the search.

#include "PatientDatabase.h"
#include "PatientListModel.h"
#include "PatientQuery.h"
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
