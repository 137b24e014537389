// The probe configuration dialog against the control-manager stand-in's
// probe record: the rows as read, the running time, the registered names,
// the backlash step, the record written byte for byte, a type that is not
// registered, numbers their limits refuse, a refused write and no probe.
#include "Catchup.h"
#include "FrontEndTest.h"
#include "MainWindowStart.h"

#include "ButtonBar.h"
#include "ClickableSlider.h"
#include "ComboBoxField.h"
#include "Ctl_MsgLayouts.h"
#include "LeftRightComboBox.h"
#include "LineEditField.h"
#include "MessageDialog.h"
#include "ProbeTestDialog.h"
#include "ProcessingDialog.h"
#include "Qdm_Types.h"
#include "Settings.h"
#include "SliderField.h"
#include "StaticTextField.h"
#include "VeltrinApplication.h"
#include "mainwindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

namespace A = Ctl_Args;
using S = Cfg_Settings;

namespace {

// type, serial, unit/model, revision; year, month, further value, M-mode
// position; backlash, step, running time.
const A::ProbeConfig kRecord{"C5-2", "SN-42", "Convex", "R3", {2021, 7, 77, 128}, {200, 8, 3725}};

} // namespace

class TestProbeTest : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    MainWindow *m_window = nullptr;

    sim::ProbeRecordSim &probe() { return m_unit.controlManager().probeRecord(); }
    // Returns null, with the dialog deleted, if it could not be installed. A missing probe is no
    // such failure: the dialog still opens, with its notice.
    ProbeTestDialog *open()
    {
        auto *dialog = new ProbeTestDialog;
        if (!dialog->Install(-1, true)) {
            delete dialog;
            return nullptr;
        }
        return dialog;
    }
    // Looks a line edit up by its row's label, colon included. Null means that the row is not a
    // LineEditField.
    static QLineEdit *edit(ProbeTestDialog *dialog, const QString &label)
    {
        auto *field = qobject_cast<LineEditField *>(dialog->field(label));
        return field ? field->lineEdit() : nullptr;
    }
    int writes() { return int(probe().writes().size()); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        m_window = startMainWindow();
        QVERIFY(m_window);
    }

    void init()
    {
        // Each setting a test may change is put back, so a write status of CPF_COM_ERROR or an
        // absent probe does not carry over into the next test.
        probe().setRecord(kRecord);
        probe().setProbePresent(true);
        probe().setWriteStatus(0);
        probe().clearWrites();
    }

    // A save can leave a processing or message dialog behind. Those go as well as the probe
    // dialog, since later tests check that no ProcessingDialog exists and read the message texts.
    void cleanup()
    {
        bar()->DeleteHandlers<MessageDialog>();
        bar()->DeleteHandlers<ProcessingDialog>();
        bar()->DeleteHandlers<ProbeTestDialog>();
        drainDeletes();
    }

    // Hours are not folded into days and may take more than two digits: 360000 s is 100 h. 3725 s
    // is 1 h (3600), 2 min (120) and 5 s.
    void runtimeRow_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("Total Runtime: 00:00:00");
        QTest::newRow("3725 s") << qint64(3725) << QStringLiteral("Total Runtime: 01:02:05");
        QTest::newRow("100 h") << qint64(360000) << QStringLiteral("Total Runtime: 100:00:00");
        QTest::newRow("59 s") << qint64(59) << QStringLiteral("Total Runtime: 00:00:59");
    }
    void runtimeRow()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(ProbeTestDialog::runtimeText(seconds), text);
    }

    // Entries are split at commas and a name ends at the first "=", or with the entry if there is
    // none. Empty entries keep their place, so B is third in "A=1,,B=2", and an empty setting
    // gives one empty name instead of an empty list.
    void registeredNames_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("empty") << QString() << QStringList{QString()};
        QTest::newRow("two") << QStringLiteral("C5-2=1,L7-3=2") << QStringList{"C5-2", "L7-3"};
        QTest::newRow("empty entry kept") << QStringLiteral("A=1,,B=2") << QStringList{"A", "", "B"};
        QTest::newRow("first = only") << QStringLiteral("X=1=2,Y") << QStringList{"X", "Y"};
    }
    void registeredNames()
    {
        QFETCH(QString, setting);
        QFETCH(QStringList, names);
        QCOMPARE(ProbeTestDialog::registeredNames(setting), names);
    }

    void rowsShowTheRecordRead()
    {
        ProbeTestDialog *dialog = open();
        QVERIFY(dialog && dialog->hasProbe());
        QCOMPARE(dialog->typeField()->comboBox()->currentText(), QStringLiteral("C5-2"));
        QCOMPARE(dialog->typeField()->comboBox()->currentIndex(), 0);
        // The texts come from kRecord: shorts 2021, 7 and 128, words 8 and 3725, and the byte
        // strings. The backlash of 200 is checked on its slider below. Only the first pair names
        // its type; the others are converted to it.
        for (auto [label, text] : {std::pair{"Unit/Model:", "Convex"}, {"Serial No:", "SN-42"}, {"Year:", "2021"},
                 {"Month:", "7"}, {"Revision:", "R3"}, {"M Mode Pos:", "128"}, {"Backlash Step:", "8"},
                 {"Edit Runtime (s):", "3725"}})
            QCOMPARE(edit(dialog, QString::fromLatin1(label))->text(), QString::fromLatin1(text));
        QCOMPARE(dialog->backlashField()->sliderPosition(), 200);
        // The running time is part of the row's label, so finding the row by that label is the
        // check.
        QVERIFY(dialog->field(QStringLiteral("Total Runtime: 01:02:05")));
        // getKeyByName() answers invalidKey() when no key has the name, as the test without a
        // probe shows.
        QVERIFY(dialog->getKeyByName(QStringLiteral("Save")) != dialog->invalidKey());
        QVERIFY(savePicture(screenPicture(m_window), QStringLiteral(SCREENS_DIR), QStringLiteral("probetest")));
    }

    void backlashStepFollowsItsField()
    {
        A::ProbeConfig record = kRecord;
        // The step starts at 1, unlike the 8 in kRecord, so that a step of 8 later on can only
        // come from the edited field.
        record.words = {200, 1, 3725};
        probe().setRecord(record);
        ProbeTestDialog *dialog = open();
        QVERIFY(dialog);
        QSlider *slider = dialog->backlashField()->slider();
        QCOMPARE(slider->singleStep(), 1);
        QLineEdit *step = edit(dialog, QStringLiteral("Backlash Step:"));
        step->setText(QStringLiteral("8"));
        // setText() does not emit editingFinished, which normally follows Return or a loss of
        // focus, so the test emits it itself.
        Q_EMIT step->editingFinished();
        QCOMPARE(slider->singleStep(), 8);
        // One single step adds the slider's singleStep: 200 + 8 = 208, then 216.
        slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(dialog->backlashField()->sliderPosition(), 208);
        slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(dialog->backlashField()->sliderPosition(), 216);
    }

    // Every field in its place on the wire; the value between month and
    // M-mode position is 10 whatever it was.
    void saveWritesTheRecord()
    {
        ProbeTestDialog *dialog = open();
        QVERIFY(dialog);
        edit(dialog, QStringLiteral("Serial No:"))->setText(QStringLiteral("SN-43"));
        edit(dialog, QStringLiteral("Edit Runtime (s):"))->setText(QStringLiteral("4000"));
        // A QPointer turns null when its object is destroyed. The dialog is deleted later, not
        // inside the call, so drainDeletes() has to run before the pointer is checked.
        QPointer<ProbeTestDialog> alive(dialog);
        dialog->saveAndClose();
        drainDeletes();
        QVERIFY(!alive);
        QVERIFY(bar()->Find<ProcessingDialog>());
        QCOMPARE(writes(), 1);
        const A::ProbeConfig written = A::decode<A::ProbeConfig>(probe().writes().constFirst());
        QCOMPARE(written.text8, QByteArray("C5-2"));
        QCOMPARE(written.text40, QByteArray("SN-43"));
        QCOMPARE(written.text72, QByteArray("Convex"));
        QCOMPARE(written.text104, QByteArray("R3"));
        // kRecord holds 77 in the third place, so the 10 cannot be the value that was read.
        QCOMPARE((QList<int>{written.shorts[0], written.shorts[1], written.shorts[2], written.shorts[3]}),
            (QList<int>{2021, 7, 10, 128}));
        // Only the running time was edited; 200 and 8 must come back as they were read.
        QCOMPARE((QList<int>{written.words[0], written.words[1], written.words[2]}), (QList<int>{200, 8, 4000}));
    }

    // A type that is not registered stays the editable text and is written
    // back unchanged, rather than wiped.
    void unregisteredTypeIsKept()
    {
        A::ProbeConfig record = kRecord;
        record.text8 = "X9-9";
        probe().setRecord(record);
        ProbeTestDialog *dialog = open();
        QVERIFY(dialog);
        QCOMPARE(dialog->typeField()->comboBox()->currentText(), QStringLiteral("X9-9"));
        // The unknown type is shown as text only and adds no entry to the list of registered
        // names.
        QCOMPARE(dialog->typeField()->comboBox()->count(),
            int(ProbeTestDialog::registeredNames(Settings::value(S::REGISTERED_PROBES).toString()).size()));
        dialog->saveAndClose();
        drainDeletes();
        QCOMPARE(writes(), 1);
        QCOMPARE(A::decode<A::ProbeConfig>(probe().writes().constFirst()).text8, QByteArray("X9-9"));
    }

    // A number its limits refuse is not saved as 0: nothing is written, the
    // unit beeps and the field has the focus.
    void refusedNumberWritesNothing_data()
    {
        // The month is tried on both sides of its range, 0 and 13. An emptied field stands for
        // text that holds no number at all.
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        QTest::newRow("year emptied") << QStringLiteral("Year:") << QString();
        QTest::newRow("year before 1970") << QStringLiteral("Year:") << QStringLiteral("1969");
        QTest::newRow("month 13") << QStringLiteral("Month:") << QStringLiteral("13");
        QTest::newRow("month 0") << QStringLiteral("Month:") << QStringLiteral("0");
        QTest::newRow("M-mode 256") << QStringLiteral("M Mode Pos:") << QStringLiteral("256");
        QTest::newRow("step 0") << QStringLiteral("Backlash Step:") << QStringLiteral("0");
        QTest::newRow("runtime emptied") << QStringLiteral("Edit Runtime (s):") << QString();
    }
    void refusedNumberWritesNothing()
    {
        QFETCH(QString, label);
        QFETCH(QString, text);
        ProbeTestDialog *dialog = open();
        QVERIFY(dialog);
        QLineEdit *field = edit(dialog, label);
        QVERIFY(field);
        // Set as a paste would leave it: the validator has had its say.
        field->setText(text);
        // Cleared first, so that the AUDIO_ERROR found below comes from this save and not from an
        // earlier row.
        VeltrinApplication::clearAudio(AUDIO_INVALID);
        QPointer<ProbeTestDialog> alive(dialog);
        dialog->saveAndClose();
        drainDeletes();
        QVERIFY(alive);
        QCOMPARE(writes(), 0);
        QVERIFY(!bar()->Find<ProcessingDialog>());
        QCOMPARE(VeltrinApplication::audio(), AUDIO_ERROR);
        // The window's focusWidget() names the field even if the window is not the active one,
        // where hasFocus() would be false.
        QCOMPARE(field->window()->focusWidget(), field);
    }

    void refusedWriteIsReported()
    {
        probe().setWriteStatus(CPF_COM_ERROR);
        ProbeTestDialog *dialog = open();
        QVERIFY(dialog);
        QPointer<ProbeTestDialog> alive(dialog);
        dialog->saveAndClose();
        drainDeletes();
        QVERIFY(alive);
        QCOMPARE(writes(), 1);
        QCOMPARE(messageTexts(QStringLiteral("ERROR!")), QStringList{"Failed to save probe settings."});
        // The processing dialog belongs to a successful save; after a refused one the probe dialog
        // stays open with the error message instead.
        QVERIFY(!bar()->Find<ProcessingDialog>());
        QCOMPARE(probe().record(), kRecord);
    }

    void noProbeShowsOnlyTheNotice()
    {
        probe().setProbePresent(false);
        ProbeTestDialog *dialog = open();
        QVERIFY(dialog);
        QVERIFY(!dialog->hasProbe());
        QCOMPARE(dialog->fieldCount(), 1);
        QCOMPARE(dialog->field(0)->label(), QStringLiteral("No Probe Detected!"));
        QCOMPARE(dialog->field(0)->value(), QStringLiteral("Settings not available."));
        // Without a probe there is no Save key, so the notice cannot lead to a write through that
        // key.
        QCOMPARE(dialog->getKeyByName(QStringLiteral("Save")), dialog->invalidKey());
        QVERIFY(savePicture(screenPicture(m_window), QStringLiteral(SCREENS_DIR), QStringLiteral("probetest-noprobe")));
    }
};

QTEST_MAIN(TestProbeTest)
#include "tst_probetest.moc"
