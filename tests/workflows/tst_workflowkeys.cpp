// The workflows' keys while a question or a message is up, and the letters
// of their entry dialogs, on the front end's own screen at the model's size
// with keys as the keypad window delivers them. While the carcass-merit
// check's blocking question is up it answers its own keys (the arrows
// between Yes and No, Select) and nothing beneath it takes one: R and N
// neither count nor open the next animal, a dialog a tag opened beside it
// gets no keys, and each animal accepted afterwards gets its images. A
// workflow key pressed while a message is up on the stack, under a menu
// opened over it that leaves such keys to the workflow (the cine menu, the
// caliper menu), acts on nothing either. The reproduction dialog types
// capitals whether the Patient key or a tag opened it, so that one herd is
// one session, and the Patient key opens no second one.

#include "Catchup.h"
#include "FrontEndTest.h"
#include "MainWindowStart.h"
#include "ModelScreenMain.h"

#include "ButtonBar.h"
#include "CaliperMenu.h"
#include "CarcassMeritDialog.h"
#include "CarcassWorkflow.h"
#include "CineMenu.h"
#include "DeviceRoot.h"
#include "KeyContainer.h"
#include "KeyModes.h"
#include "LineEditField.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "ProcessingDialog.h"
#include "ReproWorkflow.h"
#include "ReproWorkflowDialog.h"
#include "Settings.h"
#include "SheepWorkflow.h"
#include "VeltrinApplication.h"
#include "VeltrinFbScreen.h"
#include "Workflows.h"
#include "mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QtPlugin>

#include <functional>

Q_IMPORT_PLUGIN(VeltrinPlatformPlugin)

namespace {
using S = Cfg_Settings;

const QString kPatients = QStringLiteral("/home/root/veltrin_data/Patients");
const QString kFirstAnimal = QStringLiteral("276098106234591");
const QString kNextAnimal = QStringLiteral("276098106234592");

// Runs steps inside the event loop of the blocking question the next key
// raises, once the question is up and active; a question the steps leave
// open is answered No, and one more raised inside it at once, so that a
// failing step ends the key instead of hanging it.
class WhileAsked : public QObject
{
public:
    explicit WhileAsked(std::function<void()> steps) : m_steps(std::move(steps)) { qApp->installEventFilter(this); }
    ~WhileAsked() override { qApp->removeEventFilter(this); }

    // The question's text and informative text, once it was up.
    QStringList asked;
    bool leftOpen = false;
    int moreQuestions = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *box = qobject_cast<QMessageBox *>(watched);
        if (!box || event->type() != QEvent::Show)
            return false;
        const QPointer<QMessageBox> shown(box);
        if (m_started) {
            ++moreQuestions;
            QMetaObject::invokeMethod(
                this,
                [shown] {
                    if (shown)
                        shown->reject();
                },
                Qt::QueuedConnection);
            return false;
        }
        m_started = true;
        QMetaObject::invokeMethod(
            this, [this, shown] { run(shown); }, Qt::QueuedConnection);
        return false;
    }

private:
    void run(const QPointer<QMessageBox> &box)
    {
        if (box && QTest::qWaitForWindowActive(box)) {
            asked << box->text() << box->informativeText();
            m_steps();
        }
        if (box && box->isVisible()) {
            leftOpen = true;
            box->reject();
        }
    }

    std::function<void()> m_steps;
    bool m_started = false;
};
} // namespace

