// What a list of patients shows where the vet chooses one: a name no other
// listed patient has stands alone; patients of one name show their owner,
// and as much more of their details as tells them apart, in a fixed order
// (ID, species, birth date, gender, and the record's number when nothing the
// vet entered differs).

#include "PatientLabels.h"

#include <QTest>

namespace {
// name|owner|id|species|birthdate|gender|neutered|key, one patient each.
QList<PatientQuery::Result> patients(const QStringList &rows)
{
    QList<PatientQuery::Result> list;
    for (const QString &row : rows) {
        const QStringList f = row.split(QLatin1Char('|'));
        PatientQuery::Result p;
        p.name = f.value(0);
        p.owner = f.value(1);
        p.id = f.value(2);
        p.species = f.value(3, QStringLiteral("Canine"));
        p.birthdate = f.value(4, QStringLiteral("03/01/2022"));
        p.gender = f.value(5, QStringLiteral("F"));
        p.neutered = f.value(6, QStringLiteral("N"));
        p.idKey = f.value(7, QString::number(list.size() + 1));
        list << p;
    }
    return list;
}
} // namespace

class TestPatientLabels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tellsNamesakesApart_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("every name once") << QStringList{"Rex|Kim|R1", "Bella|Ann|B1"} << QStringList{"Rex", "Bella"};
        QTest::newRow("two of one name, two owners") << QStringList{"bella|schulz|500", "bella|kurz|800", "rex|meyer|1"}
                                                     << QStringList{"bella (schulz)", "bella (kurz)", "rex"};
        QTest::newRow("two of one name and owner")
            << QStringList{"Rex|Kim|R1", "Rex|Kim|R2"} << QStringList{"Rex (Kim, ID R1)", "Rex (Kim, ID R2)"};
        QTest::newRow("a dog and a cat without ID") << QStringList{"max|Kim||Canine", "max|Kim||Feline"}
                                                    << QStringList{"max (Kim, Canine)", "max (Kim, Feline)"};
        QTest::newRow("three, two of one owner") << QStringList{"max|Kim|1", "max|Lee|3", "max|Kim|2"}
                                                 << QStringList{"max (Kim, ID 1)", "max (Lee)", "max (Kim, ID 2)"};
        QTest::newRow("one ID empty") << QStringList{"max|Kim|", "max|Kim|7"}
                                      << QStringList{"max (Kim, no ID)", "max (Kim, ID 7)"};
        QTest::newRow("no owner") << QStringList{"max||7", "max|  |8"}
                                  << QStringList{"max (no owner, ID 7)", "max (no owner, ID 8)"};
        QTest::newRow("born apart") << QStringList{"max|Kim|7|Canine|01/02/2020", "max|Kim|7|Canine|05/06/2021"}
                                    << QStringList{"max (Kim, born 01/02/2020)", "max (Kim, born 05/06/2021)"};
        QTest::newRow("neutered or not") << QStringList{"max|Kim|7|Canine|01/02/2020|M|Y",
            "max|Kim|7|Canine|01/02/2020|M|N"}
                                         << QStringList{"max (Kim, M N)", "max (Kim, M)"};
        QTest::newRow("all details alike") << QStringList{"max|Kim|7|||||12", "max|Kim|7|||||40"}
                                           << QStringList{"max (Kim, no. 12)", "max (Kim, no. 40)"};
        // Spacing the vet cannot see does not tell names apart; letters do.
        QTest::newRow("a blank more") << QStringList{"Rex|Kim|1", "Rex |Ann|2"}
                                      << QStringList{"Rex (Kim)", "Rex  (Ann)"};
        QTest::newRow("other case") << QStringList{"Rex|Kim|1", "REX|Kim|2"} << QStringList{"Rex", "REX"};
    }
    void tellsNamesakesApart()
    {
        QFETCH(QStringList, rows);
        QFETCH(QStringList, labels);
        QCOMPARE(PatientLabels::distinct(patients(rows)), labels);
    }
};

QTEST_GUILESS_MAIN(TestPatientLabels)
#include "tst_patientlabels.moc"
