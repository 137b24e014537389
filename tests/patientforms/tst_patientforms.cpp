// The patient forms and the species editor: what each form shows and how it
// is laid out, filling a form from a patient's row, the age and birth date
// that follow each other, the create form's insert and its duplicate
// question (whose Update keeps what the form left empty), the edit form's
// save (the current patient's review folder kept with its name), the tag of
// another patient that both refuse, the report and what it tells the
// control manager, and the species
// editor opened from "Add New". Against the control-manager stand-in, which
// records every setting write in order, with a real patient database in the
// device root.

#include "Catchup.h"
#include "FrontEndTest.h"
#include "MainWindowStart.h"

#include "ButtonBar.h"
#include "ButtonField.h"
#include "ComboBoxField.h"
#include "CreatePatientDialog.h"
#include "DateEditField.h"
#include "DeviceRoot.h"
#include "DialogBackKey.h"
#include "EditPatientDialog.h"
#include "HelpPages.h"
#include "LeftRightComboBox.h"
#include "LineEditField.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "PatientDatabase.h"
#include "PatientDialog.h"
#include "PatientInsert.h"
#include "PatientQuery.h"
#include "PatientSave.h"
#include "ReportDialog.h"
#include "SaveFileDialog.h"
#include "Settings.h"
#include "SoftKey.h"
#include "SpeciesDialog.h"
#include "SpeciesList.h"
#include "TextEditField.h"
#include "VeltrinApplication.h"
#include "mainwindow.h"

#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QTextEdit>

namespace {
using S = Cfg_Settings;
using T = Ctl_MsgTypes;

const QString kBuiltIn = QStringLiteral("Bovine,Camelid,Canine,Caprine,Cervid,Equine,Feline,Ovine,Porcine,Other");

QStringList choicesOf(ComboBoxField *field)
{
    QStringList items;
    for (int i = 0; i < field->comboBox()->count(); ++i)
        items << field->comboBox()->itemText(i);
    return items;
}

QStringList split(const QString &list)
{
    return list.split(QLatin1Char(','), Qt::KeepEmptyParts);
}

// The soft-key slot named name of handler, -1 when none is.
int slotOf(SoftKeyBar *handler, const QString &name)
{
    for (int i = 0; i < handler->count(); ++i)
        if (handler->getButtonName(i) == name)
            return i;
    return -1;
}

// The grid row of field's editor in its dialog window.
int gridRow(SmartDialog *dialog, QWidget *editor)
{
    QGridLayout *grid = dialog->dialogWindow()->gridLayout();
    for (int i = 0; i < grid->count(); ++i) {
        QLayoutItem *item = grid->itemAt(i);
        QLayout *layout = item->layout();
        if (!layout || layout->indexOf(editor) < 0)
            continue;
        int row, column, rowSpan, columnSpan;
        grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
        return row;
    }
    return -1;
}

QWidget *editorOf(DialogField *field)
{
    if (auto *line = qobject_cast<LineEditField *>(field))
        return line->lineEdit();
    if (auto *combo = qobject_cast<ComboBoxField *>(field))
        return combo->comboBox();
    if (auto *date = qobject_cast<DateEditField *>(field))
        return date->dateEdit();
    if (auto *buttons = qobject_cast<ButtonField *>(field))
        return buttons->buttons().value(0);
    return nullptr;
}

// The form's texts: Patient, Owner, ID, Species, Gender, Neutered,
// Birthdate, Age, RFID, Weight.
QStringList formTexts(BasePatientDialog *form)
{
    return {form->patientText(), form->ownerText(), form->idText(), form->speciesText(), form->genderText(),
        form->neuteredText(), form->birthdateText(), form->ageField()->value(), form->rfidText(), form->weightText()};
}

// The stored row: name, owner, id, species, birthdate, rfidTag, gender,
// neutered, weight (as the table holds them).
QStringList storedRow(int key)
{
    QSqlQuery row;
    row.prepare(QStringLiteral(
        "select name, owner, id, species, birthdate, rfidTag, gender, neutered, weight from patients where idKey = ?"));
    row.addBindValue(key);
    if (!row.exec() || !row.next())
        return {};
    QStringList values;
    for (int i = 0; i < 9; ++i)
        values << row.value(i).toString();
    return values;
}

int patientCount()
{
    QSqlQuery count(QStringLiteral("select count(*) from patients"));
    return count.next() ? count.value(0).toInt() : -1;
}

QStringList errors()
{
    return messageTexts(QStringLiteral("ERROR!"));
}
} // namespace

