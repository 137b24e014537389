// The patient search dialog: the list that follows every keystroke and
// choice, the form that follows the highlighted row, starting and ending an
// exam, creating (the new animal's form taking what the vet gave), editing
// and deleting patients, tags read while it is open, a tag that patients
// share listing them, and "Add Files To Patient" with its refusals. Against the control-manager
// stand-in, which holds the current patient's settings, with a real patient
// database in the device root.

#include "DeviceFiles.h"
#include "FrontEndTest.h"
#include "MainWindowStart.h"

#include "AddToPatientDialog.h"
#include "ButtonBar.h"
#include "ButtonField.h"
#include "ComboBoxField.h"
#include "CreatePatientDialog.h"
#include "DateEditField.h"
#include "DeviceRoot.h"
#include "EditPatientDialog.h"
#include "HelpPages.h"
#include "KeyContainer.h"
#include "LeftRightComboBox.h"
#include "LineEditField.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "NavigableTreeView.h"
#include "OnscreenKeyboard.h"
#include "PatientColumns.h"
#include "PatientDatabase.h"
#include "PatientDialog.h"
#include "PatientInsert.h"
#include "PatientListField.h"
#include "PatientToPatientDialog.h"
#include "PatientTree.h"
#include "Qdm_Types.h"
#include "ReviewDialog.h"
#include "SaveFileDialog.h"
#include "SaveTarget.h"
#include "Settings.h"
#include "SoftKey.h"
#include "VeltrinApplication.h"
#include "mainwindow.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QTreeWidget>

#include <functional>

namespace {
using S = Cfg_Settings;

// The Patient column of the list, top to bottom, as the view shows it.
QStringList listedNames(PatientDialog *dialog)
{
    QStringList names;
    const QAbstractItemModel *rows = dialog->patientList()->view()->model();
    for (int i = 0; i < rows->rowCount(); ++i)
        names << rows->index(i, PatientListModel::NameColumn).data().toString();
    return names;
}

// The row of the patient named; invalid when it is not listed.
QModelIndex rowOf(PatientDialog *dialog, const QString &name)
{
    const QAbstractItemModel *rows = dialog->patientList()->view()->model();
    for (int i = 0; i < rows->rowCount(); ++i)
        if (rows->index(i, PatientListModel::NameColumn).data().toString() == name)
            return rows->index(i, 0);
    return QModelIndex();
}

// Highlights the row as the user's keys or pointer do.
void highlight(PatientDialog *dialog, const QModelIndex &row)
{
    dialog->patientList()->view()->setCurrentIndex(row);
}

QString currentName(PatientDialog *dialog)
{
    const QModelIndex row = dialog->patientList()->view()->currentIndex();
    return row.siblingAtColumn(PatientListModel::NameColumn).data().toString();
}

// The form's texts: Patient, Owner, ID, Species, Gender, Neutered,
// Birthdate, Age, RFID, Weight.
QStringList formTexts(BasePatientDialog *form)
{
    return {form->patientText(), form->ownerText(), form->idText(), form->speciesText(), form->genderText(),
        form->neuteredText(), form->birthdateText(), form->ageField()->value(), form->rfidText(), form->weightText()};
}

QStringList currentPatient()
{
    QStringList values;
    for (const S::SettingId id : SaveTarget::patientSettings)
        values << Settings::value(id).toString();
    return values;
}

QStringList errors()
{
    return messageTexts(QStringLiteral("ERROR!"));
}

bool isEnabled(ButtonField *button)
{
    return button->buttons().first()->isEnabled();
}

// The dialogs a patient's data is typed into.
enum class Form { Search, SearchWithoutRow, ReviewSearch, ExportSearch, Create, Edit };

// Moves the on-screen keyboard's focus to the key of c with the arrow keys,
// then presses Select, as the vet does; false when the keyboard has no such
// key or its focus is on none of its keys.
bool pressKeyboardKey(OnscreenKeyboard *keyboard, QChar c)
{
    constexpr int kRows = 6;
    const auto keyAt = [keyboard](QWidget *widget, const std::function<bool(QPushButton *)> &match) {
        for (int row = 0; row < kRows; ++row) {
            for (int column = 0; column < OnscreenKeyboard::Columns; ++column) {
                QPushButton *key = keyboard->key(row, column);
                if (key && (key == widget || (match && match(key))))
                    return QPoint(column, row);
            }
        }
        return QPoint(-1, -1);
    };
    const QPoint target =
        keyAt(nullptr, [c](QPushButton *key) { return key->property("buttonValue").value<QChar>() == c; });
    const QPoint from = keyAt(QApplication::focusWidget(), {});
    if (target.x() < 0 || from.x() < 0)
        return false;
    for (int step = 0; step < (target.y() - from.y() + kRows) % kRows; ++step)
        pressKey(Qt::Key_Down);
    for (int step = 0; step < (target.x() - from.x() + OnscreenKeyboard::Columns) % OnscreenKeyboard::Columns; ++step)
        pressKey(Qt::Key_Right);
    if (QApplication::focusWidget() != keyboard->key(target.y(), target.x()))
        return false;
    pressKey(KeyContainer::Key_Select);
    return true;
}
} // namespace

