// The caliper table dialog: which species it shows, the tables it lists and
// the one it selects, the tables without points that cannot be chosen, and
// the active table and the two settings its choices leave.
#include "CaliperMenusTest.h"

#include "CaliperMenu.h"
#include "CaliperTableDialog.h"
#include "ComboBoxField.h"
#include "LeftRightComboBox.h"
#include "MyDialog.h"
#include "Settings.h"
#include "Tables.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QScopeGuard>
#include <QSignalSpy>

using namespace calipermenus;

namespace {
using S = Cfg_Settings;

QStringList items(const QComboBox *combo)
{
    // Entry texts come back in row order, so comparing them with a list checks the order as well
    // as the content.
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

bool enabledItem(const QComboBox *combo, int index)
{
    // QComboBox has no call that tells whether an entry is enabled. The item flag in the model is
    // what the drop-down goes by when it refuses a click.
    return combo->model()->index(index, 0).flags().testFlag(Qt::ItemIsEnabled);
}

// The leading space is part of the text: it is joined straight onto a name, giving "Fetal Age (BPD
// Ext) (no data)".
const QString kNoData = QStringLiteral(" (no data)");
} // namespace

// Each test pushes its settings first and opens the dialog afterwards, then checks three results
// together: the selected entry, the stored names and Tables::s_activeTable. The settings and the
// active table outlive a dialog, so init() puts them back before every test and every data row.
class TestCaliperTableDialog : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    QWidget *m_screen = nullptr;

    // Null means that Install refused. QVERIFY returns without a value and cannot be used in a
    // function with a result, so each caller checks the pointer itself. Taking the dialog down is
    // left to cleanup().
    CaliperTableDialog *open()
    {
        auto *dialog = new CaliperTableDialog;
        if (!dialog->Install(-1, false))
            return nullptr;
        return dialog;
    }

    QComboBox *species(CaliperTableDialog *dialog) { return dialog->speciesField()->comboBox(); }
    LeftRightComboBox *tables(CaliperTableDialog *dialog) { return dialog->tableField()->comboBox(); }

    // Key presses through the table's drop-down, as the keypad gives them.
    void press(QWidget *widget, int key, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(widget, Qt::Key(key));
    }

    QByteArray stored(S::SettingId id)
    {
        // The sync comes before the read, so that a name the dialog has only just stored is in the
        // value compared.
        m_unit.sync();
        return m_unit.controlManager().value(id);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // When this check fails, Qt Test runs none of the test functions, so they can rely on a
        // started unit.
        QVERIFY(m_unit.start());
        m_screen = showCaliperScreen();
    }

    // Called by Qt Test before every test function and every data row. "None" is the stored form
    // of "no species" and "no table"; the patient's species is empty instead.
    void init()
    {
        QVERIFY(m_unit.pushValue(S::PATIENT_SPECIES, ""));
        QVERIFY(m_unit.pushValue(S::SPECIES_TABLE_NAME, "None"));
        QVERIFY(m_unit.pushValue(S::TABLE_NAME, "None"));
        // A static pointer, which an earlier test may have left on its own table. Cleared here, a
        // table found in it later was set during the current test.
        Tables::s_activeTable = nullptr;
    }

    // Qt Test calls this after every row, a failed one included. Tests also call it themselves to
    // close one dialog before opening another, so it must do no harm when nothing is left to
    // delete.
    void cleanup()
    {
        ButtonBar::Instance()->DeleteHandlers<SmartDialog>(true);
        ButtonBar::Instance()->DeleteHandlers<CaliperMenu>(true);
        // Last, so that it covers what both calls above have given up.
        drainDeletes();
    }

    // "Parrot" has no tables, so it gives way to the stored species. In the last row "sheep" does
    // not match "Sheep", and the stored "Feline" is shown.
    void showsTheSpeciesAndListsItsTables_data()
    {
        QTest::addColumn<QByteArray>("patient");
        QTest::addColumn<QByteArray>("storedSpecies");
        QTest::addColumn<QString>("shown");
        QTest::newRow("patient's species wins") << QByteArray("Sheep") << QByteArray("Bovine") << "Sheep";
        QTest::newRow("no table species: the stored one") << QByteArray("Parrot") << QByteArray("Goat") << "Goat";
        QTest::newRow("no patient species: the stored one") << QByteArray("") << QByteArray("Canine") << "Canine";
        QTest::newRow("neither: none and every table") << QByteArray("Parrot") << QByteArray("None") << "";
        QTest::newRow("case matters") << QByteArray("sheep") << QByteArray("Feline") << "Feline";
    }

