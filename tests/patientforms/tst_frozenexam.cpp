// What an exam made ends with it, on the front end's own screen at both
// models, keys as the keypad delivers them. Kalle's exam holds something:
// a frozen picture with an annotation or a distance, a distance kept on the
// live image, a report with its text typed, a stored picture of kalle's
// shown for review with an annotation, a recording (also one in segments,
// and one between two segments), a picture or a clip waiting in the save
// dialog, the caliper's table, or the USB dialog's question to clear
// kalle's files. Then the exam ends (End Exam, another patient's Start Exam
// in its place, cleo's tag read, kalle deleted, Create's "End current
// exam?" Yes): the image is live, nothing of what kalle's exam held stands,
// no recording follows and the panel a recording hid is back, work of the
// vet that was dropped (the report's text, the clip, the picture) is named
// in one message, on top of the Create form where that is the road, a
// clearing asked for kalle clears kalle's files and no
// other's, or nothing once kalle is deleted, and what is saved next is a
// live image of the next patient. What is not the exam's stays: the setup
// menu, the progress of a save under way, the export dialog, and the Exam
// Type menu through which a workflow is switched off. A picture frozen
// before any exam is the vet's road of scanning first: it stays, with its
// annotation, for the patient then chosen or created, and is saved as that
// patient's. In the livestock workflows the next animal taking over from
// the one before, or the workflow switched off, ends the frozen picture or
// the recording likewise, and a dropped clip is named by the animal's ID.
// A patient's record corrected in the edit form during the exam does not
// end it: the picture stays, and the top bar and the next file follow the
// corrected record.

#include "Catchup.h"
#include "FrontEndTest.h"
#include "FrozenPicture.h"
#include "MainWindowStart.h"
#include "ModelScreenMain.h"
#include "PatientLineOnScreen.h"
#include "RecordingMenu.h"

#include "AnnotateMenu.h"
#include "AutoRecordingRestart.h"
#include "ButtonBar.h"
#include "ButtonField.h"
#include "CaliperMenu.h"
#include "CaliperTableDialog.h"
#include "CarcassMeritDialog.h"
#include "CineMenu.h"
#include "CreatePatientDialog.h"
#include "Ctl_MgrIf.h"
#include "Ctl_MsgLayouts.h"
#include "Ctl_MsgTypes.h"
#include "DeviceRoot.h"
#include "DistanceDrawing.h"
#include "DualMenu.h"
#include "EditPatientDialog.h"
#include "ElidedLabel.h"
#include "ExamTypeMenu.h"
#include "FileExportManager.h"
#include "FileMetadataExtractor.h"
#include "FileSystemField.h"
#include "HomeMenu.h"
#include "KeyContainer.h"
#include "LineEditField.h"
#include "LoadFileDialog.h"
#include "LumoSideBar.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "OemConfig.h"
#include "PatientDatabase.h"
#include "PatientDelete.h"
#include "PatientDialog.h"
#include "PatientInsert.h"
#include "PatientListField.h"
#include "ProcessingDialog.h"
#include "ReportDialog.h"
#include "ReproWorkflowDialog.h"
#include "ReviewMenu.h"
#include "SaveFileDialog.h"
#include "SaveTarget.h"
#include "Settings.h"
#include "SetupMenu.h"
#include "SideBar.h"
#include "StoredFiles.h"
#include "TextDrawing.h"
#include "TextEditField.h"
#include "TopBar.h"
#include "UsbDialog.h"
#include "VeltrinApplication.h"
#include "VeltrinCursor.h"
#include "VeltrinFbScreen.h"
#include "VideoPane.h"
#include "mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QtPlugin>

#include <atomic>
#include <memory>

Q_IMPORT_PLUGIN(VeltrinPlatformPlugin)

