// What a key of the keypad types, on the front end's own screen at both
// models, keys as the keypad delivers them: letters, digits and the keys
// whose codes are characters type as they always did, and a device key
// whose code is no character (the Patient key is Qt's Alt) types nothing
// into the field that has the focus, in the save dialog's name, a report's
// text or the carcass merit dialog's ID.

#include "Catchup.h"
#include "FrontEndTest.h"
#include "MainWindowStart.h"
#include "ModelScreenMain.h"
#include "PatientLineOnScreen.h"

#include "ButtonBar.h"
#include "CarcassMeritDialog.h"
#include "DeviceRoot.h"
#include "KeyContainer.h"
#include "LineEditField.h"
#include "LoadFileDialog.h"
#include "PatientDatabase.h"
#include "PatientDialog.h"
#include "PatientInsert.h"
#include "ReportDialog.h"
#include "SaveFileDialog.h"
#include "Settings.h"
#include "TextEditField.h"
#include "VeltrinApplication.h"
#include "VeltrinFbScreen.h"
#include "mainwindow.h"

#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>
#include <QtPlugin>

Q_IMPORT_PLUGIN(VeltrinPlatformPlugin)

namespace {
using S = Cfg_Settings;
using K = KeyContainer;
} // namespace

class TestKeyText : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        QVERIFY(QDir().mkpath(DeviceRoot::path(QStringLiteral("/home/root/veltrin_data/Patients"))));
        QVERIFY(m_unit.pushChange(S::QUICK_STORE, "Off"));
        QVERIFY(m_unit.pushChange(S::CARCASS_MERIT_REQUIRED_R_NUMBER, "0"));
        QVERIFY(m_unit.pushChange(S::CARCASS_MERIT_REQUIRED_U_NUMBER, "0"));
        QVERIFY(m_unit.pushChange(S::CARCASS_MERIT_REQUIRED_P_NUMBER, "0"));
        QVERIFY(startMainWindow());
        PatientDatabase::Instance();
    }

    void init() { PatientDatabase::Recreate(); }

    void cleanup()
    {
        bar()->DeleteHandlers<SmartDialog>();
        drainDeletes();
        QVERIFY(switchWorkflow(m_unit, QByteArray()));
        PatientDialog::ClearPatient();
        backToHomeMenu();
    }

    // The text a press carries, code by code.
    void aKeyCarriesItsCharacterOrNothing_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("letter") << int(K::Key_K) << "k";
        QTest::newRow("capital") << int(Qt::Key_K) << "K";
        QTest::newRow("digit") << int(Qt::Key_7) << "7";
        QTest::newRow("space") << int(Qt::Key_Space) << " ";
        QTest::newRow("review key '+'") << int(K::Key_Review) << "+";
        QTest::newRow("patient key (Alt)") << int(K::Key_Patient) << "";
        QTest::newRow("help key (Control)") << int(K::Key_Help) << "";
        QTest::newRow("doppler key (Scroll Lock)") << int(K::Key_Doppler) << "";
        QTest::newRow("freeze key (F17)") << int(K::Key_Freeze) << "";
        QTest::newRow("select key (Return)") << int(K::Key_Select) << "";
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << "";
        QTest::newRow("remote key (Launch1)") << int(K::Key_Bluetooth1) << "";
    }
    void aKeyCarriesItsCharacterOrNothing()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(K::Text(code), text);
    }

    // The Patient key over a dialog that opens no search: the field that
    // has the focus is as it was, and what the dialog then does with it is
    // what the vet typed.
    void thePatientKeyTypesNothing_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("save dialog") << "save dialog";
        QTest::newRow("report") << "report";
        QTest::newRow("carcass merit ID") << "carcass merit ID";
    }
    void thePatientKeyTypesNothing()
    {
        QFETCH(QString, dialog);
        PatientInsert kalle(QStringLiteral("kalle"), QStringLiteral("weber"), QStringLiteral("3001"),
            QStringLiteral("Canine"), QStringLiteral("05/02/19"), QString(), QStringLiteral("M"), QStringLiteral("N"),
            QStringLiteral("31"));
        QVERIFY2(!kalle.hasError(), qPrintable(kalle.error()));
        if (dialog == QLatin1String("save dialog")) {
            startExamOnKeypad(kalle.idKey());
            if (QTest::currentTestFailed())
                return;
            keypadKey(K::Key_Save);
            auto *save = dynamic_cast<SaveFileDialog *>(bar()->ActiveHandler());
            QVERIFY(save);
            QLineEdit *name = save->nameField()->lineEdit();
            // The proposed name is selected: the letter replaces it.
            typeOnKeypad(QStringLiteral("a"));
            const QString typed = name->text();
            QCOMPARE(typed, QStringLiteral("a"));
            keypadKey(K::Key_Patient);
            QCOMPARE(name->text(), typed);
            QVERIFY(dynamic_cast<SaveFileDialog *>(bar()->ActiveHandler()));
            const qsizetype saves = m_unit.controlManager().savePaths().size();
            QVERIFY(pressSoftKey(QStringLiteral("Save")));
            QTRY_COMPARE_WITH_TIMEOUT(m_unit.controlManager().savePaths().size(), saves + 1, 20000);
            const QString saved = QString::fromUtf8(m_unit.controlManager().savePaths().constLast());
            QVERIFY2(saved.endsWith(QLatin1Char('/') + typed + QStringLiteral(".jpg")), qPrintable(saved));
        } else if (dialog == QLatin1String("report")) {
            startExamOnKeypad(kalle.idKey());
            if (QTest::currentTestFailed())
                return;
            keypadKey(K::Key_Review);
            QVERIFY(pressSoftKey(QStringLiteral("Report")));
            auto *report = dynamic_cast<ReportDialog *>(bar()->ActiveHandler());
            QVERIFY(report);
            typeOnKeypad(QStringLiteral("befund"));
            keypadKey(K::Key_Patient);
            QCOMPARE(report->reportField()->textEdit()->toPlainText(), QStringLiteral("befund"));
        } else {
            QVERIFY(switchWorkflow(m_unit, "Carcass"));
            keypadKey(Qt::Key_N);
            auto *carcass = bar()->Find<CarcassMeritDialog>();
            QVERIFY(carcass);
            if (carcass->sessionField()->value().isEmpty()) {
                typeOnKeypad(QStringLiteral("herdnord"));
                keypadKey(Qt::Key_Return);
            }
            QCOMPARE(QApplication::focusWidget(), carcass->idField()->lineEdit());
            typeOnKeypad(QStringLiteral("111111"));
            keypadKey(K::Key_Patient);
            QCOMPARE(carcass->idField()->value(), QStringLiteral("111111"));
        }
    }
};

VELTRIN_MODEL_SCREEN_TEST_MAIN(TestKeyText, VeltrinApplication)

#include "tst_keytext.moc"