    void showsTheSpeciesAndListsItsTables()
    {
        QFETCH(QByteArray, patient);
        QFETCH(QByteArray, storedSpecies);
        QFETCH(QString, shown);
        QVERIFY(m_unit.pushValue(S::PATIENT_SPECIES, patient));
        QVERIFY(m_unit.pushValue(S::SPECIES_TABLE_NAME, storedSpecies));
        CaliperTableDialog *dialog = open();
        QVERIFY(dialog);
        // The species box offers every species with tables, whichever one is shown.
        QCOMPARE(items(species(dialog)), Tables::SpeciesNames());
        QCOMPARE(dialog->speciesField()->value(), shown);
        // Opening the dialog also writes the setting: with patient "Sheep" and stored "Bovine" it
        // now holds "Sheep". An empty field is stored as "None".
        QCOMPARE(QString::fromLatin1(stored(S::SPECIES_TABLE_NAME)), shown.isEmpty() ? QString("None") : shown);

        const QStringList names = Tables::TableNames(shown);
        QStringList listed = items(tables(dialog));
        // One more than the tables, for "None" in row 0; table i is therefore in row i + 1.
        QCOMPARE(listed.size(), names.size() + 1);
        QCOMPARE(listed.first(), QStringLiteral("None"));
        for (int i = 0; i < names.size(); ++i) {
            QString text = listed.at(i + 1);
            // Either form will do here; which tables carry the suffix is checked in
            // noDataTablesAreGreyedAndListedAfterTheirName.
            QVERIFY(text == names.at(i) || text == names.at(i) + kNoData);
        }
        QCOMPARE(dialog->tableField()->value(), QStringLiteral("None"));
        QCOMPARE(Tables::s_activeTable, nullptr);
    }

    // withData names the tables expected to have points; any other table of the species must be
    // greyed. For Equine the list is empty, so only "None" can be chosen.
    void noDataTablesAreGreyedAndListedAfterTheirName_data()
    {
        QTest::addColumn<QString>("species");
        QTest::addColumn<QStringList>("withData");
        QTest::newRow("Bovine") << "Bovine" << QStringList{"Gestation (AMN)"};
        QTest::newRow("Fallow Deer") << "Fallow Deer"
                                     << QStringList{"Fetal Age (Chest Dia)", "Fetal Age (CRL)", "Fetal Age (Head Len)"};
        QTest::newRow("Sheep") << "Sheep" << QStringList{"BoorlaXMerino (TD)"};
        QTest::newRow("Equine") << "Equine" << QStringList{};
    }

    void noDataTablesAreGreyedAndListedAfterTheirName()
    {
        QFETCH(QString, species);
        QFETCH(QStringList, withData);
        QVERIFY(m_unit.pushValue(S::PATIENT_SPECIES, species.toLatin1()));
        CaliperTableDialog *dialog = open();
        QVERIFY(dialog);
        LeftRightComboBox *combo = tables(dialog);
        QVERIFY(enabledItem(combo, 0));
        const QStringList names = Tables::TableNames(species);
        for (int i = 0; i < names.size(); ++i) {
            const bool data = withData.contains(names.at(i));
            QCOMPARE(combo->itemText(i + 1), data ? names.at(i) : names.at(i) + kNoData);
            QCOMPARE(enabledItem(combo, i + 1), data);
        }
        // One picture is enough, and Bovine's list shows both kinds of entry.
        if (species == QLatin1String("Bovine")) {
            combo->showPopup();
            QTRY_VERIFY(combo->view()->isVisible());
            saveScreen(m_screen, QStringLiteral("tabledialog-nodata"));
            combo->hidePopup();
        }
    }

    // With no species every table is listed, and names repeat: each entry is
    // greyed or chosen by its own table, not by the first of its name.
    void withNoSpeciesEachEntryIsItsOwnTable()
    {
        CaliperTableDialog *dialog = open();
        QVERIFY(dialog);
        QCOMPARE(dialog->speciesField()->value(), QString());
        LeftRightComboBox *combo = tables(dialog);
        QCOMPARE(combo->count(), Tables::s_tableCount + 1);
        int fallowDeerCrl = -1;
        for (int i = 0; i < Tables::s_tableCount; ++i) {
            const Table &table = Tables::s_tables[i];
            // Rows follow the order of s_tables, so each entry can be held against its own table.
            // Bovine's Gestation (AMN), id 1, has points while Equine's table of the same name, id
            // 2, has none: a lookup by name would treat both alike.
            QCOMPARE(combo->itemText(i + 1), table.hasPoints() ? table.nameText() : table.nameText() + kNoData);
            QCOMPARE(enabledItem(combo, i + 1), table.hasPoints());
            if (table.id == 18)
                fallowDeerCrl = i + 1;
            if (table.id == 2)
                QVERIFY2(!enabledItem(combo, i + 1), "Equine Gestation (AMN) has no points");
        }
        // Still -1 if no table had id 18; a table's row is at least 1, as row 0 is "None".
        QVERIFY(fallowDeerCrl > 0);
        QVERIFY2(enabledItem(combo, fallowDeerCrl), "Fallow Deer Fetal Age (CRL) has points");

        combo->setFocus();
        // The count bounds the presses, so the loop ends even if the row is never reached.
        for (int i = 0; i < combo->count() && combo->currentIndex() != fallowDeerCrl; ++i)
            press(combo, Qt::Key_Right);
        QCOMPARE(combo->currentIndex(), fallowDeerCrl);
        QCOMPARE(stored(S::TABLE_NAME), QByteArray("Fetal Age (CRL)"));
        QVERIFY(Tables::s_activeTable);
        // The setting holds just the name, which Swine has too; the id tells whose table was
        // chosen.
        QCOMPARE(Tables::s_activeTable->id, 18);

        // Opened again with that name stored: its entry is the one selected.
        cleanup();
        dialog = open();
        QVERIFY(dialog);
        QCOMPARE(tables(dialog)->currentIndex(), fallowDeerCrl);
        QVERIFY(Tables::s_activeTable);
        QCOMPARE(Tables::s_activeTable->id, 18);
    }

