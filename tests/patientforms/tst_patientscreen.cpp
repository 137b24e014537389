// The patient search's create form on the front end's own screen (not
// offscreen): the LCD's image, which the overlay export takes as it is, is
// composed from the windows in their stacking order, whatever order the
// handler stack holds the dialogs in. Create puts the form over the search
// on the screen and the keypad's keys go into the form the screen shows,
// with an exam running (ended by the question first) as without one. The
// form's own key takes the age typed last, as leaving the field would, with
// the on-screen keyboard open as without it. Keys come the way the keypad
// window delivers the hardware monitor's.

#include "Catchup.h"
#include "FrontEndTest.h"
#include "MainWindowStart.h"
#include "ModelScreenMain.h"
#include "ScreenPixels.h"

#include "ButtonBar.h"
#include "CreatePatientDialog.h"
#include "DateEditField.h"
#include "DeviceRoot.h"
#include "EditPatientDialog.h"
#include "KeyContainer.h"
#include "LineEditField.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "OnscreenKeyboard.h"
#include "PatientDatabase.h"
#include "PatientDialog.h"
#include "PatientInsert.h"
#include "PatientQuery.h"
#include "SaveFileDialog.h"
#include "ScreenFrame.h"
#include "Settings.h"
#include "VeltrinApplication.h"
#include "VeltrinFbScreen.h"
#include "VeltrinPlatform.h"
#include "mainwindow.h"

#include <QBackingStore>
#include <QDate>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QTest>
#include <QtPlugin>
#include <qpa/qplatformbackingstore.h>

Q_IMPORT_PLUGIN(VeltrinPlatformPlugin)

namespace {
using S = Cfg_Settings;

// Only stops a hang: the screen is redrawn from the event loop, which a
// loaded machine runs late.
constexpr int kScreenWaitMs = 20000;

// The rows' frame of a window that shows its rows in a frame, in the
// window's coordinates: its contents, below the title.
QRect frameContents(MyDialog *window)
{
    const auto *frame = window->findChild<QGroupBox *>(QString(), Qt::FindDirectChildrenOnly);
    return frame ? QRect(frame->mapTo(window, frame->contentsRect().topLeft()), frame->contentsRect().size()) : QRect();
}
} // namespace

class TestPatientScreen : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;

    bool push(S::SettingId id, const QByteArray &value)
    {
        return m_unit.pushValue(id, value + "-") && m_unit.pushValue(id, value);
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
        QVERIFY2(born == before.addDays(-1095) || born == after.addDays(-1095),
            qPrintable(stored.result().birthdate));
    }
};

VELTRIN_MODEL_SCREEN_TEST_MAIN(TestPatientScreen, VeltrinApplication)

#include "tst_patientscreen.moc"