namespace {
using S = Cfg_Settings;
using K = KeyContainer;

// Only stops a hang: a loaded machine runs the event loop late.
constexpr int kWaitMs = 20000;
const QString kPatients = QStringLiteral("/home/root/veltrin_data/Patients");
const QString kFinding = QStringLiteral("herdbefund");
const QString kCleosTag = QStringLiteral("982000123450042");
const QString kSure = QStringLiteral("Are you sure!");
using T = Ctl_MsgTypes;

// The message that names what the vet made in kalle's exam and lost with it.
QString droppedFromKalle(const QString &work)
{
    return QStringLiteral("The exam of 'kalle' ended. Not saved:\n\n") + work;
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
    bool frozenOnTheUnit() { return ::frozenOnTheUnit(m_unit); }

    // Freeze, then either the Annotate key and the finding typed and
    // committed with Select, or the caliper key and a distance drawn.
    void freezeAndDraw(bool caliper) { ::freezeAndDraw(m_unit, caliper, kFinding); }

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

    // A patient's exam started in the search as the vet starts it: while
    // another patient is current the search opens narrowed to that one, so
    // the vet clears the fields with "Clear All Fields" first.
    void startExamOf(int key)
    {
        if (Settings::value(S::PATIENT_KEY).toString().isEmpty()) {
            startExamOnKeypad(key);
            return;
        }
        PatientDialog *search = openSearch();
        QVERIFY(search);
        QPushButton *clear = search->clearAllButton()->buttons().first();
        QVERIFY(focusOnKeypad(clear, search->fieldCount() + 2));
        keypadKey(K::Key_Select);
        PatientListField *list = search->patientList();
        QVERIFY(focusOnKeypad(list->view(), search->fieldCount() + 2));
        for (int i = 0; i < 8 && list->currentKey() != key; ++i)
            keypadKey(Qt::Key_Right);
        QCOMPARE(list->currentKey(), key);
        keypadKey(K::Key_Select);
        drainDeletes();
        QCOMPARE(Settings::value(S::PATIENT_KEY).toString(), QString::number(key));
    }
    void startCleosExam() { startExamOf(m_cleo); }

    // What kalle's exam is made to hold, on the keypad; for a reviewed file
    // and the USB clearing, the stored file of kalle's they are about.
    QString hold(const QString &holding)
    {
        QString kallesFile;
        if (holding == QLatin1String("annotation") || holding == QLatin1String("distance")) {
            freezeAndDraw(holding == QLatin1String("distance"));
        } else if (holding == QLatin1String("distance kept live")) {
            // Measured on the frozen picture and kept, with the caliper
            // menu, on the live image when the freeze key unfreezes: the
            // setting that keeps measurements keeps them on the live image,
            // not in the next exam.
            [&] {
                QVERIFY(push(S::CALIPER_AFTER_FREEZE_ENABLED, "On"));
                freezeAndDraw(true);
                if (QTest::currentTestFailed())
                    return;
                keypadKey(K::Key_Freeze);
                QTRY_VERIFY_WITH_TIMEOUT(!frozenOnTheUnit(), kWaitMs);
                QCOMPARE(menusOfThePicture(), QStringList{QStringLiteral("caliper")});
                QCOMPARE(drawnOnTheImage(), QStringList{QStringLiteral("distance")});
            }();
        } else if (holding == QLatin1String("report")) {
            [&] {
                keypadKey(K::Key_Review);
                QVERIFY(dynamic_cast<LoadFileDialog *>(bar()->ActiveHandler()));
                QVERIFY(pressSoftKey(QStringLiteral("Report")));
                auto *report = dynamic_cast<ReportDialog *>(bar()->ActiveHandler());
                QVERIFY(report);
                type(QStringLiteral("befund"));
                QCOMPARE(report->reportField()->textEdit()->toPlainText(), QStringLiteral("befund"));
            }();
        } else if (holding == QLatin1String("reviewed file")) {
            // One of kalle's images loaded from the browser, and annotated.
            [&] {
                kallesFile = saveOnKeypad(m_unit);
                QVERIFY2(kallesFile.startsWith(kPatients + QStringLiteral("/kalle/")), qPrintable(kallesFile));
                // The unit tells where live scanning shows, as the device
                // does: a stored file shown for review is not live scanning.
                // Each key's answers are in before the next key.
                cm().setPushAfterSet(true);
                keypadKey(K::Key_Review);
                QVERIFY(awaitPushes(m_unit));
                auto *browser = dynamic_cast<LoadFileDialog *>(bar()->ActiveHandler());
                QVERIFY(browser);
                FileSystemField *files = browser->fileField();
                for (int i = 0; i < 8 && files->currentFile() != kallesFile; ++i)
                    keypadKey(Qt::Key_Down);
                QCOMPARE(files->currentFile(), kallesFile);
                QVERIFY(pressSoftKey(QStringLiteral("Load")));
                QVERIFY(awaitPushes(m_unit));
                QVERIFY(bar()->AlreadyThere<ReviewMenu>());
                QVERIFY(!Settings::scanningVisible());
                QVERIFY(pressSoftKey(QStringLiteral("Annotate")));
                QVERIFY(awaitPushes(m_unit));
                QVERIFY(bar()->AlreadyThere<AnnotateMenu>());
                type(QStringLiteral("cleoalt"));
                keypadKey(K::Key_Select);
                QVERIFY(awaitPushes(m_unit));
                QCOMPARE(drawnOnTheImage(), QStringList{QStringLiteral("text cleoalt")});
            }();
        } else if (holding == QLatin1String("recording") || holding == QLatin1String("recording, restart on")) {
            [&] {
                // With restart on, recorded in segments: each ends after a
                // minute and the next starts once the one before is saved.
                if (holding == QLatin1String("recording, restart on"))
                    QVERIFY(push(S::RECORDING_SPLIT, "1 min"));
                keypadKey(K::Key_Record);
                QVERIFY(SideBar::Instance()->isRecording());
                m_unit.sync();
                QVERIFY(cm().recording());
            }();
        } else if (holding == QLatin1String("restart pending")) {
            // The first segment has ended after its minute, the shortest
            // there is: its clip waits in the save dialog, and over it the
            // notice that the next segment starts once the unit has
            // converted the last, which it is still doing.
            [&] {
                holdSavesShortOfTheirEnd();
                QVERIFY(push(S::RECORDING_SPLIT, "1 min"));
                keypadKey(K::Key_Record);
                QVERIFY(SideBar::Instance()->isRecording());
                QTRY_VERIFY_WITH_TIMEOUT(bar()->AlreadyThere<AutoRecordingRestart>(), 60000 + kWaitMs);
                QVERIFY(bar()->AlreadyThere<SaveFileDialog>());
                QVERIFY(!SideBar::Instance()->isRecording());
                m_unit.sync();
                QVERIFY(!cm().recording());
            }();
        } else if (holding == QLatin1String("picture in the save dialog")) {
            // The Save key over the annotated picture: the dialog holds the
            // picture as it was captured, waiting for its name.
            [&] {
                freezeAndDraw(false);
                if (QTest::currentTestFailed())
                    return;
                keypadKey(K::Key_Save);
                QVERIFY(dynamic_cast<SaveFileDialog *>(bar()->ActiveHandler()));
            }();
        } else if (holding == QLatin1String("clip in the save dialog")) {
            // A clip recorded and stopped: it waits in the save dialog.
            [&] {
                keypadKey(K::Key_Record);
                QVERIFY(SideBar::Instance()->isRecording());
                keypadKey(K::Key_Record);
                QVERIFY(!SideBar::Instance()->isRecording());
                QVERIFY(dynamic_cast<SaveFileDialog *>(bar()->ActiveHandler()));
            }();
        } else if (holding == QLatin1String("table")) {
            // The caliper's table opened over the frozen picture, the pointer
            // that places the distance shown.
            [&] {
                keypadKey(K::Key_Freeze);
                QTRY_VERIFY_WITH_TIMEOUT(bar()->AlreadyThere<CineMenu>(), kWaitMs);
                keypadKey(K::Key_Caliper);
                QVERIFY(bar()->AlreadyThere<CaliperMenu>());
                keypadKey(Qt::Key_Right);
                QVERIFY(pointerShown());
                QVERIFY(pressSoftKey(QStringLiteral("Table")));
                QVERIFY(dynamic_cast<CaliperTableDialog *>(bar()->ActiveHandler()));
            }();
        } else if (holding == QLatin1String("usb clearing")) {
            // Kalle's image, then the USB dialog's clearing of kalle's files
            // asked for: the question waits for its answer.
            [&] {
                kallesFile = saveOnKeypad(m_unit);
                QVERIFY2(kallesFile.startsWith(kPatients + QStringLiteral("/kalle/")), qPrintable(kallesFile));
                keypadKey(K::Key_Super);
                QVERIFY(pressSoftKey(QStringLiteral("Setup")));
                QVERIFY(pressSoftKey(QStringLiteral("USB")));
                auto *usb = dynamic_cast<UsbDialog *>(bar()->ActiveHandler());
                QVERIFY(usb);
                QPushButton *clear = nullptr;
                for (int i = 0; usb->field(i) && !clear; ++i) {
                    auto *row = qobject_cast<ButtonField *>(usb->field(i));
                    if (row && row->buttons().constFirst()->text()
                            == QLatin1String("Clear patient 'kalle'' internal memory"))
                        clear = row->buttons().constFirst();
                }
                QVERIFY(clear);
                QVERIFY(focusOnKeypad(clear, usb->fieldCount() + 2));
                keypadKey(K::Key_Select);
                QCOMPARE(messageTexts(kSure),
                    QStringList{QStringLiteral("Really clear patient 'kalle'' internal storage?")});
            }();
        } else {
            qFatal("no such holding: %s", qPrintable(holding));
        }
        return kallesFile;
    }

    // Whether the screen shows the pointer.
    static bool pointerShown()
    {
        const VeltrinCursor *pointer = VeltrinFbScreen::primary()->pointer();
        return pointer && pointer->isShown();
    }

    // What works on an exam's patient, picture or files still on the stack.
    QStringList handlersOfTheExam()
    {
        QStringList handlers = menusOfThePicture();
        if (bar()->AlreadyThere<ReportDialog>())
            handlers << QStringLiteral("report");
        if (bar()->AlreadyThere<LoadFileDialog>())
            handlers << QStringLiteral("review browser");
        if (bar()->AlreadyThere<ReviewMenu>())
            handlers << QStringLiteral("review");
        if (bar()->AlreadyThere<CaliperTableDialog>())
            handlers << QStringLiteral("table");
        if (bar()->AlreadyThere<UsbDialog>())
            handlers << QStringLiteral("usb");
        if (bar()->AlreadyThere<SaveFileDialog>())
            handlers << QStringLiteral("save");
        if (bar()->AlreadyThere<AutoRecordingRestart>())
            handlers << QStringLiteral("restart");
        return handlers;
    }

    // Nothing of the exam that ended stands: the picture is live with
    // nothing drawn on it, no pointer shown, no stored file shown, nothing
    // records or is about to, the measurement panel a recording hid is back,
    // and nothing that worked on the exam is on the stack.
    void nothingOfTheExamStands()
    {
        nothingOfThePictureStands();
        QCOMPARE(handlersOfTheExam(), QStringList());
        QVERIFY(Settings::scanningVisible());
        QVERIFY(!pointerShown());
        QVERIFY(!SideBar::Instance()->isRecording());
        QVERIFY(!cm().recording());
        // The panel a recording hid is back, also where the exam ended
        // between two segments, when nothing recorded.
        const QWidget *panel = OemConfig::Instance()->hasLumoSideBar() ? LumoSideBar::Instance(nullptr) : nullptr;
        QVERIFY(!panel || !panel->isHidden());
    }

    // The unit answers every question after a save's progress short of its
    // end until letSavesEnd(): the save is still being written. It stands
    // still short of the end as long as the test needs, not reported as
    // stalled.
    void holdSavesShortOfTheirEnd()
    {
        qputenv("VELTRIN_SAVE_STALL_MS", "3600000");
        auto percent = std::make_shared<std::atomic_int>(0);
        cm().setHandler(T::CTL_MSG_SAVE_COMPLETION_PERCENTAGE, [percent](const Ctl_Msg &request) {
            Ctl_Msg reply = request;
            reply.status = CPF_OK;
            Ctl_Args::encode(Ctl_Args::SaveProgress{qMin(++*percent, 90)}, reply);
            return std::optional<Ctl_Msg>(reply);
        });
    }
    void letSavesEnd()
    {
        cm().setHandler(T::CTL_MSG_SAVE_COMPLETION_PERCENTAGE, nullptr);
        qunsetenv("VELTRIN_SAVE_STALL_MS");
    }

    // An animal accepted in the workflow's entry dialog, opened by N (carcass
    // merit) or its tag read (reproduction): the session typed where it has
    // none, then the ID where the tag did not bring it, and the weight.
    void acceptAnimal(bool carcass, const QString &id)
    {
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
        QVERIFY2(Settings::value(S::PATIENT_ID).toString() == id, qPrintable(stackAndFocus()));
        QVERIFY(!bar()->AlreadyThere<CarcassMeritDialog>() && !bar()->AlreadyThere<ReproWorkflowDialog>());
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
        // A clip records until it is stopped, so that the exam's end meets
        // it running however long the keys before took.
        QVERIFY(push(S::RECORDING_LENGTH, "Start/Stop"));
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
        QVERIFY(push(S::CALIPER_AFTER_FREEZE_ENABLED, "Off"));
        QVERIFY(push(S::RECORDING_SPLIT, "none"));
        QVERIFY(push(S::PACS_UPLOAD, "Off"));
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
        letSavesEnd();
        if (SideBar::Instance()->isRecording())
            SideBar::Instance()->stopRecording();
        cm().setPushAfterSet(false);
        QVERIFY(awaitPushes(m_unit));
        bar()->DeleteHandlers<MessageDialog>();
        bar()->DeleteHandlers<SmartDialog>();
        drainDeletes();
        QVERIFY(switchWorkflow(m_unit, QByteArray()));
        PatientDialog::ClearPatient();
        backToHomeMenu();
    }

    // Kalle's exam holds something, then it ends by each road that reaches
    // it: nothing of what it held stands, dropped work is named once, and
    // where cleo's exam follows, her first image is saved live, hers.
    void whatAnExamMadeEndsWithIt_data()
    {
        QTest::addColumn<QString>("holding");
        QTest::addColumn<QString>("road");
        const QStringList everyRoad{QStringLiteral("End Exam"), QStringLiteral("End Exam, then cleo"),
            QStringLiteral("cleo in its place"), QStringLiteral("kalle deleted"), QStringLiteral("Create"),
            QStringLiteral("cleo's tag")};
        const QStringList searchOrTag{
            QStringLiteral("End Exam"), QStringLiteral("cleo in its place"), QStringLiteral("cleo's tag")};
        // A dialog on top keeps the Patient key from opening the search: a
        // tag read is the end that reaches it.
        const QStringList tagOnly{QStringLiteral("cleo's tag")};
        const QList<std::pair<const char *, QStringList>> rows{
            {"annotation", everyRoad},
            {"distance", everyRoad},
            {"distance kept live", searchOrTag},
            {"report", tagOnly},
            {"reviewed file", searchOrTag},
            {"recording", searchOrTag},
            {"recording, restart on", tagOnly},
            {"restart pending", tagOnly},
            {"picture in the save dialog", tagOnly},
            {"clip in the save dialog", tagOnly},
            {"table", tagOnly},
            // Kalle's row goes from the database while the question stands:
            // no key reaches a deletion under it, whose own question is
            // refused beside one of the same title.
            {"usb clearing", {QStringLiteral("cleo's tag"), QStringLiteral("cleo's tag, kalle deleted")}},
        };
        for (const auto &[holding, roads] : rows) {
            for (const QString &road : roads)
                QTest::addRow("%s, %s", qPrintable(road), holding) << QString::fromLatin1(holding) << road;
        }
    }
    void whatAnExamMadeEndsWithIt()
    {
        QFETCH(QString, holding);
        QFETCH(QString, road);
        QString cleosFile;
        if (holding == QLatin1String("usb clearing")) {
            // An image of cleo's from an exam of hers before kalle's, under a
            // name of its own: the image saved at the end, named after the
            // second it is saved in, must not meet it.
            startExamOnKeypad(m_cleo);
            if (QTest::currentTestFailed())
                return;
            const QString folder = StoredFiles::saveDir(StoredFiles::rootDir(), true);
            MakeDir(QDir(folder));
            cleosFile = folder + QStringLiteral("cleo-before.jpg");
            QCOMPARE(Ctl_MgrIf::Instance()->saveScreenShot(cleosFile.toUtf8().constData()), int(CPF_OK));
            cm().waitForSave();
            QVERIFY2(cleosFile.startsWith(kPatients + QStringLiteral("/cleo/")), qPrintable(cleosFile));
            QVERIFY(QFileInfo::exists(DeviceRoot::path(cleosFile)));
        }
        startExamOf(m_kalle);
        if (QTest::currentTestFailed())
            return;
        const QString kallesFile = hold(holding);
        if (QTest::currentTestFailed())
            return;
        const qsizetype savesBefore = cm().savePaths().size();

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
        } else if (road.startsWith(QLatin1String("cleo's tag"))) {
            // A tag read, as the reader's daemon hands it to the window.
            MainWindow::Instance()->newRfidTag(kCleosTag);
            drainEvents();
            drainDeletes();
            QCOMPARE(Settings::value(S::PATIENT_NAME).toString(), QStringLiteral("cleo"));
            if (road == QLatin1String("cleo's tag, kalle deleted")) {
                PatientDelete gone(m_kalle);
                QVERIFY2(!gone.hasError(), qPrintable(gone.error()));
            }
        } else if (road == QLatin1String("cleo in its place")) {
            startCleosExam();
            if (QTest::currentTestFailed())
                return;
        }
        if (!road.contains(QLatin1String("cleo")))
            QCOMPARE(Settings::value(S::PATIENT_NAME).toString(), QString());
        // What the unit answered to the end is in; the keys after it run as
        // the other rows' do.
        QVERIFY(awaitPushes(m_unit));
        cm().setPushAfterSet(false);
        nothingOfTheExamStands();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(cm().savePaths().size(), savesBefore);
        // The unit answers again that a save has ended: cleo's image is
        // saved next.
        letSavesEnd();

        // The work of the vet that was dropped, named once.
        const QHash<QString, QString> work{
            {QStringLiteral("report"), QStringLiteral("the report's text")},
            {QStringLiteral("recording"), QStringLiteral("the clip being recorded")},
            {QStringLiteral("recording, restart on"), QStringLiteral("the clip being recorded")},
            {QStringLiteral("restart pending"), QStringLiteral("the recorded clip")},
            {QStringLiteral("picture in the save dialog"), QStringLiteral("the picture to be saved")},
            {QStringLiteral("clip in the save dialog"), QStringLiteral("the recorded clip")},
        };
        QStringList dropped;
        if (work.contains(holding))
            dropped << droppedFromKalle(work.value(holding));
        QCOMPARE(messageTexts(QStringLiteral("WARNING!")), dropped);
        if (!dropped.isEmpty()) {
            const QString name = QString(holding).remove(QLatin1Char(',')).replace(QLatin1Char(' '), QLatin1Char('-'));
            QVERIFY(savePicture(screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR),
                QStringLiteral("exam-ended-not-saved-") + name));
            QCOMPARE(bar()->ActiveHandler()->getButtonName(0), QStringLiteral("OK"));
            keypadKey(Qt::Key_F1);
            drainDeletes();
            QCOMPARE(messageTexts(QStringLiteral("WARNING!")), QStringList());
        }

