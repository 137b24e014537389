// A frozen picture belongs to the exam in which it was frozen, on the front
// end's own screen at both models, keys as the keypad delivers them. Kalle's
// exam: Freeze, an annotation typed, or a distance measured; then the exam
// ends (End Exam, another patient's Start Exam in its place, kalle deleted,
// Create's "End current exam?" Yes): the image goes live, no annotation or
// caliper stands and no menu of them is left, and what is saved next is a
// live image of the next patient. A picture frozen before any exam is the
// vet's road of scanning first: it stays, with its annotation, for the
// patient then chosen or created, and is saved as that patient's. In the
// livestock workflows the next animal taking over from the one before ends
// the frozen picture likewise. A patient's record corrected in the edit form
// during the exam does not end it: the picture stays, and the top bar and
// the next file follow the corrected record.

#include "Catchup.h"
#include "FrontEndTest.h"
#include "MainWindowStart.h"
#include "ModelScreenMain.h"
#include "PatientLineOnScreen.h"

#include "AnnotateMenu.h"
#include "ButtonBar.h"
#include "ButtonField.h"
#include "CaliperMenu.h"
#include "CarcassMeritDialog.h"
#include "CineMenu.h"
#include "CreatePatientDialog.h"
#include "DeviceRoot.h"
#include "DistanceDrawing.h"
#include "DualMenu.h"
#include "EditPatientDialog.h"
#include "ElidedLabel.h"
#include "FileMetadataExtractor.h"
#include "KeyContainer.h"
#include "LineEditField.h"
#include "MessageDialog.h"
#include "PatientDatabase.h"
#include "PatientDialog.h"
#include "PatientInsert.h"
#include "PatientListField.h"
#include "ProcessingDialog.h"
#include "ReproWorkflowDialog.h"
#include "SaveFileDialog.h"
#include "Settings.h"
#include "TextDrawing.h"
#include "TopBar.h"
#include "VeltrinApplication.h"
#include "VeltrinFbScreen.h"
#include "VideoPane.h"
#include "mainwindow.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QtPlugin>

Q_IMPORT_PLUGIN(VeltrinPlatformPlugin)

namespace {
using S = Cfg_Settings;
using K = KeyContainer;

// Only stops a hang: a loaded machine runs the event loop late.
constexpr int kWaitMs = 20000;
const QString kPatients = QStringLiteral("/home/root/veltrin_data/Patients");
const QString kFinding = QStringLiteral("herdbefund");
const QString kCleosTag = QStringLiteral("982000123450042");

// What stands on the image: the annotations' texts and the distances.
QStringList drawnOnTheImage()
{
    QStringList drawn;
    const VideoPaneDrawing &drawing = VideoPane::Instance()->drawing;
    for (const TextDrawing *text : drawing.findDrawings<TextDrawing>()) {
        if (!text->text().isEmpty())
            drawn << QStringLiteral("text ") + text->text();
    }
    for (int i = 0; i < drawing.findDrawings<DistanceDrawing>().size(); ++i)
        drawn << QStringLiteral("distance");
    return drawn;
}

// The menus of a frozen picture and its drawings still on the stack.
QStringList menusOfThePicture()
{
    QStringList menus;
    if (bar()->AlreadyThere<CineMenu>())
        menus << QStringLiteral("cine");
    if (bar()->AlreadyThere<CaliperMenu>())
        menus << QStringLiteral("caliper");
    if (bar()->AlreadyThere<AnnotateMenu>())
        menus << QStringLiteral("annotate");
    return menus;
}

// Letters typed on the keypad, and all they set off handled.
void type(const QString &text)
{
    typeOnKeypad(text);
    drainEvents();
}
} // namespace

