// The patient list field: its columns, the key the dialogs read back from the
// hidden column, the gender cell with the neutered mark, rows in the order
// the query gave them, and a picture of the list in a dialog.

#include "Catchup.h"
#include "FrontEndTest.h"

#include "ButtonBar.h"
#include "NavigableTreeWidget.h"
#include "PatientTree.h"
#include "SmartDialog.h"
#include "VeltrinApplication.h"

#include <QHeaderView>
#include <QPointer>
#include <QTest>
#include <QTreeWidgetItem>

namespace {
// Only the key and the name have to be given. The id and the tag are derived from the key, so key
// "7" gives "ID-7" and "TAG7", while owner, species and weight are the same for all records made
// here. Texts left out stay null strings.
PatientQuery::Result patient(const QString &key, const QString &name, const QString &gender = QString(),
    const QString &neutered = QString(), const QString &birthdate = QString())
{
    PatientQuery::Result record;
    record.idKey = key;
    record.name = name;
    record.owner = QStringLiteral("Ann Berg");
    record.id = QStringLiteral("ID-") + key;
    record.species = QStringLiteral("Canine");
    record.birthdate = birthdate;
    // The row test calls the same function for its expected cell, so no age is written down that
    // would go stale as the calendar moves on.
    record.age = PatientQuery::age(birthdate);
    record.rfidTag = QStringLiteral("TAG") + key;
    record.gender = gender;
    record.neutered = neutered;
    record.weight = QStringLiteral("12");
    return record;
}

// Reads the cells through the item and not through the view, so the hidden key column comes first
// in the list. QTreeWidgetItem::columnCount() counts the columns the item itself holds, so a row
// whose last cells were not set would give a shorter list and fail the comparison.
QStringList rowTexts(QTreeWidgetItem *item)
{
    QStringList texts;
    for (int column = 0; column < item->columnCount(); ++column)
        texts << item->text(column);
    return texts;
}
} // namespace

class TestPatientTree : public QObject
{
    Q_OBJECT