class TestWorkflowKeys : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    MainWindow *m_window = nullptr;
    CarcassWorkflow *m_carcass = nullptr;
    ReproWorkflow *m_repro = nullptr;
    SheepWorkflow *m_sheep = nullptr;
    qsizetype m_savesBefore = 0;

    sim::ControlManagerSim &cm() { return m_unit.controlManager(); }
    void push(S::SettingId id, const QByteArray &value) { QVERIFY(m_unit.pushChange(id, value)); }
    int count(S::SettingId id) { return Settings::value(id).toInt(); }
    QString text(S::SettingId id) { return Settings::value(id).toString(); }
    QString folder(const QString &session)
    {
        return kPatients + QLatin1Char('/') + session + QLatin1Char('/') + text(S::SYSTEM_START_TIME);
    }
    // The names of the images saved since the test began.
    QStringList savedNames()
    {
        QStringList names;
        for (const QByteArray &path : cm().savePaths().mid(m_savesBefore))
            names << QFileInfo(QString::fromUtf8(path)).fileName();
        return names;
    }

    // Carcass current, two R images required, animal kFirstAnimal of a
    // session with one R image taken through the keypad: N asks.
    void oneOfTwoRImages()
    {
        QVERIFY(switchWorkflow(m_unit, "Carcass"));
        push(S::CARCASS_MERIT_REQUIRED_R_NUMBER, "2");
        push(S::CARCASS_MERIT_REQUIRED_U_NUMBER, "0");
        push(S::CARCASS_MERIT_REQUIRED_P_NUMBER, "0");
        push(S::CARCASS_SCAN_SESSION, "PEN4");
        push(S::PATIENT_DIRECTORY, "PEN4");
        push(S::PATIENT_ID, kFirstAnimal.toLatin1());
        for (S::SettingId id : {S::CARCASS_MERIT_R_NUMBER, S::CARCASS_MERIT_U_NUMBER, S::CARCASS_MERIT_P_NUMBER})
            push(id, "0");
        keypadKey(Qt::Key_R);
        cm().waitForSave();
        QCOMPARE(count(S::CARCASS_MERIT_R_NUMBER), 1);
        QCOMPARE(savedNames(), QStringList{kFirstAnimal + ".R1.jpg"});
    }
    // Types id into the open carcass-merit dialog, Select to the weight and
    // Select there to accept it.
    void acceptCarcassAnimal(const QString &id)
    {
        QPointer<CarcassMeritDialog> dialog = bar()->Find<CarcassMeritDialog>();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->dialogWindow()->isActiveWindow());
        QTRY_VERIFY(dialog->idField()->lineEdit()->hasFocus());
        if (dialog->idField()->value() != id)
            typeOnKeypad(id);
        keypadKey(KeyContainer::Key_Select);
        keypadKey(KeyContainer::Key_Select);
        QTRY_VERIFY(!dialog);
        QCOMPARE(text(S::PATIENT_ID), id);
    }
    // The freeze key as the keypad delivers it, the freeze as the screen
    // then shows it: the cine menu on top.
    void freeze()
    {
        keypadKey(KeyContainer::Key_Freeze);
        QTRY_VERIFY(dynamic_cast<CineMenu *>(bar()->ActiveHandler()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        QVERIFY(VeltrinFbScreen::primary());
        m_window = startMainWindow();
        QVERIFY(m_window);
        m_carcass = m_window->findChild<CarcassWorkflow *>();
        m_repro = m_window->findChild<ReproWorkflow *>();
        m_sheep = m_window->findChild<SheepWorkflow *>();
        QVERIFY(m_carcass && m_repro && m_sheep);
    }

    void init()
    {
        QVERIFY(switchWorkflow(m_unit, ""));
        for (S::SettingId id : {S::CARCASS_SCAN_SESSION, S::PATIENT_DIRECTORY, S::PATIENT_ID})
            push(id, "");
        push(S::SCANNING_FROZEN, "0");
        push(S::FREEZE_BUTTON, "false");
        push(S::REPRO_IMG_VIDEO, "Image");
        push(S::SECOND_TAG_ENABLED, "Off");
        push(S::CARCASS_MERIT_FILE_DELIMITER, ".");
        push(S::CARCASS_MERIT_REQUIRED_WEIGHT, "No");
        push(S::REPRO_WORKFLOW_G1_NUMBER, "0");
        push(S::NEW_RFID_TAG, "");
        ReproWorkflowDialog::usedPatientIDs.clear();
        CarcassMeritDialog::usedPatientIDs.clear();
        QMetaObject::invokeMethod(m_sheep, "startSession", Q_ARG(bool, false));
        QDir(DeviceRoot::path(kPatients)).removeRecursively();
        QVERIFY(showActive(m_window));
        m_unit.clearReceived();
        m_savesBefore = cm().savePaths().size();
        QVERIFY(!KeyModes::shared().caps());
    }

    void cleanup()
    {
        bar()->DeleteHandlers<SmartDialog>(true);
        bar()->DeleteHandlers<CaliperMenu>(true);
        bar()->DeleteHandlers<CineMenu>(true);
        drainDeletes();
        drainEvents();
        KeyModes::shared().setCaps(false);
        cm().waitForSave();
    }

    // ---- The carcass-merit check's question ----

    // R and N pressed while "Have 1/2 R" is up neither count the image nor
    // open the next animal beside the question; its Yes opens one dialog,
    // and the animal accepted there gets the next image.
    void workflowKeysDoNotActUnderTheQuestion()
    {
        oneOfTwoRImages();
        WhileAsked question([this] {
            keypadKey(Qt::Key_R);
            keypadKey(Qt::Key_N);
            QCOMPARE(count(S::CARCASS_MERIT_R_NUMBER), 1);
            QCOMPARE(savedNames().size(), 1);
            QVERIFY(!bar()->AlreadyThere<CarcassMeritDialog>());
            keypadKey(KeyContainer::Key_Select); // Yes, the default
        });
        keypadKey(Qt::Key_N);
        QCOMPARE(question.asked, (QStringList{"Have 1/2 R", "Continue anyway?"}));
        QVERIFY(!question.leftOpen);
        QCOMPARE(question.moreQuestions, 0);
        QCOMPARE(bar()->FindAll<CarcassMeritDialog>().size(), 1);
        acceptCarcassAnimal(kNextAnimal);
        keypadKey(Qt::Key_R);
        cm().waitForSave();
        QCOMPARE(savedNames(), (QStringList{kFirstAnimal + ".R1.jpg", kNextAnimal + ".R1.jpg"}));
    }

    // The question takes the arrows between its buttons, a remote's key as
    // the keypad's key assigned to it, and Select on the one chosen; neither
    // the focal zone nor the soft keys beneath it act.
    void theQuestionAnswersItsOwnKeys_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<bool>("yes");
        QTest::newRow("Select") << QList<int>{} << true;
        QTest::newRow("Right to No") << QList<int>{Qt::Key_Right} << false;
        QTest::newRow("Right and back Left") << QList<int>{Qt::Key_Right, Qt::Key_Left} << true;
        QTest::newRow("Down to No") << QList<int>{Qt::Key_Down} << false;
        QTest::newRow("Down and back Up") << QList<int>{Qt::Key_Down, Qt::Key_Up} << true;
        QTest::newRow("a soft key") << QList<int>{Qt::Key_F1} << true;
        QTest::newRow("a remote's Right") << QList<int>{int(KeyContainer::Key_Bluetooth1)} << false;
    }
    void theQuestionAnswersItsOwnKeys()
    {
        QFETCH(QList<int>, keys);
        QFETCH(bool, yes);
        push(S::BLUETOOTH_REMOTE_TYPE, "ZOL");
        push(S::BLUETOOTH_ZOL_KEY_ID_1, QByteArray::number(Qt::Key_Right));
        oneOfTwoRImages();
        const QList<MenuButtonHandler *> stack = bar()->FindAll<MenuButtonHandler>();
        m_unit.clearReceived();
        WhileAsked question([&] {
            for (int key : keys) {
                keypadKey(key);
                drainEvents(); // the key a remote's key stands for
            }
            QCOMPARE(m_unit.writesOf(S::TX_FOCUS), 0);
            QCOMPARE(bar()->FindAll<MenuButtonHandler>(), stack);
            keypadKey(KeyContainer::Key_Select);
        });
        keypadKey(Qt::Key_N);
        QVERIFY(!question.asked.isEmpty());
        QVERIFY(!question.leftOpen);
        QCOMPARE(bar()->AlreadyThere<CarcassMeritDialog>(), yes);
        if (!yes)
            QCOMPARE(text(S::PATIENT_ID), kFirstAnimal);
    }

    // A tag read while the question is up opens its dialog beside it, but
    // the keys stay the question's: the dialog keeps the tag, Yes opens no
    // second one, and the tag's animal gets the next image.
    void aTagReadWhileAskedKeepsItsAnimal()
    {
        oneOfTwoRImages();
        WhileAsked question([this] {
            m_window->newRfidTag(kNextAnimal);
            drainDeletes();
            drainEvents();
            CarcassMeritDialog *dialog = bar()->Find<CarcassMeritDialog>();
            QVERIFY(dialog);
            QCOMPARE(dialog->idField()->value(), kNextAnimal);
            typeOnKeypad(QStringLiteral("7"));
            keypadKey(KeyContainer::Key_Select);
            QCOMPARE(dialog->idField()->value(), kNextAnimal);
        });
        keypadKey(Qt::Key_N);
        QVERIFY(!question.leftOpen);
        QCOMPARE(bar()->FindAll<CarcassMeritDialog>().size(), 1);
        acceptCarcassAnimal(kNextAnimal);
        keypadKey(Qt::Key_R);
        cm().waitForSave();
        QCOMPARE(savedNames(), (QStringList{kFirstAnimal + ".R1.jpg", kNextAnimal + ".R1.jpg"}));
    }

    // A Yes given after the exam type left the carcass workflow opens no
    // dialog of a workflow that is off.
    void aQuestionOutlivingTheWorkflowOpensNothing()
    {
        oneOfTwoRImages();
        WhileAsked question([this] {
            QVERIFY(switchWorkflow(m_unit, ""));
            keypadKey(KeyContainer::Key_Select);
        });
        keypadKey(Qt::Key_N);
        QVERIFY(!question.leftOpen);
        QVERIFY(!bar()->AlreadyThere<CarcassMeritDialog>());
    }

    // ---- Messages on the stack ----

    // A workflow key pressed while a message waits for its answer under a
    // menu a device key opened over it acts on nothing, though that menu
    // on top leaves the workflow keys to the workflow; once the menu is
    // closed again with its key and the message answered, the key counts.
    void workflowKeysDoNotActUnderAMessage_data()
    {
        QTest::addColumn<QByteArray>("workflow");
        QTest::addColumn<int>("menuKey");
        QTest::newRow("repro class key, cine menu over it") << QByteArray("Repro") << int(KeyContainer::Key_Freeze);
        QTest::newRow("repro class key, caliper menu over it") << QByteArray("Repro") << int(KeyContainer::Key_Caliper);
        QTest::newRow("sheep count, cine menu over it") << QByteArray("Sheep") << int(KeyContainer::Key_Freeze);
        QTest::newRow("sheep count, caliper menu over it") << QByteArray("Sheep") << int(KeyContainer::Key_Caliper);
    }
    void workflowKeysDoNotActUnderAMessage()
    {
        QFETCH(QByteArray, workflow);
        QFETCH(int, menuKey);
        const bool repro = workflow == "Repro";
        QVERIFY(switchWorkflow(m_unit, workflow));
        push(S::CARCASS_SCAN_SESSION, "HERD1");
        push(S::PATIENT_DIRECTORY, "HERD1");
        push(S::PATIENT_ID, "123");
        if (repro) {
            // Something that is no file sits at the results file's name.
            QVERIFY(QDir().mkpath(DeviceRoot::path(folder("HERD1") + "/HERD1.csv")));
            keypadKey(Qt::Key_O);
            cm().waitForSave();
            QTRY_VERIFY(!bar()->AlreadyThere<ProcessingDialog>());
            QCOMPARE(messageTexts("ERROR").size(), 1);
        } else {
            m_window->newRfidTag(QStringLiteral("--"));
            drainEvents();
            QCOMPARE(messageTexts("ERROR!").size(), 1);
        }
        QPointer<MessageDialog> message = bar()->Find<MessageDialog>();
        QVERIFY(message);
        keypadKey(menuKey);
        QTRY_VERIFY(bar()->ActiveHandler() && bar()->ActiveHandler() != message.data());
        // Only the message beneath keeps the key from the workflow.
        QVERIFY(!bar()->ActiveHandler()->takesWorkflowKeys());
        const qsizetype saves = savedNames().size();
        keypadKey(Qt::Key_1);
        QCOMPARE(savedNames().size(), saves);
        QCOMPARE(repro ? count(S::REPRO_WORKFLOW_G1_NUMBER) : m_sheep->total(), 0);

        keypadKey(menuKey);
        QTRY_COMPARE(bar()->ActiveHandler(), message.data());
        keypadKey(Qt::Key_F1); // its first answer
        QTRY_VERIFY(!message);
        keypadKey(Qt::Key_1);
        QCOMPARE(repro ? count(S::REPRO_WORKFLOW_G1_NUMBER) : m_sheep->total(), 1);
        cm().waitForSave();
    }

    // ---- The reproduction dialog's letters ----

    // The session typed on the keypad reads the same whether the Patient key
    // or a tag opened the dialog: one herd, one folder and one results file.
    void theReproDialogTypesCapitals_data()
    {
        QTest::addColumn<bool>("byTag");
        QTest::newRow("Patient key") << false;
        QTest::newRow("tag") << true;
    }
    void theReproDialogTypesCapitals()
    {
        QFETCH(bool, byTag);
        QVERIFY(switchWorkflow(m_unit, "Repro"));
        if (byTag) {
            m_window->newRfidTag(QStringLiteral("982000123456789"));
            drainEvents();
        } else {
            keypadKey(KeyContainer::Key_Patient);
        }
        QPointer<ReproWorkflowDialog> dialog = bar()->Find<ReproWorkflowDialog>();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->dialogWindow()->isActiveWindow());
        QTRY_VERIFY(dialog->sessionField()->lineEdit()->hasFocus());
        // A letter comes back as its capital from the event loop.
        typeOnKeypad(QStringLiteral("herdesued"));
        QTRY_COMPARE(dialog->sessionField()->value(), QStringLiteral("HERDESUED"));
        keypadKey(KeyContainer::Key_Select);
        if (!byTag)
            typeOnKeypad(QStringLiteral("982000123456789"));
        keypadKey(KeyContainer::Key_Select);
        QTRY_VERIFY(!dialog);
        QCOMPARE(text(S::CARCASS_SCAN_SESSION), QStringLiteral("HERDESUED"));
        QVERIFY(!KeyModes::shared().caps());
    }

    // The Patient key while a reproduction dialog is open under the cine
    // menu opens no second one, and the open one still types capitals.
    void thePatientKeyOpensNoSecondReproDialog()
    {
        QVERIFY(switchWorkflow(m_unit, "Repro"));
        keypadKey(KeyContainer::Key_Patient);
        QPointer<ReproWorkflowDialog> dialog = bar()->Find<ReproWorkflowDialog>();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->dialogWindow()->isActiveWindow());
        typeOnKeypad(QStringLiteral("herde"));
        QTRY_COMPARE(dialog->sessionField()->value(), QStringLiteral("HERDE"));
        freeze();
        keypadKey(KeyContainer::Key_Patient);
        QCOMPARE(bar()->FindAll<ReproWorkflowDialog>(), QList<ReproWorkflowDialog *>{dialog.data()});
        keypadKey(KeyContainer::Key_Freeze);
        QTRY_VERIFY(!bar()->AlreadyThere<CineMenu>());
        QCOMPARE(bar()->ActiveHandler(), dialog.data());
        QTRY_VERIFY(dialog->sessionField()->lineEdit()->hasFocus());
        typeOnKeypad(QStringLiteral("sued"));
        QTRY_COMPARE(dialog->sessionField()->value(), QStringLiteral("HERDESUED"));
    }
};

VELTRIN_MODEL_SCREEN_TEST_MAIN(TestWorkflowKeys, VeltrinApplication)

#include "tst_workflowkeys.moc"