class TestPatientForms : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;

    int insert(const QString &name, const QString &owner, const QString &id, const QString &species,
        const QString &weight = QStringLiteral("12.5"))
    {
        PatientInsert insert(name, owner, id, species, QStringLiteral("01/15/21"), QStringLiteral("TAG-") + name,
            QStringLiteral("F"), QStringLiteral("Y"), weight);
        return insert.hasError() ? -1 : insert.idKey();
    }

    // The writes of ids the control manager received, in order, as
    // "id=value".
    QStringList writesOf(const QList<S::SettingId> &ids)
    {
        m_unit.sync();
        QStringList found;
        for (const Ctl_Msg &message : m_unit.controlManager().received()) {
            if (message.type != T::CFG_MSG_SET)
                continue;
            const Ctl_Args::SettingWrite write = Ctl_Args::decode<Ctl_Args::SettingWrite>(message);
            if (ids.contains(S::SettingId(write.id)))
                found << QStringLiteral("%1=%2").arg(write.id).arg(QString::fromUtf8(write.value.value_or("")));
        }
        return found;
    }

    // The control manager pushes value; true once the settings facade has
    // it. A push of the value already cached would be waited for at once and
    // could land after the test's own writes: a different value goes first.
    bool push(S::SettingId id, const QByteArray &value)
    {
        return m_unit.pushValue(id, value + "-") && m_unit.pushValue(id, value);
    }

    template <class Dialog>
    Dialog *install(Dialog *dialog)
    {
        return dialog->Install(-1, true) ? dialog : nullptr;
    }

    CreatePatientDialog *openCreate(const QString &name, const QString &owner = QString(),
        const QString &id = QString(), const QString &species = QString())
    {
        return install(new CreatePatientDialog(name, owner, id, species, QString(), QString(), QString()));
    }

    // A statement on the patients table aborts from now on: the searches
    // still run, the insert or update fails as a full or locked store would
    // make it.
    static bool failing(const QString &statement)
    {
        QSqlQuery trigger;
        return trigger.exec(QStringLiteral("create trigger refuse before %1 on patients begin "
                                           "select raise(abort, 'refused'); end")
                                .arg(statement));
    }

    bool picture(const QString &name)
    {
        drainEvents();
        drainDeletes();
        return savePicture(screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR), name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        QVERIFY(QDir().mkpath(DeviceRoot::path(QStringLiteral("/home/root"))));
        QVERIFY(QDir().mkpath(DeviceRoot::path(SaveFileDialog::rootDir())));
        PatientDatabase::Instance();
        QVERIFY(startMainWindow());
    }

    void init()
    {
        PatientDatabase::Recreate();
        QVERIFY(push(S::WEIGHT_UNITS, "kg"));
        QVERIFY(push(S::SPECIES_OPTIONS, ""));
        QVERIFY(push(S::PATIENT_KEY, "stale"));
        QVERIFY(push(S::PATIENT_NAME, "stale"));
        m_unit.clearReceived();
    }

    void cleanup()
    {
        bar()->DeleteHandlers<MessageDialog>();
        bar()->DeleteHandlers<SaveFileDialog>();
        bar()->DeleteHandlers<SpeciesDialog>();
        bar()->DeleteHandlers<BasePatientDialog>();
        drainEvents();
        drainDeletes();
        QSqlQuery(QStringLiteral("drop trigger if exists refuse"));
    }

    void speciesList_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("withAddNew");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << QByteArray() << false << kBuiltIn;
        QTest::newRow("none, with Add New") << QByteArray() << true << "," + kBuiltIn + ",Add New";
        QTest::newRow("Llama") << QByteArray("Llama") << false << kBuiltIn + ",Llama";
        QTest::newRow("Llama, with Add New") << QByteArray("Llama") << true << "," + kBuiltIn + ",Llama,Add New";
    }
    void speciesList()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, withAddNew);
        QFETCH(QString, expected);
        QVERIFY(push(S::SPECIES_OPTIONS, stored));
        QCOMPARE(SpeciesList(withAddNew), expected);
    }

    // One row per stored species and the empty row for a new one, at most
    // twelve, each with its "delete" button.
    void speciesEditorShowsOneRowPerSpecies_data()
    {
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("rows");
        QStringList twelve, thirteen;
        for (int i = 1; i <= 13; ++i)
            (i <= 12 ? twelve : thirteen) << QStringLiteral("S%1").arg(i);
        thirteen = twelve + thirteen;
        QTest::newRow("none") << QStringList{} << QStringList{""};
        QTest::newRow("two") << QStringList{"Llama", "Alpaca"} << QStringList{"Llama", "Alpaca", ""};
        QTest::newRow("twelve") << twelve << twelve;
        QTest::newRow("thirteen") << thirteen << twelve;
    }
    void speciesEditorShowsOneRowPerSpecies()
    {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, rows);
        QVERIFY(push(S::SPECIES_OPTIONS, stored.join(',').toUtf8()));
        SpeciesDialog *editor = install(new SpeciesDialog);
        QVERIFY(editor);
        QCOMPARE(editor->title(), QStringLiteral("Species Editor"));
        QVERIFY(editor->dialogWindow()->isBottom());
        QStringList shown;
        for (int row = 0; row < editor->speciesFields().size(); ++row) {
            LineEditField *field = editor->speciesFields().at(row);
            shown << field->value();
            QCOMPARE(field->settingId(), S::INVALID);
            QCOMPARE(gridRow(editor, editor->deleteButtons().at(row)), gridRow(editor, field->lineEdit()));
            QCOMPARE(editor->deleteButtons().at(row)->text(), QStringLiteral("delete"));
        }
        QCOMPARE(shown.join("|"), rows.join("|"));
        QCOMPARE(editor->deleteButtons().size(), rows.size());
        QVERIFY(slotOf(editor, QStringLiteral("Ok")) >= 0);
        QString topic, anchor;
        QVERIFY(editor->helpPage(topic, anchor));
        QVERIFY2(sim::HelpPages::files().contains(topic + QStringLiteral(".html")), qPrintable(topic));
        if (QTest::currentDataTag() == QByteArray("two"))
            QVERIFY(picture(QStringLiteral("species-editor")));
    }

    // Ok stores the non-empty rows in order, and species past the rows
    // shown as they were; Back stores nothing.
    void speciesEditorStoresItsRows_data()
    {
        QTest::addColumn<QString>("stored");
        // "row=text" types text into a row, "delete=row" presses its button.
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("expected");
        QString thirteen;
        for (int i = 1; i <= 13; ++i)
            thirteen += QStringLiteral("%1S%2").arg(i > 1 ? "," : "").arg(i);
        QString withoutFirst = thirteen.mid(thirteen.indexOf(',') + 1);
        QTest::newRow("a new species") << "" << QStringList{"0=Llama"} << true << "Llama";
        QTest::newRow("a deleted species") << "Llama,Alpaca" << QStringList{"delete=0"} << true << "Alpaca";
        QTest::newRow("a comma makes two") << "Llama" << QStringList{"1=Goat,Sheep"} << true << "Llama,Goat,Sheep";
        QTest::newRow("texts as typed") << "Llama" << QStringList{"0= Llama ", "1=Llama"} << true << " Llama ,Llama";
        QTest::newRow("species past the rows are kept") << thirteen << QStringList{"delete=0"} << true << withoutFirst;
        QTest::newRow("Back changes nothing") << "Llama,Alpaca" << QStringList{"delete=0", "2=Yak"} << false
                                              << "Llama,Alpaca";
    }
    void speciesEditorStoresItsRows()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, edits);
        QFETCH(bool, ok);
        QFETCH(QString, expected);
        QVERIFY(push(S::SPECIES_OPTIONS, stored.toUtf8()));
        m_unit.clearReceived();
        QPointer<SpeciesDialog> editor(install(new SpeciesDialog));
        QVERIFY(editor);
        QSignalSpy changed(editor.data(), &SpeciesDialog::speciesChanged);
        for (const QString &edit : edits) {
            const int at = edit.indexOf('=');
            if (edit.startsWith(QLatin1String("delete=")))
                editor->deleteButtons().at(edit.mid(at + 1).toInt())->click();
            else
                editor->speciesFields().at(edit.left(at).toInt())->setValue(edit.mid(at + 1));
        }
        editor->ButtonClicked(ok ? slotOf(editor, QStringLiteral("Ok")) : editor->backKey()->getIndex());
        drainEvents();
        drainDeletes();
        QVERIFY(editor.isNull());
        QCOMPARE(Settings::value(S::SPECIES_OPTIONS).toString(), expected);
        if (ok) {
            QCOMPARE(changed.size(), 1);
            QCOMPARE(changed.first().first().toString(), expected);
            QCOMPARE(m_unit.writtenValues(S::SPECIES_OPTIONS), QList<QByteArray>{expected.toUtf8()});
        } else {
            QCOMPARE(changed.size(), 0);
            QVERIFY(m_unit.writtenValues(S::SPECIES_OPTIONS).isEmpty());
        }
    }

    // Every form: its title, window, ten fields in their rows and the
    // buttons of its kind; the choices of a search form start empty.
    void formsShowTheTenFields_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("full");
        QTest::addColumn<bool>("search");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("search") << "search"
                                << "Patient Search" << true << true << QStringList{};
        QTest::newRow("create") << "create"
                                << "Create Patient" << false << false << QStringList{"Create"};
        QTest::newRow("edit") << "edit"
                              << "Edit Patient" << false << false << QStringList{"Save"};
        QTest::newRow("report") << "report"
                                << "Report" << true << false << QStringList{"Save"};
    }
    void formsShowTheTenFields()
    {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(bool, full);
        QFETCH(bool, search);
        QFETCH(QStringList, keys);
        QVERIFY(push(S::SPECIES_OPTIONS, "Llama"));
        const int rex = insert(QStringLiteral("Rex"), QStringLiteral("Ann"), QStringLiteral("A-1"),
            QStringLiteral("Canine"));
        BasePatientDialog *form = nullptr;
        if (kind == QLatin1String("search"))
            form = install(new PatientDialog);
        else if (kind == QLatin1String("create"))
            form = openCreate(QStringLiteral("Bella"), QStringLiteral("Ann"), QString(), QStringLiteral("Llama"));
        else if (kind == QLatin1String("edit"))
            form = install(new EditPatientDialog(rex));
        else
            form = install(new ReportDialog(rex));
        QVERIFY(form);
        QCOMPARE(form->title(), title);
        QCOMPARE(form->dialogWindow()->isFull(), full);
        QCOMPARE(form->isSearchForm(), search);

        QStringList labels;
        QList<int> rows;
        for (DialogField *field : form->patientFields()) {
            QVERIFY(field);
            QCOMPARE(field->settingId(), S::INVALID);
            labels << field->label();
            rows << gridRow(form, editorOf(field));
        }
        QCOMPARE(labels,
            (QStringList{"Patient", "Owner", "ID", "Species", "Gender", "Neutered", "Birthdate", "Age", "RFID",
                "Weight (kg)"}));
        // Three rows under one another: Patient to Species, Gender to Age,
        // RFID and Weight (with Clear All Fields in a search form).
        QCOMPARE(rows.mid(1, 3), QList<int>(3, rows.at(0)));
        QCOMPARE(rows.mid(5, 3), QList<int>(3, rows.at(4)));
        QCOMPARE(rows.at(9), rows.at(8));
        QVERIFY(rows.at(0) < rows.at(4) && rows.at(4) < rows.at(8));

        const QString empty = search ? QStringLiteral(",") : QString();
        const QString addNew = (kind == QLatin1String("create") || kind == QLatin1String("edit"))
            ? QStringLiteral(",Add New")
            : QString();
        QCOMPARE(choicesOf(form->speciesField()), split(empty + kBuiltIn + ",Llama" + addNew));
        QCOMPARE(choicesOf(form->genderField()), split(empty + "M,F"));
        QCOMPARE(choicesOf(form->neuteredField()), split(empty + "Y,N"));
        QCOMPARE(form->speciesField()->comboBox()->isEditable(), search);

        // Only the search form has buttons, which only it gives an action.
        QCOMPARE(bool(form->clearAllButton()), search);
        QCOMPARE(bool(form->addFilesButton()), search);
        QCOMPARE(bool(form->movePatientButton()), search);
        if (search) {
            QCOMPARE(gridRow(form, editorOf(form->clearAllButton())), rows.at(8));
            QVERIFY(!form->addFilesButton()->buttons().first()->isEnabled());
            QVERIFY(form->movePatientButton()->buttons().first()->isEnabled());
            QCOMPARE(gridRow(form, editorOf(form->movePatientButton())),
                gridRow(form, editorOf(form->addFilesButton())));
            QVERIFY(gridRow(form, editorOf(form->addFilesButton())) > rows.at(8));
            QCOMPARE(form->clearAllButton()->buttons().first()->text(), QStringLiteral("Clear All Fields"));
            QCOMPARE(form->addFilesButton()->buttons().first()->text(), QStringLiteral("Add Files To Patient"));
            QCOMPARE(form->movePatientButton()->buttons().first()->text(), QStringLiteral("Move Patient To Patient"));
        }
        for (const QString &key : keys)
            QVERIFY2(slotOf(form, key) >= 0, qPrintable(key));
        QCOMPARE(form->getKey(form->count() - 1)->getName(), QStringLiteral("Back"));

        if (kind != QLatin1String("search")) {
            QString topic, anchor;
            QVERIFY(form->helpPage(topic, anchor));
            QVERIFY2(sim::HelpPages::files().contains(topic + QStringLiteral(".html")), qPrintable(topic));
            QVERIFY(picture(kind + QStringLiteral("-form")));
        }
    }

    // A patient's row fills the form; a stored value that no choice offers
    // any more is shown and saved back as it was, an empty one chooses
    // nothing; a key without a row leaves the form as it was.
    void displayPatientFillsTheForm()
    {
        QSqlQuery row;
        QVERIFY(row.exec(QStringLiteral(
            "insert into patients (name, owner, id, species, birthdate, rfidTag, gender, neutered, weight) "
            "values ('Rex', 'Ann', 'A-1', 'Yak', '03/01/2022', 'T1', '', 'N', '12.5')")));
        const int rex = row.lastInsertId().toInt();
        QPointer<EditPatientDialog> form(install(new EditPatientDialog(rex)));
        QVERIFY(form);
        const QStringList shown = formTexts(form);
        QCOMPARE(shown,
            (QStringList{"Rex", "Ann", "A-1", "Yak", "", "N", "03/01/22", PatientQuery::age(QDate(2022, 3, 1)), "T1",
                "12.5"}));
        QCOMPARE(form->genderField()->comboBox()->currentIndex(), -1);

        QVERIFY(!form->DisplayPatient(rex + 1));
        QCOMPARE(formTexts(form), shown);

        form->ButtonClicked(slotOf(form, QStringLiteral("Save")));
        drainEvents();
        drainDeletes();
        QVERIFY(form.isNull());
        QCOMPARE(storedRow(rex), (QStringList{"Rex", "Ann", "A-1", "Yak", "03/01/22", "T1", "", "N", "12.5"}));
    }

    // The weight is shown and typed in the unit of WEIGHT_UNITS and stored
    // in kilograms.
    void weightInTheChosenUnit_data()
    {
        QTest::addColumn<QByteArray>("units");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("kg") << QByteArray("kg") << "Weight (kg)"
                            << "4.53593"
                            << "20"
                            << "20";
        QTest::newRow("lb") << QByteArray("lb") << "Weight (lb)"
                            << "10"
                            << "20"
                            << "9.07186";
    }
    void weightInTheChosenUnit()
    {
        QFETCH(QByteArray, units);
        QFETCH(QString, label);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QSqlQuery row;
        QVERIFY(row.exec(QStringLiteral("insert into patients (name, weight) values ('Rex', '4.53593')")));
        const int rex = row.lastInsertId().toInt();
        QVERIFY(push(S::WEIGHT_UNITS, units));
        QPointer<EditPatientDialog> form(install(new EditPatientDialog(rex)));
        QVERIFY(form);
        QCOMPARE(form->weightField()->label(), label);
        QCOMPARE(form->weightText(), shown);
        if (units == "lb")
            QVERIFY(picture(QStringLiteral("edit-form-pounds")));
        form->weightField()->setValue(typed);
        form->save();
        drainEvents();
        drainDeletes();
        QVERIFY(form.isNull());
        QCOMPARE(storedRow(rex).value(8), stored);
    }

    // Leaving the Age field after typing an age there sets the birth date
    // that many years back (the days counted toward zero); leaving the date
    // sets the age, and leaving Age then without typing in it keeps the
    // date, which the shown age, rounded to a tenth of a year, would move.
    void ageAndBirthdateFollowEachOther_data()
    {
        QTest::addColumn<QString>("age");
        QTest::addColumn<qint64>("daysBack");
        QTest::newRow("2 years") << "2" << qint64(730);
        QTest::newRow("half a year") << "0.5" << qint64(182);
        QTest::newRow("not a number") << "abc" << qint64(0);
        QTest::newRow("a year ahead") << "-1" << qint64(-365);
    }
    void ageAndBirthdateFollowEachOther()
    {
        QFETCH(QString, age);
        QFETCH(qint64, daysBack);
        CreatePatientDialog *form = openCreate(QStringLiteral("Bella"));
        QVERIFY(form);
        QLineEdit *ageEdit = form->ageField()->lineEdit();
        ageEdit->insert(age); // as typed: an edit of the user's
        Q_EMIT ageEdit->editingFinished();
        QCOMPARE(form->birthdateField()->dateEdit()->date(), QDate::currentDate().addDays(-daysBack));

        const QDate birth(2020, 6, 30);
        form->birthdateField()->dateEdit()->setDate(birth);
        Q_EMIT form->birthdateField()->dateEdit()->editingFinished();
        QCOMPARE(form->ageField()->value(), PatientQuery::age(birth));
        Q_EMIT ageEdit->editingFinished();
        QCOMPARE(form->birthdateField()->dateEdit()->date(), birth);
    }

    // A new patient is stored with the form's values and made current, and
    // the form closes.
    void createStoresAndChoosesTheNewPatient()
    {
        QVERIFY(push(S::SPECIES_OPTIONS, "Llama"));
        QPointer<CreatePatientDialog> form(install(new CreatePatientDialog(QStringLiteral("Bella"),
            QStringLiteral("Hill Farm"), QStringLiteral("UK1"), QStringLiteral("Llama"), QStringLiteral("F"),
            QStringLiteral("N"), QStringLiteral("AB12"))));
        QVERIFY(form);
        QCOMPARE(formTexts(form).mid(0, 6), (QStringList{"Bella", "Hill Farm", "UK1", "Llama", "F", "N"}));
        QCOMPARE(form->rfidText(), QStringLiteral("AB12"));
        form->birthdateField()->dateEdit()->setDate(QDate(2021, 1, 15));
        form->weightField()->setValue(QStringLiteral("450"));
        QSignalSpy selected(form.data(), &CreatePatientDialog::patientSelected);
        form->ButtonClicked(slotOf(form, QStringLiteral("Create")));
        QCOMPARE(selected.size(), 1);
        drainEvents();
        drainDeletes();
        QVERIFY(form.isNull());
        QCOMPARE(patientCount(), 1);
        const int key = Settings::value(S::PATIENT_KEY).toInt();
        QCOMPARE(storedRow(key),
            (QStringList{"Bella", "Hill Farm", "UK1", "Llama", "01/15/2021", "AB12", "F", "N", "450"}));
        QCOMPARE(Settings::value(S::PATIENT_NAME).toString(), QStringLiteral("Bella"));
        QVERIFY(errors().isEmpty());
    }

    // A patient matching an existing one (its non-empty name, owner, ID and
    // species, letter case ignored) is refused: the non-empty ones of those
    // fields turn red and the question offers to update or select the
    // existing patient.
    void aDuplicateAsksWhatToDo_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QStringList>("row");
        const QStringList unchanged{"Rex", "Ann", "A-1", "Canine", "01/15/2021", "TAG-Rex", "F", "Y", "12.5"};
        // What the form left empty keeps rex's values.
        QTest::newRow("Update") << 0 << true
                                << QStringList{"REX", "Ann", "A-1", "Canine", "01/15/21", "TAG-Rex", "F", "Y", "30"};
        QTest::newRow("Select") << 1 << true << unchanged;
        QTest::newRow("Cancel") << 2 << false << unchanged;
    }
    void aDuplicateAsksWhatToDo()
    {
        QFETCH(int, answer);
        QFETCH(bool, chosen);
        QFETCH(QStringList, row);
        const int rex = insert(QStringLiteral("Rex"), QStringLiteral("Ann"), QStringLiteral("A-1"),
            QStringLiteral("Canine"));
        QVERIFY(insert(QStringLiteral("Rexine"), QStringLiteral("Ann"), QStringLiteral("A-2"),
                    QStringLiteral("Canine"))
            > 0);
        QPointer<CreatePatientDialog> form(openCreate(QStringLiteral("REX"), QString(), QString(), "Canine"));
        QVERIFY(form);
        form->birthdateField()->dateEdit()->setDate(QDate(2021, 1, 15));
        form->genderField()->comboBox()->setCurrentIndex(-1);
        form->neuteredField()->comboBox()->setCurrentIndex(-1);
        form->weightField()->setValue(QStringLiteral("30"));
        QSignalSpy selected(form.data(), &CreatePatientDialog::patientSelected);
        form->ButtonClicked(slotOf(form, QStringLiteral("Create")));

        QCOMPARE(patientCount(), 2);
        const QString red = QStringLiteral("QLineEdit { color : red; }");
        QCOMPARE(form->patientField()->lineEdit()->styleSheet(), red);
        QVERIFY(form->ownerField()->lineEdit()->styleSheet() != red);
        QVERIFY(form->idField()->lineEdit()->styleSheet() != red);
        QCOMPARE(form->speciesField()->comboBox()->styleSheet(), QStringLiteral("QComboBox { color : red; }"));
        QPointer<MessageDialog> question(form->question());
        QVERIFY(question);
        QCOMPARE(question->title(), QStringLiteral("Patient Exists"));
        QCOMPARE(question->messageType(), MessageDialog::MSG_QUESTION);
        QCOMPARE(question->answers(), (QStringList{"Update", "Select", "Cancel"}));
        QCOMPARE(messageTexts(QStringLiteral("Patient Exists")), QStringList{"Update existing patient 'REX'?"});
        QCOMPARE(form->idKey(), rex);
        if (answer == 0)
            QVERIFY(picture(QStringLiteral("duplicate-question")));

        question->buttonField()->buttons().at(answer)->click();
        drainEvents();
        drainDeletes();
        QVERIFY(question.isNull());
        QCOMPARE(selected.size(), chosen ? 1 : 0);
        QCOMPARE(form.isNull(), chosen);
        QCOMPARE(storedRow(rex), row);
        QCOMPARE(Settings::value(S::PATIENT_KEY).toString(),
            chosen ? QString::number(rex) : QStringLiteral("stale"));
        QCOMPARE(patientCount(), 2);
    }

    // Rex (born 03/15/2019, 31 kg, tag R1) typed again in the create form,
    // as the search hands it his name and owner, then Create and "Update":
    // what the vet left empty (and the date at the date field's no-date,
    // 01/01/00) keeps what rex's row holds; what the vet typed or chose
    // replaces it.
    void anUpdateKeepsWhatTheVetLeftEmpty_data()
    {
        QTest::addColumn<QByteArray>("units");
        QTest::addColumn<QDate>("born");
        QTest::addColumn<QString>("weight");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("gender");
        QTest::addColumn<QStringList>("row");
        const QStringList rex{"Rex", "Ann", "A-1", "Canine", "03/15/2019", "R1", "M", "Y", "31"};
        QTest::newRow("nothing but the name given") << QByteArray("kg") << QDate() << QString() << QString() << QString()
                                                    << rex;
        QTest::newRow("nothing given, in pounds")
            << QByteArray("lb") << QDate() << QString() << QString() << QString() << rex;
        QTest::newRow("the date, weight, tag and sex given")
            << QByteArray("kg") << QDate(2020, 4, 1) << "33"
            << "R2"
            << "F" << QStringList{"Rex", "Ann", "A-1", "Canine", "04/01/20", "R2", "F", "Y", "33"};
    }
    void anUpdateKeepsWhatTheVetLeftEmpty()
    {
        QFETCH(QByteArray, units);
        QFETCH(QDate, born);
        QFETCH(QString, weight);
        QFETCH(QString, tag);
        QFETCH(QString, gender);
        QFETCH(QStringList, row);
        PatientInsert stored(QStringLiteral("Rex"), QStringLiteral("Ann"), QStringLiteral("A-1"),
            QStringLiteral("Canine"), QStringLiteral("03/15/2019"), QStringLiteral("R1"), QStringLiteral("M"),
            QStringLiteral("Y"), QStringLiteral("31"));
        QVERIFY2(!stored.hasError(), qPrintable(stored.error()));
        const int rex = stored.idKey();
        QVERIFY(push(S::WEIGHT_UNITS, units));
        QPointer<CreatePatientDialog> form(openCreate(QStringLiteral("Rex"), QStringLiteral("Ann")));
        QVERIFY(form);
        QCOMPARE(form->birthdateText(), QStringLiteral("01/01/00"));
        if (born.isValid())
            form->birthdateField()->dateEdit()->setDate(born);
        form->weightField()->setValue(weight);
        form->rfidField()->setValue(tag);
        form->genderField()->comboBox()->setCurrentIndex(form->genderField()->comboBox()->findText(gender));
        form->ButtonClicked(slotOf(form, QStringLiteral("Create")));
        QVERIFY(form->question());
        QCOMPARE(form->idKey(), rex);
        form->question()->buttonField()->buttons().at(CreatePatientDialog::UPDATE_EXISTING)->click();
        drainEvents();
        drainDeletes();
        QCOMPARE(errors(), QStringList());
        QVERIFY(form.isNull());
        QCOMPARE(storedRow(rex), row);
        QCOMPARE(Settings::value(S::PATIENT_KEY).toString(), QString::number(rex));
        QCOMPARE(patientCount(), 1);
    }

    // Two namesakes the create form's "Rex" matches, the second holding the
    // tag typed: the question is about that one, and Update stores the form
    // in its row, the other's staying as it was.
    void theQuestionIsAboutTheNamesakeHoldingTheTag()
    {
        PatientInsert rex(QStringLiteral("Rex"), QStringLiteral("Ann"), QStringLiteral("A-1"), QStringLiteral("Canine"),
            QStringLiteral("01/15/21"), QStringLiteral("R1"), QStringLiteral("M"), QStringLiteral("N"),
            QStringLiteral("31"));
        QVERIFY2(!rex.hasError(), qPrintable(rex.error()));
        // The key of the insert last made on the connection: taken now.
        const int rexKey = rex.idKey();
        PatientInsert namesake(QStringLiteral("Rex"), QStringLiteral("Cy"), QStringLiteral("C-1"),
            QStringLiteral("Canine"), QStringLiteral("01/15/21"), QStringLiteral("TAG-REX"), QStringLiteral("F"),
            QStringLiteral("Y"), QStringLiteral("12.5"));
        QVERIFY2(!namesake.hasError(), qPrintable(namesake.error()));
        const int namesakeKey = namesake.idKey();
        const QStringList rexBefore = storedRow(rexKey);
        QPointer<CreatePatientDialog> form(openCreate(QStringLiteral("Rex")));
        QVERIFY(form);
        form->rfidField()->setValue(QStringLiteral("tag-rex"));
        form->weightField()->setValue(QStringLiteral("40"));
        form->ButtonClicked(slotOf(form, QStringLiteral("Create")));
        QVERIFY(form->question());
        QCOMPARE(form->idKey(), namesakeKey);
        form->question()->buttonField()->buttons().at(CreatePatientDialog::UPDATE_EXISTING)->click();
        drainEvents();
        drainDeletes();
        QCOMPARE(errors(), QStringList());
        QVERIFY(form.isNull());
        QCOMPARE(storedRow(namesakeKey),
            (QStringList{"Rex", "Cy", "C-1", "Canine", "01/15/2021", "tag-rex", "F", "Y", "40"}));
        QCOMPARE(storedRow(rexKey), rexBefore);
    }

    // The current patient's row saved in the edit form: the review
    // browser's last folder stays while the patient's folder name does,
    // and goes with a name corrected.
    void anEditOfTheCurrentPatientKeepsTheReviewFolderWithItsName_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("lastLoadDir");
        const QString folder = QStringLiteral("/home/root/veltrin_data/Patients/Rex/20261217_080000");
        QTest::newRow("the owner corrected") << "Annabel"
                                             << "Rex" << folder;
        QTest::newRow("the name corrected") << "Ann"
                                            << "Rexi" << QString();
    }
    void anEditOfTheCurrentPatientKeepsTheReviewFolderWithItsName()
    {
        QFETCH(QString, owner);
        QFETCH(QString, name);
        QFETCH(QString, lastLoadDir);
        const int rex = insert(QStringLiteral("Rex"), QStringLiteral("Ann"), QStringLiteral("A-1"),
            QStringLiteral("Canine"));
        QVERIFY(BasePatientDialog::setPatientAttributes(rex));
        QVERIFY(m_unit.pushValue(S::LAST_LOAD_DIR, "/home/root/veltrin_data/Patients/Rex/20261217_080000"));
        QPointer<EditPatientDialog> form(install(new EditPatientDialog(rex)));
        QVERIFY(form);
        form->ownerField()->setValue(owner);
        form->patientField()->setValue(name);
        form->ButtonClicked(slotOf(form, QStringLiteral("Save")));
        drainEvents();
        drainDeletes();
        QVERIFY(form.isNull());
        QCOMPARE(Settings::value(S::PATIENT_OWNER).toString(), owner);
        QCOMPARE(Settings::value(S::PATIENT_DIRECTORY).toString(), name);
        QCOMPARE(Settings::value(S::LAST_LOAD_DIR).toString(), lastLoadDir);
    }

    // A tag names one animal: the create form, the edit form and the update
    // of the existing patient a duplicate offers refuse a tag that another
    // stored patient holds (letter case ignored, as a read of the tag finds
    // it), with an error naming that patient and the error beep; nothing is
    // stored and the form keeps what was typed. No tag (which many patients
    // share), the patient's own tag and a tag of no one's are stored, also
    // one that the others' tags would match as a pattern.
    void aTagOfAnotherPatientIsRefused_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("refused");
        QTest::newRow("create, bella's tag in other letters") << "create"
                                                               << "tag-bella" << true;
        QTest::newRow("create, a tag of no one's") << "create"
                                                   << "TAG-Nala" << false;
        QTest::newRow("create, no tag") << "create" << QString() << false;
        QTest::newRow("create, a tag the others match as a pattern") << "create"
                                                                     << "TAG-%" << false;
        QTest::newRow("edit, its own tag") << "edit"
                                           << "TAG-Rex" << false;
        QTest::newRow("edit, bella's tag") << "edit"
                                           << "TAG-BELLA" << true;
        QTest::newRow("edit, no tag") << "edit" << QString() << false;
        // Rex typed again: with bella's tag it is refused before any
        // question; with his own the question comes, answered Update.
        QTest::newRow("rex again, bella's tag") << "update"
                                                << "TAG-Bella" << true;
        QTest::newRow("rex again, his own tag, Update") << "update"
                                                        << "TAG-Rex" << false;
        // A tag of no one's when the question came, bella's by the answer.
        QTest::newRow("rex again, a tag given to bella before Update") << "update, given meanwhile"
                                                                        << "TAG-New" << true;
    }
    void aTagOfAnotherPatientIsRefused()
    {
        QFETCH(QString, road);
        QFETCH(QString, tag);
        QFETCH(bool, refused);
        const int rex = insert(QStringLiteral("Rex"), QStringLiteral("Ann"), QStringLiteral("A-1"),
            QStringLiteral("Canine"));
        const int bella = insert(QStringLiteral("Bella"), QStringLiteral("Bob"), QStringLiteral("B-1"),
            QStringLiteral("Feline"));
        QVERIFY(bella > 0);
        PatientInsert untagged(QStringLiteral("Ares"), QStringLiteral("Cy"), QString(), QStringLiteral("Canine"),
            QString(), QString(), QString(), QString(), QString());
        QVERIFY2(!untagged.hasError(), qPrintable(untagged.error()));
        const QStringList rexBefore = storedRow(rex);

        QPointer<EditablePatientDialog> form;
        if (road == QLatin1String("edit")) {
            form = install(new EditPatientDialog(rex));
        } else {
            // A new patient, or one that matches rex for the update.
            form = road == QLatin1String("create") ? openCreate(QStringLiteral("Nala"), QStringLiteral("Dee"))
                                                   : openCreate(QStringLiteral("Rex"), QStringLiteral("Ann"));
        }
        const bool givenMeanwhile = road == QLatin1String("update, given meanwhile");
        QVERIFY(form);
        form->rfidField()->setValue(tag);
        form->weightField()->setValue(QStringLiteral("33"));
        VeltrinApplication::clearAudio(AUDIO_INVALID);
        form->ButtonClicked(slotOf(form, road == QLatin1String("edit") ? QStringLiteral("Save") : QStringLiteral("Create")));
        if (road.startsWith(QLatin1String("update"))) {
            auto *create = qobject_cast<CreatePatientDialog *>(form.data());
            QCOMPARE(create->question() != nullptr, !refused || givenMeanwhile);
            if (givenMeanwhile) {
                PatientSave give(bella, QStringLiteral("Bella"), QStringLiteral("Bob"), QStringLiteral("B-1"),
                    QStringLiteral("Feline"), QStringLiteral("01/15/21"), tag, QStringLiteral("F"), QStringLiteral("Y"),
                    QStringLiteral("12.5"));
                QVERIFY2(!give.hasError(), qPrintable(give.error()));
            }
            if (create->question()) {
                QCOMPARE(create->idKey(), rex);
                create->question()->buttonField()->buttons().at(CreatePatientDialog::UPDATE_EXISTING)->click();
            }
        }
        drainEvents();
        drainDeletes();

        if (refused) {
            QCOMPARE(errors(), QStringList{QStringLiteral("The RFID tag %1 belongs to patient 'Bella' (owner 'Bob').")
                                               .arg(tag)});
            QCOMPARE(VeltrinApplication::audio(), AUDIO_ERROR);
            QVERIFY(form);
            QCOMPARE(form->rfidText(), tag);
            QCOMPARE(form->weightText(), QStringLiteral("33"));
            QCOMPARE(storedRow(rex), rexBefore);
            QCOMPARE(patientCount(), 3);
            QCOMPARE(Settings::value(S::PATIENT_KEY).toString(), QStringLiteral("stale"));
            return;
        }
        QCOMPARE(errors(), QStringList());
        QVERIFY(!form);
        // The edit form chooses no one; the others make their patient current.
        const int stored = road == QLatin1String("edit") ? rex : Settings::value(S::PATIENT_KEY).toInt();
        QCOMPARE(storedRow(stored).value(5), tag);
        QCOMPARE(storedRow(stored).value(8), QStringLiteral("33"));
        QCOMPARE(patientCount(), road == QLatin1String("create") ? 4 : 3);
    }

    // Two rows holding one tag, stored before the forms refused it: the edit
    // form of either keeps refusing it while the other holds it, naming the
    // other, so that the vet gives one of them a tag of its own; without the
    // tag the edit is stored.
    void aTagTwoRowsShareIsRefusedUntilOneGivesItUp()
    {
        const int rex = insert(QStringLiteral("Rex"), QStringLiteral("Ann"), QStringLiteral("A-1"),
            QStringLiteral("Canine"));
        PatientInsert twin(QStringLiteral("Rox"), QStringLiteral("Bob"), QStringLiteral("B-1"), QStringLiteral("Canine"),
            QString(), QStringLiteral("TAG-REX"), QString(), QString(), QString());
        QVERIFY2(!twin.hasError(), qPrintable(twin.error()));
        const QStringList rexBefore = storedRow(rex);

        QPointer<EditablePatientDialog> form = install(new EditPatientDialog(rex));
        QVERIFY(form);
        form->ownerField()->setValue(QStringLiteral("Annabel"));
        form->ButtonClicked(slotOf(form, QStringLiteral("Save")));
        drainEvents();
        drainDeletes();
        QCOMPARE(errors(), QStringList{QStringLiteral("The RFID tag TAG-Rex belongs to patient 'Rox' (owner 'Bob').")});
        QVERIFY(form);
        QCOMPARE(storedRow(rex), rexBefore);

        bar()->DeleteHandlers<MessageDialog>();
        drainDeletes();
        form->rfidField()->setValue(QString());
        form->ButtonClicked(slotOf(form, QStringLiteral("Save")));
        drainEvents();
        drainDeletes();
        QCOMPARE(errors(), QStringList());
        QVERIFY(!form);
        QCOMPARE(storedRow(rex).value(1), QStringLiteral("Annabel"));
        QCOMPARE(storedRow(rex).value(5), QString());
    }

    // A store that fails for another reason than a duplicate says so and
    // keeps the form open with the user's values, and nothing is chosen or
    // announced.
    void aFailedStoreKeepsTheForm_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("message");
        QTest::newRow("create") << "create"
                                << "insert"
                                << "Failed to create patient.";
        QTest::newRow("edit") << "edit"
                              << "update"
                              << "Failed to save patient.";
        QTest::newRow("update the existing") << "update"
                                             << "update"
                                             << "Failed to update patient.";
    }
    void aFailedStoreKeepsTheForm()
    {
        QFETCH(QString, kind);
        QFETCH(QString, statement);
        QFETCH(QString, message);
        const int rex = insert(QStringLiteral("Rex"), QStringLiteral("Ann"), QStringLiteral("A-1"),
            QStringLiteral("Canine"));
        const QStringList before = storedRow(rex);
        QVERIFY(failing(statement));
        QPointer<EditablePatientDialog> form;
        QSignalSpy *announced = nullptr;
        if (kind == QLatin1String("edit")) {
            auto *edit = install(new EditPatientDialog(rex));
            form = edit;
            announced = new QSignalSpy(edit, &EditPatientDialog::patientChanged);
        } else {
            auto *create = openCreate(kind == QLatin1String("create") ? QStringLiteral("Bella") : QStringLiteral("Rex"));
            form = create;
            announced = new QSignalSpy(create, &CreatePatientDialog::patientSelected);
        }
        std::unique_ptr<QSignalSpy> spy(announced);
        QVERIFY(form);
        form->patientField()->setValue(kind == QLatin1String("create") ? QStringLiteral("Bella")
                                                                       : QStringLiteral("Rex"));
        // A value the duplicate test does not look at.
        form->weightField()->setValue(QStringLiteral("99"));
        form->ButtonClicked(slotOf(form, kind == QLatin1String("edit") ? QStringLiteral("Save") : QStringLiteral("Create")));
        if (kind == QLatin1String("update")) {
            // The refused duplicate's question, answered Update.
            auto *create = qobject_cast<CreatePatientDialog *>(form.data());
            QVERIFY(create->question());
            create->question()->buttonField()->buttons().at(CreatePatientDialog::UPDATE_EXISTING)->click();
        }
        drainEvents();
        drainDeletes();
        QCOMPARE(errors(), QStringList{message});
        QVERIFY(form);
        QCOMPARE(form->weightText(), QStringLiteral("99"));
        QCOMPARE(spy->size(), 0);
        QCOMPARE(storedRow(rex), before);
        QCOMPARE(patientCount(), 1);
        QCOMPARE(Settings::value(S::PATIENT_KEY).toString(), QStringLiteral("stale"));
    }

    // "Add New" opens the species editor; Ok makes the species just added
    // the choice, now among all species after an empty one; Back returns
    // to the species chosen before.
    void addNewOpensTheSpeciesEditor_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("Ok") << true;
        QTest::newRow("Back") << false;
    }
    void addNewOpensTheSpeciesEditor()
    {
        QFETCH(bool, ok);
        CreatePatientDialog *form = openCreate(QStringLiteral("Bella"), QString(), QString(), QStringLiteral("Other"));
        QVERIFY(form);
        LeftRightComboBox *combo = form->speciesField()->comboBox();
        QCOMPARE(combo->currentText(), QStringLiteral("Other"));
        // The keypad steps right from the last species onto "Add New".
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Right);
        QPointer<SpeciesDialog> editor(form->speciesEditor());
        QVERIFY(editor);
        QCOMPARE(bar()->ActiveHandler(), static_cast<MenuButtonHandler *>(editor.data()));
        // Stepping onto it again opens no second editor.
        QTest::keyClick(combo, Qt::Key_Right);
        QCOMPARE(bar()->FindAll<SpeciesDialog>().size(), 1);

        editor->speciesFields().first()->setValue(QStringLiteral("Llama"));
        editor->ButtonClicked(ok ? slotOf(editor, QStringLiteral("Ok")) : editor->backKey()->getIndex());
        drainEvents();
        drainDeletes();
        QVERIFY(editor.isNull());
        if (ok) {
            QCOMPARE(form->speciesText(), QStringLiteral("Llama"));
            QCOMPARE(choicesOf(form->speciesField()), split("," + kBuiltIn + ",Llama,Add New"));
        } else {
            QCOMPARE(form->speciesText(), QStringLiteral("Other"));
            QCOMPARE(choicesOf(form->speciesField()), split(kBuiltIn + ",Add New"));
        }
    }

    // The report shows the patient greyed with the report text to type;
    // while it is open the control manager is told to store the whole
    // screen, and told back when it closes. Save opens the image save dialog.
    void theReportTellsTheControlManager()
    {
        const int rex = insert(QStringLiteral("Rex"), QStringLiteral("Ann"), QStringLiteral("A-1"),
            QStringLiteral("Canine"));
        QVERIFY(push(S::PATIENT_KEY, QByteArray::number(rex)));
        m_unit.clearReceived();
        const QList<S::SettingId> ids{S::IS_OMX, S::SAVED_AS_FULLSCREEN};
        ReportDialog::openForCurrentPatient(-1);
        QPointer<ReportDialog> report(qobject_cast<ReportDialog *>(bar()->ActiveHandler()));
        QVERIFY(report);
        QCOMPARE(report->idKey(), rex);
        QCOMPARE(writesOf(ids), (QStringList{QStringLiteral("%1=false").arg(S::IS_OMX),
                                    QStringLiteral("%1=true").arg(S::SAVED_AS_FULLSCREEN)}));
        QCOMPARE(report->patientText(), QStringLiteral("Rex"));
        QCOMPARE(report->speciesText(), QStringLiteral("Canine"));
        for (DialogField *field : report->patientFields()) {
            QVERIFY2(!editorOf(field)->isEnabled(), qPrintable(field->label()));
            QVERIFY(!field->labels().isEmpty());
            for (QLabel *label : field->labels())
                QVERIFY2(!label->isEnabled(), qPrintable(field->label()));
        }
        QVERIFY(report->reportField());
        QTextEdit *text = report->reportField()->textEdit();
        QVERIFY(text->isEnabled());
        QCOMPARE(report->dialogWindow()->focusWidget(), static_cast<QWidget *>(text));
        QVERIFY(gridRow(report, text) > gridRow(report, report->rfidField()->lineEdit()));
        QTest::keyClicks(text, QStringLiteral("Left kidney normal."));
        QCOMPARE(text->toPlainText(), QStringLiteral("Left kidney normal."));
        QVERIFY(picture(QStringLiteral("report-form")));

        m_unit.clearReceived();
        report->ButtonClicked(slotOf(report, QStringLiteral("Save")));
        auto *save = qobject_cast<SaveFileDialog *>(bar()->ActiveHandler());
        QVERIFY(save);
        QCOMPARE(save->type(), SaveFileDialog::SAVE_IMAGE);
        m_unit.sync();
        bool screenshot = false;
        for (const Ctl_Msg &message : m_unit.controlManager().received())
            screenshot |= message.type == T::CTL_MSG_SCREENSHOT_TAKE;
        QVERIFY(screenshot);
        bar()->DeleteHandlers<SaveFileDialog>();
        drainEvents();
        drainDeletes();
        QVERIFY(report);
        QVERIFY(writesOf(ids).isEmpty());

        report->ButtonClicked(report->backKey()->getIndex());
        drainEvents();
        drainDeletes();
        QVERIFY(report.isNull());
        QCOMPARE(writesOf(ids), (QStringList{QStringLiteral("%1=true").arg(S::IS_OMX),
                                    QStringLiteral("%1=false").arg(S::SAVED_AS_FULLSCREEN)}));
    }
};

QTEST_MAIN(TestPatientForms)
#include "tst_patientforms.moc"