        if (holding == QLatin1String("usb clearing")) {
            // The question asked for kalle still names kalle, and Yes clears
            // kalle's files, not those of cleo, who is current now; kalle
            // deleted since, it clears nothing and says why.
            QCOMPARE(messageTexts(kSure), QStringList{QStringLiteral("Really clear patient 'kalle'' internal storage?")});
            keypadKey(Qt::Key_F1); // Yes, in the first slot on both layouts
            drainDeletes();
            drainEvents();
            QVERIFY2(QFileInfo::exists(DeviceRoot::path(cleosFile)), qPrintable(cleosFile));
            if (road == QLatin1String("cleo's tag, kalle deleted")) {
                QVERIFY2(QFileInfo::exists(DeviceRoot::path(kallesFile)), qPrintable(kallesFile));
                QCOMPARE(messageTexts(QStringLiteral("Success!")), QStringList());
                QCOMPARE(messageTexts(QStringLiteral("ERROR!")),
                    QStringList{QStringLiteral("Patient 'kalle' no longer exists.\n\nNo files were deleted.")});
            } else {
                QVERIFY2(!QFileInfo::exists(DeviceRoot::path(kallesFile)), qPrintable(kallesFile));
                QCOMPARE(messageTexts(QStringLiteral("Success!")),
                    QStringList{QStringLiteral("All internal files deleted for patient 'kalle'")});
            }
            bar()->DeleteHandlers<MessageDialog>();
            drainDeletes();
        }

