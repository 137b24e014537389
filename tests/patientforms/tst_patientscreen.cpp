// The patient search's create form on the front end's own screen (not
// offscreen): the LCD's image, which the overlay export takes as it is, is
// composed from the windows in their stacking order, whatever order the
// handler stack holds the dialogs in. Create puts the form over the search
// on the screen and the keypad's keys go into the form the screen shows,
// with an exam running (ended by the question first) as without one. Of a
// patient the search showed (the one whose exam ended, a highlighted row,
// the current one when an unknown tag was read) the form takes the owner
// alone, and a tag another animal holds is refused with an error naming it.
// The form's own key takes the age typed last, as leaving the field would,
// with the on-screen keyboard open as without it; walking past Age without
// typing there keeps the birth date. Two namesakes of a long-named
// owner look different in the patient-to-patient choosers, and two folders
// of names alike but at their ends in its trees. The top bar shows the
// current patient's name and ID before a long owner, and two patients who
// differ in one text only look different there. The patient lists show
// every birth date and age whole beside the longest names, and the search
// highlights the one row its keys act on. Keys come the way the keypad
// window delivers the hardware monitor's.

#include "Catchup.h"
#include "FrontEndTest.h"
#include "MainWindowStart.h"
#include "ModelScreenMain.h"
#include "PatientLineOnScreen.h"
#include "PictureChecks.h"
#include "ScreenPixels.h"

#include "ButtonBar.h"
#include "ButtonField.h"
#include "CheckableFileSystemModel.h"
#include "ComboBoxField.h"
#include "CreatePatientDialog.h"
#include "DateEditField.h"
#include "DeviceRoot.h"
#include "EditPatientDialog.h"
#include "ElidedLabel.h"
#include "FittedItemDelegate.h"
#include "FittedLabels.h"
#include "KeyContainer.h"
#include "LeftRightComboBox.h"
#include "LineEditField.h"
#include "MenuButtonHandler.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "OnscreenKeyboard.h"
#include "PatientColumns.h"
#include "PatientDatabase.h"
#include "PatientDialog.h"
#include "PatientInsert.h"
#include "PatientListField.h"
#include "PatientListModel.h"
#include "PatientQuery.h"
#include "PatientSave.h"
#include "PatientToPatientDialog.h"
#include "PatientTree.h"
#include "ReviewDialog.h"
#include "SaveFileDialog.h"
#include "ScreenFrame.h"
#include "Settings.h"
#include "StoredFiles.h"
#include "TopBar.h"
#include "TreeViewSystemField.h"
#include "Veltrin.h"
#include "VeltrinApplication.h"
#include "VeltrinFbScreen.h"
#include "VeltrinPlatform.h"
#include "mainwindow.h"

#include <QBackingStore>
#include <QDate>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <QtPlugin>
#include <qpa/qplatformbackingstore.h>

Q_IMPORT_PLUGIN(VeltrinPlatformPlugin)

namespace {
using S = Cfg_Settings;

// Only stops a hang: the screen is redrawn from the event loop, which a
// loaded machine runs late.
constexpr int kScreenWaitMs = 20000;


// A patient's texts as the forms take them.
struct Patient {
    QString name;
    QString owner;
    QString id;
};

// The longest texts the forms take: 64 characters.
const QString kOwner64 = QStringLiteral("grossbauernhofgenossenschaftoberschwabenmilchviehbetriebeverbund");
const QString kName64 = QStringLiteral("bellamariaaugustaviktoriavonundzuhohenlindenschlossbergerstrassa");
const QString kId64 = QStringLiteral("DE-0912345678-herdbuch-oberschwaben-milchvieh-2026-kuh-04711-a-b");

// s with its character at index replaced by c.
QString changed(QString s, qsizetype index, QChar c)
{
    s[index] = c;
    return s;
}

// A birth date days before today, as an insert stores it ("MM/dd/yyyy")
// or as the edit form stores it ("MM/dd/yy").
QString bornDaysAgo(int days, bool edited)
{
    return QDate::currentDate().addDays(-days).toString(
        edited ? QStringLiteral("MM/dd/yy") : QStringLiteral("MM/dd/yyyy"));
}

// The rows' frame of a window that shows its rows in a frame, in the
// window's coordinates: its contents, below the title.
QRect frameContents(MyDialog *window)
{
    const auto *frame = window->findChild<QGroupBox *>(QString(), Qt::FindDirectChildrenOnly);
    return frame ? QRect(frame->mapTo(window, frame->contentsRect().topLeft()), frame->contentsRect().size()) : QRect();
}
} // namespace

Q_DECLARE_METATYPE(Patient)