    void leftAndRightStepOverTablesWithoutData()
    {
        QVERIFY(m_unit.pushValue(S::PATIENT_SPECIES, "Fallow Deer"));
        CaliperTableDialog *dialog = open();
        QVERIFY(dialog);
        LeftRightComboBox *combo = tables(dialog);
        combo->setFocus();
        QStringList visited;
        // There are four entries, so four presses from "None" go through three tables, and the
        // fourth stays on the last one: the selection does not wrap round.
        for (int i = 0; i < combo->count(); ++i) {
            press(combo, Qt::Key_Right);
            visited << combo->currentText();
        }
        QCOMPARE(visited,
            (QStringList{"Fetal Age (Chest Dia)", "Fetal Age (CRL)", "Fetal Age (Head Len)", "Fetal Age (Head Len)"}));
        QCOMPARE(stored(S::TABLE_NAME), QByteArray("Fetal Age (Head Len)"));
        QVERIFY(Tables::s_activeTable);
        QCOMPARE(Tables::s_activeTable->id, 19);
        // From Head Len back over CRL and Chest Dia to "None", which also clears the active table.
        press(combo, Qt::Key_Left, 3);
        QCOMPARE(combo->currentText(), QStringLiteral("None"));
        QCOMPARE(stored(S::TABLE_NAME), QByteArray("None"));
        QCOMPARE(Tables::s_activeTable, nullptr);
    }

    void onlyNoneCanBeStoredForASpeciesWithoutData()
    {
        QVERIFY(m_unit.pushValue(S::PATIENT_SPECIES, "Swine"));
        QVERIFY(m_unit.pushValue(S::TABLE_NAME, "Fetal Age (CRL)"));
        CaliperTableDialog *dialog = open();
        QVERIFY(dialog);
        LeftRightComboBox *combo = tables(dialog);
        // The stored name is a Swine table, but one without data: "None" stays.
        QCOMPARE(combo->currentText(), QStringLiteral("None"));
        // With no enabled entry besides "None", no press in either direction has anywhere to go.
        press(combo, Qt::Key_Right, 3);
        press(combo, Qt::Key_Left);
        press(combo, Qt::Key_Right);
        QCOMPARE(combo->currentText(), QStringLiteral("None"));
        // Pushed as "Fetal Age (CRL)" above: the name without data has been replaced by now.
        QCOMPARE(stored(S::TABLE_NAME), QByteArray("None"));
        QCOMPARE(Tables::s_activeTable, nullptr);
    }