class TestPatientDialog : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    // The stored patients by name.
    QHash<QString, int> m_keys;

    int insert(const QString &name, const QString &owner = QStringLiteral("Ann"),
        const QString &species = QStringLiteral("Canine"), const QString &gender = QStringLiteral("F"))
    {
        PatientInsert insert(name, owner, QStringLiteral("ID-") + name, species, QStringLiteral("01/15/21"),
            QStringLiteral("TAG") + name, gender, QStringLiteral("N"), QStringLiteral("12.5"));
        const int key = insert.hasError() ? -1 : insert.idKey();
        m_keys.insert(name, key);
        return key;
    }

    // Rex, Fred, Ares, Bella, Oreo and Ruby, in this order; Fred and Ruby
    // are males of Bob's.
    void insertSix()
    {
        insert(QStringLiteral("Rex"));
        insert(QStringLiteral("Fred"), QStringLiteral("Bob"), QStringLiteral("Equine"), QStringLiteral("M"));
        insert(QStringLiteral("Ares"));
        insert(QStringLiteral("Bella"), QStringLiteral("Ann"), QStringLiteral("Feline"));
        insert(QStringLiteral("Oreo"));
        insert(QStringLiteral("Ruby"), QStringLiteral("Bob"), QStringLiteral("Canine"), QStringLiteral("M"));
    }

    // Pat0 .. Pat(count - 1), in one transaction.
    void insertMany(int count)
    {
        QVERIFY(QSqlDatabase::database().transaction());
        QSqlQuery insert;
        QVERIFY(
            insert.prepare(QStringLiteral("insert into patients (name, owner, species) values (?, 'Ann', 'Canine')")));
        for (int i = 0; i < count; ++i) {
            insert.addBindValue(QStringLiteral("Pat%1").arg(i));
            QVERIFY(insert.exec());
            m_keys.insert(QStringLiteral("Pat%1").arg(i), insert.lastInsertId().toInt());
        }
        QVERIFY(QSqlDatabase::database().commit());
    }

    bool push(S::SettingId id, const QByteArray &value)
    {
        return m_unit.pushValue(id, value + "-") && m_unit.pushValue(id, value);
    }

    PatientDialog *open()
    {
        auto *dialog = new PatientDialog;
        if (!dialog->Install(-1, true))
            return nullptr;
        drainDeletes();
        return dialog;
    }

    void makeCurrent(const QString &name)
    {
        QVERIFY(BasePatientDialog::setPatientAttributes(m_keys.value(name)));
        QCOMPARE(Settings::value(S::PATIENT_NAME).toString(), name);
    }

    bool picture(const QString &name)
    {
        drainDeletes();
        return savePicture(screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR), name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        QVERIFY(QDir().mkpath(DeviceRoot::path(QStringLiteral("/home/root"))));
        QVERIFY(QDir().mkpath(DeviceRoot::path(SaveFileDialog::rootDir() + QStringLiteral("/Unassigned"))));
        PatientDatabase::Instance();
        QVERIFY(startMainWindow());
    }

    void init()
    {
        PatientDatabase::Recreate();
        m_keys.clear();
        QVERIFY(push(S::WEIGHT_UNITS, "kg"));
        QVERIFY(push(S::SPECIES_OPTIONS, ""));
        QVERIFY(push(S::NEW_RFID_TAG, ""));
        QVERIFY(push(S::FULLSCREEN, "0"));
        QVERIFY(push(S::SCANNING_FROZEN, "0"));
        PatientDialog::ClearPatient();
        m_unit.clearReceived();
    }

    void cleanup()
    {
        bar()->DeleteHandlers<MessageDialog>();
        bar()->DeleteHandlers<SmartDialog>();
        drainDeletes();
        QSqlQuery(QStringLiteral("alter table moved_away rename to patients"));
    }

    // Each keystroke and each choice searches again, by part of a text in
    // any letter case, with every other field of the form.
    void theListFollowsEveryKeystrokeAndChoice_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("gender");
        // The list after each key typed, then after the gender choice.
        QTest::addColumn<QStringList>("lists");
        QTest::newRow("re") << "re" << QString()
                            << QStringList{"Rex,Fred,Ares,Oreo,Ruby", "Rex,Fred,Ares,Oreo", "Rex,Fred,Ares,Oreo"};
        QTest::newRow("RE, then males") << "RE"
                                        << "M" << QStringList{"Rex,Fred,Ares,Oreo,Ruby", "Rex,Fred,Ares,Oreo", "Fred"};
        QTest::newRow("a letter no patient has") << "q" << QString() << QStringList{"", ""};
    }
    void theListFollowsEveryKeystrokeAndChoice()
    {
        QFETCH(QString, typed);
        QFETCH(QString, gender);
        QFETCH(QStringList, lists);
        insertSix();
        PatientDialog *dialog = open();
        QVERIFY(dialog);
        QCOMPARE(listedNames(dialog).join(','), QStringLiteral("Rex,Fred,Ares,Bella,Oreo,Ruby"));
        QLineEdit *patient = dialog->patientField()->lineEdit();
        for (int i = 0; i < typed.size(); ++i) {
            QTest::keyClick(patient, typed.at(i).toLatin1());
            QCOMPARE(listedNames(dialog).join(','), lists.at(i));
        }
        LeftRightComboBox *genders = dialog->genderField()->comboBox();
        genders->setCurrentIndex(genders->findText(gender));
        Q_EMIT genders->textActivated(gender);
        QCOMPARE(listedNames(dialog).join(','), lists.last());
        QVERIFY(errors().isEmpty());
    }

    // A typed species searches too (it is not a choice), as does one chosen.
    void theSpeciesSearches()
    {
        insertSix();
        PatientDialog *dialog = open();
        QVERIFY(dialog);
        LeftRightComboBox *species = dialog->speciesField()->comboBox();
        species->setEditText(QStringLiteral("quin"));
        Q_EMIT species->textActivated(species->currentText());
        QCOMPARE(listedNames(dialog), QStringList{"Fred"});
        species->setCurrentIndex(species->findText(QStringLiteral("Feline")));
        Q_EMIT species->textActivated(QStringLiteral("Feline"));
        QCOMPARE(listedNames(dialog), QStringList{"Bella"});
    }

    // With a current patient the form shows it and its row is highlighted,
    // not as the user's highlight, and End Exam is offered; without one
    // every patient is listed and End Exam is off.
    void openingShowsTheCurrentPatient_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("formName");
        QTest::newRow("none") << QString() << QStringList{"Rex", "Fred", "Ares", "Bella", "Oreo", "Ruby"} << QString();
        // The form holds Rex's values, and the search uses them all.
        QTest::newRow("Rex") << "Rex" << QStringList{"Rex"} << "Rex";
    }
    void openingShowsTheCurrentPatient()
    {
        QFETCH(QString, current);
        QFETCH(QStringList, listed);
        QFETCH(QString, formName);
        insertSix();
        if (!current.isEmpty())
            makeCurrent(current);
        PatientDialog *dialog = open();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Patient Search"));
        QCOMPARE(listedNames(dialog), listed);
        QCOMPARE(currentName(dialog), current);
        QCOMPARE(dialog->patientText(), formName);
        QCOMPARE(dialog->endExamKey()->isEnabled(), !current.isEmpty());
        QVERIFY(!isEnabled(dialog->addFilesButton()));
        QVERIFY(dialog->highlightedName().isEmpty());

        QStringList keys;
        for (int i = 0; i < dialog->count(); ++i)
            keys << dialog->getButtonName(i);
        keys.removeAll(QString());
        keys.sort();
        QCOMPARE(keys, (QStringList{"Back", "Create", "Delete", "Edit", "End Exam", "Start Exam"}));
        // Added in this order, so on either layout Start Exam comes first.
        QCOMPARE(slotOf(dialog, QStringLiteral("Start Exam")), 0);
        QCOMPARE(dialog->createIndex(), slotOf(dialog, QStringLiteral("Create")));
        QCOMPARE(dialog->editIndex(), slotOf(dialog, QStringLiteral("Edit")));
        for (QWidget *editor : QList<QWidget *>{dialog->birthdateField()->dateEdit(), dialog->ageField()->lineEdit(),
                 dialog->rfidField()->lineEdit(), dialog->weightField()->lineEdit()})
            QVERIFY(!editor->isEnabled());
        QVERIFY(dialog->patientField()->lineEdit()->isEnabled());

        // Ending or starting an exam elsewhere switches End Exam.
        if (current.isEmpty()) {
            makeCurrent(QStringLiteral("Ares"));
            QVERIFY(dialog->endExamKey()->isEnabled());
        } else {
            PatientDialog::ClearPatient();
            QVERIFY(!dialog->endExamKey()->isEnabled());
        }

        QString topic, anchor;
        QVERIFY(dialog->helpPage(topic, anchor));
        QCOMPARE(topic, QStringLiteral("PatientDialog"));
        QVERIFY(sim::HelpPages::files().contains(QStringLiteral("PatientDialog.html")));
        if (current.isEmpty())
            QVERIFY(picture(QStringLiteral("patient-search")));
    }

    // Highlighting a row shows that patient and allows adding files to it;
    // the next keystroke searches with what the form then shows.
    void highlightingARowShowsThePatient()
    {
        insertSix();
        PatientDialog *dialog = open();
        QVERIFY(dialog);
        highlight(dialog, rowOf(dialog, QStringLiteral("Fred")));
        QCOMPARE(formTexts(dialog),
            (QStringList{"Fred", "Bob", "ID-Fred", "Equine", "M", "N", "01/15/21", PatientQuery::age("01/15/21"),
                "TAGFred", "12.5"}));
        QCOMPARE(dialog->highlightedName(), QStringLiteral("Fred"));
        QVERIFY(isEnabled(dialog->addFilesButton()));
        // The shown values are the search now: Fred's alone, until a key
        // makes them match nobody.
        dialog->dataChanged(QString());
        QCOMPARE(listedNames(dialog), QStringList{"Fred"});
        QTest::keyClick(dialog->ownerField()->lineEdit(), 'x');
        QCOMPARE(dialog->ownerText(), QStringLiteral("Bobx"));
        QCOMPARE(listedNames(dialog), QStringList{});
        QVERIFY(!isEnabled(dialog->addFilesButton()));
    }

    // Start Exam, the Select key and a double click make the highlighted
    // patient current and close the dialog.
    void startExamChoosesTheHighlightedPatient_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("soft key") << "soft key";
        QTest::newRow("Select") << "Select";
        QTest::newRow("double click") << "double click";
    }
    void startExamChoosesTheHighlightedPatient()
    {
        QFETCH(QString, how);
        insertSix();
        makeCurrent(QStringLiteral("Rex"));
        QPointer<PatientDialog> dialog(open());
        QVERIFY(dialog);
        QModelIndex oreo = rowOf(dialog, QStringLiteral("Oreo"));
        QVERIFY(!oreo.isValid()); // only Rex matches the form at first
        dialog->clearFields();
        oreo = rowOf(dialog, QStringLiteral("Oreo"));
        highlight(dialog, oreo);
        if (how == QLatin1String("soft key")) {
            dialog->ButtonClicked(slotOf(dialog, QStringLiteral("Start Exam")));
        } else if (how == QLatin1String("Select")) {
            QVERIFY(dialog->keyPress(KeyContainer::Key_Select, 1));
        } else {
            Q_EMIT dialog->patientList()->view()->doubleClicked(oreo.siblingAtColumn(1));
        }
        drainDeletes();
        QVERIFY(dialog.isNull());
        QCOMPARE(Settings::value(S::PATIENT_KEY).toString(), QString::number(m_keys.value("Oreo")));
        QCOMPARE(Settings::value(S::PATIENT_DIRECTORY).toString(), QStringLiteral("Oreo"));
        QVERIFY(errors().isEmpty());
    }

    // The keypad reaches the form's buttons by focusing them: Select then
    // presses the focused button instead of starting an exam.
    void selectPressesAFocusedButton()
    {
        insertSix();
        PatientDialog *dialog = open();
        QVERIFY(dialog);
        highlight(dialog, rowOf(dialog, QStringLiteral("Ruby")));
        QPushButton *addFiles = dialog->addFilesButton()->buttons().first();
        addFiles->setFocus();
        QCOMPARE(dialog->dialogWindow()->focusWidget(), addFiles);
        QVERIFY(dialog->keyPress(KeyContainer::Key_Select, 1));
        drainDeletes();
        AddToPatientDialog *files = bar()->Find<AddToPatientDialog>();
        QVERIFY(files);
        QCOMPARE(files->patientFolder(), SaveFileDialog::rootDir() + QStringLiteral("/Patients/Ruby"));
        QCOMPARE(m_unit.writesOf(S::PATIENT_KEY), 0);
        QVERIFY(errors().isEmpty());
    }

    // Select without a highlighted row asks for one and changes nothing;
    // under another dialog the key is not this dialog's.
    void selectWithoutARowAsksForOne()
    {
        insertSix();
        QPointer<PatientDialog> dialog(open());
        QVERIFY(dialog);
        QVERIFY(!dialog->patientList()->view()->currentIndex().isValid());
        QVERIFY(dialog->keyPress(KeyContainer::Key_Select, 1));
        drainDeletes();
        QVERIFY(dialog);
        QCOMPARE(errors(), QStringList{"Please select a patient"});
        QCOMPARE(m_unit.writesOf(S::PATIENT_KEY), 0);
        QCOMPARE(currentPatient(), QStringList(SaveTarget::patientSettings.size(), QString()));
        QVERIFY(!dialog->SelectPatient());
        QCOMPARE(dialog->SelectedPatientIdKey(), -1);
        QVERIFY(!isEnabled(dialog->addFilesButton()));
    }

    // With the on-screen keyboard shown (Annotate on a text field), Select
    // types the keyboard's highlighted key into the field in every patient
    // dialog, so that the characters the keypad lacks reach a patient's
    // data; it neither picks a patient nor asks for one.
    void selectTypesTheKeyboardsKey_data()
    {
        QTest::addColumn<Form>("form");
        QTest::newRow("patient search, a row highlighted") << Form::Search;
        QTest::newRow("patient search, no row") << Form::SearchWithoutRow;
        QTest::newRow("review's patient search") << Form::ReviewSearch;
        QTest::newRow("export's patient search") << Form::ExportSearch;
        QTest::newRow("create form") << Form::Create;
        QTest::newRow("edit form") << Form::Edit;
    }
    void selectTypesTheKeyboardsKey()
    {
        QFETCH(Form, form);
        insertSix();
        SmartDialog *dialog = nullptr;
        switch (form) {
        case Form::Search:
        case Form::SearchWithoutRow: {
            PatientDialog *search = open();
            QVERIFY(search);
            if (form == Form::Search)
                highlight(search, rowOf(search, QStringLiteral("Ruby")));
            QCOMPARE(search->patientList()->view()->currentIndex().isValid(), form == Form::Search);
            dialog = search;
            break;
        }
        case Form::ReviewSearch:
        case Form::ExportSearch: {
            auto *search = new ReviewDialog(form == Form::ReviewSearch ? ReviewDialog::REVIEW : ReviewDialog::EXPORT);
            QVERIFY(search->Install(-1, true));
            QTreeWidget *tree = search->patientTree()->tree();
            for (int row = 0; row < tree->topLevelItemCount(); ++row) {
                if (tree->topLevelItem(row)->text(1) == u"Ruby")
                    tree->setCurrentItem(tree->topLevelItem(row));
            }
            QVERIFY(tree->currentItem());
            dialog = search;
            break;
        }
        case Form::Create:
            dialog = new CreatePatientDialog(QStringLiteral("Molly"), QStringLiteral("Ann"), QStringLiteral("M-1"),
                QStringLiteral("Canine"), QStringLiteral("F"), QStringLiteral("N"), QString());
            QVERIFY(dialog->Install(-1, true));
            break;
        case Form::Edit:
            dialog = new EditPatientDialog(m_keys.value(QStringLiteral("Ruby")));
            QVERIFY(dialog->Install(-1, true));
            break;
        }
        drainDeletes();
        QPointer<SmartDialog> alive(dialog);
        auto *owner = qobject_cast<LineEditField *>(dialog->field(QStringLiteral("Owner")));
        QVERIFY(owner);
        QVERIFY(owner->setFocus());
        QTRY_COMPARE(QApplication::focusWidget(), owner->lineEdit());
        OnscreenKeyboard *keyboard = MainWindow::Instance()->onscreenKeyboard();
        pressKey(KeyContainer::Key_Annotate);
        QVERIFY(keyboard->isVisible());
        QCOMPARE(keyboard->editor(), owner->lineEdit());

        QString typed = owner->value();
        for (const QChar c : QStringLiteral("\\^=-&")) {
            QVERIFY(pressKeyboardKey(keyboard, c));
            drainDeletes();
            typed += c;
            QVERIFY2(alive, "the dialog closed");
            QCOMPARE(owner->value(), typed);
            QVERIFY(keyboard->isVisible());
        }
        QCOMPARE(bar()->ActiveHandler(), dialog);
        QVERIFY(errors().isEmpty());
        QCOMPARE(m_unit.writesOf(S::PATIENT_KEY), 0);
        QCOMPARE(currentPatient(), QStringList(SaveTarget::patientSettings.size(), QString()));
        keyboard->updatePosition(nullptr);
    }

    // The list follows every change the on-screen keyboard makes to Owner
    // or ID, as it follows the keypad's letters: its "clr" and "bs" too.
    void theListFollowsTheKeyboard_data()
    {
        QTest::addColumn<QString>("field");
        // What the keypad types there, after "rex" in Patient.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QChar>("key");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        const QChar clr(OnscreenKeyboard::ClearValue);
        const QChar bs(OnscreenKeyboard::BackspaceValue);
        QTest::newRow("clr in Owner") << "Owner"
                                      << "zed" << clr << QStringList{} << QStringList{"Rex"};
        QTest::newRow("clr in ID") << "ID"
                                   << "q" << clr << QStringList{} << QStringList{"Rex"};
        QTest::newRow("bs in ID") << "ID"
                                  << "rexq" << bs << QStringList{} << QStringList{"Rex"};
        QTest::newRow("a character in Owner") << "Owner"
                                              << "ann" << QChar('!') << QStringList{"Rex"} << QStringList{};
    }
    void theListFollowsTheKeyboard()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QChar, key);
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        insertSix();
        PatientDialog *dialog = open();
        QVERIFY(dialog);
        QTest::keyClicks(dialog->patientField()->lineEdit(), QStringLiteral("rex"));
        QCOMPARE(listedNames(dialog), QStringList{"Rex"});
        auto *edited = qobject_cast<LineEditField *>(dialog->field(field));
        QVERIFY(edited);
        QTest::keyClicks(edited->lineEdit(), typed);
        QCOMPARE(listedNames(dialog), before);

        QVERIFY(edited->setFocus());
        QTRY_COMPARE(QApplication::focusWidget(), edited->lineEdit());
        OnscreenKeyboard *keyboard = MainWindow::Instance()->onscreenKeyboard();
        pressKey(KeyContainer::Key_Annotate);
        QCOMPARE(keyboard->editor(), edited->lineEdit());
        QVERIFY(pressKeyboardKey(keyboard, key));
        QCOMPARE(listedNames(dialog), after);
        keyboard->updatePosition(nullptr);
    }

    // End Exam asks first; Yes clears the current patient and closes.
    void endExamAsksFirst_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::newRow("Yes") << "Yes";
        QTest::newRow("No") << "No";
    }
    void endExamAsksFirst()
    {
        QFETCH(QString, reply);
        insertSix();
        makeCurrent(QStringLiteral("Rex"));
        const QStringList rex = currentPatient();
        QPointer<PatientDialog> dialog(open());
        QVERIFY(dialog);
        dialog->ButtonClicked(slotOf(dialog, QStringLiteral("End Exam")));
        QCOMPARE(messageTexts(QStringLiteral("End Exam?")), QStringList{"An exam is in progress. End current exam?"});
        QVERIFY(answerQuestion(reply));
        const bool yes = reply == QLatin1String("Yes");
        QCOMPARE(dialog.isNull(), yes);
        QCOMPARE(currentPatient(), yes ? QStringList(SaveTarget::patientSettings.size(), QString()) : rex);
    }

    // Create during an exam asks to end it first: No changes nothing, Yes
    // ends the exam and opens the create form with the search form's texts.
    void createDuringAnExamAsksFirst_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::newRow("No") << "No";
        QTest::newRow("Yes") << "Yes";
    }
    void createDuringAnExamAsksFirst()
    {
        QFETCH(QString, reply);
        insertSix();
        makeCurrent(QStringLiteral("Rex"));
        const QStringList rex = currentPatient();
        PatientDialog *dialog = open();
        QVERIFY(dialog);
        dialog->clearFields();
        QTest::keyClicks(dialog->patientField()->lineEdit(), QStringLiteral("Max"));
        QVERIFY(dialog->CreatePatient());
        QCOMPARE(messageTexts(QStringLiteral("End Exam?")), QStringList{"An exam is in progress. End current exam?"});
        QVERIFY(answerQuestion(reply));
        CreatePatientDialog *form = bar()->Find<CreatePatientDialog>();
        if (reply == QLatin1String("No")) {
            QVERIFY(!form);
            QCOMPARE(currentPatient(), rex);
            return;
        }
        QVERIFY(form);
        QCOMPARE(currentPatient(), QStringList(SaveTarget::patientSettings.size(), QString()));
        QCOMPARE(form->patientText(), QStringLiteral("Max"));

        // The form, not the search under it, is the window the keys go to.
        QTRY_COMPARE(QGuiApplication::focusWindow(), form->dialogWindow()->windowHandle());
        pressKey(Qt::Key_I, QStringLiteral("i"));
        QCOMPARE(form->patientText(), QStringLiteral("Maxi"));
        QCOMPARE(dialog->patientText(), QStringLiteral("Max"));
    }

    // Without an exam Create opens the form at once; a patient chosen there
    // closes the search too.
    void aCreatedPatientClosesTheSearch()
    {
        insertSix();
        QPointer<PatientDialog> dialog(open());
        QVERIFY(dialog);
        QTest::keyClicks(dialog->patientField()->lineEdit(), QStringLiteral("Max"));
        QTest::keyClicks(dialog->ownerField()->lineEdit(), QStringLiteral("Zed"));
        dialog->ButtonClicked(dialog->createIndex());
        QVERIFY(messageTexts(QStringLiteral("End Exam?")).isEmpty());
        QPointer<CreatePatientDialog> form(bar()->Find<CreatePatientDialog>());
        QVERIFY(form);
        QCOMPARE(form->ownerText(), QStringLiteral("Zed"));
        form->ButtonClicked(slotOf(form, QStringLiteral("Create")));
        drainDeletes();
        QVERIFY(form.isNull());
        QVERIFY(dialog.isNull());
        QCOMPARE(Settings::value(S::PATIENT_NAME).toString(), QStringLiteral("Max"));
    }

    // Edit opens the highlighted patient; its Save lists the patients again.
    void editRefreshesTheList()
    {
        insertSix();
        PatientDialog *dialog = open();
        QVERIFY(dialog);
        QVERIFY(!dialog->EditPatient());
        QCOMPARE(errors(), QStringList{"Please select a patient"});
        bar()->DeleteHandlers<MessageDialog>();
        drainDeletes();
        dialog->clearFields();
        highlight(dialog, rowOf(dialog, QStringLiteral("Bella")));
        QVERIFY(dialog->EditPatient());
        EditPatientDialog *form = bar()->Find<EditPatientDialog>();
        QVERIFY(form);
        QCOMPARE(form->idKey(), m_keys.value("Bella"));
        form->patientField()->setValue(QStringLiteral("Belle"));
        form->ButtonClicked(slotOf(form, QStringLiteral("Save")));
        drainDeletes();
        // The form still holds Bella's values: the search finds none by that
        // name any more.
        QCOMPARE(listedNames(dialog), QStringList{});
        dialog->clearFields();
        QVERIFY(listedNames(dialog).contains(QStringLiteral("Belle")));
    }

    // Delete asks; Yes removes the row (the files stay). The current
    // patient's deletion ends the exam and empties the form; another's
    // leaves the exam.
    void deleteAsksAndRemovesTheRow_data()
    {
        QTest::addColumn<QString>("victim");
        QTest::addColumn<QString>("reply");
        QTest::newRow("the current patient") << "Rex"
                                             << "Yes";
        QTest::newRow("another patient") << "Fred"
                                         << "Yes";
        QTest::newRow("No") << "Rex"
                            << "No";
    }
    void deleteAsksAndRemovesTheRow()
    {
        QFETCH(QString, victim);
        QFETCH(QString, reply);
        insertSix();
        makeCurrent(QStringLiteral("Rex"));
        const QStringList rex = currentPatient();
        PatientDialog *dialog = open();
        QVERIFY(dialog);
        dialog->ButtonClicked(slotOf(dialog, QStringLiteral("Delete"))); // Rex's row is highlighted
        if (victim != QLatin1String("Rex")) {
            bar()->DeleteHandlers<MessageDialog>();
            drainDeletes();
            dialog->clearFields();
            highlight(dialog, rowOf(dialog, victim));
            dialog->ButtonClicked(slotOf(dialog, QStringLiteral("Delete")));
        }
        QCOMPARE(messageTexts(QStringLiteral("Are you sure!")),
            QStringList{QStringLiteral("Really Delete Patient '%1'?").arg(victim)});
        QVERIFY(answerQuestion(reply));

        const bool deleted = reply == QLatin1String("Yes");
        QCOMPARE(PatientQuery(m_keys.value(victim)).next(), !deleted);
        QCOMPARE(rowOf(dialog, victim).isValid(), !deleted);
        const bool endsExam = deleted && victim == QLatin1String("Rex");
        QCOMPARE(currentPatient(), endsExam ? QStringList(SaveTarget::patientSettings.size(), QString()) : rex);
        if (endsExam) {
            QCOMPARE(formTexts(dialog), (QStringList{"", "", "", "", "", "", "01/01/00", "", "", ""}));
            QCOMPARE(listedNames(dialog), (QStringList{"Fred", "Ares", "Bella", "Oreo", "Ruby"}));
            QVERIFY(!dialog->endExamKey()->isEnabled());
        }
    }

    // A tag taken by a livestock workflow while "Really Delete Patient
    // ...?" stands searches again, and the new list highlights the current
    // patient: Yes still deletes the patient the question named, and the
    // current patient's exam goes on.
    void deleteRemovesThePatientTheQuestionNamed()
    {
        // Animals known by their tags: each one's name is its tag.
        for (const QString &tag : {QStringLiteral("A100"), QStringLiteral("A101"), QStringLiteral("A102")}) {
            PatientInsert insert(tag, QStringLiteral("Ann"), QString(), QStringLiteral("Canine"), QString(), tag,
                QStringLiteral("F"), QStringLiteral("N"), QString());
            QVERIFY2(!insert.hasError(), qPrintable(insert.error()));
            m_keys.insert(tag, insert.idKey());
        }
        makeCurrent(QStringLiteral("A100"));
        const QStringList a100 = currentPatient();
        PatientDialog *dialog = open();
        QVERIFY(dialog);
        dialog->clearFields();
        highlight(dialog, rowOf(dialog, QStringLiteral("A101")));
        dialog->ButtonClicked(slotOf(dialog, QStringLiteral("Delete")));
        QCOMPARE(messageTexts(QStringLiteral("Are you sure!")), QStringList{"Really Delete Patient 'A101'?"});

        QVERIFY(push(S::NEW_RFID_TAG, "A1"));
        QCOMPARE(listedNames(dialog), (QStringList{"A100", "A101", "A102"}));
        QCOMPARE(currentName(dialog), QStringLiteral("A100"));
        QVERIFY(answerQuestion(QStringLiteral("Yes")));

        QVERIFY(!PatientQuery(m_keys.value(QStringLiteral("A101"))).next());
        QVERIFY(PatientQuery(m_keys.value(QStringLiteral("A100"))).next());
        QCOMPARE(listedNames(dialog), (QStringList{"A100", "A102"}));
        QCOMPARE(currentPatient(), a100);
    }

    // A delete the database refuses keeps the row and the exam.
    void aRefusedDeleteKeepsTheRowAndTheExam()
    {
        insertSix();
        makeCurrent(QStringLiteral("Rex"));
        const QStringList rex = currentPatient();
        PatientDialog *dialog = open();
        QVERIFY(dialog);
        QSqlQuery trigger;
        QVERIFY(trigger.exec(QStringLiteral(
            "create trigger refuse before delete on patients begin select raise(abort, 'refused'); end")));
        dialog->deleteHighlightedPatient();
        QSqlQuery(QStringLiteral("drop trigger refuse"));
        QVERIFY(rowOf(dialog, QStringLiteral("Rex")).isValid());
        QCOMPARE(currentPatient(), rex);
        QVERIFY(errors().isEmpty());
    }

    // Clear All Fields empties the form, shows the date field's empty
    // date and lists every patient.
    void clearAllFieldsEmptiesTheForm()
    {
        insertSix();
        PatientDialog *dialog = open();
        QVERIFY(dialog);
        highlight(dialog, rowOf(dialog, QStringLiteral("Fred")));
        QTest::keyClick(dialog->patientField()->lineEdit(), 'x');
        QCOMPARE(dialog->patientText(), QStringLiteral("Fredx"));
        QCOMPARE(listedNames(dialog), QStringList{});
        dialog->clearAllButton()->buttons().first()->click();
        QCOMPARE(formTexts(dialog), (QStringList{"", "", "", "", "", "", "01/01/00", "", "", ""}));
        QCOMPARE(dialog->birthdateField()->dateEdit()->date(), QDate(2000, 1, 1));
        QCOMPARE(listedNames(dialog).size(), 6);
    }

    // A tag read while the dialog is open fills RFID and, unless the user
    // typed a name, becomes the searched name.
    void aTagFillsThePatientFieldUnlessANameWasTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("patient");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("empty Patient") << QString() << "TAGOreo" << QStringList{};
        QTest::newRow("a typed name") << "Bel"
                                      << "Bel" << QStringList{"Bella"};
        QTest::newRow("the previous tag") << "OLD"
                                          << "TAGOreo" << QStringList{};
    }
    void aTagFillsThePatientFieldUnlessANameWasTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, patient);
        QFETCH(QStringList, listed);
        insertSix();
        PatientDialog *dialog = open();
        QVERIFY(dialog);
        if (QTest::currentDataTag() == QByteArray("the previous tag"))
            QVERIFY(push(S::NEW_RFID_TAG, typed.toUtf8()));
        else
            QTest::keyClicks(dialog->patientField()->lineEdit(), typed);
        QCOMPARE(dialog->patientText(), typed);
        QVERIFY(push(S::NEW_RFID_TAG, "TAGOreo"));
        QCOMPARE(dialog->rfidText(), QStringLiteral("TAGOreo"));
        QCOMPARE(dialog->patientText(), patient);
        QCOMPARE(listedNames(dialog), listed);
    }

    // The last tag a workflow took stays in NEW_RFID_TAG: a search opened
    // later is not narrowed by it, and without a current patient it lists
    // every patient.
    void anEarlierTagDoesNotNarrowTheSearch()
    {
        insertSix();
        QVERIFY(push(S::NEW_RFID_TAG, "rex"));
        PatientDialog *dialog = open();
        QVERIFY(dialog);
        QCOMPARE(dialog->rfidText(), QString());
        QCOMPARE(dialog->patientText(), QString());
        QCOMPARE(listedNames(dialog).join(','), QStringLiteral("Rex,Fred,Ares,Bella,Oreo,Ruby"));
    }

    // A tag no patient has opens the search with that tag searched for,
    // also when it is the very tag read before.
    void anUnknownTagOpensTheSearchForIt_data()
    {
        QTest::addColumn<QByteArray>("earlier");
        QTest::newRow("a new tag") << QByteArray("B7");
        QTest::newRow("the tag read before") << QByteArray("rex");
    }
    void anUnknownTagOpensTheSearchForIt()
    {
        QFETCH(QByteArray, earlier);
        insertSix();
        QVERIFY(push(S::NEW_RFID_TAG, earlier));
        MainWindow::Instance()->newRfidTag(QStringLiteral("rex"));
        drainDeletes();
        auto *dialog = dynamic_cast<PatientDialog *>(bar()->ActiveHandler());
        QVERIFY(dialog);
        QCOMPARE(dialog->rfidText(), QStringLiteral("rex"));
        QCOMPARE(dialog->patientText(), QStringLiteral("rex"));
        QCOMPARE(listedNames(dialog), QStringList{"Rex"});
        QCOMPARE(Settings::value(S::NEW_RFID_TAG).toString(), QStringLiteral("rex"));
    }

    // A tag that two stored patients hold (rows stored before the forms
    // refused another's tag) starts neither's exam: the search opens as for
    // an unknown tag, showing the tag and listing the two, with or without
    // an exam running, which goes on. Clear All Fields lists every patient.
    void aTagOfTwoPatientsListsThemInTheSearch_data()
    {
        QTest::addColumn<QString>("current");
        QTest::newRow("no exam") << QString();
        QTest::newRow("fred's exam") << "Fred";
    }
    void aTagOfTwoPatientsListsThemInTheSearch()
    {
        QFETCH(QString, current);
        insertSix();
        // Nala holds rex's tag too, in other letters: the insert does not
        // look at tags.
        PatientInsert nala(QStringLiteral("Nala"), QStringLiteral("Cy"), QStringLiteral("ID-Nala"),
            QStringLiteral("Feline"), QStringLiteral("01/15/21"), QStringLiteral("tagrex"), QStringLiteral("F"),
            QStringLiteral("N"), QStringLiteral("4"));
        QVERIFY2(!nala.hasError(), qPrintable(nala.error()));
        if (!current.isEmpty())
            makeCurrent(current);
        const QStringList before = currentPatient();

        MainWindow::Instance()->newRfidTag(QStringLiteral("TAGRex"));
        drainDeletes();
        QCOMPARE(currentPatient(), before);
        auto *dialog = dynamic_cast<PatientDialog *>(bar()->ActiveHandler());
        QVERIFY(dialog);
        QCOMPARE(dialog->rfidText(), QStringLiteral("TAGRex"));
        QCOMPARE(listedNames(dialog), (QStringList{"Rex", "Nala"}));
        dialog->clearAllButton()->buttons().first()->click();
        QCOMPARE(listedNames(dialog).size(), 7);
    }

    // The first read of a tag rex and nala hold, another tag read before:
    // the control manager's echo of the tag reaches the search after it
    // opened, and the search still lists the two, as it does when the tag
    // comes again in other letters and when nala is highlighted. Nala given
    // a tag of her own in the edit form, the list is the tag's one holder,
    // rex. A key typed in Patient searches for the form's texts again.
    void aSharedTagListsItsHoldersUntilItIsOneAnimals()
    {
        insertSix();
        PatientInsert nala(QStringLiteral("Nala"), QStringLiteral("Cy"), QStringLiteral("ID-Nala"),
            QStringLiteral("Feline"), QStringLiteral("01/15/21"), QStringLiteral("tagrex"), QStringLiteral("F"),
            QStringLiteral("N"), QStringLiteral("4"));
        QVERIFY2(!nala.hasError(), qPrintable(nala.error()));
        QVERIFY(push(S::NEW_RFID_TAG, "B7"));

        MainWindow::Instance()->newRfidTag(QStringLiteral("TAGRex"));
        drainDeletes();
        auto *dialog = dynamic_cast<PatientDialog *>(bar()->ActiveHandler());
        QVERIFY(dialog);
        QVERIFY(awaitPushes(m_unit));
        QCOMPARE(Settings::value(S::NEW_RFID_TAG).toString(), QStringLiteral("TAGRex"));
        QCOMPARE(dialog->rfidText(), QStringLiteral("TAGRex"));
        QCOMPARE(listedNames(dialog), (QStringList{"Rex", "Nala"}));
        QVERIFY(m_unit.pushValue(S::NEW_RFID_TAG, "tagREX"));
        QCOMPARE(listedNames(dialog), (QStringList{"Rex", "Nala"}));

        highlight(dialog, rowOf(dialog, QStringLiteral("Nala")));
        QCOMPARE(dialog->patientText(), QStringLiteral("Nala"));
        QCOMPARE(listedNames(dialog), (QStringList{"Rex", "Nala"}));
        QVERIFY(dialog->EditPatient());
        EditPatientDialog *form = bar()->Find<EditPatientDialog>();
        QVERIFY(form);
        form->rfidField()->setValue(QStringLiteral("NALA1"));
        form->ButtonClicked(slotOf(form, QStringLiteral("Save")));
        drainDeletes();
        QVERIFY(!bar()->AlreadyThere<EditPatientDialog>());
        QCOMPARE(errors(), QStringList());
        QCOMPARE(listedNames(dialog), QStringList{"Rex"});

        QTest::keyClick(dialog->patientField()->lineEdit(), Qt::Key_Backspace);
        QCOMPARE(dialog->patientText(), QStringLiteral("Nal"));
        QCOMPARE(listedNames(dialog), QStringList{"Nala"});
    }

    // Create opened from the search takes the owner shown, and of the rest
    // only what the vet gave since the form last showed a patient: typed
    // texts, chosen choices, a tag read. A highlighted row's name, ID, tag,
    // species, sex and neutered state stay that patient's.
    void theCreateFormTakesWhatTheVetGave_data()
    {
        QTest::addColumn<QString>("given");
        // Patient, Owner, ID, Species, Gender, Neutered, RFID.
        QTest::addColumn<QStringList>("form");
        QTest::newRow("fred's row highlighted") << "highlight" << QStringList{"", "Bob", "", "", "", "", ""};
        QTest::newRow("fred's row, then every field given")
            << "highlight, then typed and chosen" << QStringList{"Fredx", "Bob", "ID-Fredx", "Canine", "F", "Y", ""};
        QTest::newRow("a name typed, then fred's row highlighted")
            << "typed, then highlight" << QStringList{"", "Bob", "", "", "", "", ""};
        QTest::newRow("a tag read") << "tag" << QStringList{"B7", "", "", "", "", "", "B7"};
    }
    void theCreateFormTakesWhatTheVetGave()
    {
        QFETCH(QString, given);
        QFETCH(QStringList, form);
        insertSix();
        PatientDialog *dialog = open();
        QVERIFY(dialog);
        if (given.startsWith(QLatin1String("typed")))
            QTest::keyClicks(dialog->patientField()->lineEdit(), QStringLiteral("Fr"));
        if (given.contains(QLatin1String("highlight"))) {
            highlight(dialog, rowOf(dialog, QStringLiteral("Fred")));
            QCOMPARE(dialog->patientText(), QStringLiteral("Fred"));
        }
        if (given.contains(QLatin1String("chosen"))) {
            QTest::keyClick(dialog->patientField()->lineEdit(), 'x');
            QTest::keyClick(dialog->idField()->lineEdit(), 'x');
            const QList<QPair<ComboBoxField *, QString>> choices{{dialog->speciesField(), QStringLiteral("Canine")},
                {dialog->genderField(), QStringLiteral("F")}, {dialog->neuteredField(), QStringLiteral("Y")}};
            for (const auto &[field, text] : choices) {
                LeftRightComboBox *box = field->comboBox();
                box->setCurrentIndex(box->findText(text));
                Q_EMIT box->textActivated(text);
            }
        }
        if (given == QLatin1String("tag"))
            QVERIFY(push(S::NEW_RFID_TAG, "B7"));
        QVERIFY(dialog->CreatePatient());
        CreatePatientDialog *create = bar()->Find<CreatePatientDialog>();
        QVERIFY(create);
        QCOMPARE((QStringList{create->patientText(), create->ownerText(), create->idText(), create->speciesText(),
                     create->genderText(), create->neuteredText(), create->rfidText()}),
            form);
    }

    // "Add Files To Patient" needs a highlighted patient with a name; the
    // patient's folder is named as the save dialog names it.
    void addFilesNeedsACompletePatient_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("no row") << "no row" << QStringList{"Please select a patient", "Select a patient first."};
        QTest::newRow("deleted meanwhile") << "deleted" << QStringList{"Selected patient was not found."};
        QTest::newRow("no name") << "no name" << QStringList{"Selected patient has incomplete metadata."};
        QTest::newRow("query fails") << "query fails" << QStringList{"Failed to load selected patient."};
        QTest::newRow("none") << "none" << QStringList{};
    }
    void addFilesNeedsACompletePatient()
    {
        QFETCH(QString, fault);
        QFETCH(QStringList, shown);
        insertSix();
        QSqlQuery nameless;
        QVERIFY(nameless.exec(QStringLiteral("insert into patients (name, owner) values ('', 'Nobody')")));
        const int unnamed = nameless.lastInsertId().toInt();
        const int slashed = insert(QStringLiteral("A/B"));
        PatientDialog *dialog = open();
        QVERIFY(dialog);
        const int key = fault == QLatin1String("no name") ? unnamed : slashed;
        const QAbstractItemModel *rows = dialog->patientList()->view()->model();
        for (int i = 0; i < rows->rowCount(); ++i) {
            if (fault != QLatin1String("no row") && rows->index(i, 0).data().toInt() == key)
                highlight(dialog, rows->index(i, 0));
        }
        if (fault == QLatin1String("deleted"))
            QVERIFY(QSqlQuery().exec(QStringLiteral("delete from patients where idKey = %1").arg(key)));
        if (fault == QLatin1String("query fails"))
            QVERIFY(QSqlQuery().exec(QStringLiteral("alter table patients rename to moved_away")));
        dialog->moveDataToPatient();
        drainDeletes();
        QCOMPARE(errors(), shown);
        AddToPatientDialog *files = bar()->Find<AddToPatientDialog>();
        QCOMPARE(bool(files), shown.isEmpty());
        if (files) {
            const QString folder = SaveFileDialog::rootDir() + QStringLiteral("/Patients/A_B");
            QCOMPARE(files->patientFolder(), folder);
            QVERIFY(QDir(DeviceRoot::path(folder)).exists());
            QVERIFY(!QDir(DeviceRoot::path(SaveFileDialog::rootDir() + QStringLiteral("/Patients/A"))).exists());
        }
    }

    // Over a frozen full-screen image the bar refuses the file dialogs with
    // its error; the refused dialog does not linger as a hidden window.
    void aRefusedFileDialogIsDisposedOf()
    {
        insertSix();
        PatientDialog *dialog = open();
        QVERIFY(dialog);
        highlight(dialog, rowOf(dialog, QStringLiteral("Ruby")));
        QVERIFY(push(S::VIEW_MODE, QByteArray::number(QDM_VIEW_MODE_SINGLE)));
        QVERIFY(push(S::ULTRASOUND_SCREEN_LOCATION, QByteArray::number(QDM_SCREEN_LOCATION_WHOLE)));
        QVERIFY(push(S::SCANNING_FROZEN, "1"));
        QVERIFY(push(S::FULLSCREEN, "1"));
        auto windows = [] {
            int count = 0;
            for (QWidget *widget : QApplication::topLevelWidgets())
                count += qobject_cast<MyDialog *>(widget) != nullptr;
            return count;
        };
        const int before = windows();
        dialog->moveDataToPatient();
        dialog->movePatientToPatient();
        drainDeletes();
        QVERIFY(!bar()->AlreadyThere<AddToPatientDialog>());
        QVERIFY(!bar()->AlreadyThere<PatientToPatientDialog>());
        // One error window for each refusal, and nothing else.
        QCOMPARE(errors().size(), 2);
        QVERIFY(errors().first().startsWith(QStringLiteral("Cannot perform this action in fullscreen")));
        QCOMPARE(windows(), before + 2);
    }

    void movePatientToPatientOpensTheTransfer()
    {
        PatientDialog *dialog = open();
        QVERIFY(dialog);
        dialog->movePatientButton()->buttons().first()->click();
        drainDeletes();
        QVERIFY(bar()->AlreadyThere<PatientToPatientDialog>());
    }

    // How the columns share a list's width: the rows' texts first, the
    // birth date and the age always whole, the captions only from room no
    // text needs; no column keeps room its texts do not need while another
    // shortens. By column: key, name, owner, ID, species, birth date, age,
    // gender.
    void theColumnsShareTheWidthByTheirTexts_data()
    {
        QTest::addColumn<int>("room");
        QTest::addColumn<QList<int>>("needs");
        QTest::addColumn<QList<int>>("captions");
        QTest::addColumn<QList<int>>("widths");
        const QList<int> captions{0, 55, 50, 21, 58, 70, 32, 56};
        QTest::newRow("everything whole, the gender takes the rest")
            << 600 << QList<int>{0, 60, 60, 40, 50, 80, 40, 30} << captions
            << QList<int>{0, 60, 60, 40, 58, 80, 40, 262};
        QTest::newRow("texts whole, the captions share what is left")
            << 380 << QList<int>{0, 60, 60, 40, 50, 80, 40, 30} << captions
            << QList<int>{0, 60, 60, 40, 58, 80, 40, 42};
        QTest::newRow("long names: the birth date and the age whole, the rest to the names")
            << 500 << QList<int>{0, 400, 400, 400, 50, 80, 45, 30} << captions
            << QList<int>{0, 112, 106, 77, 50, 80, 45, 30};
        QTest::newRow("long names: an empty gender column takes nothing")
            << 500 << QList<int>{0, 400, 400, 400, 50, 80, 45, 0} << captions
            << QList<int>{0, 122, 116, 87, 50, 80, 45, 0};
        QTest::newRow("long names: a long species keeps its caption")
            << 500 << QList<int>{0, 400, 400, 400, 150, 80, 45, 30} << captions
            << QList<int>{0, 110, 103, 74, 58, 80, 45, 30};
        QTest::newRow("names whole, a long species takes what they leave")
            << 500 << QList<int>{0, 60, 60, 40, 300, 80, 45, 30} << captions
            << QList<int>{0, 60, 60, 40, 185, 80, 45, 30};
    }
    void theColumnsShareTheWidthByTheirTexts()
    {
        QFETCH(int, room);
        QFETCH(QList<int>, needs);
        QFETCH(QList<int>, captions);
        QFETCH(QList<int>, widths);
        QCOMPARE(PatientColumns::widths(room, needs, captions), widths);
    }

    // A long list holds the rows read so far: scrolling to its end reads
    // the rest, and Right on the last row read steps into the next page.
    void aLongListIsReadAsItIsScrolled()
    {
        insertMany(300);
        PatientDialog *dialog = open();
        QVERIFY(dialog);
        NavigableTreeView *view = dialog->patientList()->view();
        QAbstractItemModel *rows = view->model();
        const int read = rows->rowCount();
        QVERIFY2(read >= PatientListModel::PageSize && read < 300, qPrintable(QString::number(read)));

        view->setFocus();
        highlight(dialog, rows->index(read - 1, 0));
        QTest::keyClick(view, Qt::Key_Right);
        QCOMPARE(currentName(dialog), QStringLiteral("Pat%1").arg(read));
        QTest::keyClick(view, Qt::Key_Left);
        QCOMPARE(currentName(dialog), QStringLiteral("Pat%1").arg(read - 1));

        QTRY_VERIFY_WITH_TIMEOUT((view->scrollToBottom(), rows->rowCount() == 300), 20000);
        QCOMPARE(listedNames(dialog).last(), QStringLiteral("Pat299"));
    }

    // The current patient's row is highlighted also when it lies beyond the
    // rows a view would read first, and not as the user's highlight.
    void theCurrentPatientIsHighlightedBeyondTheFirstPage()
    {
        insertMany(300);
        makeCurrent(QStringLiteral("Pat250"));
        PatientDialog *dialog = open();
        QVERIFY(dialog);
        dialog->clearFields();
        QCOMPARE(currentName(dialog), QStringLiteral("Pat250"));
        QVERIFY(dialog->highlightedName().isEmpty());
        QVERIFY(!isEnabled(dialog->addFilesButton()));
        QCOMPARE(listedNames(dialog).at(250), QStringLiteral("Pat250"));
    }
};

// The device's application object: keys are delivered as on the unit, and
// the on-screen keyboard's keys type through it.
int main(int argc, char **argv)
{
    VeltrinApplication app(argc, argv);
    TestPatientDialog test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_patientdialog.moc"
