// The livestock workflows on the screen: the side panel's rows, the base's
// keys and paths, the registry following the control manager's workflow
// settings, the sheep workflow counting through the keypad into Sheep.csv
// and drawing its aging circles, and its session dialog.

#include "Catchup.h"
#include "FrontEndTest.h"
#include "MainWindowStart.h"
#include "PictureChecks.h"

#include "BaseWorkflow.h"
#include "ButtonBar.h"
#include "CarcassWorkflow.h"
#include "ComboBoxField.h"
#include "Ctl_MgrIf.h"
#include "DeviceRoot.h"
#include "HelpDialog.h"
#include "HelpPages.h"
#include "KeyContainer.h"
#include "KeyModes.h"
#include "LeftRightComboBox.h"
#include "LineEditField.h"
#include "MyDialog.h"
#include "PatientDialog.h"
#include "Settings.h"
#include "SheepWorkflow.h"
#include "SheepWorkflowDialog.h"
#include "SignalRecorder.h"
#include "Veltrin.h"
#include "VeltrinApplication.h"
#include "WorkflowStatusLabel.h"
#include "WorkflowWidget.h"
#include "Workflows.h"
#include "mainwindow.h"

#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStyleOptionComboBox>
#include <QTest>

using S = Cfg_Settings;
using T = Ctl_MsgTypes;
namespace A = Ctl_Args;

// The reference and value columns of statusLabelsHideByTheirReference hold QVariants themselves,
// and QTest data columns take only types the meta-type system knows.
Q_DECLARE_METATYPE(QVariant)

using Counts = QMap<QString, int>;