    void theListCannotChooseATableWithoutData()
    {
        QVERIFY(m_unit.pushValue(S::PATIENT_SPECIES, "Bovine"));
        CaliperTableDialog *dialog = open();
        QVERIFY(dialog);
        LeftRightComboBox *combo = tables(dialog);
        QAbstractItemView *list = combo->view();
        // Qt takes a release within the double-click time of the list's
        // opening for the press that opened it: with no such time, the click
        // below is taken as the pick it is, however soon it comes.
        const int doubleClickMs = QApplication::doubleClickInterval();
        QApplication::setDoubleClickInterval(0);
        // The interval belongs to the whole application, and a failing QVERIFY returns early; the
        // guard restores it on every way out.
        const auto restore = qScopeGuard([doubleClickMs] { QApplication::setDoubleClickInterval(doubleClickMs); });
        const auto pick = [&](int row) {
            // The list may still be open after a click on a greyed row, so it is opened only when
            // needed.
            if (!list->isVisible())
                combo->showPopup();
            QTRY_VERIFY(list->isVisible());
            // visualRect() is in viewport coordinates, hence the click on the viewport and not on
            // the list itself.
            const QPoint at = list->visualRect(combo->model()->index(row, 0)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        };
        // Makes sure that row 2 is a greyed table before the click on it is taken as proof.
        QCOMPARE(combo->itemText(2), QStringLiteral("Fetal Age (BPD Ext)") + kNoData);
        pick(2);
        QCOMPARE(combo->currentText(), QStringLiteral("None"));
        QCOMPARE(stored(S::TABLE_NAME), QByteArray("None"));
        QCOMPARE(Tables::s_activeTable, nullptr);
        pick(1);
        QTRY_VERIFY(!list->isVisible());
        QCOMPARE(combo->currentText(), QStringLiteral("Gestation (AMN)"));
        QCOMPARE(stored(S::TABLE_NAME), QByteArray("Gestation (AMN)"));
        QVERIFY(Tables::s_activeTable);
        QCOMPARE(Tables::s_activeTable->id, 1);
    }

    void theStoredTableIsSelectedAndActive()
    {
        QVERIFY(m_unit.pushValue(S::PATIENT_SPECIES, "Sheep"));
        QVERIFY(m_unit.pushValue(S::TABLE_NAME, "BoorlaXMerino (TD)"));
        // The second round shows that opening and closing the dialog leaves the stored name in
        // place.
        for (int opening = 0; opening < 2; ++opening) {
            CaliperTableDialog *dialog = open();
            QVERIFY(dialog);
            QCOMPARE(tables(dialog)->currentText(), QStringLiteral("BoorlaXMerino (TD)"));
            QVERIFY(Tables::s_activeTable);
            QCOMPARE(Tables::s_activeTable->id, 28);
            cleanup();
        }
    }

    void aSpeciesChangePassesThroughNone()
    {
        QVERIFY(m_unit.pushValue(S::PATIENT_SPECIES, "Sheep"));
        QVERIFY(m_unit.pushValue(S::TABLE_NAME, "BoorlaXMerino (TD)"));
        CaliperTableDialog *dialog = open();
        QVERIFY(dialog);
        // Made after the dialog is open, so the signals of the opening are not counted.
        // valueChanged is overloaded, which is why the signature is picked out.
        QSignalSpy seen(dialog->tableField(), qOverload<QString>(&ComboBoxField::valueChanged));
        QComboBox *speciesBox = species(dialog);
        speciesBox->setFocus();
        // To the next species, Swine: "None" after the emptied list, and the
        // stored name of another species leaves it there.
        press(speciesBox, Qt::Key_Right);
        QCOMPARE(dialog->speciesField()->value(), QStringLiteral("Swine"));
        QCOMPARE(stored(S::SPECIES_TABLE_NAME), QByteArray("Swine"));
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen.at(0).at(0).toString(), QString());
        QCOMPARE(seen.at(1).at(0).toString(), QStringLiteral("None"));
        QCOMPARE(Tables::s_activeTable, nullptr);
        // The species change shows "None" without storing it. The way back below depends on the
        // Sheep name still being there.
        QCOMPARE(stored(S::TABLE_NAME), QByteArray("BoorlaXMerino (TD)"));
        // Back: the stored Sheep table is selected again, through "None".
        seen.clear();
        press(speciesBox, Qt::Key_Left);
        // One signal more than on the way out: after the emptied list and "None" comes the stored
        // table, which this species does have.
        QCOMPARE(seen.size(), 3);
        QCOMPARE(seen.at(1).at(0).toString(), QStringLiteral("None"));
        QCOMPARE(tables(dialog)->currentText(), QStringLiteral("BoorlaXMerino (TD)"));
        QVERIFY(Tables::s_activeTable);
        QCOMPARE(Tables::s_activeTable->id, 28);
    }

    void theCaliperMenusTableKeyOpensIt()
    {
        QVERIFY(m_unit.pushValue(S::PATIENT_SPECIES, "Bovine"));
        auto *caliper = new CaliperMenu;
        QVERIFY(caliper->Install(-1, false));
        QVERIFY(click(QStringLiteral("Table")));
        // The cast gives null if anything but the table dialog is on top, so the next check covers
        // both cases.
        auto *dialog = dynamic_cast<CaliperTableDialog *>(top());
        QVERIFY(dialog);
        QVERIFY(dialog->dialogWindow()->isVisible());
        saveScreen(m_screen, QStringLiteral("tabledialog"));
        QString topic;
        QString anchor;
        QVERIFY(dialog->helpPage(topic, anchor));
        QCOMPARE(topic, QStringLiteral("CaliperTableDialog"));
    }
};

// Widgets need the QApplication that this macro creates. The class is declared in a .cpp file, so
// its moc output has to be included below.
QTEST_MAIN(TestCaliperTableDialog)
#include "tst_calipertabledialog.moc"