        if (road.contains(QLatin1String("cleo"))) {
            if (road == QLatin1String("End Exam, then cleo"))
                startCleosExam();
            if (QTest::currentTestFailed())
                return;
            nothingOfTheExamStands();
            const QString saved = saveOnKeypad(m_unit);
            QVERIFY2(saved.startsWith(kPatients + QStringLiteral("/cleo/")), qPrintable(saved));
            QVERIFY2(saved.endsWith(QLatin1String(".jpg")), qPrintable(saved));
            QCOMPARE(recordedPatient(saved), (QStringList{QStringLiteral("cleo"), QStringLiteral("schwarz")}));
            // One file, the picture of live scanning: no clip, no report.
            QCOMPARE(cm().savePaths().size(), savesBefore + 1);
            QVERIFY(!frozenOnTheUnit());
            QCOMPARE(cm().value(S::SAVED_AS_FULLSCREEN).toLower(), QByteArray("false"));
        }
        QVERIFY(savePicture(screenWithImageArea(MainWindow::Instance()), QStringLiteral(SCREENS_DIR),
            QStringLiteral("exam-ended-live")));
    }

    // Kalle's exam recording; Patient, Create, "End current exam?" Yes: the
    // message naming the dropped clip is where the vet looks, on top of the
    // Create form with the keys; its OK leaves the form on top, the focus
    // in its Patient field, where the keypad types.
    void theDroppedWorkIsShownOverTheCreateForm()
    {
        startExamOf(m_kalle);
        if (QTest::currentTestFailed())
            return;
        hold(QStringLiteral("recording"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(openSearch());
        pressAndConfirm(QStringLiteral("Create"), QStringLiteral("End Exam?"));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(Settings::value(S::PATIENT_NAME).toString(), QString());
        QVERIFY(awaitPushes(m_unit));
        nothingOfTheExamStands();
        auto *message = dynamic_cast<MessageDialog *>(bar()->ActiveHandler());
        QVERIFY2(message, qPrintable(stackAndFocus()));
        QCOMPARE(messageTexts(QStringLiteral("WARNING!")),
            QStringList{QStringLiteral("The exam of 'kalle' ended. Not saved:\n\nthe clip being recorded")});
        QCOMPARE(message->title(), QStringLiteral("WARNING!"));
        QCOMPARE(message->getButtonName(0), QStringLiteral("OK"));
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), message->dialogWindow()->windowHandle(), kWaitMs);
        QVERIFY(bar()->AlreadyThere<CreatePatientDialog>());
        QVERIFY(savePicture(screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR),
            QStringLiteral("exam-ended-over-create-form")));

        keypadKey(Qt::Key_F1); // OK
        QCOMPARE(messageTexts(QStringLiteral("WARNING!")), QStringList());
        auto *form = dynamic_cast<CreatePatientDialog *>(bar()->ActiveHandler());
        QVERIFY2(form, qPrintable(stackAndFocus()));
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), form->patientField()->lineEdit(), kWaitMs);
        type(QStringLiteral("luna"));
        QCOMPARE(form->patientText(), QStringLiteral("luna"));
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
    // measured, or a clip of it being recorded; the next animal of the
    // session takes over (N, or a tag read): the picture goes live and its
    // distance with it, the recording stops, and the message of the clip
    // names the animal whose exam ended by its ID, as the top bar named it.
    void theNextAnimalStartsOnALiveImage_data()
    {
        QTest::addColumn<QByteArray>("workflow");
        QTest::addColumn<QString>("holding");
        // Each row's animals have IDs of their own: the herd's session keeps
        // the IDs accepted under its name while the unit runs.
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("next");
        QTest::newRow("carcass N") << QByteArray("Carcass") << "distance"
                                   << "276098106234561"
                                   << "276098106234562";
        QTest::newRow("repro tag") << QByteArray("Repro") << "distance"
                                   << "276098106234561"
                                   << "276098106234562";
        QTest::newRow("carcass N, recording") << QByteArray("Carcass") << "recording"
                                              << "276098106234563"
                                              << "276098106234564";
        QTest::newRow("repro tag, recording") << QByteArray("Repro") << "recording"
                                              << "276098106234563"
                                              << "276098106234564";
    }
    void theNextAnimalStartsOnALiveImage()
    {
        QFETCH(QByteArray, workflow);
        QFETCH(QString, holding);
        QFETCH(QString, first);
        QFETCH(QString, next);
        const bool carcass = workflow == "Carcass";
        QVERIFY(switchWorkflow(m_unit, workflow));
        acceptAnimal(carcass, first);
        if (QTest::currentTestFailed())
            return;
        if (holding == QLatin1String("recording")) {
            keypadKey(K::Key_Record);
            QVERIFY(SideBar::Instance()->isRecording());
        } else {
            freezeAndDraw(true);
        }
        if (QTest::currentTestFailed())
            return;
        acceptAnimal(carcass, next);
        if (QTest::currentTestFailed())
            return;
        nothingOfTheExamStands();
        QStringList dropped;
        if (holding == QLatin1String("recording")) {
            // The Return that accepts the next animal in its line of the
            // workflow's dialog does not go on to the message the
            // acceptance has just opened.
            dropped << QStringLiteral("The exam of '%1' ended. Not saved:\n\nthe clip being recorded").arg(first);
        }
        QCOMPARE(messageTexts(QStringLiteral("WARNING!")), dropped);
    }

    // What is not the exam's stays when it ends, as it stood, and nothing of
    // it is named as dropped: the setup menu (settings), the progress of a
    // save of kalle's picture that the unit is still writing (the save goes
    // on, into kalle's folder, with kalle's record), and the export dialog
    // opened for a file of kalle's.
    void whatIsNotTheExamsStaysAtItsEnd_data()
    {
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("road");
        QTest::newRow("setup menu, End Exam") << "setup menu"
                                              << "End Exam";
        QTest::newRow("setup menu, cleo's tag") << "setup menu"
                                                << "cleo's tag";
        // The progress and the export dialog keep the Patient key from
        // opening the search: a tag read is the end that reaches them.
        QTest::newRow("progress of a save, cleo's tag") << "progress of a save"
                                                        << "cleo's tag";
        QTest::newRow("export dialog, cleo's tag") << "export dialog"
                                                   << "cleo's tag";
    }
    void whatIsNotTheExamsStaysAtItsEnd()
    {
        QFETCH(QString, kept);
        QFETCH(QString, road);
        startExamOnKeypad(m_kalle);
        if (QTest::currentTestFailed())
            return;
        QPointer<MenuButtonHandler> standing;
        QString saving;
        if (kept == QLatin1String("setup menu")) {
            keypadKey(K::Key_Super);
            QVERIFY(pressSoftKey(QStringLiteral("Setup")));
            standing = dynamic_cast<SetupMenu *>(bar()->ActiveHandler());
        } else if (kept == QLatin1String("progress of a save")) {
            holdSavesShortOfTheirEnd();
            keypadKey(K::Key_Save);
            QVERIFY(bar()->AlreadyThere<SaveFileDialog>());
            QVERIFY(pressSoftKey(QStringLiteral("Save")));
            standing = dynamic_cast<ProcessingDialog *>(bar()->ActiveHandler());
            saving = QString::fromUtf8(cm().lastSavePath());
            QVERIFY2(saving.startsWith(kPatients + QStringLiteral("/kalle/")), qPrintable(saving));
        } else {
            QVERIFY(push(S::PACS_UPLOAD, "On"));
            const QString kallesFile = saveOnKeypad(m_unit);
            QVERIFY2(kallesFile.startsWith(kPatients + QStringLiteral("/kalle/")), qPrintable(kallesFile));
            keypadKey(K::Key_Review);
            auto *browser = dynamic_cast<LoadFileDialog *>(bar()->ActiveHandler());
            QVERIFY(browser);
            FileSystemField *files = browser->fileField();
            for (int i = 0; i < 8 && files->currentFile() != kallesFile; ++i)
                keypadKey(Qt::Key_Down);
            QCOMPARE(files->currentFile(), kallesFile);
            QVERIFY(pressSoftKey(QStringLiteral("Export")));
            standing = dynamic_cast<FileExportManager *>(bar()->ActiveHandler());
        }
        QVERIFY2(standing, qPrintable(stackAndFocus()));

        if (road == QLatin1String("End Exam")) {
            QVERIFY(openSearch());
            pressAndConfirm(QStringLiteral("End Exam"), QStringLiteral("End Exam?"));
            QCOMPARE(Settings::value(S::PATIENT_KEY).toString(), QString());
        } else {
            // A tag read, as the reader's daemon hands it to the window.
            MainWindow::Instance()->newRfidTag(kCleosTag);
            drainEvents();
            drainDeletes();
            QCOMPARE(Settings::value(S::PATIENT_NAME).toString(), QStringLiteral("cleo"));
        }
        QVERIFY2(standing && bar()->ActiveHandler() == standing.data(), qPrintable(stackAndFocus()));
        QCOMPARE(messageTexts(QStringLiteral("WARNING!")), QStringList());

        if (kept == QLatin1String("progress of a save")) {
            letSavesEnd();
            QTRY_VERIFY_WITH_TIMEOUT(!standing, kWaitMs);
            cm().waitForSave();
            QVERIFY2(QFileInfo::exists(DeviceRoot::path(saving)), qPrintable(saving));
            QCOMPARE(recordedPatient(saving), (QStringList{QStringLiteral("kalle"), QStringLiteral("weber")}));
        }
    }

    // A carcass animal accepted and the Exam Type menu opened from the home
    // menu; then an exam type chosen there, on which the unit makes no
    // workflow active, or the animal's picture frozen and measured over the
    // menu before the unit makes none active: the animal's exam ends with
    // its session and its picture goes live without its distance, while
    // the Exam Type menu, the road by which the exam changed, stays on top.
    void theExamTypeMenuStaysAsTheWorkflowGoesOff_data()
    {
        QTest::addColumn<bool>("frozen");
        QTest::addColumn<QString>("id");
        QTest::newRow("an exam type chosen") << false << "276098106234581";
        QTest::newRow("the animal's picture frozen over it") << true << "276098106234582";
    }
    void theExamTypeMenuStaysAsTheWorkflowGoesOff()
    {
        QFETCH(bool, frozen);
        QFETCH(QString, id);
        QVERIFY(switchWorkflow(m_unit, "Carcass"));
        acceptAnimal(true, id);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(pressSoftKey(QStringLiteral("Exam Type")));
        const QPointer<ExamTypeMenu> menu = dynamic_cast<ExamTypeMenu *>(bar()->ActiveHandler());
        QVERIFY(menu);
        if (frozen) {
            freezeAndDraw(true);
            if (QTest::currentTestFailed())
                return;
        } else {
            m_unit.sync();
            m_unit.clearReceived();
            QVERIFY(pressSoftKey(QStringLiteral("Cardiac")));
            m_unit.sync();
            QCOMPARE(m_unit.writtenValues(S::EXAM_TYPE_INDEX), QList<QByteArray>{"2"});
        }
        QVERIFY(switchWorkflow(m_unit, QByteArray()));
        drainDeletes();
        QCOMPARE(SaveTarget::session(), QString());
        QVERIFY2(menu && bar()->ActiveHandler() == menu.data(), qPrintable(stackAndFocus()));
        nothingOfTheExamStands();
    }

    // A menu and a dialog that say nothing of the exam, as one added later
    // would: they go with kalle's exam, the home menu stays.
    void aHandlerThatSaysNothingGoesWithItsExam()
    {
        startExamOnKeypad(m_kalle);
        if (QTest::currentTestFailed())
            return;
        auto *menu = new RecordingMenu({QStringLiteral("One")}, true);
        QVERIFY(menu->Install(-1, false));
        auto *dialog = new SmartDialog(QStringLiteral("Later"), DialogField::OPAQUE, false, true);
        QVERIFY(dialog->Install(-1, true));
        const QPointer<MenuButtonHandler> menuGuard(menu);
        const QPointer<MenuButtonHandler> dialogGuard(dialog);
        MainWindow::Instance()->newRfidTag(kCleosTag);
        drainEvents();
        drainDeletes();
        QCOMPARE(Settings::value(S::PATIENT_NAME).toString(), QStringLiteral("cleo"));
        QVERIFY(!menuGuard);
        QVERIFY(!dialogGuard);
        QVERIFY(dynamic_cast<HomeMenu *>(bar()->ActiveHandler()));
    }

    // A carcass animal's picture frozen and measured, or a clip of it being
    // recorded, then the workflow switched off (the exam type changed: the
    // unit makes no workflow active): the animal's exam ends with its
    // session, so the picture goes live and its distance with it, or the
    // recording stops and the message of its clip names the animal's exam
    // by the animal's ID, as the top bar named it; the pet whose exam
    // starts next on the keypad is saved live, the pet's alone.
    void aWorkflowSwitchedOffEndsItsAnimalsPicture_data()
    {
        QTest::addColumn<QString>("holding");
        // Each row's animal has an ID of its own: the herd's session keeps
        // the IDs accepted under its name while the unit runs.
        QTest::addColumn<QString>("id");
        QTest::newRow("distance") << "distance"
                                  << "276098106234571";
        QTest::newRow("recording") << "recording"
                                   << "276098106234572";
    }
    void aWorkflowSwitchedOffEndsItsAnimalsPicture()
    {
        QFETCH(QString, holding);
        QFETCH(QString, id);
        QVERIFY(switchWorkflow(m_unit, "Carcass"));
        acceptAnimal(true, id);
        if (QTest::currentTestFailed())
            return;
        const bool recording = holding == QLatin1String("recording");
        if (recording) {
            keypadKey(K::Key_Record);
            QVERIFY(SideBar::Instance()->isRecording());
        } else {
            freezeAndDraw(true);
        }
        if (QTest::currentTestFailed())
            return;
        QVERIFY(switchWorkflow(m_unit, QByteArray()));
        drainDeletes();
        QCOMPARE(SaveTarget::session(), QString());
        nothingOfTheExamStands();
        if (QTest::currentTestFailed())
            return;
        QStringList dropped;
        if (recording)
            dropped << QStringLiteral("The exam of '%1' ended. Not saved:\n\nthe clip being recorded").arg(id);
        QCOMPARE(messageTexts(QStringLiteral("WARNING!")), dropped);
        if (recording) {
            keypadKey(Qt::Key_F1); // OK
            QCOMPARE(messageTexts(QStringLiteral("WARNING!")), QStringList());
        }

        startExamOnKeypad(m_kalle);
        if (QTest::currentTestFailed())
            return;
        nothingOfTheExamStands();
        const QString saved = saveOnKeypad(m_unit);
        QVERIFY2(saved.startsWith(kPatients + QStringLiteral("/kalle/")), qPrintable(saved));
        QCOMPARE(recordedPatient(saved), (QStringList{QStringLiteral("kalle"), QStringLiteral("weber")}));
        QVERIFY(!frozenOnTheUnit());
    }
};

VELTRIN_MODEL_SCREEN_TEST_MAIN(TestFrozenExam, VeltrinApplication)

#include "tst_frozenexam.moc"
