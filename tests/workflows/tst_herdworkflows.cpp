// The reproduction and carcass-merit workflows on the screen: the registry
// choosing between the three workflows, classifying an animal into images,
// clips and the results file, the carcass images and N's check, both entry
// dialogs and their setup dialogs, and the side panels.

#include "Catchup.h"
#include "ShortReplyWait.h"
#include "FrontEndTest.h"
#include "MainWindowStart.h"

#include "ButtonBar.h"
#include "CarcassMeritDialog.h"
#include "CarcassWorkflow.h"
#include "DeviceRoot.h"
#include "HelpDialog.h"
#include "HelpPages.h"
#include "KeyContainer.h"
#include "KeyModes.h"
#include "LineEditField.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "PatientQuery.h"
#include "ProcessingDialog.h"
#include "ReproWorkflow.h"
#include "ReproWorkflowDialog.h"
#include "SaveTarget.h"
#include "Settings.h"
#include "SheepWorkflow.h"
#include "Veltrin.h"
#include "VeltrinApplication.h"
#include "VideoPane.h"
#include "WorkflowStatusLabel.h"
#include "WorkflowWidget.h"
#include "Workflows.h"
#include "mainwindow.h"

#include <optional>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractButton>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

using S = Cfg_Settings;
using T = Ctl_MsgTypes;

namespace {
// A path on the device, not on the computer that runs the tests. It goes through DeviceRoot::path
// before a file is touched, and init removes this tree so that a test sees just the files it
// caused.
const QString kPatients = QStringLiteral("/home/root/veltrin_data/Patients");

// A file that is missing or can't be opened gives an empty array, the same as an empty file. The
// checks built on it (isJpeg, isMp4, startsWith) then fail as ordinary comparisons.
QByteArray readDevice(const QString &devicePath)
{
    QFile file(DeviceRoot::path(devicePath));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Looks at the first three bytes: the JPEG start marker FF D8 and the FF that opens the next
// marker. It tells a picture from a clip or an empty file, not whether the picture decodes.
bool isJpeg(const QByteArray &bytes)
{
    return bytes.startsWith("\xff\xd8\xff");
}

// An MP4 file opens with a four-byte box length followed by the box type, so the text sits at
// offset 4. With fewer bytes mid returns a shorter or empty array and the answer is false.
bool isMp4(const QByteArray &bytes)
{
    return bytes.mid(4, 4) == "ftyp";
}

// Turns the names used in the registry's data rows into setting ids. A row that names a further
// setting needs an entry in this map, since an unknown name gives INVALID.
S::SettingId settingNamed(const QString &name)
{
    static const QMap<QString, S::SettingId> ids{{"SUPPORTED_WORKFLOWS", S::SUPPORTED_WORKFLOWS},
        {"ACTIVE_WORKFLOW", S::ACTIVE_WORKFLOW}, {"REPRO_WORKFLOW_ENABLED", S::REPRO_WORKFLOW_ENABLED}};
    return ids.value(name, S::INVALID);
}

// The column line of the results file, compared byte for byte. The rows checked below have the
// same seven columns, with an empty one where the animal has no second tag.
const QByteArray kReproHeader = "Time,Animal ID,Second Tag,Status,Image #,Animal Count,Image Filename\n";
} // namespace

// One simulated unit and one main window serve the whole run, so settings, used IDs and stored
// files would carry over from test to test. init brings them back to a known state and cleanup
// closes the dialogs. What init doesn't reset, such as the view mode or pushed limits, a test has
// to put back itself.
class TestHerdWorkflows : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    // These pointers are filled once in initTestCase and used by the tests without further checks,
    // which is why initTestCase insists that they are not null.
    MainWindow *m_window = nullptr;
    Workflows *m_registry = nullptr;
    ReproWorkflow *m_repro = nullptr;
    CarcassWorkflow *m_carcass = nullptr;

    sim::ControlManagerSim &cm() { return m_unit.controlManager(); }
    // The folder of a session is named after the session and then the system start time. The start
    // time is read at each call, so the path follows the setting's present value. The result is a
    // device path and still needs DeviceRoot::path.
    QString folder(const QString &session) const
    {
        return kPatients + QLatin1Char('/') + session + QLatin1Char('/')
            + Settings::value(S::SYSTEM_START_TIME).toString();
    }
    // Sends the key and then lets its consequences finish: first the pending deletions, then the
    // pending events. A test can look for an opened or closed dialog right after it.
    void press(int key, const QString &text = QString())
    {
        pressKey(key, text);
        drainDeletes();
        drainEvents();
    }
    // Changes a setting from the unit's side instead of writing it locally. QVERIFY in a helper
    // returns from the helper alone, so after a failed push the test is marked as failed but its
    // next lines still run.
    void push(S::SettingId id, const QByteArray &value) { QVERIFY(m_unit.pushChange(id, value)); }
    // Repro becomes current through its own option together with its place in the supported list;
    // ACTIVE_WORKFLOW stays empty as init left it. The wait at the end matters because the tests
    // press keys that the current workflow must handle.
    void switchRepro()
    {
        push(S::REPRO_WORKFLOW_ENABLED, "On");
        push(S::SUPPORTED_WORKFLOWS, "Carcass,Repro");
        QTRY_COMPARE(m_registry->getCurrentWorkflow(), m_repro);
    }
    // Carcass has to be named in ACTIVE_WORKFLOW, as being supported does not select it. The repro
    // option is still off from init, so the supported list with Repro in it doesn't make that one
    // current first.
    void switchCarcass()
    {
        push(S::SUPPORTED_WORKFLOWS, "Carcass,Repro");
        push(S::ACTIVE_WORKFLOW, "Carcass");
        QTRY_COMPARE(m_registry->getCurrentWorkflow(), m_carcass);
    }
    // Makes an animal current by its settings, past the entry dialogs. Nothing is checked for a
    // used ID and no counts are started, so a test that depends on counts pushes them itself.
    void animal(const QByteArray &session, const QByteArray &id)
    {
        push(S::CARCASS_SCAN_SESSION, session);
        push(S::PATIENT_DIRECTORY, session);
        push(S::PATIENT_ID, id);
    }
    // Finds the value label of a side panel row by the text of its caption. An empty caption is a
    // valid search and finds the weight row. The rows are expected to have an item in the label
    // column, since it is used without a null check.
    WorkflowStatusLabel *row(BaseWorkflow *workflow, const QString &caption)
    {
        auto *form = workflow->getSideBarWidget()->findChild<QFormLayout *>();
        for (int i = 0; form && i < form->rowCount(); ++i) {
            auto *name = qobject_cast<QLabel *>(form->itemAt(i, QFormLayout::LabelRole)->widget());
            if (name && name->text() == caption)
                return qobject_cast<WorkflowStatusLabel *>(form->itemAt(i, QFormLayout::FieldRole)->widget());
        }
        // No form, or no row with this caption. Most callers use the result directly, so a caption
        // must match the panel's text exactly.
        return nullptr;
    }
    // The save runs apart from the key press, so the wait has to come first; otherwise the path
    // could still be that of an earlier save. The folder is cut off because the tests check it by
    // reading the file.
    QString savedName()
    {
        cm().waitForSave();
        return QFileInfo(QString::fromUtf8(cm().lastSavePath())).fileName();
    }
    // Answers the next blocking question with yes or no; its texts land in asked.
    // Answers the question the next key raises, from within its modal loop.
    // The caller deletes the poll once the key is handled, so that a key
    // that raises none leaves no poll behind for a later question.
    QTimer *answerQuestion(bool yes, QStringList *asked)
    {
        // The poll keeps a plain pointer to the caller's list, so the list must outlive it. The
        // caller gets that by declaring the list before the smart pointer that holds the poll.
        // Being a child of the test object does no harm, as a deleted child leaves its parent.
        auto *poll = new QTimer(this);
        // The key press doesn't return while the question is open, so the answer has to come from
        // a timer that fires inside the question's own event loop.
        connect(poll, &QTimer::timeout, this, [poll, yes, asked] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // The question is not up yet; the next tick looks again.
            if (!box)
                return;
            *asked << box->text() << box->informativeText();
            // Stopped before the click, so that one poll answers one question and the list holds
            // exactly its two texts.
            poll->stop();
            box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        poll->start(10);
        return poll;
    }
    // The 250 ms progress after a class key swallows keys while it is up.
    void waitForProcessing()
    {
        // Waits until the progress is gone, then makes the main window active again, so that the
        // next key goes to the workflow.
        QTRY_VERIFY(!bar()->AlreadyThere<ProcessingDialog>());
        QVERIFY(showActive(m_window));
    }
    // Hands the key straight to the workflow and tells whether it kept it. The window and the
    // registry are bypassed, so the workflow need not be the current one.
    bool consumed(BaseWorkflow *workflow, int key)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        return workflow->handleKeyEvent(&event);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The simulated unit has to run before the window is started, and the workflows are looked
        // up after it because they are found among the window's children.
        QVERIFY(m_unit.start());
        m_window = startMainWindow();
        QVERIFY(m_window);
        m_registry = m_window->findChild<Workflows *>();
        m_repro = m_window->findChild<ReproWorkflow *>();
        m_carcass = m_window->findChild<CarcassWorkflow *>();
        QVERIFY(m_registry && m_repro && m_carcass);
        // The ids are fixed here because the registry's data rows refer to the workflows by
        // number: 0 repro, 1 carcass, 2 sheep.
        QCOMPARE(m_repro->getId(), 0);
        QCOMPARE(m_carcass->getId(), 1);
        QCOMPARE(m_window->findChild<SheepWorkflow *>()->getId(), 2);
    }