namespace {
// The registered name of the counts' type, which a local alias does not
// spell.
QArgument<Counts> countsArg(const Counts &counts)
{
    // invokeMethod finds the slot by comparing type names as text, so the name here must match the
    // slot's parameter as moc normalised it, without spaces. QArgument keeps a pointer to counts
    // and no copy: pass the result straight into the call, where a temporary map lives until the
    // call returns, and do not store it.
    return QArgument<Counts>("QMap<QString,int>", counts);
}

// These are paths as the device sees them. They go through DeviceRoot::path() before any access to
// the disk, but are compared unmapped with what the workflow reports, such as sessionFile() or the
// data of the Sessions box.
const QString kData = QStringLiteral("/home/root/veltrin_data");
const QString kPatients = kData + QStringLiteral("/Patients");

// A file that is missing or cannot be opened reads as empty, so a comparison with an expected
// content fails in the test instead of needing a check of its own.
QByteArray readDevice(const QString &devicePath)
{
    QFile file(DeviceRoot::path(devicePath));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the missing folders first, so a test can place a session's file in a tree that init() has
// just removed. A failure to make them shows in the open that follows, and a short write gives
// false.
bool writeDevice(const QString &devicePath, const QByteArray &bytes)
{
    const QString host = DeviceRoot::path(devicePath);
    QDir().mkpath(QFileInfo(host).path());
    QFile file(host);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Builds the whole text expected in a Sheep.csv. The counts are one row in the order of the
// header: counters 0 to 10, then lambs, then total. "1,0,2,0,0,0,0,0,0,0,1,4,4" is one empty ewe,
// two with twins and one unclear, which makes 2 * 2 = 4 lambs and 1 + 2 + 1 = 4 ewes.
QByteArray sheepFile(const QString &clinic, const QString &start, const QString &session, const QByteArray &counts)
{
    // The three texts go into one arg() call, which replaces all places in a single pass. Chained
    // calls would take a "%2" inside a clinic or session name for a place of their own.
    return QStringLiteral("ZOL Sheep Workflow Results\n%1,%2,%3\n\n").arg(clinic, start, session).toUtf8()
        + "Empty,One,Two,Three,Four,Five,Six,Seven,Eight,Nine,Unclear,Lambs,Total\n" + counts + "\n";
}

// A workflow that only counts keys, for the base's own rules.
class CountingWorkflow : public BaseWorkflow
{
public:
    // Gets no id here. The registry gives it one in addWorkflow(), and
    // aWorkflowOnBeforeItsIdBecomesCurrentWhenAdded relies on the time before that.
    CountingWorkflow() : BaseWorkflow(QStringLiteral("Counting")) { }
    // Makes the base's registration reachable from the tests. Binding the same key a second time
    // replaces the method, as keysRunTheirBindingOnly checks.
    void bind(int key, bool (CountingWorkflow::*method)()) { registerKeyCallback(key, method); }
    bool first()
    {
        // The base offers the key event only while the bound method runs, so it has to be caught
        // here; after handleKeyEvent() the getter gives null again.
        seen = getCurrentKeyEvent();
        ++firsts;
        return true;
    }
    bool second()
    {
        ++seconds;
        // Unlike first(), answers false, which shows that handleKeyEvent() hands on the method's
        // own answer and does not report every bound key as taken.
        return false;
    }
    int activations = 0;
    int firsts = 0;
    int seconds = 0;
    // Belongs to the test that made the event and is kept for comparing addresses.
    QKeyEvent *seen = nullptr;

protected:
    // Counts the activations, so a test can tell a workflow that is merely switched on from one
    // that has really become active.
    void activated() override { ++activations; }
};
} // namespace

// One front end and one main window serve all the tests here, so settings, counts and files would
// carry over from one to the next if init() did not put them back. A test drives the workflow from
// outside, by settings pushed from the simulated control manager and by keys, and then compares
// the counters, the session's file, the panel and the circles the simulation holds. Some tests
// build a workflow or registry of their own instead, to reach states the window's registry has
// already passed.
class TestWorkflows : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    MainWindow *m_window = nullptr;
    Workflows *m_registry = nullptr;
    SheepWorkflow *m_sheep = nullptr;

    sim::ControlManagerSim &cm() { return m_unit.controlManager(); }

    QString startFolder() const { return Settings::value(S::SYSTEM_START_TIME).toString(); }
    // The folder level under the session is the system's start time, read from the settings at
    // each call. Files that tests place under a fixed time such as 2019Mar05_14.30 therefore
    // belong to other runs than the one being counted.
    QString sessionFile(const QString &session) const
    {
        return kPatients + QLatin1Char('/') + session + QLatin1Char('/') + startFolder() + QStringLiteral("/Sheep.csv");
    }

    // Returns once the workflow has really followed the settings. A QVERIFY that fails in a helper
    // like this leaves the helper but not the test that called it, so the test runs on, already
    // marked as failed.
    void switchSheep(bool on)
    {
        if (on) {
            QVERIFY(m_unit.pushChange(S::SUPPORTED_WORKFLOWS, "Sheep"));
            QVERIFY(m_unit.pushChange(S::ACTIVE_WORKFLOW, "Sheep"));
            QTRY_VERIFY(m_sheep->isEnabled());
        } else {
            // Both settings have to change: an empty active name alone leaves a workflow on as
            // long as it is still in the supported list, as theRegistryFollowsTheWorkflowSettings
            // shows.
            QVERIFY(m_unit.pushChange(S::SUPPORTED_WORKFLOWS, "Repro,Carcass"));
            QVERIFY(m_unit.pushChange(S::ACTIVE_WORKFLOW, ""));
            QTRY_VERIFY(!m_sheep->isEnabled());
        }
    }
    // Sends a key to the front end and lets the deletions and events it caused run before
    // returning, so that the checks after it see the settled state. Code that must look before
    // that calls pressKey() itself, as the stepping test does.
    void press(int key, const QString &text = QString())
    {
        pressKey(key, text);
        drainDeletes();
        drainEvents();
    }
    // The session's panel row: caption and label.
    WorkflowStatusLabel *row(const QString &caption)
    {
        // Finds a row by its caption text, since the form gives its labels no names. The result is
        // null when no caption matches or when the row's field is not a status label.
        auto *form = m_sheep->getSideBarWidget()->findChild<QFormLayout *>();
        for (int i = 0; form && i < form->rowCount(); ++i) {
            auto *name = qobject_cast<QLabel *>(form->itemAt(i, QFormLayout::LabelRole)->widget());
            if (name && name->text() == caption)
                return qobject_cast<WorkflowStatusLabel *>(form->itemAt(i, QFormLayout::FieldRole)->widget());
        }
        return nullptr;
    }
    QStringList drawn()
    {
        // The circles travel to the simulation as messages, so those still on their way must
        // arrive before its list is read. Without this the result would depend on timing.
        m_unit.sync();
        QStringList circles;
        for (const A::Circle &c : cm().drawnCircles())
            circles << QStringLiteral("%1,%2,%3,%4").arg(c.a).arg(c.b).arg(c.c).arg(c.e);
        return circles;
    }
    // The circle requests since the last clearReceived(), in order.
    QList<A::Circle> circleRequests()
    {
        // Unlike drawn(), which shows what is left on the screen, this gives every circle message
        // in order, erasing ones included. One count with three circles up gives six.
        m_unit.sync();
        QList<A::Circle> requests;
        for (const Ctl_Msg &m : cm().received())
            if (m.type == T::CTL_MSG_DSP_DRAW_CIRCLE)
                requests << A::decode<A::Circle>(m);
        return requests;
    }
    SheepWorkflowDialog *openDialog()
    {
        // The way a user opens it, so the result is null if the key opened no dialog; callers
        // check it before using it.
        press(KeyContainer::Key_Patient);
        return bar()->Find<SheepWorkflowDialog>();
    }
    QPushButton *dialogButton(SheepWorkflowDialog *dialog, const QString &text)
    {
        // Buttons are found by the text they show, so a changed wording breaks the tests that
        // press them. Null means that the dialog has no such button.
        for (QPushButton *b : dialog->dialogWindow()->findChildren<QPushButton *>())
            if (b->text() == text)
                return b;
        return nullptr;
    }
    // The preview's value for caption, or "-" when it is hidden.
    QString previewValue(SheepWorkflowDialog *dialog, const QString &caption)
    {
        // Reads the value beside a caption by its place in the grid, as the value labels have no
        // names. The caption must stand in column 0 and its value in column 1 of the same row.
        for (QLabel *label : dialog->dialogWindow()->findChildren<QLabel *>()) {
            // The dialog has labels outside the preview's grid too. Those whose parent has no grid
            // layout, or which are not items of it, are passed over.
            auto *grid = label->parentWidget() ? qobject_cast<QGridLayout *>(label->parentWidget()->layout()) : nullptr;
            if (label->text() != caption || !grid || grid->indexOf(label) < 0)
                continue;
            int r, c, rs, cs;
            grid->getItemPosition(grid->indexOf(label), &r, &c, &rs, &cs);
            // A value can read the same as a caption, for instance a session named "One"; only a
            // label in the first column counts as a caption.
            if (c != 0)
                continue;
            auto *value = qobject_cast<QLabel *>(grid->itemAtPosition(r, 1)->widget());
            // isHidden() asks whether the value itself was hidden, whatever the state of the
            // widgets around it.
            return value->isHidden() ? QStringLiteral("-") : value->text();
        }
        // Differs from "-" so that a caption missing from the preview is not taken for a value
        // that is hidden.
        return QStringLiteral("?");
    }
    void removePatients() { QDir(DeviceRoot::path(kPatients)).removeRecursively(); }

private Q_SLOTS:
    void initTestCase()
    {
        // The simulated control manager has to run before the window is made, since the window's
        // parts read their settings and talk to it.
        QVERIFY(m_unit.start());
        m_window = startMainWindow();
        QVERIFY(m_window);
        m_registry = m_window->findChild<Workflows *>();
        QVERIFY(m_registry);
        m_sheep = m_window->findChild<SheepWorkflow *>();
        QVERIFY(m_sheep);
        // The registry's own workflows take the ids 0 to 2. Tests below compare the id in
        // workflowActivated with this 2 and expect a workflow added later to get 3.
        QCOMPARE(m_sheep->getId(), 2);
        QCOMPARE(m_sheep->getName(), QStringLiteral("Sheep"));
    }

    void init()
    {
        // Switched off first, so that the settings changed next find no active sheep workflow that
        // would draw circles or write a file for them.
        switchSheep(false);
        QVERIFY(m_unit.pushChange(S::CARCASS_SCAN_SESSION, ""));
        QVERIFY(m_unit.pushChange(S::PATIENT_DIRECTORY, ""));
        QVERIFY(m_unit.pushChange(S::SHEEP_AGING_INDICATORS, "On"));
        // The scale at which the expected radii of 225, 155 and 185 hold. The circle tests change
        // it and rely on starting from here.
        QVERIFY(m_unit.pushChange(S::ULTRASOUND_SCALE, "100000.0"));
        // Undoes the refusal set by aRefusedCircleIsErasedLater even if that test stopped halfway;
        // otherwise the tests after it would find no circles.
        cm().setCircleStatus(0);
        // These slots are looked up by name at run time. After a rename this still compiles, and
        // the call then does nothing beyond a warning, which would let counts leak from one test
        // into the next.
        QMetaObject::invokeMethod(m_sheep, "resetAll");
        QMetaObject::invokeMethod(m_sheep, "startSession", Q_ARG(bool, false));
        removePatients();
        QVERIFY(showActive(m_window));
        // Last, so that the messages caused by this preparation are not counted among those of the
        // test.
        m_unit.clearReceived();
    }

    // Also called from the middle of deletingRemovesTheEmptiedFolders to close its first dialog,
    // so it must leave the window usable for further steps.
    void cleanup()
    {
        bar()->DeleteHandlers<SmartDialog>(true);
        drainDeletes();
        drainEvents();
        // An open sheep dialog switches capitals on for the whole front end. A test that failed
        // with its dialog open must not leave them on for the next.
        KeyModes::shared().setCaps(false);
    }

    // ---- The side panel ----

    void statusLabelsHideByTheirReference_data()
    {
        // The reference's type picks the rule. A number is a threshold, and the row hides below
        // it: 0 hides at threshold 1, while 1 shows. A text hides the row when the value equals
        // it, with case counting. An invalid QVariant sets no condition, so even -5 shows.
        QTest::addColumn<QVariant>("reference");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("shown");
        QTest::newRow("below threshold 1") << QVariant(1) << QVariant(0) << false;
        QTest::newRow("at threshold 1") << QVariant(1) << QVariant(1) << true;
        QTest::newRow("threshold 0, zero") << QVariant(0) << QVariant(0) << true;
        QTest::newRow("unsigned threshold") << QVariant(2u) << QVariant(1) << false;
        QTest::newRow("no threshold, negative") << QVariant() << QVariant(-5) << true;
        QTest::newRow("empty text, empty") << QVariant(QString("")) << QVariant(QString("")) << false;
        QTest::newRow("empty text, weight") << QVariant(QString("")) << QVariant(QString("72 kg")) << true;
        QTest::newRow("null text, null") << QVariant(QString()) << QVariant(QString()) << false;
        // Null and empty are told apart here, although QString's own == calls them equal: an empty
        // value shows against a null reference and hides against an empty one.
        QTest::newRow("null text, empty") << QVariant(QString()) << QVariant(QString("")) << true;
        QTest::newRow("text, equal") << QVariant(QString("None")) << QVariant(QString("None")) << false;
        QTest::newRow("text, other") << QVariant(QString("None")) << QVariant(QString("none")) << true;
        // A threshold has no say over a text value, so even an empty text shows.
        QTest::newRow("int reference, text") << QVariant(1) << QVariant(QString("")) << true;
    }
    void statusLabelsHideByTheirReference()
    {
        QFETCH(QVariant, reference);
        QFETCH(QVariant, value);
        QFETCH(bool, shown);
        // Declared before the panel and so destroyed after it. Neither of the signals connected
        // below fires before the checks, so they test the value given to the constructor and not
        // an update.
        QObject sender;
        WorkflowWidget panel(QStringLiteral("Test"));
        const bool isInt = value.typeId() == QMetaType::Int;
        WorkflowStatusLabel *label = isInt
            ? new WorkflowStatusLabel(value.toInt(), &sender, SIGNAL(destroyed()), reference)
            : new WorkflowStatusLabel(value.toString(), &sender, SIGNAL(objectNameChanged(QString)), reference);
        panel.addLabel(QStringLiteral("Row"), label);
        panel.show();
        // isVisible() is true only when all the parents are shown as well. Without waiting for the
        // panel, the rows expected to be shown would fail and those expected to be hidden would
        // pass for the wrong reason.
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QCOMPARE(label->isVisible(), shown);
        QCOMPARE(panel.captionOf(label)->isVisible(), shown);
        QCOMPARE(label->text(), isInt ? QString::number(value.toInt()) : value.toString());
    }

    // The caption follows its label both ways; an indexed label takes only
    // its own index.
    void captionsFollowAndIndexesFilter()
    {
        // A workflow outside the registry and never switched on: its panel follows the signals all
        // the same, which lets the test emit them directly.
        SheepWorkflow sheep;
        WorkflowWidget *panel = sheep.getSideBarWidget();
        panel->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel));
        WorkflowStatusLabel *four = nullptr;
        for (WorkflowStatusLabel *l : panel->findChildren<WorkflowStatusLabel *>())
            if (l->index() == 4)
                four = l;
        QVERIFY(four);
        QVERIFY(!four->isVisible());
        QVERIFY(!panel->captionOf(four)->isVisible());
        // Index 5 is not this label's, so it stays hidden though the value 3 is above its
        // threshold.
        Q_EMIT sheep.updateCounter(5, 3);
        QVERIFY(!four->isVisible());
        Q_EMIT sheep.updateCounter(4, 1);
        QVERIFY(four->isVisible());
        QVERIFY(panel->captionOf(four)->isVisible());
        QCOMPARE(four->text(), QStringLiteral("1"));
        // Back at zero the row hides again, which is what happens when the only such count is
        // undone.
        Q_EMIT sheep.updateCounter(4, 0);
        QVERIFY(!panel->captionOf(four)->isVisible());
    }

    // A value too wide shrinks every row one point per update, down to 1
    // point; resetFontSize brings back the first size, and does nothing
    // before any shrink.
    void wideValuesShrinkEveryRowOneStep()
    {
        QObject sender;
        WorkflowWidget panel(QStringLiteral("Test"));
        auto *wide = new WorkflowStatusLabel(QString(), &sender, SIGNAL(objectNameChanged(QString)), QVariant());
        auto *other = new WorkflowStatusLabel(0, &sender, SIGNAL(destroyed()), QVariant());
        QFont font = wide->font();
        // Starting at 3 points reaches the floor in two updates, 3 to 2 to 1, so the third update
        // can show that the size stops there.
        font.setPointSize(3);
        wide->setFont(font);
        other->setFont(font);
        panel.addLabel(QStringLiteral("Wide"), wide);
        panel.addLabel(QStringLiteral("Other"), other);
        // Before any shrink there is no first size to go back to, so this must leave the 3 points
        // as they are.
        panel.resetFontSize();
        QCOMPARE(wide->font().pointSize(), 3);
        // Five pixels hold none of the texts below at any size, so each update finds its value too
        // wide.
        wide->setFixedWidth(5);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // setObjectName() signals only when the name differs from the one before, so each of the
        // three steps needs a new text to cause an update.
        sender.setObjectName(QStringLiteral("a very long value that cannot fit"));
        QCOMPARE(wide->font().pointSize(), 2);
        QCOMPARE(other->font().pointSize(), 2);
        // The shrink takes in the rows whose own values fit, captions included, so that the panel
        // keeps one size throughout.
        QCOMPARE(panel.captionOf(other)->font().pointSize(), 2);
        sender.setObjectName(QStringLiteral("another very long value"));
        QCOMPARE(wide->font().pointSize(), 1);
        sender.setObjectName(QStringLiteral("and a third very long value"));
        QCOMPARE(wide->font().pointSize(), 1);
        panel.resetFontSize();
        QCOMPARE(wide->font().pointSize(), 3);
        QCOMPARE(panel.captionOf(other)->font().pointSize(), 3);
    }

    // A panel is made on the first ask, from the values of that moment:
    // counts taken and a weight typed before it existed are shown.
    void aPanelMadeLateShowsTheValuesOfThatMoment()
    {
        SheepWorkflow sheep;
        const QStringList names = SheepWorkflow::getCounterLabels(nullptr);
        using Counts = QMap<QString, int>;
        // The map is keyed by the counters' labels; positions 1 and 4 are "One" and "Four". Two
        // ewes with one lamb and one with four give 2 * 1 + 1 * 4 = 6 lambs and a total of 3.
        const Counts counts{{names.at(1), 2}, {names.at(4), 1}};
        QVERIFY(QMetaObject::invokeMethod(
            &sheep, "setCounters", QArgument<Counts>("QMap<QString,int>", counts), Q_ARG(QString, QString())));
        WorkflowWidget *panel = sheep.getSideBarWidget();
        QVERIFY(panel);
        // A second ask gives the same panel and does not build another.
        QCOMPARE(sheep.getSideBarWidget(), panel);
        auto *form = panel->findChild<QFormLayout *>();
        QCOMPARE(form->rowCount(), names.size());
        QStringList shown;
        for (int i = 0; i < form->rowCount(); ++i) {
            auto *label = qobject_cast<WorkflowStatusLabel *>(form->itemAt(i, QFormLayout::FieldRole)->widget());
            // The panel is never shown here, so isVisible() would be false for every row.
            // isHidden() still tells which rows were hidden on their own account.
            shown << (label->isHidden() ? QStringLiteral("-") : label->text());
        }
        // Four to Nine take room only once counted; then lambs and total.
        QCOMPARE(shown, (QStringList{"0", "2", "0", "0", "1", "-", "-", "-", "-", "-", "0", "6", "3"}));

        QVERIFY(m_unit.pushChange(S::WEIGHT_UNITS, "kg"));
        QVERIFY(m_unit.pushChange(S::PATIENT_WEIGHT, "72"));
        // The carcass panel made next takes the weight of that moment, so the setting must have
        // arrived before it is built.
        QTRY_COMPARE(Settings::value(S::PATIENT_WEIGHT).toString(), QStringLiteral("72"));
        CarcassWorkflow carcass;
        QLabel *weight = nullptr;
        auto *carcassForm = carcass.getSideBarWidget()->findChild<QFormLayout *>();
        for (int i = 0; i < carcassForm->rowCount(); ++i) {
            auto *caption = qobject_cast<QLabel *>(carcassForm->itemAt(i, QFormLayout::LabelRole)->widget());
            // The weight's row is the one with no caption, its text carrying the unit itself.
            if (caption->text().isEmpty())
                weight = qobject_cast<QLabel *>(carcassForm->itemAt(i, QFormLayout::FieldRole)->widget());
        }
        QVERIFY(weight);
        QVERIFY(!weight->isHidden());
        QCOMPARE(weight->text(), QStringLiteral("72 kg"));
    }

    // ---- The base ----

    void keysRunTheirBindingOnly()
    {
        CountingWorkflow workflow;
        QKeyEvent unbound(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier);
        // An unbound key is refused, which leaves it to whoever would handle it next, and sets no
        // current event.
        QVERIFY(!workflow.handleKeyEvent(&unbound));
        QCOMPARE(workflow.getCurrentKeyEvent(), nullptr);
        workflow.bind(Qt::Key_A, &CountingWorkflow::first);
        QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QVERIFY(workflow.handleKeyEvent(&a));
        QCOMPARE(workflow.seen, &a);
        QCOMPARE(workflow.getCurrentKeyEvent(), nullptr);
        // The new binding takes the place of the old one: firsts stays at 1 from the press before,
        // and the false now comes from second().
        workflow.bind(Qt::Key_A, &CountingWorkflow::second);
        QVERIFY(!workflow.handleKeyEvent(&a));
        QCOMPARE(workflow.firsts, 1);
        QCOMPARE(workflow.seconds, 1);
    }

    // Switched on before it has an id: nothing happens until the registry
    // adds it, which makes it current at once.
    void aWorkflowOnBeforeItsIdBecomesCurrentWhenAdded()
    {
        Workflows registry;
        QSignalSpy activated(&registry, &Workflows::workflowActivated);
        auto *workflow = new CountingWorkflow;
        // The registry owns the workflow from here on and deletes it with itself.
        workflow->setParent(&registry);
        QSignalSpy enabled(workflow, &BaseWorkflow::enabled);
        workflow->setEnabled(true);
        // Without an id the workflow could not be named in workflowActivated, so neither its
        // signal nor activated() may come yet.
        QCOMPARE(enabled.size(), 0);
        QCOMPARE(workflow->activations, 0);
        registry.addWorkflow(workflow);
        QCOMPARE(workflow->getId(), 3);
        QCOMPARE(registry.getCurrentWorkflow(), workflow);
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated.at(0).at(0).toInt(), 3);
        // The registry's own three panels and one for the workflow just added.
        QCOMPARE(registry.getSideBarWidgets().size(), 4);
    }

    // The side bar's page stack owns the panels once they are placed, and
    // the main window may delete it before the registry.
    void panelsDeletedWithTheSideBarFirst()
    {
        Workflows registry;
        {
            // The inner block makes the stack go first: addWidget() takes ownership of each panel,
            // and all of them are deleted at its closing brace while the registry still lives.
            QStackedWidget stack;
            for (QWidget *panel : registry.getSideBarWidgets())
                stack.addWidget(panel);
        }
        // A deleted panel must read as null, not as a dangling pointer and not as a panel made
        // anew. The registry's own destruction at the end of the test must then cope with panels
        // that are already gone.
        QVERIFY(registry.getSideBarWidgets().contains(nullptr));
    }

    void filePathsInTheSaveFolder_data()
    {
        QTest::addColumn<QString>("animal");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("file");
        QTest::newRow("underscore") << "123"
                                    << "_"
                                    << "123_a.jpg";
        QTest::newRow("empty") << "123"
                               << ""
                               << "123a.jpg";
        // A null separator leaves the animal's id out of the name altogether, while an empty one
        // joins the id directly to it, as the row above shows.
        QTest::newRow("null") << "123" << QString() << "a.jpg";
        QTest::newRow("id with a slash") << "12/3"
                                         << "_"
                                         << "12_3_a.jpg";
        // The id becomes part of a path, so ".." must not survive as a folder name: it turns into
        // "_", as the slash does in the row above.
        QTest::newRow("id climbing") << ".."
                                     << ""
                                     << "_a.jpg";
    }
    void filePathsInTheSaveFolder()
    {
        QFETCH(QString, animal);
        QFETCH(QString, separator);
        QFETCH(QString, file);
        QVERIFY(m_unit.pushChange(S::PATIENT_DIRECTORY, "Flock"));
        QVERIFY(m_unit.pushChange(S::PATIENT_ID, animal.toUtf8()));
        const QString folder = kPatients + QStringLiteral("/Flock/") + startFolder();
        QCOMPARE(m_sheep->getAbsoluteFilePath(QStringLiteral("a.jpg"), separator), folder + QLatin1Char('/') + file);
        // Asking for a path also makes its folder, so a caller can open the file without making it
        // first.
        QVERIFY(QFileInfo(DeviceRoot::path(folder)).isDir());
    }

    // ---- The registry ----

    void theRegistryFollowsTheWorkflowSettings()
    {
        QSignalSpy activated(m_registry, &Workflows::workflowActivated);
        QVERIFY(m_unit.pushChange(S::SUPPORTED_WORKFLOWS, "Sheep"));
        // The name must match in case, too: "sheep" makes nothing current.
        QVERIFY(m_unit.pushChange(S::ACTIVE_WORKFLOW, "sheep"));
        QCOMPARE(m_registry->getCurrentWorkflow(), nullptr);
        QVERIFY(m_unit.pushChange(S::ACTIVE_WORKFLOW, "Sheep"));
        QCOMPARE(m_registry->getCurrentWorkflow(), m_sheep);
        QVERIFY(m_sheep->isEnabled());
        // Still supported: an empty active name keeps it on.
        QVERIFY(m_unit.pushChange(S::ACTIVE_WORKFLOW, ""));
        QCOMPARE(m_registry->getCurrentWorkflow(), m_sheep);
        QVERIFY(m_unit.pushChange(S::SUPPORTED_WORKFLOWS, "Repro,Carcass"));
        QCOMPARE(m_registry->getCurrentWorkflow(), nullptr);
        QVERIFY(!m_sheep->isEnabled());
        // One activation and one end, where -1 means no workflow. The name in the wrong case and
        // the empty name must not have signalled anything.
        QCOMPARE(activated.size(), 2);
        QCOMPARE(activated.at(0).at(0).toInt(), 2);
        QCOMPARE(activated.at(1).at(0).toInt(), -1);
    }

    // A tag goes to the patient road: the sheep takes none.
    void aTagWhileSheepIsCurrentGoesToThePatients()
    {
        switchSheep(true);
        m_window->newRfidTag(QStringLiteral("982000123456789"));
        drainDeletes();
        drainEvents();
        QVERIFY(bar()->AlreadyThere<PatientDialog>());
    }

    // ---- Counting ----

    void countingThroughTheKeypad()
    {
        switchSheep(true);
        QVERIFY(m_unit.pushChange(S::CARCASS_SCAN_SESSION, "North"));
        QVERIFY(m_unit.pushChange(S::PATIENT_DIRECTORY, "North"));
        QVERIFY(m_unit.pushChange(S::CLINIC_NAME, "Vet Clinic"));
        // The digits count a ewe with that many lambs and U counts one as unclear, kept as counter
        // 10. An empty or unclear ewe adds to the total but brings no lambs: two twos, one empty
        // and one unclear are 4 ewes and 2 * 2 = 4 lambs.
        press(Qt::Key_2, "2");
        press(Qt::Key_2, "2");
        press(Qt::Key_0, "0");
        press(Qt::Key_U, "u");
        QCOMPARE(m_sheep->counter(2), 2);
        QCOMPARE(m_sheep->counter(0), 1);
        QCOMPARE(m_sheep->counter(10), 1);
        QCOMPARE(m_sheep->total(), 4);
        QCOMPARE(m_sheep->lambs(), 4);
        const QString file = sessionFile("North");
        QCOMPARE(m_sheep->sessionFile(), file);
        QCOMPARE(readDevice(file), sheepFile("Vet Clinic", startFolder(), "North", "1,0,2,0,0,0,0,0,0,0,1,4,4"));
        QCOMPARE(row("Unclear")->text(), QStringLiteral("1"));
        QCOMPARE(row("Total")->text(), QStringLiteral("4"));

        // Taken back at once in the file, too; only one count comes back.
        VeltrinApplication::clearAudio(AUDIO_INVALID);
        // Takes back the U, the last count. Lambs stay at 4, as an unclear ewe had added none.
        press(Qt::Key_Backspace);
        QCOMPARE(m_sheep->counter(10), 0);
        QCOMPARE(m_sheep->total(), 3);
        QCOMPARE(m_sheep->lambs(), 4);
        QCOMPARE(readDevice(file), sheepFile("Vet Clinic", startFolder(), "North", "1,0,2,0,0,0,0,0,0,0,0,4,3"));
        QVERIFY(VeltrinApplication::audio() != AUDIO_ERROR);
        // Only one step is remembered, so this one changes nothing and gives the error sound.
        press(Qt::Key_Backspace);
        QCOMPARE(m_sheep->total(), 3);
        QCOMPARE(VeltrinApplication::audio(), AUDIO_ERROR);

        press(Qt::Key_3, "3");
        // A ewe with three brings the 4 lambs to 7, and taking her back subtracts the same 3.
        QCOMPARE(m_sheep->lambs(), 7);
        press(Qt::Key_Backspace);
        QCOMPARE(m_sheep->lambs(), 4);

        // R empties the counts, leaves the file, and leaves nothing to undo.
        press(Qt::Key_R, "r");
        QCOMPARE(m_sheep->total(), 0);
        QCOMPARE(readDevice(file), sheepFile("Vet Clinic", startFolder(), "North", "1,0,2,0,0,0,0,0,0,0,0,4,3"));
        VeltrinApplication::clearAudio(AUDIO_INVALID);
        press(Qt::Key_Backspace);
        QCOMPARE(VeltrinApplication::audio(), AUDIO_ERROR);
        for (int i = 0; i < 11; ++i)
            QCOMPARE(m_sheep->counter(i), 0);
    }

    // Without a session the counts stay in memory, silently.
    void countingBeforeTheSessionIsNamed()
    {
        switchSheep(true);
        VeltrinApplication::clearAudio(AUDIO_INVALID);
        press(Qt::Key_1, "1");
        QCOMPARE(m_sheep->total(), 1);
        // Null, not just empty: no file has been chosen yet. The sound is checked as well because
        // a count without a session is no failure to the user.
        QVERIFY(m_sheep->sessionFile().isNull());
        QVERIFY(SheepWorkflowDialog::getFiles().isEmpty());
        QVERIFY(VeltrinApplication::audio() != AUDIO_ERROR);
    }

    // A file that cannot be written keeps the counts; the next count tries
    // again.
    void aFailedWriteIsTriedAgain()
    {
        switchSheep(true);
        QVERIFY(m_unit.pushChange(S::CARCASS_SCAN_SESSION, "South"));
        // The time in this path is not the current run's. The workflow must go on with the file
        // handed to it by setCounters and not work out one of its own.
        const QString file = kPatients + QStringLiteral("/South/2019Mar06_09.00/Sheep.csv");
        // A folder stands where the file goes: no file can take its name.
        QVERIFY(QDir().mkpath(DeviceRoot::path(file)));
        QMetaObject::invokeMethod(
            m_sheep, "setCounters", countsArg((QMap<QString, int>{{"One", 2}})), Q_ARG(QString, file));
        press(Qt::Key_1, "1");
        // The 2 handed over and this key make 3 in memory, although the write failed.
        QCOMPARE(m_sheep->counter(1), 3);
        QVERIFY(QFileInfo(DeviceRoot::path(file)).isDir());
        // rmdir() removes only an empty folder, so its success also shows that the failed write
        // left nothing inside.
        QVERIFY(QDir().rmdir(DeviceRoot::path(file)));
        press(Qt::Key_1, "1");
        QVERIFY(readDevice(file).endsWith("0,4,0,0,0,0,0,0,0,0,0,4,4\n"));
    }

    // A typed session name is kept as typed, but is one folder on the disk.
    void aTypedSessionStaysOneFolder_data()
    {
        QTest::addColumn<QByteArray>("session");
        QTest::addColumn<QString>("folder");
        // Slashes become underscores and a bare ".." becomes "_", so that no typed name can lead
        // out of the patients' folder. "../../etc" ends as the single folder ".._.._etc".
        QTest::newRow("climbing") << QByteArray("..") << "_";
        QTest::newRow("a path") << QByteArray("../../etc") << ".._.._etc";
    }
    void aTypedSessionStaysOneFolder()
    {
        QFETCH(QByteArray, session);
        QFETCH(QString, folder);
        switchSheep(true);
        QVERIFY(m_unit.pushChange(S::CARCASS_SCAN_SESSION, session));
        QVERIFY(m_unit.pushChange(S::PATIENT_DIRECTORY, session));
        press(Qt::Key_1, "1");
        QCOMPARE(m_sheep->sessionFile(), sessionFile(folder));
        // The file keeps the name as it was typed, at the end of its second line; only the
        // folder's name is changed.
        QVERIFY(readDevice(sessionFile(folder)).contains("," + session + "\n"));
    }

    void loadedCountsGiveTotalAndLambs()
    {
        // A name that is no counter is ignored: 5 + 3 = 8 ewes without the 9, and 5 * 1 + 3 * 2 =
        // 11 lambs. The path is taken over as given, though no such file exists.
        QMetaObject::invokeMethod(m_sheep, "setCounters",
            countsArg((QMap<QString, int>{{"One", 5}, {"Two", 3}, {"Bogus", 9}})),
            Q_ARG(QString, QStringLiteral("/x/Sheep.csv")));
        QCOMPARE(m_sheep->total(), 8);
        QCOMPARE(m_sheep->lambs(), 11);
        QCOMPARE(m_sheep->sessionFile(), QStringLiteral("/x/Sheep.csv"));
    }

    // "Unclear" always shows, "Four" once counted; the picture shows a
    // shrunk panel with counts.
    void thePanel()
    {
        switchSheep(true);
        QVERIFY(row("Unclear")->isVisible());
        QVERIFY(!row("Four")->isVisible());
        QVERIFY(row("Empty")->isVisible());
        press(Qt::Key_4, "4");
        QVERIFY(row("Four")->isVisible());
        QVERIFY(!row("Five")->isVisible());
        for (int i = 0; i < 7; ++i)
            press(Qt::Key_2, "2");
        // Gives 2 * 123456789 + 4 = 246913582 lambs, a number wide enough to make the rows shrink
        // for the picture.
        QMetaObject::invokeMethod(m_sheep, "setCounters",
            countsArg((QMap<QString, int>{{"Two", 123456789}, {"Four", 1}})), Q_ARG(QString, "/x"));
        QVERIFY(savePicture(screenPicture(m_window), QStringLiteral(SCREENS_DIR), QStringLiteral("sheep-panel")));
    }

    // ---- Aging circles ----

    void theAgingCircles()
    {
        switchSheep(true);
        const int width = Veltrin::UltraSoundWidth();
        // The centre's height is 228, moved down by the image's own offset when the image is lower
        // than 600 pixels. Computed here as well, so that the test holds for either size of
        // screen.
        const int y = 228 + (Veltrin::UltraSoundHeight() < 600 ? Veltrin::UltraSoundY() : 0);
        // The centre lies three pixels more than the largest radius from the edge, 225 + 3 = 228.
        // The first two circles share it, and the third stands the same distance from the right
        // edge.
        const QStringList expected{QStringLiteral("228,%1,225,2").arg(y), QStringLiteral("228,%1,155,2").arg(y),
            QStringLiteral("%1,%2,185,2").arg(width - 228).arg(y)};
        QCOMPARE(drawn(), expected);
        // Erased and drawn again after a count, in the same order.
        m_unit.clearReceived();
        press(Qt::Key_1, "1");
        QStringList requests;
        for (const A::Circle &c : circleRequests())
            requests << QStringLiteral("%1:%2").arg(c.c).arg(c.d);
        // All three are erased before any is drawn again. Circles one and two share a centre, and
        // mixing erasing with drawing could damage one just drawn.
        QCOMPARE(requests, (QStringList{"225:0", "155:0", "185:0", "225:128", "155:128", "185:128"}));

        QVERIFY(m_unit.pushChange(S::SHEEP_AGING_INDICATORS, "off"));
        QCOMPARE(drawn(), QStringList());
        // Unlike the workflow's name, this setting is read without regard to case: "off", "ON" and
        // "On" all work.
        QVERIFY(m_unit.pushChange(S::SHEEP_AGING_INDICATORS, "ON"));
        QCOMPARE(drawn(), expected);
        // Twice the pixels per millimetre: twice the radius.
        QVERIFY(m_unit.pushChange(S::ULTRASOUND_SCALE, "50000.0"));
        // Half the scale doubles the radius from 225 to 450, and the centre follows to 450 + 3 =
        // 453. y - 228 is the image's offset, which the scale does not touch.
        QCOMPARE(drawn().value(0), QStringLiteral("453,%1,450,2").arg(453 + y - 228));
        switchSheep(false);
        QCOMPARE(drawn(), QStringList());
        // Off, the workflow draws nothing whatever changes.
        QVERIFY(m_unit.pushChange(S::ULTRASOUND_SCALE, "100000.0"));
        QVERIFY(m_unit.pushChange(S::SHEEP_AGING_INDICATORS, "Off"));
        QVERIFY(m_unit.pushChange(S::SHEEP_AGING_INDICATORS, "On"));
        QCOMPARE(drawn(), QStringList());
    }

    void aScaleThatIsNoScaleDrawsNothing_data()
    {
        QTest::addColumn<QByteArray>("scale");
        QTest::newRow("zero") << QByteArray("0");
        QTest::newRow("negative") << QByteArray("-100000.0");
        QTest::newRow("not a number") << QByteArray("abc");
    }
    void aScaleThatIsNoScaleDrawsNothing()
    {
        QFETCH(QByteArray, scale);
        switchSheep(true);
        QCOMPARE(drawn().size(), 3);
        QVERIFY(m_unit.pushChange(S::ULTRASOUND_SCALE, scale));
        QCOMPARE(drawn(), QStringList());
        // A count draws the circles anew, so it is a second way by which a bad scale could reach
        // the screen.
        press(Qt::Key_1, "1");
        QCOMPARE(drawn(), QStringList());
        // A usable scale brings the circles back by itself, with no key needed.
        QVERIFY(m_unit.pushChange(S::ULTRASOUND_SCALE, "100000.0"));
        QCOMPARE(drawn().size(), 3);
    }

    // A refused circle stays in the list: it is erased at its place later.
    void aRefusedCircleIsErasedLater()
    {
        // Set before the workflow is switched on, so that its very first circles are refused.
        cm().setCircleStatus(5);
        switchSheep(true);
        QCOMPARE(drawn(), QStringList());
        // The workflow's list and the screen differ on purpose here: three circles remembered,
        // none drawn.
        QCOMPARE(m_sheep->circles().size(), 3);
        cm().setCircleStatus(0);
        // Drops the refused requests, so that the three counted below are those that erase.
        m_unit.clearReceived();
        switchSheep(false);
        QCOMPARE(circleRequests().size(), 3);
        QVERIFY(m_sheep->circles().isEmpty());
    }

    // ---- The session dialog ----

    void theDialogsButtons_data()
    {
        QTest::addColumn<QByteArray>("session");
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<QStringList>("buttons");
        // Save is offered only while no session is named, since a named one already writes its
        // file at each count. The buttons that load or delete need a file to act on.
        QTest::newRow("no session, no file") << QByteArray() << false << QStringList{"New", "Save", "Cancel"};
        QTest::newRow("session, no file") << QByteArray("North") << false << QStringList{"New", "Cancel"};
        QTest::newRow("no session, a file")
            << QByteArray() << true << QStringList{"New", "Save", "Delete Session", "Delete All", "Load", "Cancel"};
    }
    void theDialogsButtons()
    {
        QFETCH(QByteArray, session);
        QFETCH(bool, withFile);
        QFETCH(QStringList, buttons);
        switchSheep(true);
        QVERIFY(m_unit.pushChange(S::CARCASS_SCAN_SESSION, session));
        if (withFile)
            QVERIFY(writeDevice(kPatients + "/North/2019Mar05_14.30/Sheep.csv",
                sheepFile("Vet", "2019Mar05_14.30", "North", "1,5,3,0,0,0,0,0,0,0,0,11,9")));
        SheepWorkflowDialog *dialog = openDialog();
        QVERIFY(dialog);
        QStringList seen;
        for (QPushButton *b : dialog->dialogWindow()->findChildren<QPushButton *>())
            seen << b->text();
        // Compares the order as well, which is the order in which the dialog made its buttons.
        QCOMPARE(seen, buttons);
        QCOMPARE(dialog->field(QStringLiteral("Sessions")) != nullptr, withFile);
        QVERIFY(dialog->field(QStringLiteral("Aging Indicators")));
        // Capitals while it is open; a second patient key opens no second
        // dialog.
        QVERIFY(KeyModes::shared().caps());
        // Must find the open dialog and leave it as the only one.
        press(KeyContainer::Key_Patient);
        QCOMPARE(bar()->FindAll<SheepWorkflowDialog>().size(), 1);
        // The data tag becomes the picture's name, with spaces as hyphens and the comma dropped:
        // "no session, no file" gives sheep-dialog-no-session-no-file.
        QVERIFY(savePicture(screenPicture(m_window), QStringLiteral(SCREENS_DIR),
            QStringLiteral("sheep-dialog-%1")
                .arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-').remove(','))));
        dialog->close(true);
        drainDeletes();
        drainEvents();
        QVERIFY(!KeyModes::shared().caps());
    }

    void aNamedSessionIsStoredAndStarted_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("totalAfter");
        QTest::newRow("New starts from zero") << "New" << 0;
        QTest::newRow("Save keeps the counts") << "Save" << 2;
    }
    void aNamedSessionIsStoredAndStarted()
    {
        QFETCH(QString, button);
        QFETCH(int, totalAfter);
        switchSheep(true);
        press(Qt::Key_1, "1");
        press(Qt::Key_2, "2");
        // Guarded, because the accepted click deletes the dialog and the test asks afterwards
        // whether it is gone.
        QPointer<SheepWorkflowDialog> dialog = openDialog();
        QVERIFY(dialog);
        // Nothing typed: a beep, and the dialog stays.
        m_unit.clearReceived();
        dialogButton(dialog, button)->click();
        drainDeletes();
        drainEvents();
        QVERIFY(dialog);
        QVERIFY(m_unit.sounds().contains(AUDIO_ERROR));
        static_cast<LineEditField *>(dialog->field(QStringLiteral("Scan Session")))->setValue("West Hill");
        dialogButton(dialog, button)->click();
        drainDeletes();
        drainEvents();
        QVERIFY(!dialog);
        QCOMPARE(Settings::value(S::CARCASS_SCAN_SESSION).toString(), QStringLiteral("West Hill"));
        QCOMPARE(Settings::value(S::PATIENT_DIRECTORY).toString(), QStringLiteral("West Hill"));
        QCOMPARE(m_sheep->total(), totalAfter);
        // Save writes the two ewes already counted at once. New has nothing to write yet, and its
        // file appears with the first count.
        QCOMPARE(QFileInfo::exists(DeviceRoot::path(sessionFile("West Hill"))), button == "Save");
    }

    void thePreview()
    {
        switchSheep(true);
        const QString good = kPatients + "/North/2019Mar05_14.30/Sheep.csv";
        const QString bad = kPatients + "/South/2019Mar06_09.00/Sheep.csv";
        QVERIFY(writeDevice(good, sheepFile("Vet", "2019Mar05_14.30", "North", "1,5,3,0,0,0,0,0,0,0,0,11,9")));
        // Ends before the session's name and the counts. It is still listed, since the list goes
        // by files found and not by what they hold.
        QVERIFY(writeDevice(bad, "ZOL Sheep Workflow Results\nVet\n\n"));
        SheepWorkflowDialog *dialog = openDialog();
        QVERIFY(dialog);
        auto *sessions = static_cast<ComboBoxField *>(dialog->field(QStringLiteral("Sessions")));
        LeftRightComboBox *combo = sessions->comboBox();
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->itemText(0), QString());
        const int goodIndex = combo->findData(good);
        // Entry 0 is the empty choice, so a real session must come after it; findData() would give
        // -1 if the path were not listed.
        QVERIFY(goodIndex > 0);
        QCOMPARE(combo->itemText(goodIndex), QStringLiteral("North/2019Mar05_14.30"));
        QVERIFY(!dialogButton(dialog, "Load")->isEnabled());

        combo->setCurrentIndex(goodIndex);
        QCOMPARE(previewValue(dialog, "Company"), QStringLiteral("Vet"));
        // The folder's time 2019Mar05_14.30 is shown as month, day and year.
        QCOMPARE(previewValue(dialog, "Date"), QStringLiteral("03/05/2019 14:30"));
        QCOMPARE(previewValue(dialog, "Session"), QStringLiteral("North"));
        QCOMPARE(previewValue(dialog, "One"), QStringLiteral("5"));
        QCOMPARE(previewValue(dialog, "Three"), QStringLiteral("0"));
        QCOMPARE(previewValue(dialog, "Four"), QStringLiteral("-"));
        // A zero in Unclear hides here, unlike in the side panel, where that row stays.
        QCOMPARE(previewValue(dialog, "Unclear"), QStringLiteral("-"));
        QCOMPARE(previewValue(dialog, "Lambs"), QStringLiteral("11"));
        QVERIFY(dialogButton(dialog, "Load")->isEnabled());
        QVERIFY(dialogButton(dialog, "Delete Session")->isEnabled());
        drainDeletes();
        drainEvents();
        QVERIFY(savePicture(screenPicture(m_window), QStringLiteral(SCREENS_DIR), QStringLiteral("sheep-preview")));

        combo->setCurrentIndex(combo->findData(bad));
        // The good file was shown just before, so this also proves that its values are cleared and
        // not left standing for a file that cannot be read.
        QCOMPARE(previewValue(dialog, "One"), QStringLiteral("-"));
        QCOMPARE(previewValue(dialog, "Company"), QStringLiteral("-"));
        QVERIFY(!dialogButton(dialog, "Load")->isEnabled());
        QVERIFY(!dialogButton(dialog, "Delete Session")->isEnabled());

        // Load continues counting in that file, under its session.
        combo->setCurrentIndex(goodIndex);
        // Set up before the click, because Load closes the dialog and the counts are handed over
        // on the way.
        QSignalSpy counts(dialog, &SheepWorkflowDialog::initCounters);
        dialogButton(dialog, "Load")->click();
        drainDeletes();
        drainEvents();
        QCOMPARE(counts.size(), 1);
        const auto loaded = counts.at(0).at(0).value<QMap<QString, int>>();
        QVERIFY(!loaded.contains("Four"));
        // The default of -1 tells a missing entry from a stored zero. Three is in the map with 0,
        // while Four, also zero in the file, is left out.
        QCOMPARE(loaded.value("Three", -1), 0);
        QCOMPARE(Settings::value(S::CARCASS_SCAN_SESSION).toString(), QStringLiteral("North"));
        QCOMPARE(m_sheep->total(), 9);
        QCOMPARE(m_sheep->sessionFile(), good);
        // The dialog had the keyboard; the window must be active again for the next key to reach
        // the workflow.
        QVERIFY(showActive(m_window));
        press(Qt::Key_2, "2");
        // The loaded 1, 5 and 3 with one more two: 5 * 1 + 4 * 2 = 13 lambs and 10 ewes, written
        // over the old row in the loaded file.
        QVERIFY(readDevice(good).endsWith("1,5,4,0,0,0,0,0,0,0,0,13,10\n"));
    }

    void deletingRemovesTheEmptiedFolders()
    {
        switchSheep(true);
        const QString only = kPatients + "/North/2019Mar05_14.30/Sheep.csv";
        const QString shared = kPatients + "/South/2019Mar06_09.00/Sheep.csv";
        // Something else in the same folder: the folder may go only when it is left empty, so this
        // picture has to keep it.
        const QString neighbour = kPatients + "/South/2019Mar06_09.00/ewe.jpg";
        QVERIFY(writeDevice(only, sheepFile("Vet", "2019Mar05_14.30", "North", "1,0,0,0,0,0,0,0,0,0,0,0,1")));
        QVERIFY(writeDevice(shared, sheepFile("Vet", "2019Mar06_09.00", "South", "1,0,0,0,0,0,0,0,0,0,0,0,1")));
        QVERIFY(writeDevice(neighbour, "jpeg"));
        SheepWorkflowDialog *dialog = openDialog();
        QVERIFY(dialog);
        LeftRightComboBox *combo = static_cast<ComboBoxField *>(dialog->field("Sessions"))->comboBox();
        combo->setCurrentIndex(combo->findData(only));
        dialogButton(dialog, "Delete Session")->click();
        QVERIFY(answerQuestion(QStringLiteral("Yes")));
        QVERIFY(!QFileInfo::exists(DeviceRoot::path(kPatients + "/North")));
        // South still has its files, so the removal of empty folders stops at the patients'
        // folder.
        QVERIFY(QFileInfo::exists(DeviceRoot::path(kPatients)));
        QCOMPARE(combo->findData(only), -1);
        dialogButton(dialog, "Delete All")->click();
        QVERIFY(answerQuestion(QStringLiteral("Yes")));
        QVERIFY(!QFileInfo::exists(DeviceRoot::path(shared)));
        QVERIFY(QFileInfo::exists(DeviceRoot::path(neighbour)));
        QVERIFY(!dialogButton(dialog, "Delete All")->isEnabled());
        // Just the empty choice is left.
        QCOMPARE(combo->count(), 1);
        // The last file gone, "Patients" goes too, never the data folder.
        QFile::remove(DeviceRoot::path(neighbour));
        QVERIFY(writeDevice(only, "x"));
        // Closes the first dialog, so that the one opened next lists the file just written. The
        // old dialog and combo pointers are not to be used after this and are set again below.
        cleanup();
        QVERIFY(showActive(m_window));
        dialog = openDialog();
        QVERIFY(dialog);
        combo = static_cast<ComboBoxField *>(dialog->field("Sessions"))->comboBox();
        // The South folder is still there, though empty by now. It has to go for the deletion to
        // leave the patients' folder empty.
        QDir(DeviceRoot::path(kPatients + "/South")).removeRecursively();
        dialogButton(dialog, "Delete All")->click();
        QVERIFY(answerQuestion(QStringLiteral("Yes")));
        QVERIFY(!QFileInfo::exists(DeviceRoot::path(kPatients)));
        QVERIFY(QFileInfo::exists(DeviceRoot::path(kData)));
    }

    // Delete All takes the file of the session being counted too, and the
    // folders it leaves empty: the next count writes the session's counts
    // again, into a folder made anew, instead of failing at every key.
    void countingGoesOnIntoTheSessionsFileAfterItWasDeleted()
    {
        switchSheep(true);
        QVERIFY(m_unit.pushChange(S::CLINIC_NAME, "Vet Clinic"));
        SheepWorkflowDialog *dialog = openDialog();
        QVERIFY(dialog);
        static_cast<LineEditField *>(dialog->field(QStringLiteral("Scan Session")))->setValue("North");
        // New starts the session but writes nothing, so the file read below comes from the key
        // alone.
        dialogButton(dialog, "New")->click();
        drainDeletes();
        drainEvents();
        QVERIFY(showActive(m_window));
        press(Qt::Key_2, "2");
        const QString file = sessionFile("North");
        QCOMPARE(readDevice(file), sheepFile("Vet Clinic", startFolder(), "North", "0,0,1,0,0,0,0,0,0,0,0,2,1"));

        dialog = openDialog();
        QVERIFY(dialog);
        dialogButton(dialog, "Delete All")->click();
        QVERIFY(answerQuestion(QStringLiteral("Yes")));
        // The session's file was the only one, so its folders went with it up to the patients'
        // folder. The next count therefore finds not even a parent folder.
        QVERIFY(!QFileInfo::exists(DeviceRoot::path(kPatients)));
        dialog->close(true);
        drainDeletes();
        drainEvents();
        QVERIFY(showActive(m_window));
        press(Qt::Key_1, "1");
        // The counts in memory outlived the file: the earlier two and the new one give 2 + 1 = 3
        // lambs and 2 ewes.
        QCOMPARE(readDevice(file), sheepFile("Vet Clinic", startFolder(), "North", "0,1,1,0,0,0,0,0,0,0,0,3,2"));
    }

    // With the focus on Sessions, Right steps through the sessions, and the
    // one chosen shows whole in the box, in the device's style.
    void theChosenSessionShowsWhileStepping()
    {
        // Text widths and the room for the arrow depend on the style, so the fit is measured in
        // the one the device uses.
        const ScopedStyle device(QString::fromLatin1(ScopedStyle::kDeviceStyle));
        switchSheep(true);
        const QString north = kPatients + "/North/2019Mar05_14.30/Sheep.csv";
        const QString south = kPatients + "/South/2019Mar06_09.00/Sheep.csv";
        QVERIFY(writeDevice(north, sheepFile("Vet", "2019Mar05_14.30", "North", "1,5,3,0,0,0,0,0,0,0,0,11,9")));
        QVERIFY(writeDevice(south, sheepFile("Vet", "2019Mar06_09.00", "South", "1,2,0,0,0,0,0,0,0,0,0,2,2")));
        SheepWorkflowDialog *dialog = openDialog();
        QVERIFY(dialog);
        auto *sessions = static_cast<ComboBoxField *>(dialog->field(QStringLiteral("Sessions")));
        LeftRightComboBox *combo = sessions->comboBox();
        // The empty choice, then both sessions: the steps below see each.
        QStringList listed;
        for (int i = 0; i < combo->count(); ++i)
            listed << combo->itemText(i);
        QCOMPARE(listed.size(), 3);
        QCOMPARE(listed.first(), QString());
        listed.removeFirst();
        // The order in which the sessions are listed is not part of this test, so both are sorted
        // before comparing.
        listed.sort();
        QCOMPARE(listed, (QStringList{"North/2019Mar05_14.30", "South/2019Mar06_09.00"}));
        QVERIFY(sessions->setFocus());
        QTRY_VERIFY(combo->hasFocus());
        for (int step = 1; step < combo->count(); ++step) {
            // Not press(), so that the index and the focus are checked right after the key, before
            // the pending events run.
            pressKey(Qt::Key_Right);
            QCOMPARE(combo->currentIndex(), step);
            QVERIFY(combo->hasFocus());
            drainEvents();
            const QImage picture = screenPicture(m_window);
            QVERIFY(savePicture(picture, QStringLiteral(SCREENS_DIR), QStringLiteral("sheep-session-%1").arg(step)));
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.currentText = combo->currentText();
            // The part of the box left for text, without its frame and arrow; a name wider than
            // this would be cut off.
            const QRect field =
                combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
            QVERIFY2(combo->fontMetrics().horizontalAdvance(combo->currentText()) <= field.width(),
                qPrintable(combo->currentText()));
            // Some dozen dark pixels a letter.
            const int dark = Picture::darkPixels(picture, Picture::placeOf(combo, field));
            // Shows that the text was really painted and not merely set. "North/2019Mar05_14.30"
            // has 21 characters and needs at least 8 * 21 = 168 dark pixels, well below what full
            // letters give, so that small differences in drawing do not matter.
            QVERIFY2(dark >= 8 * combo->currentText().size(), qPrintable(QString::number(dark)));
        }
    }

    void theDialogHasItsHelpPage()
    {
        // The pages are put under the device's root first, as the check at the end looks for a
        // real file.
        QVERIFY(sim::HelpPages::install(DeviceRoot::root()));
        switchSheep(true);
        SheepWorkflowDialog *dialog = openDialog();
        QVERIFY(dialog);
        QString topic;
        QString anchor;
        QVERIFY(dialog->helpPage(topic, anchor));
        QCOMPARE(topic, QStringLiteral("SheepWorkflowDialog"));
        QVERIFY(HelpDialog::FileExists(topic));
    }
};

// Makes a plain QApplication, so the tests here use VeltrinApplication through its static
// functions alone.
QTEST_MAIN(TestWorkflows)
#include "tst_workflows.moc"