class TestFrozenExam : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    int m_kalle = -1;
    int m_cleo = -1;

    sim::ControlManagerSim &cm() { return m_unit.controlManager(); }
    bool push(S::SettingId id, const QByteArray &value) { return m_unit.pushChange(id, value); }

    // Whether the unit's image is frozen, as the control manager holds it.
    bool frozenOnTheUnit()
    {
        m_unit.sync();
        return cm().value(S::SCANNING_FROZEN).toInt() != 0;
    }

    // Freeze, then either the Annotate key and the finding typed and
    // committed with Select, or the caliper key and a distance drawn with
    // Select, the arrows and Select.
    void freezeAndDraw(bool caliper)
    {
        keypadKey(K::Key_Freeze);
        QTRY_VERIFY_WITH_TIMEOUT(bar()->AlreadyThere<CineMenu>(), kWaitMs);
        if (caliper) {
            keypadKey(K::Key_Caliper);
            QVERIFY(bar()->AlreadyThere<CaliperMenu>());
            keypadKey(K::Key_Select);
            for (int i = 0; i < 20; ++i)
                keypadKey(Qt::Key_Right);
            keypadKey(K::Key_Select);
            QCOMPARE(drawnOnTheImage(), QStringList{QStringLiteral("distance")});
        } else {
            keypadKey(K::Key_Annotate);
            QVERIFY(bar()->AlreadyThere<AnnotateMenu>());
            type(kFinding);
            keypadKey(K::Key_Select);
            QCOMPARE(drawnOnTheImage(), QStringList{QStringLiteral("text ") + kFinding});
        }
        QVERIFY(frozenOnTheUnit());
    }

    // The Patient key over the picture's menus: the search.
    PatientDialog *openSearch()
    {
        keypadKey(K::Key_Patient);
        return dynamic_cast<PatientDialog *>(bar()->ActiveHandler());
    }

    // The search's soft key named name, and Yes to the question it asks.
    void pressAndConfirm(const QString &name, const QString &title)
    {
        QVERIFY(pressSoftKey(name));
        QVERIFY(!messageTexts(title).isEmpty());
        keypadKey(Qt::Key_F1); // Yes, in the first slot on both layouts
        drainDeletes();
        QVERIFY(messageTexts(title).isEmpty());
    }

    // Cleo's exam started in the search as the vet starts it: while
    // another patient is current the search opens narrowed to that one, so
    // the vet clears the fields with "Clear All Fields" first.
    void startCleosExam()
    {
        if (Settings::value(S::PATIENT_KEY).toString().isEmpty()) {
            startExamOnKeypad(m_cleo);
            return;
        }
        PatientDialog *search = openSearch();
        QVERIFY(search);
        QPushButton *clear = search->clearAllButton()->buttons().first();
        QVERIFY(focusOnKeypad(clear, search->fieldCount() + 2));
        keypadKey(K::Key_Select);
        PatientListField *list = search->patientList();
        QVERIFY(focusOnKeypad(list->view(), search->fieldCount() + 2));
        for (int i = 0; i < 8 && list->currentKey() != m_cleo; ++i)
            keypadKey(Qt::Key_Right);
        QCOMPARE(list->currentKey(), m_cleo);
        keypadKey(K::Key_Select);
        drainDeletes();
        QCOMPARE(Settings::value(S::PATIENT_KEY).toString(), QString::number(m_cleo));
    }

    // The patient a stored file's record names: name and owner.
    static QStringList recordedPatient(const QString &devicePath)
    {
        QMap<QString, QString> record;
        FileMetadataExtractor extractor;
        if (!extractor.getFileMetadata(devicePath, &record))
            return {QStringLiteral("<no record>")};
        return {record.value(QStringLiteral("PATIENT_NAME")), record.value(QStringLiteral("PATIENT_OWNER"))};
    }

    // The patient a stored file's record names: name, owner and ID.
    static QStringList recordedNameOwnerId(const QString &devicePath)
    {
        QMap<QString, QString> record;
        FileMetadataExtractor extractor;
        if (!extractor.getFileMetadata(devicePath, &record))
            return {QStringLiteral("<no record>")};
        return {record.value(QStringLiteral("PATIENT_NAME")), record.value(QStringLiteral("PATIENT_OWNER")),
            record.value(QStringLiteral("PATIENT_ID"))};
    }

    // The picture is live and nothing of it stands: no drawing, no menu of
    // it, the freeze key's next press freezes.
    void nothingOfThePictureStands()
    {
        QVERIFY(!frozenOnTheUnit());
        QVERIFY(!Settings::ultrasoundFrozen());
        QVERIFY(!Settings::value(S::FREEZE_BUTTON).toBool());
        QCOMPARE(drawnOnTheImage(), QStringList());
        QCOMPARE(menusOfThePicture(), QStringList());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        QVERIFY(VeltrinFbScreen::primary());
        QVERIFY(QDir().mkpath(DeviceRoot::path(QStringLiteral("/home/root"))));
        QVERIFY(QDir().mkpath(DeviceRoot::path(SaveFileDialog::rootDir() + QStringLiteral("/Unassigned"))));
        PatientDatabase::Instance();
        QVERIFY(push(S::ANNOTATION_ROWS_ENABLED, "1"));
        QVERIFY(push(S::QUICK_MEASURE, "Dist"));
        QVERIFY(push(S::CALIPER_AFTER_FREEZE_ENABLED, "Off"));
        QVERIFY(push(S::CARCASS_MERIT_REQUIRED_R_NUMBER, "0"));
        QVERIFY(push(S::CARCASS_MERIT_REQUIRED_U_NUMBER, "0"));
        QVERIFY(push(S::CARCASS_MERIT_REQUIRED_P_NUMBER, "0"));
        QVERIFY(push(S::SECOND_TAG_ENABLED, "Off"));
        QVERIFY(push(S::WEIGHT_UNITS, "kg"));
        QVERIFY(startMainWindow());
    }

    void init()
    {
        QVERIFY(QDir(DeviceRoot::path(kPatients)).removeRecursively());
        PatientDatabase::Recreate();
        QVERIFY(switchWorkflow(m_unit, QByteArray()));
        PatientDialog::ClearPatient();
        backToHomeMenu();
        QVERIFY(push(S::SCANNING_FROZEN, "0"));
        QVERIFY(push(S::FREEZE_BUTTON, "0"));
        VideoPane::Instance()->drawing.clearAllDrawings();
        PatientInsert kalle(QStringLiteral("kalle"), QStringLiteral("weber"), QStringLiteral("3001"),
            QStringLiteral("Canine"), QStringLiteral("05/02/19"), QString(), QStringLiteral("M"), QStringLiteral("N"),
            QStringLiteral("31"));
        QVERIFY2(!kalle.hasError(), qPrintable(kalle.error()));
        m_kalle = kalle.idKey();
        PatientInsert cleo(QStringLiteral("cleo"), QStringLiteral("schwarz"), QStringLiteral("3002"),
            QStringLiteral("Feline"), QStringLiteral("07/11/21"), kCleosTag, QStringLiteral("F"), QStringLiteral("Y"),
            QStringLiteral("4"));
        QVERIFY2(!cleo.hasError(), qPrintable(cleo.error()));
        m_cleo = cleo.idKey();
    }

    void cleanup()
    {
        cm().setPushAfterSet(false);
        QVERIFY(awaitPushes(m_unit));
        bar()->DeleteHandlers<MessageDialog>();
        bar()->DeleteHandlers<SmartDialog>();
        drainDeletes();
        QVERIFY(switchWorkflow(m_unit, QByteArray()));
        PatientDialog::ClearPatient();
        backToHomeMenu();
    }

    // Kalle's picture frozen and drawn on, then kalle's exam ends by each
    // road the search offers: the image is live, nothing drawn stands, and
    // where cleo's exam follows, her first image is saved live, hers.
    void aFrozenPictureEndsWithItsExam_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("caliper");
        for (const bool caliper : {false, true}) {
            const char *drawn = caliper ? "distance" : "annotation";
            for (const char *road : {"End Exam", "End Exam, then cleo", "cleo in its place", "kalle deleted",
                     "Create"}) {
                QTest::addRow("%s, %s", road, drawn) << QString::fromLatin1(road) << caliper;
            }
        }
    }
    void aFrozenPictureEndsWithItsExam()
    {
        QFETCH(QString, road);
        QFETCH(bool, caliper);
        startExamOnKeypad(m_kalle);
        if (QTest::currentTestFailed())
            return;
        freezeAndDraw(caliper);
        if (QTest::currentTestFailed())
            return;

        if (road.startsWith(QLatin1String("End Exam"))) {
            QVERIFY(openSearch());
            pressAndConfirm(QStringLiteral("End Exam"), QStringLiteral("End Exam?"));
            QVERIFY(!bar()->AlreadyThere<PatientDialog>());
        } else if (road == QLatin1String("kalle deleted")) {
            PatientDialog *search = openSearch();
            QVERIFY(search);
            QCOMPARE(search->patientList()->currentKey(), m_kalle);
            pressAndConfirm(QStringLiteral("Delete"), QStringLiteral("Are you sure!"));
            // The vet stays in the search.
            QCOMPARE(bar()->ActiveHandler(), static_cast<MenuButtonHandler *>(search));
        } else if (road == QLatin1String("Create")) {
            QVERIFY(openSearch());
            pressAndConfirm(QStringLiteral("Create"), QStringLiteral("End Exam?"));
            QVERIFY(dynamic_cast<CreatePatientDialog *>(bar()->ActiveHandler()));
        }
        if (road != QLatin1String("cleo in its place")) {
            QCOMPARE(Settings::value(S::PATIENT_NAME).toString(), QString());
            nothingOfThePictureStands();
        }

        if (road.contains(QLatin1String("cleo"))) {
            startCleosExam();
            if (QTest::currentTestFailed())
                return;
            nothingOfThePictureStands();
            const QString saved = saveOnKeypad(m_unit);
            QVERIFY2(saved.startsWith(kPatients + QStringLiteral("/cleo/")), qPrintable(saved));
            QCOMPARE(recordedPatient(saved), (QStringList{QStringLiteral("cleo"), QStringLiteral("schwarz")}));
            QVERIFY(!frozenOnTheUnit());
        }
        QVERIFY(savePicture(screenWithImageArea(MainWindow::Instance()), QStringLiteral(SCREENS_DIR),
            QStringLiteral("exam-ended-live")));
    }

    // Scanning first: the picture frozen and annotated while no patient is
    // current stays, frozen with its finding and its menus, for the patient
    // then chosen or created, and is saved as that patient's.
    void aPictureFrozenBeforeAnyExamIsThePatientsChosenThen_data()
    {
        QTest::addColumn<bool>("create");
        QTest::newRow("cleo's Start Exam") << false;
        QTest::newRow("a patient created") << true;
    }
    void aPictureFrozenBeforeAnyExamIsThePatientsChosenThen()
    {
        QFETCH(bool, create);
        freezeAndDraw(false);
        if (QTest::currentTestFailed())
            return;
        QString patient;
        if (create) {
            PatientDialog *search = openSearch();
            QVERIFY(search);
            search->clearFields(); // the search shows no patient's values: none is current
            type(QStringLiteral("luna"));
            QVERIFY(pressSoftKey(QStringLiteral("Create")));
            auto *form = dynamic_cast<CreatePatientDialog *>(bar()->ActiveHandler());
            QVERIFY(form);
            QCOMPARE(form->patientText(), QStringLiteral("luna"));
            QVERIFY(pressSoftKey(QStringLiteral("Create")));
            drainDeletes();
            patient = QStringLiteral("luna");
        } else {
            startExamOnKeypad(m_cleo);
            if (QTest::currentTestFailed())
                return;
            patient = QStringLiteral("cleo");
        }
        QCOMPARE(Settings::value(S::PATIENT_NAME).toString(), patient);
        QVERIFY(!bar()->AlreadyThere<PatientDialog>());
        QVERIFY(frozenOnTheUnit());
        QCOMPARE(drawnOnTheImage(), QStringList{QStringLiteral("text ") + kFinding});
        QCOMPARE(menusOfThePicture(), (QStringList{QStringLiteral("cine"), QStringLiteral("caliper"),
                                          QStringLiteral("annotate")}));

        const QString saved = saveOnKeypad(m_unit);
        QVERIFY2(saved.startsWith(kPatients + QLatin1Char('/') + patient + QLatin1Char('/')), qPrintable(saved));
        QCOMPARE(recordedPatient(saved).first(), patient);
    }

    // Wolle's exam, his picture frozen and annotated; Patient, Edit, one of
    // his texts corrected, Save, Back: the exam goes on with the record as
    // corrected. The top bar names it, the picture stays frozen with its
    // finding, and the image saved next records the corrected texts, in the
    // folder of his name as it now is.
    void theExamFollowsItsCorrectedRecord_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("recorded");
        QTest::newRow("owner") << "owner"
                               << "bauerx" << QStringList{"wolle", "bauerx", "3003"};
        QTest::newRow("name") << "patient"
                              << "wolli" << QStringList{"wolli", "bauer", "3003"};
        QTest::newRow("ID") << "patientId"
                            << "3004" << QStringList{"wolle", "bauer", "3004"};
    }
    void theExamFollowsItsCorrectedRecord()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QStringList, recorded);
        PatientInsert wolle(QStringLiteral("wolle"), QStringLiteral("bauer"), QStringLiteral("3003"),
            QStringLiteral("Ovine"), QStringLiteral("03/03/20"), QString(), QStringLiteral("M"), QStringLiteral("N"),
            QStringLiteral("60"));
        QVERIFY2(!wolle.hasError(), qPrintable(wolle.error()));
        startExamOnKeypad(wolle.idKey());
        if (QTest::currentTestFailed())
            return;
        freezeAndDraw(false);
        if (QTest::currentTestFailed())
            return;

        QVERIFY(openSearch());
        QVERIFY(pressSoftKey(QStringLiteral("Edit")));
        auto *form = dynamic_cast<EditPatientDialog *>(bar()->ActiveHandler());
        QVERIFY(form);
        QCOMPARE(form->idKey(), wolle.idKey());
        LineEditField *edited = field == QLatin1String("owner") ? form->ownerField()
            : field == QLatin1String("patient")                 ? form->patientField()
                                                                : form->idField();
        QVERIFY(focusOnKeypad(edited->lineEdit(), form->fieldCount() + 2));
        for (qsizetype i = edited->value().size(); i > 0; --i)
            keypadKey(Qt::Key_Backspace);
        type(typed);
        QCOMPARE(edited->value(), typed);
        QVERIFY(pressSoftKey(QStringLiteral("Save")));
        drainDeletes();
        QVERIFY(!bar()->AlreadyThere<EditPatientDialog>());
        QVERIFY(bar()->AlreadyThere<PatientDialog>());
        QVERIFY(pressSoftKey(QStringLiteral("Back")));
        drainDeletes();
        QVERIFY(!bar()->AlreadyThere<PatientDialog>());

        QCOMPARE(Settings::value(S::PATIENT_KEY).toString(), QString::number(wolle.idKey()));
        QVERIFY(!patientLineOnScreen(kWaitMs, qPrintable(field)).isNull());
        const auto *label = MainWindow::Instance()->getTopBar()->findChild<ElidedLabel *>(field);
        QVERIFY(label);
        QVERIFY2(label->text().startsWith(typed), qPrintable(label->text()));
        QVERIFY(frozenOnTheUnit());
        QCOMPARE(drawnOnTheImage(), QStringList{QStringLiteral("text ") + kFinding});

        const QString saved = saveOnKeypad(m_unit);
        QVERIFY2(saved.startsWith(kPatients + QLatin1Char('/') + recorded.first() + QLatin1Char('/')), qPrintable(saved));
        QCOMPARE(recordedNameOwnerId(saved), recorded);
    }

    // Kalle's picture frozen and annotated and the Save key pressed (the
    // dialog holds the picture as it was captured), then cleo's tag read:
    // kalle's exam ends, the save dialog with it, and nothing of kalle's
    // picture is saved as cleo's.
    void aSaveDialogOfThePictureEndsWithItsExam()
    {
        startExamOnKeypad(m_kalle);
        if (QTest::currentTestFailed())
            return;
        freezeAndDraw(false);
        if (QTest::currentTestFailed())
            return;
        keypadKey(K::Key_Save);
        QVERIFY(bar()->AlreadyThere<SaveFileDialog>());
        const qsizetype saves = cm().savePaths().size();

        // A tag read, as the reader's daemon hands it to the window.
        MainWindow::Instance()->newRfidTag(kCleosTag);
        drainEvents();
        drainDeletes();
        QCOMPARE(Settings::value(S::PATIENT_NAME).toString(), QStringLiteral("cleo"));
        QVERIFY(!bar()->AlreadyThere<SaveFileDialog>());
        nothingOfThePictureStands();
        QCOMPARE(cm().savePaths().size(), saves);
    }

    // Kalle's exam in the dual view, the left half holding his picture
    // while the right one scans: End Exam closes the view, and the next
    // exam starts on live scanning over the whole image area.
    void theDualViewEndsWithItsExam()
    {
        // The unit tells of every change, as the device does: the view and
        // where live scanning shows follow the front end's requests.
        cm().setPushAfterSet(true);
        startExamOnKeypad(m_kalle);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(pressSoftKey(QStringLiteral("Dual")));
        QVERIFY(bar()->AlreadyThere<DualMenu>());
        QVERIFY(pressSoftKey(QStringLiteral("Side")));
        QVERIFY(awaitPushes(m_unit));
        QCOMPARE(Settings::viewMode(), int(QDM_VIEW_MODE_DUAL));
        QCOMPARE(VideoPane::Instance()->focusLocation(), QDM_SCREEN_LOCATION_RIGHT);

        QVERIFY(openSearch());
        pressAndConfirm(QStringLiteral("End Exam"), QStringLiteral("End Exam?"));
        QVERIFY(awaitPushes(m_unit));
        QVERIFY(!bar()->AlreadyThere<DualMenu>());
        QCOMPARE(Settings::viewMode(), int(QDM_VIEW_MODE_SINGLE));
        QCOMPARE(Settings::value(S::ULTRASOUND_SCREEN_LOCATION).toInt(), int(QDM_SCREEN_LOCATION_WHOLE));
        nothingOfThePictureStands();
    }

    // A carcass animal's or a reproduction animal's picture frozen and
    // measured; the next animal of the session takes over (N, or a tag
    // read): the picture goes live and its distance with it.
    void theNextAnimalStartsOnALiveImage_data()
    {
        QTest::addColumn<QByteArray>("workflow");
        QTest::newRow("carcass N") << QByteArray("Carcass");
        QTest::newRow("repro tag") << QByteArray("Repro");
    }
    void theNextAnimalStartsOnALiveImage()
    {
        QFETCH(QByteArray, workflow);
        const bool carcass = workflow == "Carcass";
        QVERIFY(switchWorkflow(m_unit, workflow));
        const QString first = QStringLiteral("276098106234561");
        const QString next = QStringLiteral("276098106234562");
        // An animal accepted in the workflow's entry dialog, opened by N or
        // a tag: the session typed where it has none, then the ID where the
        // tag did not bring it, and the weight.
        const auto accept = [&](const QString &id) {
            LineEditField *session = nullptr;
            LineEditField *idField = nullptr;
            if (carcass) {
                keypadKey(Qt::Key_N);
                auto *dialog = bar()->Find<CarcassMeritDialog>();
                QVERIFY(dialog);
                session = dialog->sessionField();
                idField = dialog->idField();
            } else {
                // A tag read, as the reader's daemon hands it to the window.
                MainWindow::Instance()->newRfidTag(id);
                drainEvents();
                QVERIFY(bar()->AlreadyThere<ReproWorkflowDialog>());
                auto *dialog = bar()->Find<ReproWorkflowDialog>();
                session = dialog->sessionField();
                idField = dialog->animalField();
            }
            QVERIFY(session && idField);
            if (session->value().isEmpty()) {
                type(QStringLiteral("herdnord"));
                keypadKey(Qt::Key_Return);
            }
            if (idField->value() != id)
                type(id);
            keypadKey(Qt::Key_Return);
            if (carcass) {
                type(QStringLiteral("280"));
                keypadKey(Qt::Key_Return);
            }
            drainDeletes();
            QCOMPARE(Settings::value(S::PATIENT_ID).toString(), id);
            QVERIFY(!bar()->AlreadyThere<CarcassMeritDialog>() && !bar()->AlreadyThere<ReproWorkflowDialog>());
        };
        accept(first);
        if (QTest::currentTestFailed())
            return;
        freezeAndDraw(true);
        if (QTest::currentTestFailed())
            return;
        accept(next);
        if (QTest::currentTestFailed())
            return;
        nothingOfThePictureStands();
    }
};

VELTRIN_MODEL_SCREEN_TEST_MAIN(TestFrozenExam, VeltrinApplication)

#include "tst_frozenexam.moc"