    void init()
    {
        // Runs before each test and before each data row. The workflows are switched off first and
        // the wait confirms it, so the settings reset below are not handled by a workflow left
        // from the previous test.
        push(S::SUPPORTED_WORKFLOWS, "");
        push(S::ACTIVE_WORKFLOW, "");
        push(S::REPRO_WORKFLOW_ENABLED, "Off");
        QTRY_COMPARE(m_registry->getCurrentWorkflow(), nullptr);
        animal("", "");
        push(S::SCANNING_FROZEN, "0");
        push(S::REPRO_IMG_VIDEO, "Image");
        push(S::SECOND_TAG_ENABLED, "Off");
        push(S::CARCASS_SAVE_BUTTON_ENABLE, "Off");
        push(S::CARCASS_MERIT_FILE_DELIMITER, ".");
        push(S::CARCASS_MERIT_REQUIRED_WEIGHT, "No");
        // The tests compare absolute numbers, such as image 1 of animal 1 in a results row, so
        // these counters must start at 0. The carcass counts for R, U and P are not among them;
        // tests that rely on them push their own.
        for (S::SettingId id : {S::REPRO_WORKFLOW_G2_NUMBER, S::REPRO_WORKFLOW_IMAGE_NUMBER, S::CARCASS_MERIT_ANIMAL_COUNT})
            push(id, "0");
        // Faults and request handlers set by a test stay in the simulator until they are taken
        // back, so this is done here and not left to the test that set them.
        cm().setSaveFault(sim::ControlManagerSim::SaveFault::None);
        cm().setHandler(T::CTL_MSG_RECORD_START, nullptr);
        cm().setHandler(T::CTL_MSG_RECORD_STOP, nullptr);
        // These lists are static and outlive the dialogs, so an ID accepted in one test would be
        // refused as already in use in the next.
        ReproWorkflowDialog::usedPatientIDs.clear();
        CarcassMeritDialog::usedPatientIDs.clear();
        QDir(DeviceRoot::path(kPatients)).removeRecursively();
        // Puts a value in place that is not the error sound, so that a later comparison with
        // AUDIO_ERROR shows a beep of this test.
        VeltrinApplication::clearAudio(AUDIO_INVALID);
        QVERIFY(showActive(m_window));
    }

    void cleanup()
    {
        // Runs after a failed test too. A dialog left open would take the keys of the next test,
        // so the dialogs are removed and their deletion is carried out before it starts.
        bar()->DeleteHandlers<SmartDialog>(true);
        drainDeletes();
        drainEvents();
        // The key modes are shared by the whole program, so caps would otherwise carry over into
        // the next test's typing.
        KeyModes::shared().setCaps(false);
    }

    // ---- The registry ----