class TestPatientScreen : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;

    bool push(S::SettingId id, const QByteArray &value)
    {
        return m_unit.pushValue(id, value + "-") && m_unit.pushValue(id, value);
    }

    static QImage onScreen(QWidget *widget, const PaintCount &painted, int paints)
    {
        return shownOnScreen(widget, painted, paints, kScreenWaitMs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        QVERIFY(VeltrinFbScreen::primary());
        QVERIFY(QDir().mkpath(DeviceRoot::path(QStringLiteral("/home/root"))));
        QVERIFY(QDir().mkpath(DeviceRoot::path(SaveFileDialog::rootDir() + QStringLiteral("/Unassigned"))));
        PatientDatabase::Instance();
        QVERIFY(startMainWindow());
    }

    void init()
    {
        PatientDatabase::Recreate();
        QVERIFY(push(S::WEIGHT_UNITS, "kg"));
        QVERIFY(push(S::SPECIES_OPTIONS, ""));
        QVERIFY(push(S::NEW_RFID_TAG, ""));
        QVERIFY(push(S::FULLSCREEN, "0"));
        QVERIFY(push(S::SCANNING_FROZEN, "0"));
        PatientDialog::ClearPatient();
    }

    void cleanup()
    {
        bar()->DeleteHandlers<MessageDialog>();
        bar()->DeleteHandlers<SmartDialog>();
        drainDeletes();
        PatientDialog::ClearPatient();
    }

    // Patient, "max", Create: the create form is drawn over the search and
    // the keypad types into it, also when the exam running is ended first.
    void theCreateFormIsOnTheScreen_data()
    {
        QTest::addColumn<bool>("exam");
        QTest::addColumn<QString>("picture");
        QTest::newRow("no exam") << false << "create-form";
        QTest::newRow("an exam ended first") << true << "create-form-after-exam";
    }
    void theCreateFormIsOnTheScreen()
    {
        QFETCH(bool, exam);
        QFETCH(QString, picture);
        PatientInsert rex(QStringLiteral("Rex"), QStringLiteral("Ann"), QStringLiteral("ID-Rex"),
            QStringLiteral("Canine"), QStringLiteral("01/15/21"), QString(), QStringLiteral("M"), QStringLiteral("N"),
            QStringLiteral("12.5"));
        QVERIFY2(!rex.hasError(), qPrintable(rex.error()));
        if (exam) {
            QVERIFY(BasePatientDialog::setPatientAttributes(rex.idKey()));
            QCOMPARE(Settings::value(S::PATIENT_NAME).toString(), QStringLiteral("Rex"));
        }

        keypadKey(KeyContainer::Key_Patient);
        auto *search = dynamic_cast<PatientDialog *>(bar()->ActiveHandler());
        QVERIFY(search);
        search->clearFields(); // the current patient's values, shown at the start
        typeOnKeypad(QStringLiteral("max"));
        QCOMPARE(search->patientText(), QStringLiteral("max"));
        keypadKey(Qt::Key_F1 + search->createIndex());
        if (exam) {
            QCOMPARE(
                messageTexts(QStringLiteral("End Exam?")), QStringList{"An exam is in progress. End current exam?"});
            keypadKey(Qt::Key_F1); // Yes
            QVERIFY(Settings::value(S::PATIENT_NAME).toString().isEmpty());
        }

        auto *form = dynamic_cast<CreatePatientDialog *>(bar()->ActiveHandler());
        QVERIFY(form);
        QCOMPARE(form->patientText(), QStringLiteral("max"));
        MyDialog *window = form->dialogWindow();
        // Over the full-screen search the form shows its rows in a frame.
        QVERIFY(window->isFramed());
        const QRect frame = frameContents(window);
        QTRY_COMPARE_WITH_TIMEOUT(pixelsNotShown(window, frame), 0, kScreenWaitMs);

        keypadKey(Qt::Key_Down); // Owner
        typeOnKeypad(QStringLiteral("huber"));
        QCOMPARE(form->ownerText(), QStringLiteral("huber"));
        QCOMPARE(search->ownerText(), QString());
        // The letters are on the screen with the form.
        QTRY_COMPARE_WITH_TIMEOUT(pixelsNotShown(window, frame), 0, kScreenWaitMs);
        QVERIFY(savePicture(VeltrinFbScreen::primary()->image(), QStringLiteral(SCREENS_DIR), picture));
    }

    // Rex's exam; Patient, Create, "End current exam?" Yes: the form keeps
    // the search's owner (a second animal of the same owner is what it
    // serves) but nothing else of rex's, his tag least of all, which stays
    // his alone. The animal created under a new name and ID is stored and
    // current without a tag, and a read of rex's tag still finds only him.
    void createAfterEndExamLeavesTheTagToItsAnimal()
    {
        const QString rexTag = QStringLiteral("982000000000077");
        PatientInsert rex(QStringLiteral("rex"), QStringLiteral("huber"), QStringLiteral("R-77"),
            QStringLiteral("Canine"), QStringLiteral("01/15/21"), rexTag, QStringLiteral("M"), QStringLiteral("N"),
            QStringLiteral("30"));
        QVERIFY2(!rex.hasError(), qPrintable(rex.error()));
        startExamOnKeypad(rex.idKey());
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(Settings::value(S::PATIENT_RFID_TAG).toString(), rexTag);

        keypadKey(KeyContainer::Key_Patient);
        auto *search = dynamic_cast<PatientDialog *>(bar()->ActiveHandler());
        QVERIFY(search);
        QCOMPARE(search->rfidText(), rexTag);
        keypadKey(Qt::Key_F1 + search->createIndex());
        QCOMPARE(messageTexts(QStringLiteral("End Exam?")), QStringList{"An exam is in progress. End current exam?"});
        keypadKey(Qt::Key_F1); // Yes
        auto *form = dynamic_cast<CreatePatientDialog *>(bar()->ActiveHandler());
        QVERIFY(form);
        QCOMPARE(form->rfidText(), QString());
        QCOMPARE((QStringList{form->ownerText(), form->speciesText(), form->genderText(), form->neuteredText()}),
            (QStringList{"huber", "", "", ""}));

        // A new name and ID typed over what the search held.
        const QList<QPair<LineEditField *, QString>> typed{
            {form->patientField(), QStringLiteral("nala")}, {form->idField(), QStringLiteral("n78")}};
        for (const auto &[field, text] : typed) {
            QVERIFY(focusOnKeypad(field->lineEdit(), form->fieldCount() + 2));
            for (qsizetype i = field->value().size(); i > 0; --i)
                keypadKey(Qt::Key_Backspace);
            typeOnKeypad(text);
            QCOMPARE(field->value(), text);
        }
        keypadKey(Qt::Key_F1 + form->getKeyByName(QStringLiteral("Create"))->getIndex());
        drainDeletes();
        QVERIFY(!bar()->AlreadyThere<CreatePatientDialog>());
        QCOMPARE(messageTexts(QStringLiteral("ERROR!")), QStringList());
        QCOMPARE(Settings::value(S::PATIENT_NAME).toString(), QStringLiteral("nala"));
        QCOMPARE(Settings::value(S::PATIENT_RFID_TAG).toString(), QString());
        PatientQuery nala(Settings::value(S::PATIENT_KEY).toInt());
        QVERIFY(nala.next());
        QCOMPARE(nala.result().rfidTag, QString());
        QStringList holders;
        for (PatientQuery byTag(rexTag); byTag.next();)
            holders << byTag.result().name;
        QCOMPARE(holders, QStringList{"rex"});
    }

    // A tag typed into the create form that rex holds (in other letters, as
    // a read of it finds him) is refused on the keypad's Create: an error
    // names rex and his owner with the error beep, nothing is stored, and
    // once the message is closed the form holds what was typed; a tag of no
    // one's is then stored.
    void aCreateWithAnotherAnimalsTagIsRefused()
    {
        PatientInsert rex(QStringLiteral("rex"), QStringLiteral("huber"), QStringLiteral("R-77"),
            QStringLiteral("Canine"), QStringLiteral("01/15/21"), QStringLiteral("DE0077"), QStringLiteral("M"),
            QStringLiteral("N"), QStringLiteral("30"));
        QVERIFY2(!rex.hasError(), qPrintable(rex.error()));
        keypadKey(KeyContainer::Key_Patient);
        auto *search = dynamic_cast<PatientDialog *>(bar()->ActiveHandler());
        QVERIFY(search);
        typeOnKeypad(QStringLiteral("nala"));
        keypadKey(Qt::Key_F1 + search->createIndex());
        auto *form = dynamic_cast<CreatePatientDialog *>(bar()->ActiveHandler());
        QVERIFY(form);
        QCOMPARE(form->patientText(), QStringLiteral("nala"));
        QVERIFY(focusOnKeypad(form->rfidField()->lineEdit(), form->fieldCount() + 2));
        typeOnKeypad(QStringLiteral("de0077"));
        QCOMPARE(form->rfidText(), QStringLiteral("de0077"));

        VeltrinApplication::clearAudio(AUDIO_INVALID);
        const int create = form->getKeyByName(QStringLiteral("Create"))->getIndex();
        keypadKey(Qt::Key_F1 + create);
        drainDeletes();
        QCOMPARE(messageTexts(QStringLiteral("ERROR!")),
            QStringList{"The RFID tag de0077 belongs to patient 'rex' (owner 'huber')."});
        QCOMPARE(VeltrinApplication::audio(), AUDIO_ERROR);
        QVERIFY(Settings::value(S::PATIENT_KEY).toString().isEmpty());
        QVERIFY(!PatientQuery(false, QStringLiteral("nala"), QString(), QString(), QString(), QString(), QString())
                     .next());
        auto *message = bar()->Find<MessageDialog>();
        QVERIFY(message);
        QTRY_COMPARE_WITH_TIMEOUT(
            pixelsNotShown(message->dialogWindow(), frameContents(message->dialogWindow())), 0, kScreenWaitMs);
        QVERIFY(savePicture(
            VeltrinFbScreen::primary()->image(), QStringLiteral(SCREENS_DIR), QStringLiteral("create-tag-refused")));

        keypadKey(KeyContainer::Key_Select); // OK
        drainDeletes();
        QCOMPARE(messageTexts(QStringLiteral("ERROR!")), QStringList());
        QCOMPARE(bar()->ActiveHandler(), static_cast<MenuButtonHandler *>(form));
        QCOMPARE(form->patientText(), QStringLiteral("nala"));
        QCOMPARE(form->rfidText(), QStringLiteral("de0077"));

        QVERIFY(focusOnKeypad(form->rfidField()->lineEdit(), form->fieldCount() + 2));
        keypadKey(Qt::Key_Backspace);
        typeOnKeypad(QStringLiteral("8"));
        keypadKey(Qt::Key_F1 + create);
        drainDeletes();
        QVERIFY(!bar()->AlreadyThere<CreatePatientDialog>());
        QCOMPARE(Settings::value(S::PATIENT_NAME).toString(), QStringLiteral("nala"));
        QCOMPARE(Settings::value(S::PATIENT_RFID_TAG).toString(), QStringLiteral("de0078"));
    }

    // Age typed and then the form's own key (Create, or Save of the edit
    // form), the field never left: the record keeps the birth date of the
    // age typed, 3 years being 1,095 days back, with the on-screen keyboard
    // open over the field as without it.
    void theFormsKeyTakesTheAgeTyped_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("keyboard");
        QTest::newRow("Create") << false << false;
        QTest::newRow("Create, keyboard open") << false << true;
        QTest::newRow("Save") << true << false;
        QTest::newRow("Save, keyboard open") << true << true;
    }
    void theFormsKeyTakesTheAgeTyped()
    {
        QFETCH(bool, edit);
        QFETCH(bool, keyboard);
        int key = -1;
        if (edit) {
            PatientInsert rex(QStringLiteral("rex"), QStringLiteral("Ann"), QString(), QStringLiteral("Canine"),
                QStringLiteral("01/01/00"), QString(), QStringLiteral("M"), QStringLiteral("N"), QStringLiteral("12"));
            QVERIFY2(!rex.hasError(), qPrintable(rex.error()));
            key = rex.idKey();
            // Current, so that the search opens with its row highlighted.
            QVERIFY(BasePatientDialog::setPatientAttributes(key));
        }

        keypadKey(KeyContainer::Key_Patient);
        auto *search = dynamic_cast<PatientDialog *>(bar()->ActiveHandler());
        QVERIFY(search);
        BasePatientDialog *form = nullptr;
        QString formKey;
        if (edit) {
            keypadKey(Qt::Key_F1 + search->editIndex());
            form = dynamic_cast<EditPatientDialog *>(bar()->ActiveHandler());
            formKey = QStringLiteral("Save");
        } else {
            typeOnKeypad(QStringLiteral("max"));
            keypadKey(Qt::Key_F1 + search->createIndex());
            form = dynamic_cast<CreatePatientDialog *>(bar()->ActiveHandler());
            formKey = QStringLiteral("Create");
        }
        QVERIFY(form);
        const QPointer<BasePatientDialog> alive(form);

        // Down from Patient to Age; leaving Birthdate fills Age in.
        for (int i = 0; i < form->fieldCount() && form->currentField() != form->ageField(); ++i)
            keypadKey(Qt::Key_Down);
        QVERIFY(form->currentField() == form->ageField());
        const QString filledIn = form->ageField()->value();
        QVERIFY(!filledIn.isEmpty());
        for (qsizetype i = 0; i < filledIn.size(); ++i)
            keypadKey(Qt::Key_Backspace);
        typeOnKeypad(QStringLiteral("3"));
        QCOMPARE(form->ageField()->value(), QStringLiteral("3"));
        OnscreenKeyboard *osk = ScreenFrame::onscreenKeyboard();
        QVERIFY(osk);
        if (keyboard) {
            keypadKey(KeyContainer::Key_Annotate);
            QVERIFY(osk->isVisible());
            QCOMPARE(osk->editor(), form->ageField()->lineEdit());
        }

        const QDate before = QDate::currentDate();
        keypadKey(Qt::Key_F1 + form->getKeyByName(formKey)->getIndex());
        const QDate after = QDate::currentDate();
        QVERIFY(!alive);
        QVERIFY(!osk->isVisible());

        PatientQuery stored = edit
            ? PatientQuery(key)
            : PatientQuery(false, QStringLiteral("max"), QString(), QString(), QString(), QString(), QString());
        QVERIFY2(!stored.hasError(), qPrintable(stored.error()));
        QVERIFY(stored.next());
        const QDate born = DateEditField::date(stored.result().birthdate);
        QVERIFY2(born == before.addDays(-1095) || born == after.addDays(-1095), qPrintable(stored.result().birthdate));
    }

    // A new animal's form opened from the search over kalle (his exam
    // ended by "End current exam?" Yes, his row highlighted, or a calf's
    // unknown tag read during his exam) holds his owner and nothing else of
    // his: no name, ID, tag, species, sex or neutered state; the calf's tag
    // was read for the new animal and comes along. "bella" typed and
    // Create: bella is stored under kalle's owner with no ID of his and
    // becomes current without a question, and kalle's row and tag are his
    // as before.
    void aNewAnimalsFormHoldsOnlyTheOwnerOfAnother_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("typed");
        QTest::newRow("after End Exam") << "End Exam" << QString() << "bella";
        QTest::newRow("from a highlighted row") << "highlight" << QString() << "bella";
        QTest::newRow("a calf's tag read during his exam") << "calf's tag"
                                                           << "DE0002"
                                                           << "bella";
        // At the chute the calf may get no name: its tag is what tells it.
        // Kalle and bello, of the same owner, match the owner alone; neither
        // is offered to take the calf's tag.
        QTest::newRow("a calf's tag, no name typed") << "calf's tag"
                                                     << "DE0002" << QString();
    }
    void aNewAnimalsFormHoldsOnlyTheOwnerOfAnother()
    {
        QFETCH(QString, road);
        QFETCH(QString, tag);
        QFETCH(QString, typed);
        const QString kallesTag = QStringLiteral("982000000000011");
        PatientInsert kalle(QStringLiteral("kalle"), QStringLiteral("weber"), QStringLiteral("K1"),
            QStringLiteral("Canine"), QStringLiteral("03/15/2019"), kallesTag, QStringLiteral("M"),
            QStringLiteral("N"), QStringLiteral("31"));
        QVERIFY2(!kalle.hasError(), qPrintable(kalle.error()));
        // The key of the insert last made on the connection: taken now.
        const int kalleKey = kalle.idKey();
        const auto row = [](int key) {
            PatientQuery query(key);
            if (!query.next())
                return QStringList();
            const PatientQuery::Result r = query.result();
            return QStringList{r.name, r.owner, r.id, r.species, r.birthdate, r.rfidTag, r.gender, r.neutered,
                r.weight};
        };
        const QStringList kalleBefore = row(kalleKey);
        PatientInsert bello(QStringLiteral("bello"), QStringLiteral("weber"), QStringLiteral("K2"),
            QStringLiteral("Canine"), QStringLiteral("04/01/2020"), QString(), QStringLiteral("M"), QStringLiteral("N"),
            QStringLiteral("20"));
        QVERIFY2(!bello.hasError(), qPrintable(bello.error()));
        const int belloKey = bello.idKey();
        const QStringList belloBefore = row(belloKey);

        PatientDialog *search = nullptr;
        if (road == QLatin1String("highlight")) {
            keypadKey(KeyContainer::Key_Patient);
            search = dynamic_cast<PatientDialog *>(bar()->ActiveHandler());
            QVERIFY(search);
            QVERIFY(focusOnKeypad(search->patientList()->view(), search->fieldCount() + 2));
            QCOMPARE(search->patientList()->currentKey(), kalleKey);
        } else {
            startExamOnKeypad(kalleKey);
            if (QTest::currentTestFailed())
                return;
            if (road == QLatin1String("calf's tag")) {
                // As the reader's daemon hands it to the window.
                MainWindow::Instance()->newRfidTag(tag);
                drainEvents();
                drainDeletes();
            } else {
                keypadKey(KeyContainer::Key_Patient);
            }
            search = dynamic_cast<PatientDialog *>(bar()->ActiveHandler());
            QVERIFY(search);
        }
        QCOMPARE(search->patientText(), QStringLiteral("kalle"));
        QVERIFY(pressSoftKey(QStringLiteral("Create")));
        if (road != QLatin1String("highlight")) {
            QCOMPARE(
                messageTexts(QStringLiteral("End Exam?")), QStringList{"An exam is in progress. End current exam?"});
            keypadKey(Qt::Key_F1); // Yes
        }
        auto *form = dynamic_cast<CreatePatientDialog *>(bar()->ActiveHandler());
        QVERIFY(form);
        QCOMPARE((QStringList{form->patientText(), form->ownerText(), form->idText(), form->speciesText(),
                     form->genderText(), form->neuteredText(), form->rfidText()}),
            (QStringList{"", "weber", "", "", "", "", tag}));

        if (!typed.isEmpty()) {
            QVERIFY(focusOnKeypad(form->patientField()->lineEdit(), form->fieldCount() + 2));
            typeOnKeypad(typed);
        }
        QVERIFY(pressSoftKey(QStringLiteral("Create")));
        drainDeletes();
        QCOMPARE(messageTexts(QStringLiteral("Patient Exists")), QStringList());
        QCOMPARE(messageTexts(QStringLiteral("ERROR!")), QStringList());
        QVERIFY(!bar()->AlreadyThere<CreatePatientDialog>());
        const int created = Settings::value(S::PATIENT_KEY).toInt();
        QVERIFY(created != kalleKey && created != belloKey);
        const QStringList bella = row(created);
        QCOMPARE((QStringList{bella.value(0), bella.value(1), bella.value(2), bella.value(5)}),
            (QStringList{typed, "weber", "", tag}));
        QCOMPARE(row(kalleKey), kalleBefore);
        QCOMPARE(row(belloKey), belloBefore);
        QStringList holders;
        for (PatientQuery byTag(kallesTag); byTag.next();)
            holders << byTag.result().name;
        QCOMPARE(holders, QStringList{"kalle"});
    }

    // Rex's edit form (born 03/15/2019, or stored without a birth date), or
    // a new patient's: Down on the keypad through Birthdate and Age to
    // Weight, a weight typed, the form's key. Nothing was typed into Age, so
    // the birth date is the one shown: rex's own, or none where the date
    // field shows its no-date (January 1st 2000) for a patient that has no
    // date, or a new one given none.
    void walkingPastAgeKeepsTheBirthDate_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QString>("storedBirth");
        QTest::addColumn<QDate>("born");
        QTest::newRow("Edit") << true << "03/15/2019" << QDate(2019, 3, 15);
        QTest::newRow("Edit, no birth date stored") << true << QString() << QDate();
        QTest::newRow("Create") << false << QString() << QDate();
    }
    void walkingPastAgeKeepsTheBirthDate()
    {
        QFETCH(bool, edit);
        QFETCH(QString, storedBirth);
        QFETCH(QDate, born);
        int key = -1;
        if (edit) {
            PatientInsert rex(QStringLiteral("rex"), QStringLiteral("Ann"), QString(), QStringLiteral("Canine"),
                storedBirth, QString(), QStringLiteral("M"), QStringLiteral("N"), QStringLiteral("30"));
            QVERIFY2(!rex.hasError(), qPrintable(rex.error()));
            key = rex.idKey();
            QVERIFY(BasePatientDialog::setPatientAttributes(key));
        }
        keypadKey(KeyContainer::Key_Patient);
        auto *search = dynamic_cast<PatientDialog *>(bar()->ActiveHandler());
        QVERIFY(search);
        if (!edit)
            typeOnKeypad(QStringLiteral("max"));
        QVERIFY(pressSoftKey(edit ? QStringLiteral("Edit") : QStringLiteral("Create")));
        auto *form = dynamic_cast<EditablePatientDialog *>(bar()->ActiveHandler());
        QVERIFY(form);
        for (int i = 0; i < form->fieldCount() && form->currentField() != form->weightField(); ++i)
            keypadKey(Qt::Key_Down);
        QVERIFY(form->currentField() == form->weightField());
        for (qsizetype i = form->weightText().size(); i > 0; --i)
            keypadKey(Qt::Key_Backspace);
        typeOnKeypad(QStringLiteral("32"));
        QVERIFY(pressSoftKey(edit ? QStringLiteral("Save") : QStringLiteral("Create")));
        drainDeletes();
        QVERIFY(!bar()->AlreadyThere<EditablePatientDialog>());

        PatientQuery stored = edit
            ? PatientQuery(key)
            : PatientQuery(false, QStringLiteral("max"), QString(), QString(), QString(), QString(), QString());
        QVERIFY2(!stored.hasError(), qPrintable(stored.error()));
        QVERIFY(stored.next());
        QCOMPARE(stored.result().weight, QStringLiteral("32"));
        QCOMPARE(DateEditField::date(stored.result().birthdate), born);
        QCOMPARE(stored.result().birthdate.isEmpty(), !born.isValid());
    }

    // The search's "Move Patient To Patient", reached and pressed on the
    // keypad; null when it did not open.
    static PatientToPatientDialog *openPatientToPatient()
    {
        keypadKey(KeyContainer::Key_Patient);
        auto *search = dynamic_cast<PatientDialog *>(bar()->ActiveHandler());
        if (!search)
            return nullptr;
        QPushButton *movePatients = search->movePatientButton()->buttons().first();
        for (int i = 0; i < search->fieldCount() && QApplication::focusWidget() != movePatients; ++i)
            keypadKey(Qt::Key_Down);
        if (QApplication::focusWidget() != movePatients)
            return nullptr;
        keypadKey(KeyContainer::Key_Select);
        return dynamic_cast<PatientToPatientDialog *>(bar()->ActiveHandler());
    }

    // Patients stored side by side who differ in one text only, each made
    // current in turn on the keypad: the top bar looks different for each,
    // what it shows is not what it would show of any other stored patient
    // (a shortened text read as any text it may stand for), the name and
    // the ID whole where the row says they fit, and nothing of the bar
    // leaves the screen.
    void theTopBarTellsTheCurrentPatientApart_data()
    {
        QTest::addColumn<QList<Patient>>("patients");
        QTest::addColumn<bool>("nameAndIdWhole");
        QTest::addColumn<QString>("picture");
        const QString farm = QStringLiteral("Agrargenossenschaft Oberes Tal Weidegemeinschaft");
        const QString cow = QStringLiteral("Kuh Nummer 4711 Berta vom Oberen Hof");
        QTest::newRow("a farm's cows, the name differs")
            << QList<Patient>{{cow, farm, QStringLiteral("DE 09 123 45678 9")},
                   {QStringLiteral("Kuh Nummer 4711 Berta vom Oberen Hog"), farm, QStringLiteral("DE 09 123 45678 9")}}
            << true << "topbar-farm-name";
        QTest::newRow("a farm's cows, the ID differs")
            << QList<Patient>{{cow, farm, QStringLiteral("DE 09 123 45678 9")},
                   {cow, farm, QStringLiteral("DE 09 123 45678 8")}}
            << true << "topbar-farm-id";
        QTest::newRow("a long owner's bella, the ID differs")
            << QList<Patient>{{QStringLiteral("bella"), kOwner64, QStringLiteral("7009")},
                   {QStringLiteral("bella"), kOwner64, QStringLiteral("7010")}}
            << true << "topbar-bella-id";
        QTest::newRow("two bella whose owners differ at the end")
            << QList<Patient>{{QStringLiteral("bella"), kOwner64, QStringLiteral("7009")},
                   {QStringLiteral("bella"), changed(kOwner64, 63, u'x'), QStringLiteral("7009")}}
            << true << "topbar-bella-owner";
        QTest::newRow("the longest names, they differ at the end")
            << QList<Patient>{{kName64, kOwner64, kId64}, {changed(kName64, 63, u'b'), kOwner64, kId64}} << false
            << "topbar-longest-name";
        QTest::newRow("the longest IDs, they differ in the middle")
            << QList<Patient>{{kName64, kOwner64, kId64}, {kName64, kOwner64, changed(kId64, 30, u'X')}} << false
            << "topbar-longest-id";
        const QString namesake = QStringLiteral("hohenzollernschlossbergerweidekuhbellamariaaugustaviktoriavonund");
        QTest::newRow("namesakes told apart by their owners alone")
            << QList<Patient>{{namesake, QStringLiteral("meyer"), QString()},
                   {namesake, QStringLiteral("schulz"), QString()}}
            << false << "topbar-namesakes-owners";
        const QString digits = QStringLiteral("2760981062345610000000000000000000000000000000000000000000004711");
        QTest::newRow("three rex, IDs that differ at the end or in the middle")
            << QList<Patient>{{QStringLiteral("rex"), QStringLiteral("hofmann"), digits},
                   {QStringLiteral("rex"), QStringLiteral("hofmann"), changed(digits, 63, u'2')},
                   {QStringLiteral("rex"), QStringLiteral("hofmann"), changed(digits, 26, u'9')}}
            << false << "topbar-three-rex";
    }
    void theTopBarTellsTheCurrentPatientApart()
    {
        QFETCH(QList<Patient>, patients);
        QFETCH(bool, nameAndIdWhole);
        QFETCH(QString, picture);
        QList<int> keys;
        for (const Patient &p : patients) {
            PatientInsert row(p.name, p.owner, p.id, QStringLiteral("Bovine"), QStringLiteral("03/01/22"), QString(),
                QStringLiteral("F"), QStringLiteral("N"), QStringLiteral("500"));
            QVERIFY2(!row.hasError(), qPrintable(row.error()));
            keys << row.idKey();
        }
        TopBar *top = MainWindow::Instance()->getTopBar();
        const auto shownOf = [&](const char *name) {
            const auto *label = top->findChild<ElidedLabel *>(QLatin1String(name));
            return label ? label->shownText() : QString();
        };
        QList<QImage> shown;
        QStringList cut;
        for (int i = 0; i < patients.size(); ++i) {
            PatientDialog::ClearPatient();
            startExamOnKeypad(keys.at(i));
            if (QTest::currentTestFailed())
                return;
            const QImage image = patientLineOnScreen(kScreenWaitMs);
            QVERIFY(!image.isNull());
            for (int j = 0; j < i; ++j)
                QVERIFY2(image != shown.at(j), qPrintable(QStringLiteral("patients %1 and %2 look the same in the "
                                                                         "top bar")
                                                              .arg(j)
                                                              .arg(i)));
            shown << image;
            QString owner = shownOf("owner");
            QVERIFY(owner.endsWith(QStringLiteral(" / ")));
            owner.chop(3);
            const QString name = shownOf("patient");
            const QString id = shownOf("patientId");
            for (int j = 0; j < patients.size(); ++j) {
                const Patient &other = patients.at(j);
                if (j == i)
                    continue;
                QVERIFY2(!(FittedLabels::mightShow(owner, other.owner) && FittedLabels::mightShow(name, other.name)
                             && FittedLabels::mightShow(id, other.id)),
                    qPrintable(QStringLiteral("patient %1's bar, \"%2 / %3 ID: %4\", may be patient %5's")
                                   .arg(i)
                                   .arg(owner, name, id)
                                   .arg(j)));
            }
            for (const char *label : {"patient", "patientId"}) {
                const auto *l = top->findChild<ElidedLabel *>(QLatin1String(label));
                QVERIFY(l);
                if (l->shownText() != l->text())
                    cut << QStringLiteral("\"%1\" shows \"%2\"").arg(l->text(), l->shownText());
            }
        }
        QVERIFY(savePicture(VeltrinFbScreen::primary()->image(), QStringLiteral(SCREENS_DIR), picture));
        if (nameAndIdWhole)
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    }

    // Patients alike but in one text's last characters, in the search's
    // list of patients (the Patient key, Down to the list, Right to the
    // pair, the pages read as the list is stepped through): every text is
    // drawn whole where the style writes it, the two rows show different
    // texts, and the birth date and a microchip's 15 digits show whole.
    void theSearchListTellsPatientsApart_data()
    {
        QTest::addColumn<QList<Patient>>("pair");
        QTest::addColumn<int>("before");
        QTest::newRow("microchips alike but the last digit")
            << QList<Patient>{{QStringLiteral("luna"), QStringLiteral("meyer"), QStringLiteral("276098106234561")},
                   {QStringLiteral("luna"), QStringLiteral("meyer"), QStringLiteral("276098106234562")}}
            << 0;
        QTest::newRow("the longest names alike but the last")
            << QList<Patient>{{kName64, QStringLiteral("meyer"), QStringLiteral("7")},
                   {changed(kName64, 63, u'b'), QStringLiteral("meyer"), QStringLiteral("7")}}
            << 0;
        QTest::newRow("the longest owners alike but the last")
            << QList<Patient>{{QStringLiteral("luna"), kOwner64, QStringLiteral("7")},
                   {QStringLiteral("luna"), changed(kOwner64, 63, u'y'), QStringLiteral("7")}}
            << 0;
        QTest::newRow("the longest texts on a later page")
            << QList<Patient>{{kName64, kOwner64, kId64}, {kName64, kOwner64, changed(kId64, 63, u'c')}} << 100;
    }
    void theSearchListTellsPatientsApart()
    {
        QFETCH(QList<Patient>, pair);
        QFETCH(int, before);
        for (int i = 0; i < before; ++i) {
            PatientInsert row(QStringLiteral("pet %1").arg(i), QStringLiteral("owner %1").arg(i), QString::number(i),
                QStringLiteral("Canine"), QStringLiteral("03/01/22"), QString(), QStringLiteral("F"),
                QStringLiteral("N"), QStringLiteral("20"));
            QVERIFY2(!row.hasError(), qPrintable(row.error()));
        }
        QList<int> keys;
        for (const Patient &p : pair) {
            PatientInsert row(p.name, p.owner, p.id, QStringLiteral("Canine"), QStringLiteral("03/01/2022"), QString(),
                QStringLiteral("F"), QStringLiteral("N"), QStringLiteral("20"));
            QVERIFY2(!row.hasError(), qPrintable(row.error()));
            keys << row.idKey();
        }
        keypadKey(KeyContainer::Key_Patient);
        auto *search = dynamic_cast<PatientDialog *>(bar()->ActiveHandler());
        QVERIFY(search);
        PatientListField *list = search->patientList();
        QTreeView *view = list->view();
        QVERIFY(focusOnKeypad(view, search->fieldCount() + 2));
        for (int i = 0; i < before + 2 && list->currentKey() != keys.last(); ++i)
            keypadKey(Qt::Key_Right);
        QCOMPARE(list->currentKey(), keys.last());
        QList<int> rows;
        for (const int key : keys)
            rows << list->model()->rowOfKey(key);
        PaintCount painted;
        view->viewport()->installEventFilter(&painted);
        view->viewport()->update();
        const QImage shown = onScreen(view->viewport(), painted, 0);
        QVERIFY(!shown.isNull());
        const auto *delegate = qobject_cast<FittedItemDelegate *>(view->itemDelegate());
        QVERIFY(delegate);
        QList<QStringList> texts;
        for (const int row : std::as_const(rows)) {
            QStringList cells;
            for (int column = PatientListModel::NameColumn; column < PatientListModel::ColumnCount; ++column) {
                const QModelIndex cell = list->model()->index(row, column);
                QVERIFY(view->viewport()->rect().contains(view->visualRect(cell)));
                const QString text = delegate->shownText(cell, view);
                cells << text;
                if (column == PatientListModel::BirthdateColumn || column == PatientListModel::IdColumn
                    ? cell.data().toString().size() <= 15
                    : false)
                    QCOMPARE(text, cell.data().toString());
                const QColor ink = view->palette().color(
                    view->selectionModel()->isSelected(cell) ? QPalette::HighlightedText : QPalette::Text);
                const QString cut = Picture::textCutIn(shown, delegate->textRect(cell, view), text, view->font(), ink);
                QVERIFY2(cut.isEmpty(), qPrintable(cut));
            }
            texts << cells;
        }
        QVERIFY2(texts.first() != texts.last(), qPrintable(texts.first().join(QStringLiteral(" | "))));
        QVERIFY(savePicture(VeltrinFbScreen::primary()->image(), QStringLiteral(SCREENS_DIR),
            QStringLiteral("patient-search-alike-%1").arg(QTest::currentDataTag()).replace(u' ', u'-').replace(u'\'', u'-')));
    }

    // Animals of every age the stored birth dates give, beside a farm's
    // patient of the longest name, owner and ID, in the search's list (the
    // Patient key, Clear All Fields) and in the review's (Review, Search):
    // every birth date, in either form it is stored in, and every age, of
    // one digit of years to three, is drawn whole; and while any column
    // shortens a text, no column keeps room its texts do not need (an
    // empty Gender column none).
    void theListsShowBirthDatesAndAgesWhole_data()
    {
        QTest::addColumn<bool>("review");
        QTest::addColumn<QString>("gender");
        QTest::addColumn<QString>("neutered");
        const QString m = QStringLiteral("M");
        const QString y = QStringLiteral("Y");
        const QString n = QStringLiteral("N");
        QTest::newRow("search, genders given") << false << m << y;
        QTest::newRow("search, no gender given") << false << QString() << n;
        QTest::newRow("review, genders given") << true << m << y;
        QTest::newRow("review, no gender given") << true << QString() << n;
    }
    void theListsShowBirthDatesAndAgesWhole()
    {
        QFETCH(bool, review);
        QFETCH(QString, gender);
        QFETCH(QString, neutered);
        struct Animal {
            QString name;
            QString owner;
            QString id;
            int days; // lived, as ages are counted: 365.25 days a year
            bool edited;
            QString age;
        };
        const QList<Animal> animals{
            {kName64, kOwner64, kId64, 1753, false, QStringLiteral("4.8")},
            {QStringLiteral("rex"), QStringLiteral("huber"), QStringLiteral("7001"), 4018, true,
                QStringLiteral("11.0")},
            {QStringLiteral("bello"), QStringLiteral("huber"), QStringLiteral("7002"), 9862, false,
                QStringLiteral("27.0")},
            {QStringLiteral("greta"), QStringLiteral("huber"), QStringLiteral("7003"), 31959, true,
                QStringLiteral("87.5")},
            // A four-digit year of a century before the forms' two digits.
            {QStringLiteral("methusalem"), QStringLiteral("huber"), QStringLiteral("7004"), 46387, false,
                QStringLiteral("127.0")},
            {QStringLiteral("fips"), QStringLiteral("huber"), QStringLiteral("7005"), 37, true, QStringLiteral("0.1")},
        };
        for (const Animal &a : animals) {
            const QString born = bornDaysAgo(a.days, a.edited);
            PatientInsert row(a.name, a.owner, a.id, QStringLiteral("Bovine"), born, QString(), gender, neutered,
                QStringLiteral("500"));
            QVERIFY2(!row.hasError(), qPrintable(row.error()));
            if (a.edited) {
                // The edit form stores the date as it shows it.
                PatientSave edit(row.idKey(), a.name, a.owner, a.id, QStringLiteral("Bovine"), born, QString(), gender,
                    neutered, QStringLiteral("500"));
                QVERIFY2(!edit.hasError(), qPrintable(edit.error()));
            }
            PatientQuery stored(row.idKey());
            QVERIFY(stored.next());
            QCOMPARE(stored.result().birthdate, born);
            QCOMPARE(stored.result().age, a.age);
        }

        QTreeView *view = nullptr;
        if (review) {
            keypadKey(KeyContainer::Key_Review);
            QVERIFY(pressSoftKey(QStringLiteral("Search")));
            auto *search = dynamic_cast<ReviewDialog *>(bar()->ActiveHandler());
            QVERIFY(search);
            view = search->patientTree()->tree();
        } else {
            keypadKey(KeyContainer::Key_Patient);
            auto *search = dynamic_cast<PatientDialog *>(bar()->ActiveHandler());
            QVERIFY(search);
            QVERIFY(focusOnKeypad(search->clearAllButton()->buttons().first(), search->fieldCount() + 3));
            keypadKey(KeyContainer::Key_Select);
            view = search->patientList()->view();
        }
        QAbstractItemModel *model = view->model();
        QCOMPARE(model->rowCount(), animals.size());
        PaintCount painted;
        view->viewport()->installEventFilter(&painted);
        view->viewport()->update();
        const QImage shown = onScreen(view->viewport(), painted, 0);
        QVERIFY(!shown.isNull());
        QVERIFY(savePicture(VeltrinFbScreen::primary()->image(), QStringLiteral(SCREENS_DIR),
            QStringLiteral("patient-lists-ages-%1")
                .arg(QTest::currentDataTag())
                .replace(u',', u'-')
                .replace(u' ', u'-')));
        const auto *delegate = qobject_cast<FittedItemDelegate *>(view->itemDelegate());
        QVERIFY(delegate);

        // Birth dates and ages whole, on the pixels where the style writes
        // them; the column of any text shortened noted.
        QStringList shortened;
        QModelIndex shortenedCell;
        QSet<int> shortening;
        for (int row = 0; row < model->rowCount(); ++row) {
            for (int column = PatientColumns::Name; column < PatientColumns::Count; ++column) {
                const QModelIndex cell = model->index(row, column);
                QVERIFY(view->viewport()->rect().contains(view->visualRect(cell)));
                const QString text = delegate->shownText(cell, view);
                if (text != cell.data().toString()) {
                    shortened << QStringLiteral("\"%1\" as \"%2\"").arg(cell.data().toString(), text);
                    shortenedCell = cell;
                    shortening << column;
                }
                if (column != PatientColumns::Birthdate && column != PatientColumns::Age)
                    continue;
                QCOMPARE(text, cell.data().toString());
                const QColor ink = view->palette().color(
                    view->selectionModel()->isSelected(cell) ? QPalette::HighlightedText : QPalette::Text);
                const QString cut = Picture::textCutIn(shown, delegate->textRect(cell, view), text, view->font(), ink);
                QVERIFY2(cut.isEmpty(), qPrintable(cut));
            }
        }
        // While a text is shortened, each column of whole texts ends within
        // the style's margins of its widest text drawn, an empty column at
        // once. The margins: those of a cell whose text is shortened to its
        // room.
        if (shortened.isEmpty())
            return;
        const QHeaderView *header = view->header();
        const int margins = view->visualRect(shortenedCell).width() - delegate->textRect(shortenedCell, view).width()
            + 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
        for (int column = PatientColumns::Name; column < PatientColumns::Count; ++column) {
            if (shortening.contains(column))
                continue;
            const int top = view->visualRect(model->index(0, column)).top();
            const QRect cells(header->sectionViewportPosition(column), top, header->sectionSize(column),
                view->visualRect(model->index(model->rowCount() - 1, column)).bottom() - top + 1);
            const int spare =
                cells.right() - Picture::lastInkColumn(shown, cells, view->palette().color(QPalette::Text));
            QVERIFY2(spare <= margins,
                qPrintable(QStringLiteral("the %1 column keeps %2 px beyond its texts while %3 is shortened")
                               .arg(model->headerData(column, Qt::Horizontal).toString())
                               .arg(spare)
                               .arg(shortened.first())));
        }
    }

    // No exam running (the search is in multi-selection then) or one
    // running: the Patient key, Clear All Fields, Down into the list, then
    // Right, Right and Left. After each move exactly one row is drawn
    // highlighted: the one Start Exam, Edit, Delete and Add Files act on.
    void onlyTheRowTheKeysActOnIsHighlighted_data()
    {
        QTest::addColumn<bool>("exam");
        QTest::newRow("no exam") << false;
        QTest::newRow("an exam running") << true;
    }
    void onlyTheRowTheKeysActOnIsHighlighted()
    {
        QFETCH(bool, exam);
        const QStringList names{
            QStringLiteral("bello"), QStringLiteral("rex"), changed(kName64, 63, u'b'), QStringLiteral("luna")};
        QList<int> keys;
        for (const QString &name : names) {
            PatientInsert row(name, QStringLiteral("huber"), QString(), QStringLiteral("Canine"),
                QStringLiteral("03/01/22"), QString(), QStringLiteral("F"), QStringLiteral("N"), QStringLiteral("20"));
            QVERIFY2(!row.hasError(), qPrintable(row.error()));
            keys << row.idKey();
        }
        if (exam)
            QVERIFY(BasePatientDialog::setPatientAttributes(keys.last()));
        keypadKey(KeyContainer::Key_Patient);
        auto *search = dynamic_cast<PatientDialog *>(bar()->ActiveHandler());
        QVERIFY(search);
        QVERIFY(focusOnKeypad(search->clearAllButton()->buttons().first(), search->fieldCount() + 3));
        keypadKey(KeyContainer::Key_Select);
        PatientListField *list = search->patientList();
        QTreeView *view = list->view();
        QCOMPARE(list->model()->rowCount(), names.size());
        PaintCount painted;
        view->viewport()->installEventFilter(&painted);
        const QColor highlight = view->palette().color(QPalette::Highlight);
        const struct {
            int key;
            int row;
        } moves[] = {{Qt::Key_Down, 0}, {Qt::Key_Right, 1}, {Qt::Key_Right, 2}, {Qt::Key_Left, 1}};
        for (const auto &move : moves) {
            if (move.key == Qt::Key_Down)
                QVERIFY(focusOnKeypad(view, search->fieldCount() + 3));
            else
                keypadKey(move.key);
            QCOMPARE(list->currentKey(), keys.at(move.row));
            const int paints = painted.count;
            view->viewport()->update();
            const QImage shown = onScreen(view->viewport(), painted, paints);
            QVERIFY(!shown.isNull());
            QStringList drawn;
            for (int row = 0; row < names.size(); ++row) {
                const QRect cell = view->visualRect(list->model()->index(row, PatientListModel::NameColumn));
                const QRect line(0, cell.top(), view->viewport()->width(), cell.height());
                if (Picture::mostOf(shown, line).rgb() == highlight.rgb())
                    drawn << list->model()->index(row, PatientListModel::NameColumn).data().toString();
            }
            QCOMPARE(drawn, QStringList{names.at(move.row)});
        }
        QVERIFY(savePicture(VeltrinFbScreen::primary()->image(), QStringLiteral(SCREENS_DIR),
            QStringLiteral("patient-search-highlight-%1").arg(exam ? "exam" : "no-exam")));
    }

    // Entries of names alike but in their last characters, in the
    // transfer's trees: two patients' folders of the longest names, two
    // sheep sessions' folders in capitals, and two images two folders down
    // (a patient's, then a start's). Each folder on the way opened, the two
    // rows are drawn differently in either tree, each shown text is drawn
    // whole where the style writes it (not cut once more), and the entries
    // keep their names.
    void entriesAlikeButAtTheirEndsLookApartInTheTrees_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("alike");
        QTest::addColumn<QString>("picture");
        const QString patient = StoredFiles::patientFolderName(kName64);
        QTest::newRow("patients' folders") << QString()
                                           << QStringList{patient, StoredFiles::patientFolderName(changed(kName64, 63, u'b'))}
                                           << "patient-to-patient-folders-alike";
        const QString session = QStringLiteral("HERDENKONTROLLEHOFMEIERSBERGWEIDENORDOSTHERBSTZWANZIGGRUPPESCHAF");
        QTest::newRow("sheep sessions' folders") << QString() << QStringList{session, session.left(62) + "A2"}
                                                 << "patient-to-patient-sessions-alike";
        const QString image = QStringLiteral("kontrolletraechtigkeitlinkeseiteuterusbefundvomsiebzehnten01.jpg");
        QTest::newRow("images two folders down")
            << patient + QStringLiteral("/20261217_080000") << QStringList{image, changed(image, 59, u'2')}
            << "patient-to-patient-images-alike";
    }
    void entriesAlikeButAtTheirEndsLookApartInTheTrees()
    {
        QFETCH(QString, folder);
        QFETCH(QStringList, alike);
        QFETCH(QString, picture);
        const QString patients = SaveFileDialog::rootDir() + QStringLiteral("/Patients/");
        for (const QString &name : {kName64, changed(kName64, 63, u'b')}) {
            PatientInsert row(name, QStringLiteral("Ann"), QString(), QStringLiteral("Canine"),
                QStringLiteral("03/01/22"), QString(), QStringLiteral("F"), QStringLiteral("N"), QStringLiteral("20"));
            QVERIFY2(!row.hasError(), qPrintable(row.error()));
            QVERIFY(QDir().mkpath(DeviceRoot::path(patients + StoredFiles::patientFolderName(name))));
        }
        const QString holder = DeviceRoot::path(patients + folder);
        QVERIFY(QDir().mkpath(holder));
        for (const QString &entry : alike) {
            if (entry.endsWith(QStringLiteral(".jpg"))) {
                QFile file(holder + QLatin1Char('/') + entry);
                QVERIFY(file.open(QIODevice::WriteOnly) && file.write("\xff\xd8\xff\xd9") == 4);
            } else {
                QVERIFY(QDir().mkpath(holder + QLatin1Char('/') + entry));
            }
        }
        PatientToPatientDialog *dialog = openPatientToPatient();
        QVERIFY(dialog);
        for (const int side : {PatientToPatientDialog::Left, PatientToPatientDialog::Right}) {
            TreeViewSystemField *field = dialog->tree(side);
            QTreeView *tree = field->treeView();
            // Each folder on the way opened, as the vet opens it; its entries
            // are read in the background.
            QString path = DeviceRoot::path(patients).chopped(1);
            for (const QString &step : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
                path += QLatin1Char('/') + step;
                const QPersistentModelIndex opened = field->model()->index(path);
                QVERIFY(opened.isValid());
                tree->expand(opened);
                QTRY_VERIFY_WITH_TIMEOUT(tree->isExpanded(opened), kScreenWaitMs);
            }
            // Kept across the sorting of the rows as they come.
            QList<QPersistentModelIndex> rows;
            for (const QString &name : alike)
                rows << field->model()->index(holder + QLatin1Char('/') + name);
            QTRY_VERIFY_WITH_TIMEOUT(
                std::all_of(rows.cbegin(), rows.cend(),
                    [&](const QPersistentModelIndex &row) { return tree->viewport()->rect().contains(tree->visualRect(row)); }),
                kScreenWaitMs);
            for (int i = 0; i < rows.size(); ++i)
                QCOMPARE(field->model()->fileName(rows.at(i)), alike.at(i));
            PaintCount painted;
            tree->viewport()->installEventFilter(&painted);
            tree->viewport()->update();
            const QImage view = onScreen(tree->viewport(), painted, 0);
            QVERIFY(!view.isNull());
            QVERIFY2(view.copy(tree->visualRect(rows.first())) != view.copy(tree->visualRect(rows.last())),
                "the two entries look the same");
            const auto *delegate = qobject_cast<FittedItemDelegate *>(tree->itemDelegate());
            QVERIFY(delegate);
            for (const QPersistentModelIndex &row : std::as_const(rows)) {
                const QString shown = delegate->shownText(row, tree);
                const QColor ink = tree->palette().color(
                    tree->selectionModel()->isSelected(row) ? QPalette::HighlightedText : QPalette::Text);
                const QString cut = Picture::textCutIn(view, delegate->textRect(row, tree), shown, tree->font(), ink);
                QVERIFY2(cut.isEmpty(), qPrintable(cut));
            }
        }
        QVERIFY(savePicture(VeltrinFbScreen::primary()->image(), QStringLiteral(SCREENS_DIR), picture));
    }

    // Two "bella" of one owner with a long name, told apart only by their
    // IDs. The search's "Move Patient To Patient", then on either side the
    // owner chosen and Right from the one bella to the other: the screen
    // shows the two entries differently, each whole within its box, and the
    // dialog stays on the screen.
    void namesakesOfALongNamedOwnerLookApart_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::newRow("24 letters") << "oberhausenerkleinschmidt";
        QTest::newRow("64 letters, the most") << "oberhausenerkleinschmidt-von-der-muehle-am-bach-und-im-tal-hof-x";
    }
    void namesakesOfALongNamedOwnerLookApart()
    {
        QFETCH(QString, owner);
        for (const char *id : {"7001", "7002"}) {
            PatientInsert bella(QStringLiteral("bella"), owner, QString::fromLatin1(id), QStringLiteral("Canine"),
                QStringLiteral("03/01/22"), QString(), QStringLiteral("F"), QStringLiteral("N"), QStringLiteral("20"));
            QVERIFY2(!bella.hasError(), qPrintable(bella.error()));
        }
        PatientToPatientDialog *dialog = openPatientToPatient();
        QVERIFY(dialog);
        const QRect screen = VeltrinFbScreen::primary()->geometry();

        for (const int side : {PatientToPatientDialog::Left, PatientToPatientDialog::Right}) {
            ComboBoxField *owners = dialog->ownerChooser(side);
            for (int i = 0; i < dialog->fieldCount() && dialog->currentField() != owners; ++i)
                keypadKey(Qt::Key_Down);
            QVERIFY(dialog->currentField() == owners);
            keypadKey(Qt::Key_Right); // the blank, then the owner
            QCOMPARE(owners->comboBox()->currentText(), owner);
            keypadKey(Qt::Key_Down);
            LeftRightComboBox *patients = dialog->patientChooser(side)->comboBox();
            QCOMPARE(QApplication::focusWidget(), patients);
            QCOMPARE(patients->count(), 2);
            QCOMPARE(patients->currentIndex(), 0);
            PaintCount painted;
            patients->installEventFilter(&painted);
            patients->update();
            const QImage first = onScreen(patients, painted, 0);
            const int paints = painted.count;
            keypadKey(Qt::Key_Right);
            QCOMPARE(patients->currentIndex(), 1);
            const QImage second = onScreen(patients, painted, paints);
            QVERIFY(!first.isNull() && !second.isNull());
            QVERIFY2(first != second, "the two bella look the same");
            // Each entry's text ends within the box as the screen shows it:
            // what tells the two apart is at the end.
            const QImage looks[] = {first, second};
            for (int i = 0; i < 2; ++i) {
                const QString shown = patients->shownText(i);
                QVERIFY2(patients->fits(shown), qPrintable(shown));
                const QString cut = Picture::textCutIn(looks[i], patients->textRect(), shown, patients->font(),
                    patients->palette().color(QPalette::Text));
                QVERIFY2(cut.isEmpty(), qPrintable(cut));
            }
        }
        QVERIFY(screen.contains(dialog->dialogWindow()->frameGeometry()));
        QVERIFY(savePicture(VeltrinFbScreen::primary()->image(), QStringLiteral(SCREENS_DIR),
            QStringLiteral("patient-to-patient-long-owner-%1").arg(owner.size())));
    }
};

VELTRIN_MODEL_SCREEN_TEST_MAIN(TestPatientScreen, VeltrinApplication)

#include "tst_patientscreen.moc"