    QWidget *m_screen = nullptr;
    FrontEndTest m_unit;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        m_screen = showScreen();
    }

    // Runs after each test function and each data row. The handlers are deleted first and the
    // pending deletions carried out second, so that nothing from one picture or list reaches the
    // next test.
    void cleanup()
    {
        ButtonBar::Instance()->DeleteAllMenuHandlers();
        drainDeletes();
    }

    void columnsAndTheHiddenKey()
    {
        PatientTree field;
        NavigableTreeWidget *tree = field.tree();
        QCOMPARE(tree->columnCount(), 8);
        QStringList headers;
        for (int column = 0; column < tree->columnCount(); ++column)
            headers << tree->headerItem()->text(column);
        // The position in this list is the column number the other tests use: 0 for the key, 1 for
        // the name, 5 and 6 for birth date and age, 7 for the gender.
        QCOMPARE(headers, (QStringList{"IDKey", "Patient", "Owner", "ID", "Species", "Birthdate", "Age", "Gender"}));
        QVERIFY(tree->isColumnHidden(0));
        for (int column = 1; column < 8; ++column)
            QVERIFY(!tree->isColumnHidden(column));
        QCOMPARE(field.value(), QString());
    }

    void genderCellCarriesTheNeuteredMark_data()
    {
        QTest::addColumn<QString>("gender");
        QTest::addColumn<QString>("neutered");
        QTest::addColumn<QString>("cell");
        QTest::newRow("neutered male") << "M"
                                       << "Y"
                                       << "M N";
        QTest::newRow("female not neutered") << "F"
                                             << "N"
                                             << "F";
        // The mark is appended together with its separating space, even when there is no gender in
        // front of it.
        QTest::newRow("neutered without gender") << ""
                                                 << "Y"
                                                 << " N";
        QTest::newRow("lower-case y") << "F"
                                      << "y"
                                      << "F N";
        QTest::newRow("neutered unknown") << "M"
                                          << ""
                                          << "M";
        QTest::newRow("neither") << ""
                                 << ""
                                 << "";
    }
    void genderCellCarriesTheNeuteredMark()
    {
        QFETCH(QString, gender);
        QFETCH(QString, neutered);
        QFETCH(QString, cell);
        PatientTree field;
        // addQueryResult() returns the row it made, so the cell can be read without searching the
        // tree.
        QTreeWidgetItem *item =
            field.addQueryResult(patient(QStringLiteral("1"), QStringLiteral("Rex"), gender, neutered));
        QCOMPARE(item->text(7), cell);
    }

    void rowsKeepTheQueryOrder()
    {
        PatientTree field;
        NavigableTreeWidget *tree = field.tree();
        // The keys stand as 7, 12, 3. Sorted as text they would be 12, 3, 7, as numbers 3, 7, 12,
        // and by name (Abe, Max, Zed) 12, 3, 7, so a sorted tree cannot pass by chance.
        const QList<PatientQuery::Result> rows = {
            patient(QStringLiteral("7"), QStringLiteral("Zed"), QStringLiteral("M"), QStringLiteral("Y"),
                QStringLiteral("03/02/2019")),
            patient(QStringLiteral("12"), QStringLiteral("Abe"), QStringLiteral("F"), QStringLiteral("N")),
            patient(QStringLiteral("3"), QStringLiteral("Max")),
        };
        // Neither the keys (as text or number) nor the names are in order.
        QList<QTreeWidgetItem *> items;
        for (const PatientQuery::Result &row : rows)
            items << field.addQueryResult(row);

        QCOMPARE(tree->topLevelItemCount(), 3);
        for (int i = 0; i < rows.size(); ++i) {
            // Compares pointers: the returned item must itself be the row at this place, not
            // merely one with equal texts.
            QCOMPARE(tree->topLevelItem(i), items.at(i));
            QCOMPARE(items.at(i)->childCount(), 0);
            // The dialogs find the patient by the key and name cells.
            QCOMPARE(items.at(i)->text(0).toInt(), rows.at(i).idKey.toInt());
            QCOMPARE(items.at(i)->text(1), rows.at(i).name);
        }
        // Eight texts, the hidden key included. The weight and the tag set by patient() have no
        // cell in the row.
        QCOMPARE(rowTexts(items.at(0)),
            (QStringList{"7", "Zed", "Ann Berg", "ID-7", "Canine", "03/02/2019",
                PatientQuery::age(QStringLiteral("03/02/2019")), "M N"}));
        // No birth date: no age either.
        QCOMPARE(items.at(1)->text(5), QString());
        QCOMPARE(items.at(1)->text(6), QString());
    }

    void pictureInADialog()
    {
        auto *dialog = new SmartDialog(QStringLiteral("Patients"), DialogField::OPAQUE, true, false);
        auto *field = dialog->AddField(new PatientTree);
        QVERIFY(field);
        field->addQueryResult(patient(QStringLiteral("1"), QStringLiteral("Rex"), QStringLiteral("M"),
            QStringLiteral("Y"), QStringLiteral("01/15/2021")));
        field->addQueryResult(patient(QStringLiteral("2"), QStringLiteral("Bella"), QStringLiteral("F"),
            QStringLiteral("N"), QStringLiteral("06/30/2017")));
        // The row with neither gender nor birth date puts a lone neutered mark and two empty cells
        // into the picture.
        field->addQueryResult(patient(QStringLiteral("3"), QStringLiteral("Shadow"), QString(), QStringLiteral("Y")));
        QVERIFY(dialog->Install(-1, true));
        // The focus is taken only once the dialog is installed, so that the picture shows the list
        // as the focused field.
        QVERIFY(field->setFocus());
        QVERIFY(savePicture(screenPicture(m_screen), QStringLiteral(RENDER_DIR), QStringLiteral("patienttree")));
    }
};

// The application object is made before the test and, being declared first, is destroyed after it,
// so it outlives the front end held in the test. qExec() returns the number of failures, which
// becomes the exit code.
int main(int argc, char **argv)
{
    VeltrinApplication app(argc, argv);
    TestPatientTree test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_patienttree.moc"
