// The patient search's create form on the front end's own screen (not
// offscreen): the LCD's image, which the overlay export takes as it is, is
// composed from the windows in their stacking order, whatever order the
// handler stack holds the dialogs in. Create puts the form over the search
// on the screen and the keypad's keys go into the form the screen shows,
// with an exam running (ended by the question first) as without one. Keys
// come the way the keypad window delivers the hardware monitor's.

#include "Catchup.h"
#include "FrontEndTest.h"
#include "MainWindowStart.h"
#include "ModelScreenMain.h"
#include "ScreenPixels.h"

#include "ButtonBar.h"
#include "CreatePatientDialog.h"
#include "DeviceRoot.h"
#include "KeyContainer.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "PatientDatabase.h"
#include "PatientDialog.h"
#include "PatientInsert.h"
#include "SaveFileDialog.h"
#include "Settings.h"
#include "VeltrinApplication.h"
#include "VeltrinFbScreen.h"
#include "VeltrinPlatform.h"
#include "mainwindow.h"

#include <QBackingStore>
#include <QDir>
#include <QGroupBox>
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
};

VELTRIN_MODEL_SCREEN_TEST_MAIN(TestPatientScreen, VeltrinApplication)

#include "tst_patientscreen.moc"