    void theRegistryChoosesTheCurrentWorkflow_data()
    {
        // The steps are settings in the form NAME=value, pushed in this order. The second column
        // is the id of the workflow that must be current at the end, with -1 for none. The third
        // lists the ids announced on the way, so a needless or missing announcement shows up as
        // well.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("announced");
        const QString on = "REPRO_WORKFLOW_ENABLED=On";
        QTest::newRow("repro on by its option") << QStringList{on, "SUPPORTED_WORKFLOWS=Carcass,Repro"} << 0 << "0";
        // The option's value is accepted in lower case here, whereas a workflow's name is not, as
        // the row with sheep in lower case shows.
        QTest::newRow("option off again") << QStringList{on, "SUPPORTED_WORKFLOWS=Carcass,Repro",
            "REPRO_WORKFLOW_ENABLED=off"} << -1 << "0,-1";
        QTest::newRow("option on, not supported") << QStringList{on, "SUPPORTED_WORKFLOWS=Carcass"} << -1 << "";
        QTest::newRow("supported, option off") << QStringList{"SUPPORTED_WORKFLOWS=Carcass,Repro"} << -1 << "";
        // The expected 0,2 has no -1 between the two ids: the registry goes from repro straight to
        // sheep.
        QTest::newRow("sheep takes over without a gap")
            << QStringList{on, "SUPPORTED_WORKFLOWS=Carcass,Repro,Sheep", "ACTIVE_WORKFLOW=Sheep"} << 2 << "0,2";
        QTest::newRow("a name in lower case") << QStringList{"SUPPORTED_WORKFLOWS=Sheep", "ACTIVE_WORKFLOW=sheep"} << -1
                                              << "";
        // Clearing ACTIVE_WORKFLOW does not end the workflow while it is still in the supported
        // list, and there is no second announcement.
        QTest::newRow("empty active keeps a supported one")
            << QStringList{"SUPPORTED_WORKFLOWS=Carcass", "ACTIVE_WORKFLOW=Carcass", "ACTIVE_WORKFLOW="} << 1 << "1";
        // Here the supported list drops the running workflow. ACTIVE_WORKFLOW still says Sheep,
        // yet the current one becomes none and -1 is announced.
        QTest::newRow("no longer supported")
            << QStringList{"SUPPORTED_WORKFLOWS=Sheep", "ACTIVE_WORKFLOW=Sheep", "SUPPORTED_WORKFLOWS=Repro,Carcass"}
            << -1 << "2,-1";
        // A name in ACTIVE_WORKFLOW is followed even when the supported list lacks it. The row
        // before shows the other order, where removing a running workflow from the list does end
        // it.
        QTest::newRow("active outside the supported list")
            << QStringList{"SUPPORTED_WORKFLOWS=Repro", "ACTIVE_WORKFLOW=Carcass"} << 1 << "1";
        // Naming Repro as active is enough by itself; the option matters for the choice that is
        // made without a name.
        QTest::newRow("active repro while its option is off")
            << QStringList{"SUPPORTED_WORKFLOWS=Repro", "ACTIVE_WORKFLOW=Repro"} << 0 << "0";
    }
    void theRegistryChoosesTheCurrentWorkflow()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, current);
        QFETCH(QString, announced);
        // The spy starts after init has switched everything off, so that reset is not among the
        // recorded announcements.
        QSignalSpy activated(m_registry, &Workflows::workflowActivated);
        for (const QString &step : steps) {
            // Split at the first equals sign. A step such as "ACTIVE_WORKFLOW=" gives an empty
            // value, which is a case of its own in the rows.
            const qsizetype eq = step.indexOf('=');
            push(settingNamed(step.left(eq)), step.mid(eq + 1).toUtf8());
        }
        drainDeletes();
        drainEvents();
        QStringList ids;
        for (const QList<QVariant> &signal : activated)
            ids << QString::number(signal.at(0).toInt());
        QCOMPARE(ids.join(','), announced);
        BaseWorkflow *expected = current < 0 ? nullptr : m_registry->findChildren<BaseWorkflow *>().value(current);
        // The position among the children need not equal the id, so the workflow is looked up by
        // getId. For -1 the expected pointer stays null, and the loop at the end then demands that
        // no workflow is enabled.
        if (current >= 0) {
            for (BaseWorkflow *workflow : m_registry->findChildren<BaseWorkflow *>())
                if (workflow->getId() == current)
                    expected = workflow;
        }
        QCOMPARE(m_registry->getCurrentWorkflow(), expected);
        // Every enabled workflow is the current one.
        for (BaseWorkflow *workflow : m_registry->findChildren<BaseWorkflow *>())
            QCOMPARE(workflow->isEnabled(), workflow == expected);
    }

    // ---- Classifying an animal ----

    void aClassKeyStoresAnImageAndARow()
    {
        // An animal count of 1 is pushed so that it can be told apart in the results row from the
        // empty second tag and the image's file name. The key 2 stands for the class Group 2.
        switchRepro();
        animal("Herd 1", "123");
        push(S::CLINIC_NAME, "Vet Clinic");
        push(S::CARCASS_MERIT_ANIMAL_COUNT, "1");
        press(Qt::Key_2, "2");
        // The name is made of the animal's ID, the class name and a 0. That 0 is neither the image
        // number nor the animal count, as both are 1 here and the second image below keeps it.
        QCOMPARE(savedName(), QStringLiteral("123_Group 2_0.jpg"));
        const QString dir = folder("Herd 1");
        QVERIFY(isJpeg(readDevice(dir + "/123_Group 2_0.jpg")));
        // The title block has the heading, a line with clinic, start time and session, an empty
        // line and the column names. The start time is taken from the setting, the same one that
        // names the folder.
        const QByteArray title = "ZOL Repro Workflow Results\nVet Clinic," + Settings::value(S::SYSTEM_START_TIME).toByteArray()
            + ",Herd 1\n\n" + kReproHeader;
        QByteArray file = readDevice(dir + "/Herd 1.csv");
        QVERIFY2(file.startsWith(title), file.constData());
        // The time of day can't be foreseen, so it is matched by its pattern alone. The rest is
        // exact: ID 123, no second tag, the class, image 1, animal 1 and the file name. The
        // anchors also make sure that there is one single row.
        QVERIFY2(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d,123,,Group 2,1,1,123_Group 2_0.jpg\n$")
                     .match(QString::fromUtf8(file.mid(title.size())))
                     .hasMatch(),
            file.constData());
        QCOMPARE(row(m_repro, "G2")->text(), QStringLiteral("1"));

        // The same animal and class again: the first image stays.
        waitForProcessing();
        // The name is already taken, so the new image gets _2 at the end. A save that reused the
        // first name would lose a picture the results file still refers to.
        press(Qt::Key_2, "2");
        QCOMPARE(savedName(), QStringLiteral("123_Group 2_0_2.jpg"));
        QVERIFY(isJpeg(readDevice(dir + "/123_Group 2_0.jpg")));
        file = readDevice(dir + "/Herd 1.csv");
        // The second row is appended: the heading is still there once, and the image number goes
        // from 1 to 2 while the animal count stays at 1.
        QCOMPARE(file.count("ZOL Repro"), 1);
        QVERIFY(file.endsWith(",Group 2,2,1,123_Group 2_0_2.jpg\n"));
        QCOMPARE(row(m_repro, "G2")->text(), QStringLiteral("2"));
        QVERIFY(savePicture(screenPicture(m_window), QStringLiteral(SCREENS_DIR), QStringLiteral("repro-panel")));
    }

    // A clip is saved whenever the unit may have recorded it: a record start
    // or stop whose answer comes late does not lose it. Only a refused
    // recording (nothing recorded) or a failed save is reported.
    void aFrozenImageGivesAClip_data()
    {
        // A row has at most one disturbance. The two rows with a late answer expect a saved clip,
        // because a missing answer doesn't mean that the unit didn't record.
        QTest::addColumn<int>("unanswered"); // the request whose answer comes too late; 0 none
        QTest::addColumn<bool>("refuseRecording");
        QTest::addColumn<bool>("refuseSave");
        QTest::addColumn<bool>("saved");
        QTest::newRow("recorded") << 0 << false << false << true;
        QTest::newRow("recording refused") << 0 << true << false << false;
        QTest::newRow("record stop answered late") << int(T::CTL_MSG_RECORD_STOP) << false << false << true;
        QTest::newRow("record start answered late") << int(T::CTL_MSG_RECORD_START) << false << false << true;
        QTest::newRow("save refused") << 0 << false << true << false;
    }
    void aFrozenImageGivesAClip()
    {
        QFETCH(int, unanswered);
        QFETCH(bool, refuseRecording);
        QFETCH(bool, refuseSave);
        QFETCH(bool, saved);
        switchRepro();
        animal("Herd 1", "123");
        // The frozen image is what makes the same class key store a clip instead of a picture.
        push(S::SCANNING_FROZEN, "1");
        if (refuseRecording) {
            // The reply is a copy of the request with an error status, so it is a clear refusal
            // and not a missing answer.
            cm().setHandler(T::CTL_MSG_RECORD_START, [](const Ctl_Msg &request) {
                Ctl_Msg reply = request;
                reply.status = CPF_COM_ERROR;
                return std::optional<Ctl_Msg>(reply);
            });
        }
        // Declared outside the condition so that it lasts until the end of the test. Inside the
        // block it would be gone before the key is pressed.
        std::optional<ShortReplyWait> shortWait;
        if (unanswered) {
            // An empty optional means that the simulator sends no reply to this request.
            cm().setHandler(unanswered, [](const Ctl_Msg &) { return std::optional<Ctl_Msg>(); });
            shortWait.emplace();
        }
        if (refuseSave)
            cm().setSaveFault(sim::ControlManagerSim::SaveFault::Refuse);
        // Forgets the requests caused by the setup, so that the kinds checked below come from this
        // key press.
        m_unit.clearReceived();
        press(Qt::Key_2, "2");
        // With the record start left unanswered, its handler takes the place of the simulator's
        // own handling, so there is no argument to compare in that row.
        if (unanswered != int(T::CTL_MSG_RECORD_START))
            QCOMPARE(cm().recordArgument(), 2207);
        if (!unanswered)
            QVERIFY(!cm().recording());
        // The stop is sent in all the rows, even after a refused start. The save request is
        // missing after a refused recording alone; a refused save has been sent and then turned
        // down.
        QCOMPARE(cm().receivedKinds().contains(T::CTL_MSG_RECORD_STOP), true);
        QCOMPARE(cm().receivedKinds().contains(T::CTL_MSG_VIDEO_SAVE), !refuseRecording);
        // The image is let go whatever became of the clip, so the user is not left with a frozen
        // screen after a failure.
        QCOMPARE(Settings::value(S::SCANNING_FROZEN).toInt(), 0);
        const QByteArray file = readDevice(folder("Herd 1") + "/Herd 1.csv");
        // The row is written either way and names the clip.
        QVERIFY2(file.endsWith(",Group 2,1,0,123_Group 2_0.mp4\n"), file.constData());
        if (saved) {
            QCOMPARE(savedName(), QStringLiteral("123_Group 2_0.mp4"));
            QVERIFY(isMp4(readDevice(folder("Herd 1") + "/123_Group 2_0.mp4")));
            QVERIFY(messageTexts("ERROR!").isEmpty());
        } else {
            // A refused recording and a refused save lead to the same message, and it must be the
            // single one.
            QCOMPARE(messageTexts("ERROR!"), QStringList{"Failed to save video!"});
        }
    }

    // The save lets the frozen image go where no cine menu stood over it
    // (the dual view): the freeze key's setting follows, so that its next
    // press freezes again.
    void aSavedFrozenImageLeavesTheFreezeKeyInStep()
    {
        switchRepro();
        animal("Herd 1", "123");
        // Sets up the dual view with the focus on the left image, the case in which no cine menu
        // takes part in the unfreezing.
        push(S::VIEW_MODE, "1");
        push(S::ULTRASOUND_SCREEN_LOCATION, "0");
        VideoPane::Instance()->setFocusLocation(QDM_SCREEN_LOCATION_LEFT);
        // What the freeze key does: it toggles the setting the window follows.
        Settings::setValue(S::FREEZE_BUTTON, true);
        QVERIFY(Settings::ultrasoundFrozen());
        press(Qt::Key_2, "2");
        QCOMPARE(savedName(), QStringLiteral("123_Group 2_0.mp4"));
        // The results are kept in variables and checked at the very end. A check that failed here
        // would leave the test at once, before the view mode, the location and the focus are put
        // back, and init doesn't reset those.
        const bool frozen = Settings::ultrasoundFrozen();
        const bool keyPressed = Settings::value(S::FREEZE_BUTTON).toBool();
        // Plays the next press of the key by inverting the setting. Had the save left it at true,
        // this would write false and the image would not freeze again.
        Settings::setValue(S::FREEZE_BUTTON, !keyPressed);
        const bool frozenAgain = Settings::ultrasoundFrozen();
        Settings::setValue(S::FREEZE_BUTTON, false);
        push(S::VIEW_MODE, "0");
        push(S::ULTRASOUND_SCREEN_LOCATION, "2");
        VideoPane::Instance()->setFocusLocation(QDM_SCREEN_LOCATION_WHOLE);
        QVERIFY(!frozen);
        QVERIFY(!keyPressed);
        QVERIFY(frozenAgain);
    }

    void withoutASessionAClassKeyOnlyBeeps()
    {
        switchRepro();
        // The animal has an ID but init left the session empty, so this shows that the ID alone is
        // not enough to store something.
        push(S::PATIENT_ID, "123");
        m_unit.clearReceived();
        press(Qt::Key_B, "b");
        QCOMPARE(VeltrinApplication::audio(), AUDIO_ERROR);
        QCOMPARE(Settings::value(S::REPRO_WORKFLOW_B_NUMBER).toInt(), 0);
        QCOMPARE(Settings::value(S::REPRO_WORKFLOW_IMAGE_NUMBER).toInt(), 0);
        // init removed the whole tree, so its absence shows that the key did not even create a
        // folder.
        QVERIFY(!QFileInfo::exists(DeviceRoot::path(kPatients)));
    }

    void aResultsFileThatCannotBeWrittenIsReported()
    {
        switchRepro();
        animal("Herd 1", "123");
        // Something that is no file sits at the results file's name.
        QVERIFY(QDir().mkpath(DeviceRoot::path(folder("Herd 1") + "/Herd 1.csv")));
        press(Qt::Key_O, "o");
        QCOMPARE(savedName(), QStringLiteral("123_Open_0.jpg"));
        QCOMPARE(messageTexts("ERROR"), QStringList{"Cannot open file" + folder("Herd 1") + "/Herd 1.csv"});
        auto *message = bar()->Find<MessageDialog>();
        QVERIFY(message);
        QCOMPARE(message->answers(), (QStringList{"Yes", "No"}));
        // The image was stored, so it counts although its row could not be written.
        QCOMPARE(Settings::value(S::REPRO_WORKFLOW_O_NUMBER).toInt(), 1);
    }

    // ---- The reproduction dialog ----

    void reproDialogClosing_data()
    {
        // The used column is empty or holds an ID and its session, in that order. A missing ID or
        // session is answered by a beep without a message, which is why those rows refuse to close
        // with an empty text.
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("used");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("message");
        QTest::newRow("no id") << "S1" << "" << QStringList{} << false << "";
        QTest::newRow("no session") << "" << "123" << QStringList{} << false << "";
        QTest::newRow("new animal") << "S1" << "123" << QStringList{} << true << "";
        QTest::newRow("id used in the session") << "S1" << "123" << QStringList{"123", "S1"} << false
                                                << "Patient ID 123 already in use!";
        QTest::newRow("id used in another session") << "S2" << "123" << QStringList{"123", "S1"} << true << "";
        // The ID 12 in session 3X and the ID 123 in session X both join to 123X. The row makes
        // sure that ID and session are compared as a pair and not as one text.
        QTest::newRow("joined texts alike") << "X" << "123" << QStringList{"12", "3X"} << true << "";
    }
    void reproDialogClosing()
    {
        QFETCH(QString, session);
        QFETCH(QString, id);
        QFETCH(QStringList, used);
        QFETCH(bool, closes);
        QFETCH(QString, message);
        // The pair is put in as if an earlier dialog had accepted it, with the ID first and the
        // session second.
        if (!used.isEmpty())
            ReproWorkflowDialog::usedPatientIDs.insert({used.at(0), used.at(1)}, true);
        switchRepro();
        // A count that differs from both 0 and 1, so that the reset to 1 on acceptance and the
        // untouched 4 on refusal can be told apart.
        push(S::CARCASS_MERIT_ANIMAL_COUNT, "4");
        press(KeyContainer::Key_Patient);
        auto *dialog = bar()->Find<ReproWorkflowDialog>();
        QVERIFY(dialog);
        dialog->sessionField()->setValue(session);
        dialog->animalField()->setValue(id);
        // Cleared right before closing, so that the sound found afterwards comes from tryToClose
        // and not from opening the dialog or filling its fields.
        VeltrinApplication::clearAudio(AUDIO_INVALID);
        QCOMPARE(dialog->tryToClose(), closes);
        QCOMPARE(messageTexts("ERROR!"), message.isEmpty() ? QStringList{} : QStringList{message});
        if (!closes && message.isEmpty())
            QCOMPARE(VeltrinApplication::audio(), AUDIO_ERROR);
        if (closes) {
            QCOMPARE(Settings::value(S::CARCASS_SCAN_SESSION).toString(), session);
            QCOMPARE(Settings::value(S::PATIENT_DIRECTORY).toString(), session);
            QCOMPARE(Settings::value(S::PATIENT_ID).toString(), id);
            // The first animal of a session (none was current): its count
            // starts with it.
            QCOMPARE(Settings::value(S::CARCASS_MERIT_ANIMAL_COUNT).toInt(), 1);
            QCOMPARE(row(m_repro, "#")->text(), QStringLiteral("1"));
            // An accepted animal is remembered, which is what makes the same ID in the same
            // session fail the next time.
            QVERIFY(ReproWorkflowDialog::usedPatientIDs.contains({id, session}));
        } else {
            QCOMPARE(Settings::value(S::CARCASS_MERIT_ANIMAL_COUNT).toInt(), 4);
        }
    }

    // Return walks the fields and closes after the last one; the second tag
    // only while it is switched on.
    void reproDialogReturn_data()
    {
        QTest::addColumn<QByteArray>("secondTag");
        QTest::newRow("second tag off") << QByteArray("Off");
        QTest::newRow("second tag on") << QByteArray("On");
    }
    void reproDialogReturn()
    {
        QFETCH(QByteArray, secondTag);
        const bool withTag = secondTag == "On";
        push(S::SECOND_TAG_ENABLED, secondTag);
        // A tag left from an earlier animal. It has to be gone at the end even in the row where
        // the dialog has no field for it.
        push(S::SECOND_TAG, "old tag");
        switchRepro();
        push(S::CARCASS_SCAN_SESSION, "S1");
        press(KeyContainer::Key_Patient);
        // The dialog is deleted once it closes. The guarded pointer turns null then, and the test
        // waits for exactly that.
        QPointer<ReproWorkflowDialog> dialog = bar()->Find<ReproWorkflowDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->secondTagField() != nullptr, withTag);
        QCOMPARE(dialog->sessionField()->value(), QStringLiteral("S1"));
        // A session is known: the id is asked for first.
        QTRY_VERIFY(dialog->animalField()->lineEdit()->hasFocus());
        dialog->animalField()->setValue("77");
        press(Qt::Key_Return);
        if (withTag) {
            // With the second tag switched on, the first Return must move on to that field and
            // leave the dialog open; the second Return closes it.
            QVERIFY(dialog);
            QVERIFY(dialog->secondTagField()->lineEdit()->hasFocus());
            dialog->secondTagField()->setValue("second");
            QVERIFY(savePicture(screenPicture(m_window), QStringLiteral(SCREENS_DIR), QStringLiteral("repro-dialog")));
            press(Qt::Key_Return);
        }
        QTRY_VERIFY(!dialog);
        QCOMPARE(Settings::value(S::PATIENT_ID).toString(), QStringLiteral("77"));
        // Without second tags the animal has none: the one before's stays
        // out of its files.
        QCOMPARE(Settings::value(S::SECOND_TAG).toString(), withTag ? QStringLiteral("second") : QString());
    }

    void aTagOpensTheReproDialogWithTheId()
    {
        switchRepro();
        push(S::CARCASS_SCAN_SESSION, "S1");
        // Compared with the NEW_RFID_TAG setting and not with the text passed in, so the test
        // holds the dialog to what the window stored for the tag. The check for an empty value
        // keeps two empty texts from passing as equal.
        m_window->newRfidTag(QStringLiteral("982000123456789"));
        drainDeletes();
        drainEvents();
        auto *dialog = bar()->Find<ReproWorkflowDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->animalField()->value(), Settings::value(S::NEW_RFID_TAG).toString());
        QVERIFY(!dialog->animalField()->value().isEmpty());
        // A second read while it is open goes to the same dialog.
        m_window->newRfidTag(QStringLiteral("982000000000001"));
        drainDeletes();
        drainEvents();
        QCOMPARE(bar()->FindAll<ReproWorkflowDialog>().size(), 1);
        QCOMPARE(dialog->animalField()->value(), Settings::value(S::NEW_RFID_TAG).toString());
    }

    // A tag read while an entry dialog is open is the animal's ID. One that
    // replaces another animal's ID empties what was typed for that animal
    // (the carcass weight, the second tag), so that none of it is accepted
    // as the next one's: a required weight is asked for again. Into an empty
    // ID, or over the same tag read again in other letters, the tag keeps
    // what was typed.
    void aTagReadIntoAnEntryDialog_data()
    {
        // Both dialogs go through the same three cases: another animal's tag, an empty ID and the
        // same tag in other letters.
        QTest::addColumn<bool>("carcass");
        // The tag that opened the dialog (none: N or the Patient key did),
        // then the tag read while it is open.
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("carcass, over another animal's tag") << true << "AAA111"
                                                            << "CCC222";
        QTest::newRow("carcass, into an empty ID") << true << QString() << "CCC222";
        QTest::newRow("carcass, the same tag in other letters") << true << "AAA111"
                                                                << "aaa111";
        QTest::newRow("repro, over another animal's tag") << false << "AAA111"
                                                          << "CCC222";
        QTest::newRow("repro, into an empty ID") << false << QString() << "CCC222";
        QTest::newRow("repro, the same tag in other letters") << false << "AAA111"
                                                              << "aaa111";
    }
    void aTagReadIntoAnEntryDialog()
    {
        QFETCH(bool, carcass);
        QFETCH(QString, first);
        QFETCH(QString, second);
        // The tag takes the place of another animal when there was an ID and it differs beyond
        // upper and lower case. AAA111 followed by CCC222 gives true; AAA111 followed by aaa111,
        // or an empty start, gives false.
        const bool replaces = !first.isEmpty() && first.compare(second, Qt::CaseInsensitive) != 0;
        // The second tag is switched on because its field exists in the repro dialog only then.
        // The weight is made compulsory so that an emptied weight shows itself when the carcass
        // dialog is closed.
        push(S::NEW_RFID_TAG, "");
        push(S::SECOND_TAG_ENABLED, "On");
        push(S::CARCASS_MERIT_REQUIRED_WEIGHT, "Yes");
        if (carcass)
            switchCarcass();
        else
            switchRepro();
        // Opened by the first animal's tag, or by N or the Patient key.
        if (!first.isEmpty())
            m_window->newRfidTag(first);
        else
            press(carcass ? int(Qt::Key_N) : int(KeyContainer::Key_Patient));
        drainDeletes();
        drainEvents();
        // The two searches return different types, so both are cast to the common base for the
        // conditional. The casts back below give null for the kind that is not open, and the code
        // picks the other one.
        SmartDialog *dialog = carcass ? static_cast<SmartDialog *>(bar()->Find<CarcassMeritDialog>())
                                      : static_cast<SmartDialog *>(bar()->Find<ReproWorkflowDialog>());
        QVERIFY(dialog);
        auto *carcassDialog = qobject_cast<CarcassMeritDialog *>(dialog);
        auto *reproDialog = qobject_cast<ReproWorkflowDialog *>(dialog);
        // The remaining steps are the same for both dialogs: one field for the ID and one for what
        // was typed for the animal, the weight for carcass and the second tag for repro.
        LineEditField *id = carcass ? carcassDialog->idField() : reproDialog->animalField();
        LineEditField *typedForTheAnimal = carcass ? carcassDialog->weightField() : reproDialog->secondTagField();
        QVERIFY(typedForTheAnimal);
        QCOMPARE(id->value(), first);
        (carcass ? carcassDialog->sessionField() : reproDialog->sessionField())->setValue(QStringLiteral("Pen"));
        // Typed between the two tags, so that the second tag finds something to keep or to empty.
        // The session is filled in as well, so that closing can't fail for lack of it.
        const QString typed = carcass ? QStringLiteral("72") : QStringLiteral("XY");
        typedForTheAnimal->setValue(typed);

        m_window->newRfidTag(second);
        drainDeletes();
        drainEvents();
        // The second tag must land in the dialog that is open and not bring up another one.
        QCOMPARE(bar()->FindAll<SmartDialog>().size(), 1);
        QCOMPARE(id->value(), second);
        QCOMPARE(typedForTheAnimal->value(), replaces ? QString() : typed);

        const bool closes = dialog->tryToClose();
        // The emptied weight is compulsory, so this case is refused and no animal becomes current.
        // The second tag is optional: the repro dialog closes in the same situation and stores an
        // empty one.
        if (carcass && replaces) {
            QVERIFY(!closes);
            QCOMPARE(messageTexts("ERROR!"), QStringList{"Weight is required"});
            QCOMPARE(Settings::value(S::PATIENT_ID).toString(), QString());
            return;
        }
        QVERIFY(closes);
        // The ID takes the spelling of the last read, so after AAA111 and aaa111 it is stored as
        // aaa111.
        QCOMPARE(Settings::value(S::PATIENT_ID).toString(), second);
        QCOMPARE(Settings::value(carcass ? S::PATIENT_WEIGHT : S::SECOND_TAG).toString(), replaces ? QString() : typed);
    }

    // The dialog gone without an animal accepted (the exam type changed, a
    // tag's search took the screen) changes nothing of what the next file is
    // saved as: a patient's exam goes on whole.
    void aReproDialogLeftWithoutSessionKeepsThePatient()
    {
        // A patient is chosen before the workflow starts, with values that differ from each other,
        // so that a mix-up between key, ID and directory would show.
        PatientQuery::Result rex;
        rex.idKey = QStringLiteral("9");
        rex.name = QStringLiteral("rex");
        rex.owner = QStringLiteral("ann");
        rex.id = QStringLiteral("R-9");
        SaveTarget::choosePatient(rex);
        switchRepro();
        press(KeyContainer::Key_Patient);
        QPointer<ReproWorkflowDialog> dialog = bar()->Find<ReproWorkflowDialog>();
        QVERIFY(dialog);
        dialog->close(true);
        // If closing has already deleted the dialog, the guarded pointer is null and the delete
        // does nothing; otherwise it is deleted here.
        delete dialog.data();
        QCOMPARE(Settings::value(S::PATIENT_KEY).toString(), QStringLiteral("9"));
        QCOMPARE(Settings::value(S::PATIENT_ID).toString(), QStringLiteral("R-9"));
        QCOMPARE(Settings::value(S::PATIENT_DIRECTORY).toString(), QStringLiteral("rex"));
        QCOMPARE(Settings::value(S::CARCASS_MERIT_ANIMAL_COUNT).toInt(), 0);
        // Lets go of the patient, so that the chosen save target does not reach into the next
        // test.
        SaveTarget::clear();
    }

    void theReproSetupDialog()
    {
        switchRepro();
        press(KeyContainer::Key_Patient);
        auto *dialog = bar()->Find<ReproWorkflowDialog>();
        QVERIFY(dialog);
        // The slot is worked out from the size of the soft key layout instead of being a fixed
        // number. The name is compared before the click, so a moved button fails here and doesn't
        // set off something else.
        const int slot = Veltrin::SoftKeyColumns() + Veltrin::SoftKeyRows() - 3;
        QCOMPARE(dialog->getButtonName(slot), QStringLiteral("Setup"));
        dialog->ButtonClicked(slot);
        drainDeletes();
        drainEvents();
        // The entry dialog is still open below, and the setup dialog is the last one in the list
        // because it was opened after it.
        SmartDialog *setup = bar()->FindAll<SmartDialog>().constLast();
        QCOMPARE(setup->title(), QStringLiteral("Workflow Setup"));
        QStringList labels;
        for (int i = 0; i < setup->fieldCount(); ++i)
            labels << setup->field(i)->label();
        // The comparison covers the order of the fields as well as their labels.
        QCOMPARE(labels, (QStringList{"Store Repro Data", "Group 1 Name", "Group 2 Name", "Group 3 Name",
                             "Group 4 Name", "B Name", "O Name"}));
        QVERIFY(savePicture(screenPicture(m_window), QStringLiteral(SCREENS_DIR), QStringLiteral("repro-setup")));
    }

    // ---- Carcass merit ----

    void carcassImagesNamedAfterTheAnimal_data()
    {
        // The delimiter stands between the ID and the letter with its number, not before the file
        // extension, which keeps its point in both rows.
        QTest::addColumn<QByteArray>("delimiter");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("point") << QByteArray(".") << QStringList{"1234.R1.jpg", "1234.R2.jpg", "1234.P1.jpg"};
        QTest::newRow("underscore") << QByteArray("_") << QStringList{"1234_R1.jpg", "1234_R2.jpg", "1234_P1.jpg"};
    }
    void carcassImagesNamedAfterTheAnimal()
    {
        QFETCH(QByteArray, delimiter);
        QFETCH(QStringList, names);
        push(S::CARCASS_MERIT_FILE_DELIMITER, delimiter);
        switchCarcass();
        animal("Pen 4", "1234");
        // init leaves these two counts alone, so they are set to 0 here for the names to begin
        // with 1.
        push(S::CARCASS_MERIT_R_NUMBER, "0");
        push(S::CARCASS_MERIT_P_NUMBER, "0");
        QStringList stored;
        // R and P are numbered apart: two R images give R1 and R2, and the P image after them is
        // P1 again. Waiting for the saved name inside the loop finishes one save before the next
        // key.
        for (int key : {Qt::Key_R, Qt::Key_R, Qt::Key_P}) {
            press(key);
            stored << savedName();
            QVERIFY(isJpeg(readDevice(folder("Pen 4") + "/" + stored.constLast())));
        }
        QCOMPARE(stored, names);
        QCOMPARE(row(m_carcass, "R")->text(), QStringLiteral("2"));
    }

    void carcassImagesNeedAnAnimal()
    {
        switchCarcass();
        // The session is there and the ID is missing, the counterpart of the repro test that has
        // an ID and no session.
        animal("Pen 4", "");
        push(S::CARCASS_MERIT_R_NUMBER, "0");
        m_unit.clearReceived();
        press(Qt::Key_R);
        // Brings the test level with the unit before it checks that no request arrived; a check
        // for something absent means little while requests may still be under way.
        m_unit.sync();
        QCOMPARE(VeltrinApplication::audio(), AUDIO_ERROR);
        QVERIFY(!cm().receivedKinds().contains(T::CTL_MSG_SCREENSHOT_SAVE));
        QCOMPARE(Settings::value(S::CARCASS_MERIT_R_NUMBER).toInt(), 0);
    }

    void saveAndAutoWhileCarcassIsOn_data()
    {
        // With saving off the workflow takes the Save key and beeps. With saving on it lets the
        // key through to its normal action; the value is written in lower case here on purpose of
        // the row.
        QTest::addColumn<QByteArray>("saving");
        QTest::addColumn<bool>("saveConsumed");
        QTest::newRow("saving off") << QByteArray("Off") << true;
        QTest::newRow("saving on") << QByteArray("on") << false;
    }
    void saveAndAutoWhileCarcassIsOn()
    {
        QFETCH(QByteArray, saving);
        QFETCH(bool, saveConsumed);
        push(S::CARCASS_SAVE_BUTTON_ENABLE, saving);
        VeltrinApplication::clearAudio(AUDIO_INVALID);
        QCOMPARE(consumed(m_carcass, KeyContainer::Key_Save), saveConsumed);
        // The error sound must go together with the swallowed key: a beep when it is consumed and
        // none when it is passed on.
        QCOMPARE(VeltrinApplication::audio() == AUDIO_ERROR, saveConsumed);
        // Cleared again, as the beep for Save would otherwise also satisfy the check for Auto.
        VeltrinApplication::clearAudio(AUDIO_INVALID);
        QVERIFY(consumed(m_carcass, KeyContainer::Key_Auto));
        QCOMPARE(VeltrinApplication::audio(), AUDIO_ERROR);
        // The patient key keeps its normal action.
        QVERIFY(!consumed(m_carcass, KeyContainer::Key_Patient));
    }

    void nextAnimalChecksTheCounts_data()
    {
        // The lists are in the order R, U, P. The question names just the kinds that fall short:
        // with 1 of 2, 1 of 1 and 0 of 0 it reads "Have 1/2 R".
        QTest::addColumn<QByteArray>("session");
        QTest::addColumn<QList<int>>("required");
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<QString>("question");
        QTest::newRow("R short") << QByteArray("Pen") << QList<int>{2, 1, 0} << QList<int>{1, 1, 0} << "Have 1/2 R";
        // A count of -1 is below 2 and is shown as it stands, giving "-1/2 P".
        QTest::newRow("all short") << QByteArray("Pen") << QList<int>{2, 2, 2} << QList<int>{0, 1, -1}
                                   << "Have 0/2 R, 1/2 U, -1/2 P";
        QTest::newRow("none short") << QByteArray("Pen") << QList<int>{2, 1, 0} << QList<int>{2, 3, 0} << "";
        // Without a session there is no animal to complete, so 0 of 2 raises no question.
        QTest::newRow("no session") << QByteArray("") << QList<int>{2, 1, 0} << QList<int>{0, 0, 0} << "";
    }
    void nextAnimalChecksTheCounts()
    {
        QFETCH(QByteArray, session);
        QFETCH(QList<int>, required);
        QFETCH(QList<int>, counts);
        QFETCH(QString, question);
        // Both arrays must keep the order of the data lists, since the same index picks the
        // required number, the count and the setting.
        const S::SettingId req[3] = {S::CARCASS_MERIT_REQUIRED_R_NUMBER, S::CARCASS_MERIT_REQUIRED_U_NUMBER,
            S::CARCASS_MERIT_REQUIRED_P_NUMBER};
        const S::SettingId cnt[3] = {S::CARCASS_MERIT_R_NUMBER, S::CARCASS_MERIT_U_NUMBER, S::CARCASS_MERIT_P_NUMBER};
        switchCarcass();
        animal(session, "1");
        for (int i = 0; i < 3; ++i) {
            push(req[i], QByteArray::number(required.at(i)));
            push(cnt[i], QByteArray::number(counts.at(i)));
        }
        // No comes first because it leaves the dialog closed and the counts as they were, so the
        // second pass starts from the same state. The poll is deleted at the end of its pass.
        for (bool yes : {false, true}) {
            QStringList asked;
            const std::unique_ptr<QTimer> poll(answerQuestion(yes, &asked));
            press(Qt::Key_N);
            QVERIFY(showActive(m_window));
            // Nothing to answer: the first pass has already opened the entry dialog, so a second
            // pass would press N into it.
            if (question.isEmpty()) {
                QVERIFY(asked.isEmpty());
                QVERIFY(bar()->AlreadyThere<CarcassMeritDialog>());
                return;
            }
            // Exactly two texts means that one question was asked. The dialog may open on yes
            // alone.
            QCOMPARE(asked, (QStringList{question, "Continue anyway?"}));
            QCOMPARE(bar()->AlreadyThere<CarcassMeritDialog>(), yes);
        }
    }

    void theWeightRow_data()
    {
        // A dash stands for a hidden row. The limit is visible in the data: 0.5 is hidden like 0
        // and like a text that is no number, while 72.5 keeps its decimal.
        QTest::addColumn<QByteArray>("weight");
        QTest::addColumn<QString>("shown");
        QTest::newRow("none") << QByteArray("") << "-";
        QTest::newRow("zero") << QByteArray("0") << "-";
        QTest::newRow("below one") << QByteArray("0.5") << "-";
        QTest::newRow("whole") << QByteArray("72") << "72 kg";
        QTest::newRow("decimal") << QByteArray("72.5") << "72.5 kg";
        QTest::newRow("no number") << QByteArray("heavy") << "-";
    }
    void theWeightRow()
    {
        QFETCH(QByteArray, weight);
        QFETCH(QString, shown);
        push(S::WEIGHT_UNITS, "kg");
        // A valid weight goes first, so that the row has something to show. A hidden row then
        // results from the value under test and not from an earlier state.
        push(S::PATIENT_WEIGHT, "1");
        push(S::PATIENT_WEIGHT, weight);
        // The weight row has no caption, so it is found by an empty one. No workflow is switched
        // on here; the panel follows the settings regardless.
        WorkflowStatusLabel *label = row(m_carcass, QString());
        QVERIFY(label);
        QCOMPARE(label->isHidden() ? QStringLiteral("-") : label->text(), shown);
    }

    // ---- The carcass-merit dialog ----

    void carcassDialogClosing_data()
    {
        // The used column says whether this ID has already been accepted in this session. The last
        // row breaks two rules at once and fixes the order: the used ID is reported and the
        // missing weight is not.
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("weight");
        QTest::addColumn<QByteArray>("weightRequired");
        QTest::addColumn<bool>("used");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("message");
        QTest::newRow("no id") << "Pen" << "" << "70" << QByteArray("No") << false << false << "";
        QTest::newRow("no session") << "" << "8" << "70" << QByteArray("No") << false << false << "";
        QTest::newRow("no weight, not required") << "Pen" << "8" << "" << QByteArray("No") << false << true << "";
        QTest::newRow("no weight, required") << "Pen" << "8" << "" << QByteArray("Yes") << false << false
                                             << "Weight is required";
        QTest::newRow("weight given, required") << "Pen" << "8" << "70.5" << QByteArray("Yes") << false << true << "";
        QTest::newRow("used id wins over the weight") << "Pen" << "8" << "" << QByteArray("Yes") << true << false
                                                      << "Patient ID 8 already in use!";
    }
    void carcassDialogClosing()
    {
        QFETCH(QString, session);
        QFETCH(QString, id);
        QFETCH(QString, weight);
        QFETCH(QByteArray, weightRequired);
        QFETCH(bool, used);
        QFETCH(bool, closes);
        QFETCH(QString, message);
        push(S::CARCASS_MERIT_REQUIRED_WEIGHT, weightRequired);
        push(S::CARCASS_MERIT_ANIMAL_COUNT, "2");
        // A weight left from another animal. An accepted dialog must replace it even when its own
        // weight is empty.
        push(S::PATIENT_WEIGHT, "99");
        if (used)
            CarcassMeritDialog::usedPatientIDs.insert({id, session}, true);
        // Another session's id of the same joined text does not count.
        CarcassMeritDialog::usedPatientIDs.insert({"8P", "en"}, true);
        switchCarcass();
        // No session is current yet, so N opens the dialog without the question about missing
        // images.
        press(Qt::Key_N);
        auto *dialog = bar()->Find<CarcassMeritDialog>();
        QVERIFY(dialog);
        dialog->sessionField()->setValue(session);
        dialog->idField()->setValue(id);
        dialog->weightField()->setValue(weight);
        VeltrinApplication::clearAudio(AUDIO_INVALID);
        QCOMPARE(dialog->tryToClose(), closes);
        QCOMPARE(messageTexts("ERROR!"), message.isEmpty() ? QStringList{} : QStringList{message});
        if (!closes && message.isEmpty())
            QCOMPARE(VeltrinApplication::audio(), AUDIO_ERROR);
        if (!closes)
            return;
        QCOMPARE(Settings::value(S::PATIENT_ID).toString(), id);
        QCOMPARE(Settings::value(S::PATIENT_DIRECTORY).toString(), session);
        QCOMPARE(Settings::value(S::PATIENT_WEIGHT).toString(), weight);
        // The session's first animal: its count starts with it.
        QCOMPARE(Settings::value(S::CARCASS_MERIT_ANIMAL_COUNT).toInt(), 1);
        // A new animal starts at 0 and its rows are visible. A count of -1 is the other state,
        // with no animal, and hides the row.
        for (const QString &kind : {"R", "U", "P"}) {
            QVERIFY(!row(m_carcass, kind)->isHidden());
            QCOMPARE(row(m_carcass, kind)->text(), QStringLiteral("0"));
        }
        QCOMPARE(row(m_carcass, "#")->text(), QStringLiteral("1"));
        QVERIFY(savePicture(screenPicture(m_window), QStringLiteral(SCREENS_DIR), QStringLiteral("carcass-panel")));
    }

    // Gone without an animal accepted, the dialog leaves the counts of no
    // animal, and a patient's exam whole.
    void aCarcassDialogLeftWithoutSessionKeepsThePatient()
    {
        PatientQuery::Result rex;
        rex.idKey = QStringLiteral("9");
        rex.name = QStringLiteral("rex");
        rex.id = QStringLiteral("R-9");
        rex.weight = QStringLiteral("70");
        SaveTarget::choosePatient(rex);
        switchCarcass();
        // A count that belongs to no accepted animal, present when the dialog opens over the
        // patient's exam.
        push(S::CARCASS_MERIT_R_NUMBER, "3");
        press(Qt::Key_N);
        QPointer<CarcassMeritDialog> dialog = bar()->Find<CarcassMeritDialog>();
        QVERIFY(dialog);
        QVERIFY(savePicture(screenPicture(m_window), QStringLiteral(SCREENS_DIR), QStringLiteral("carcass-dialog")));
        dialog->close(true);
        delete dialog.data();
        // The ID and the weight are those of the chosen patient, so opening the dialog and leaving
        // it has not written its empty fields over them.
        QCOMPARE(Settings::value(S::PATIENT_ID).toString(), QStringLiteral("R-9"));
        QCOMPARE(Settings::value(S::PATIENT_WEIGHT).toString(), QStringLiteral("70"));
        SaveTarget::clear();
    }

    // A session that ends (another workflow, an exam type without one, End
    // Exam) leaves no animal's counts: the rows hide until the next animal.
    void aCarcassSessionEndedHidesTheCounts()
    {
        switchCarcass();
        // Chosen through SaveTarget and not by single settings, because it is the end of the
        // session through the same class that is under test.
        SaveTarget::chooseAnimal({QStringLiteral("Pen"), QStringLiteral("8"), QStringLiteral("70"), QString()});
        push(S::CARCASS_MERIT_R_NUMBER, "3");
        QVERIFY(!row(m_carcass, "R")->isHidden());
        SaveTarget::endSession();
        // R goes to -1 and not to 0, since 0 is a valid count for an animal without images. The
        // animal count uses 0 for none and its row hides at that value.
        QCOMPARE(Settings::value(S::CARCASS_MERIT_R_NUMBER).toInt(), -1);
        QVERIFY(row(m_carcass, "R")->isHidden());
        QCOMPARE(Settings::value(S::CARCASS_MERIT_ANIMAL_COUNT).toInt(), 0);
        QVERIFY(row(m_carcass, "#")->isHidden());
    }

    void theValidators_data()
    {
        QTest::addColumn<bool>("weight");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("state");
        // Invalid text can't be typed at all, intermediate text can be typed but not accepted. An
        // empty weight is acceptable, as it may be optional, while an empty count is unfinished.
        const int ok = QValidator::Acceptable, no = QValidator::Invalid, partly = QValidator::Intermediate;
        QTest::newRow("weight empty") << true << "" << ok;
        QTest::newRow("weight decimal") << true << "72.5" << ok;
        QTest::newRow("weight comma") << true << "72,5" << no;
        QTest::newRow("weight letters") << true << "7a" << no;
        QTest::newRow("count empty") << false << "" << partly;
        QTest::newRow("count in range") << false << "12" << ok;
        QTest::newRow("count top") << false << "20" << ok;
        // With a range of 0 to 20 the text 21 is intermediate: it can stand in the field but is
        // not accepted.
        QTest::newRow("count over the live maximum") << false << "21" << partly;
        QTest::newRow("count decimal") << false << "1.5" << no;
        QTest::newRow("count letters") << false << "x" << no;
    }
    void theValidators()
    {
        QFETCH(bool, weight);
        QFETCH(QString, text);
        QFETCH(int, state);
        int pos = 0;
        // The weight validator needs no limits from the unit, so it is tested by itself. The
        // counts go through the real dialog, because their range comes from the setting's limits.
        if (weight) {
            AllowEmptyDoubleValidator validator;
            QCOMPARE(int(validator.validate(text, pos)), state);
            return;
        }
        // Pushed before the setup dialog is opened, so that its field is built with a maximum of
        // 20.
        QVERIFY(m_unit.pushLimits(S::CARCASS_MERIT_REQUIRED_R_NUMBER, 0, 20, 1));
        switchCarcass();
        press(Qt::Key_N);
        auto *dialog = bar()->Find<CarcassMeritDialog>();
        QVERIFY(dialog);
        // The same slot as in the repro dialog, again confirmed by its name before the click.
        const int slot = Veltrin::SoftKeyColumns() + Veltrin::SoftKeyRows() - 3;
        QCOMPARE(dialog->getButtonName(slot), QStringLiteral("Setup"));
        dialog->ButtonClicked(slot);
        drainDeletes();
        drainEvents();
        SmartDialog *setup = bar()->FindAll<SmartDialog>().constLast();
        QCOMPARE(setup->title(), QStringLiteral("Carcass Setup"));
        auto *field = qobject_cast<LineEditField *>(setup->field(0));
        QVERIFY(field);
        QCOMPARE(field->label(), QStringLiteral("Required R Count"));
        QCOMPARE(int(field->lineEdit()->validator()->validate(text, pos)), state);
        QVERIFY(savePicture(screenPicture(m_window), QStringLiteral(SCREENS_DIR), QStringLiteral("carcass-setup")));
        // Widens the range again for the tests that follow, as init resets values and not limits.
        QVERIFY(m_unit.pushLimits(S::CARCASS_MERIT_REQUIRED_R_NUMBER, 0, 1000, 1));
    }

    void theDialogsHaveTheirHelpPages()
    {
        // The pages have to be in place under the device root before FileExists can find them.
        QVERIFY(sim::HelpPages::install(DeviceRoot::root()));
        switchRepro();
        press(KeyContainer::Key_Patient);
        auto *repro = bar()->Find<ReproWorkflowDialog>();
        QVERIFY(repro);
        QString topic;
        QString anchor;
        QVERIFY(repro->helpPage(topic, anchor));
        QCOMPARE(topic, QStringLiteral("ReproWorkflowDialog"));
        QVERIFY(HelpDialog::FileExists(topic));
        // The carcass dialog is made directly and not opened with N: its help page doesn't depend
        // on being shown or on the current workflow.
        CarcassMeritDialog carcass;
        QVERIFY(carcass.helpPage(topic, anchor));
        QCOMPARE(topic, QStringLiteral("CarcassMeritDialog"));
        QVERIFY(HelpDialog::FileExists(topic));
    }
};

// Supplies main with an application object and runs the private slots. The moc output is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestHerdWorkflows)
#include "tst_herdworkflows.moc"
