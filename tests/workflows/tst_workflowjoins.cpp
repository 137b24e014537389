// The joins of a mixed practice's day on the front end's own screen, keys as
// the keypad delivers them: a pet's exam, then the exam type changes to the
// carcass, reproduction or sheep workflow (the control manager writes the
// workflows the exam type allows and starts), a session and an animal
// accepted, images and clips saved, then back. Each saved file's record and
// its DICOM attributes name the session's animal and nothing of the pet or
// animal before; the top bar names the session and its animal, or the
// patient; a workflow switched off, or a pet's exam started while it is on,
// leaves no session behind; the count of a session's animals starts with the
// session.

#include "Catchup.h"
#include "FrontEndTest.h"
#include "MainWindowStart.h"
#include "ModelScreenMain.h"
#include "PatientLineOnScreen.h"

#include "BaseWorkflow.h"
#include "ButtonBar.h"
#include "ButtonField.h"
#include "CarcassMeritDialog.h"
#include "DeviceRoot.h"
#include "DialogBackKey.h"
#include "ElidedLabel.h"
#include "FileMetadataExtractor.h"
#include "FittedLabels.h"
#include "KeyContainer.h"
#include "LineEditField.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "PatientDatabase.h"
#include "PatientDialog.h"
#include "PatientInsert.h"
#include "PatientListField.h"
#include "PatientQuery.h"
#include "ProcessingDialog.h"
#include "ReproWorkflowDialog.h"
#include "SaveFileDialog.h"
#include "Settings.h"
#include "SheepWorkflowDialog.h"
#include "StoredFiles.h"
#include "TopBar.h"
#include "UsbDialog.h"
#include "VeltrinApplication.h"
#include "VeltrinFbScreen.h"
#include "WorkflowStatusLabel.h"
#include "WorkflowWidget.h"
#include "Workflows.h"
#include "mainwindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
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
const QString kUnassigned = QStringLiteral("/home/root/veltrin_data/Unassigned");

// A record's entries that name whom a file belongs to.
const QStringList kPatientEntries{QStringLiteral("PATIENT_KEY"), QStringLiteral("PATIENT_NAME"),
    QStringLiteral("PATIENT_OWNER"), QStringLiteral("PATIENT_ID"), QStringLiteral("PATIENT_SPECIES"),
    QStringLiteral("PATIENT_BIRTHDATE"), QStringLiteral("PATIENT_AGE"), QStringLiteral("PATIENT_WEIGHT"),
    QStringLiteral("PATIENT_RFID_TAG"), QStringLiteral("PATIENT_GENDER"), QStringLiteral("PATIENT_NEUTERED")};

QLabel *topLabel(const char *name)
{
    return MainWindow::Instance()->getTopBar()->findChild<QLabel *>(QLatin1String(name));
}

QString shownInTopBar(const char *name)
{
    const auto *label = qobject_cast<ElidedLabel *>(topLabel(name));
    return label ? label->shownText() : QString();
}

// Letters, digits and blanks typed on the keypad. While letters go in as
// capitals, each capital is posted anew: the last one lands a turn of the
// event loop after its key.
void type(const QString &text)
{
    for (const QChar c : text) {
        if (c == u' ')
            keypadKey(Qt::Key_Space);
        else
            typeOnKeypad(QString(c));
    }
    drainEvents();
}

// The entries of a stored file's record that name its patient.
QMap<QString, QString> recordOf(const QString &devicePath)
{
    QMap<QString, QString> record;
    FileMetadataExtractor extractor;
    if (!extractor.getFileMetadata(devicePath, &record))
        return {};
    QMap<QString, QString> patient;
    for (const QString &entry : kPatientEntries)
        patient.insert(entry, record.value(entry));
    return patient;
}

// What a record names of the patient where a session is what files are
// saved as: the session, the animal, and the animal's weight, nothing else.
QMap<QString, QString> sessionRecord(const QString &session, const QString &animal, const QString &weight)
{
    QMap<QString, QString> record;
    for (const QString &entry : kPatientEntries)
        record.insert(entry, QString());
    record.insert(QStringLiteral("PATIENT_NAME"), session);
    record.insert(QStringLiteral("PATIENT_ID"), animal);
    record.insert(QStringLiteral("PATIENT_WEIGHT"), weight);
    return record;
}

QStringList usbDialogRows()
{
    UsbDialog dialog;
    QStringList rows;
    for (const QPushButton *button : dialog.dialogWindow()->findChildren<QPushButton *>())
        rows << button->text();
    return rows;
}
} // namespace

class TestWorkflowJoins : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    int m_max = -1;

    sim::ControlManagerSim &cm() { return m_unit.controlManager(); }
    bool push(S::SettingId id, const QByteArray &value) { return m_unit.pushChange(id, value); }

    QString folder(const QString &name) const
    {
        return kPatients + QLatin1Char('/') + name + QLatin1Char('/')
            + Settings::value(S::SYSTEM_START_TIME).toString();
    }

    WorkflowStatusLabel *panelRow(const char *workflow, const QString &caption)
    {
        auto *registry = MainWindow::Instance()->findChild<Workflows *>();
        const QList<BaseWorkflow *> workflows =
            registry ? registry->findChildren<BaseWorkflow *>() : QList<BaseWorkflow *>();
        for (BaseWorkflow *candidate : workflows) {
            WorkflowWidget *panel =
                candidate->getName() == QLatin1String(workflow) ? candidate->getSideBarWidget() : nullptr;
            auto *form = panel ? panel->findChild<QFormLayout *>() : nullptr;
            for (int i = 0; form && i < form->rowCount(); ++i) {
                auto *name = qobject_cast<QLabel *>(form->itemAt(i, QFormLayout::LabelRole)->widget());
                if (name && name->text() == caption)
                    return qobject_cast<WorkflowStatusLabel *>(form->itemAt(i, QFormLayout::FieldRole)->widget());
            }
        }
        return nullptr;
    }

    // An animal accepted in the open entry dialog: the session typed where
    // the dialog has none, then the ID and, for carcass merit, the weight,
    // each field left with Return as the keypad's Enter. The session as the
    // dialog took it (the dialog may type capitals) lands in session.
    void acceptAnimal(LineEditField *sessionField, const QString &typedSession, const QString &id,
        const QString &weight, bool withWeight, QString *session)
    {
        QVERIFY(sessionField);
        if (sessionField->value().isEmpty()) {
            type(typedSession);
            *session = sessionField->value();
            QCOMPARE(session->toLower(), typedSession.toLower());
            keypadKey(Qt::Key_Return);
        } else {
            *session = sessionField->value();
        }
        type(id);
        keypadKey(Qt::Key_Return);
        if (withWeight) {
            type(weight);
            keypadKey(Qt::Key_Return);
        }
        drainDeletes();
        QCOMPARE(Settings::value(S::CARCASS_SCAN_SESSION).toString(), *session);
        QCOMPARE(Settings::value(S::PATIENT_ID).toString(), id);
    }

    // N, then the animal.
    void carcassAnimal(const QString &typedSession, const QString &id, const QString &weight, QString *session)
    {
        keypadKey(Qt::Key_N);
        auto *dialog = bar()->Find<CarcassMeritDialog>();
        QVERIFY(dialog);
        acceptAnimal(dialog->sessionField(), typedSession, id, weight, true, session);
        QVERIFY(!bar()->AlreadyThere<CarcassMeritDialog>());
    }

    // The Patient key, then the animal.
    void reproAnimal(const QString &typedSession, const QString &id, QString *session)
    {
        keypadKey(K::Key_Patient);
        auto *dialog = bar()->Find<ReproWorkflowDialog>();
        QVERIFY(dialog);
        acceptAnimal(dialog->sessionField(), typedSession, id, QString(), false, session);
        QVERIFY(!bar()->AlreadyThere<ReproWorkflowDialog>());
    }

    // The Patient key, the session's name, Down to New, Select.
    void newSheepSession(const QString &typedSession, QString *session)
    {
        keypadKey(K::Key_Patient);
        QVERIFY(bar()->AlreadyThere<SheepWorkflowDialog>());
        type(typedSession);
        keypadKey(Qt::Key_Down);
        keypadKey(K::Key_Select);
        drainDeletes();
        QVERIFY(!bar()->AlreadyThere<SheepWorkflowDialog>());
        *session = Settings::value(S::CARCASS_SCAN_SESSION).toString();
        QCOMPARE(session->toLower(), typedSession.toLower());
    }

    // A workflow's key that stores a file (a class of the reproduction
    // workflow, a kind of carcass image), and the stored file once the
    // workflow is done with it: the keypad is the vet's again.
    QString storeWith(int key)
    {
        const int before = cm().savePaths().size();
        keypadKey(key);
        if (!QTest::qWaitFor([&] { return !bar()->AlreadyThere<ProcessingDialog>(); }, kWaitMs))
            return QStringLiteral("<still processing>");
        return cm().savePaths().size() > before ? lastSaved() : QStringLiteral("<nothing saved>");
    }

    // The file the last save stored, as a device path.
    QString lastSaved()
    {
        cm().waitForSave();
        return QString::fromUtf8(cm().lastSavePath());
    }

    // What a record names of the patient in max's exam: all of max's row.
    QMap<QString, QString> maxRecord() const
    {
        return {{QStringLiteral("PATIENT_KEY"), QString::number(m_max)},
            {QStringLiteral("PATIENT_NAME"), QStringLiteral("max")},
            {QStringLiteral("PATIENT_OWNER"), QStringLiteral("schneider")},
            {QStringLiteral("PATIENT_ID"), QStringLiteral("2001")},
            {QStringLiteral("PATIENT_SPECIES"), QStringLiteral("Canine")},
            {QStringLiteral("PATIENT_BIRTHDATE"), QStringLiteral("03/01/2020")},
            {QStringLiteral("PATIENT_AGE"), PatientQuery::age(QStringLiteral("03/01/2020"))},
            {QStringLiteral("PATIENT_WEIGHT"), QStringLiteral("12")}, {QStringLiteral("PATIENT_RFID_TAG"), QString()},
            {QStringLiteral("PATIENT_GENDER"), QStringLiteral("M")},
            {QStringLiteral("PATIENT_NEUTERED"), QStringLiteral("N")}};
    }

    QByteArray read(const QString &devicePath) const
    {
        QFile file(DeviceRoot::path(devicePath));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The DICOM attributes the export makes of a stored file: name and ID.
    static QStringList dicomPatient(const QString &devicePath)
    {
        FileMetadataExtractor extractor;
        if (!extractor.extract(devicePath))
            return {QStringLiteral("<no DICOM attributes>")};
        return {extractor.getPatientName(), extractor.getPatientId()};
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        QVERIFY(VeltrinFbScreen::primary());
        QVERIFY(QDir().mkpath(DeviceRoot::path(QStringLiteral("/home/root"))));
        QVERIFY(QDir().mkpath(DeviceRoot::path(kUnassigned)));
        PatientDatabase::Instance();
        QVERIFY(push(S::CLINIC_NAME, "Vet Clinic"));
        QVERIFY(push(S::SECOND_TAG_ENABLED, "Off"));
        QVERIFY(push(S::REPRO_IMG_VIDEO, "Image"));
        QVERIFY(push(S::CARCASS_MERIT_REQUIRED_R_NUMBER, "0"));
        QVERIFY(push(S::CARCASS_MERIT_REQUIRED_U_NUMBER, "0"));
        QVERIFY(push(S::CARCASS_MERIT_REQUIRED_P_NUMBER, "0"));
        QVERIFY(push(S::CARCASS_MERIT_FILE_DELIMITER, "."));
        QVERIFY(push(S::WEIGHT_UNITS, "kg"));
        QVERIFY(startMainWindow());
    }

    void init()
    {
        // Each case's files alone: a save into a folder that holds the name
        // already asks first.
        QVERIFY(QDir(DeviceRoot::path(kPatients)).removeRecursively());
        QVERIFY(QDir(DeviceRoot::path(kUnassigned)).removeRecursively());
        QVERIFY(QDir().mkpath(DeviceRoot::path(kUnassigned)));
        PatientDatabase::Recreate();
        QVERIFY(switchWorkflow(m_unit, QByteArray()));
        PatientDialog::ClearPatient();
        QVERIFY(push(S::SCANNING_FROZEN, "0"));
        PatientInsert max(QStringLiteral("max"), QStringLiteral("schneider"), QStringLiteral("2001"),
            QStringLiteral("Canine"), QStringLiteral("03/01/20"), QString(), QStringLiteral("M"), QStringLiteral("N"),
            QStringLiteral("12"));
        QVERIFY2(!max.hasError(), qPrintable(max.error()));
        m_max = max.idKey();
    }

    void cleanup()
    {
        bar()->DeleteHandlers<MessageDialog>();
        bar()->DeleteHandlers<SmartDialog>();
        drainDeletes();
        QVERIFY(switchWorkflow(m_unit, QByteArray()));
        PatientDialog::ClearPatient();
        QVERIFY(push(S::CARCASS_SAVE_BUTTON_ENABLE, "Off"));
    }

    // After max's exam the exam type changes to a workflow; its dialog,
    // opened from the keypad, takes a session and an animal, and a saved
    // image names them: the session as the patient (as its folder does),
    // the animal's ID and weight, nothing of max. So does the DICOM export,
    // the bar, and the storage menu's clearing of the session's folder.
    void aSessionsFilesNameItsOwnAnimal_data()
    {
        QTest::addColumn<QByteArray>("workflow");
        QTest::newRow("carcass merit") << QByteArray("Carcass");
        QTest::newRow("reproduction") << QByteArray("Repro");
        QTest::newRow("sheep") << QByteArray("Sheep");
    }
    void aSessionsFilesNameItsOwnAnimal()
    {
        QFETCH(QByteArray, workflow);
        startExamOnKeypad(m_max);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(switchWorkflow(m_unit, workflow));

        QString session;
        QString animal;
        QString weight;
        QString saved;
        if (workflow == "Carcass") {
            animal = QStringLiteral("276098106234563");
            weight = QStringLiteral("300");
            carcassAnimal(QStringLiteral("herde sued"), animal, weight, &session);
            if (QTest::currentTestFailed())
                return;
            saved = storeWith(Qt::Key_R);
            QCOMPARE(QFileInfo(saved).fileName(), animal + QStringLiteral(".R1.jpg"));
        } else if (workflow == "Repro") {
            animal = QStringLiteral("276098106234562");
            reproAnimal(QStringLiteral("herde sued"), animal, &session);
            if (QTest::currentTestFailed())
                return;
            saved = storeWith(Qt::Key_1);
            QVERIFY2(QFileInfo(saved).fileName().startsWith(animal + QLatin1Char('_')), qPrintable(saved));
        } else {
            newSheepSession(QStringLiteral("schafherde talweide"), &session);
            if (QTest::currentTestFailed())
                return;
            saved = saveOnKeypad(m_unit);
        }
        QVERIFY2(saved.startsWith(folder(session) + QLatin1Char('/')), qPrintable(saved));
        QCOMPARE(recordOf(saved), sessionRecord(session, animal, weight));
        QCOMPARE(dicomPatient(saved), (QStringList{QStringLiteral("^%1^^^").arg(session), animal}));

        QCOMPARE(topLabel("caption")->text(), QStringLiteral("Scan Session:"));
        QCOMPARE(topLabel("owner")->text(), QStringLiteral(" / "));
        QCOMPARE(topLabel("patient")->text(), session);
        QCOMPARE(topLabel("patientId")->text(), animal);
        const QStringList rows = usbDialogRows();
        QVERIFY2(rows.contains(QStringLiteral("Clear patient '%1'' internal memory").arg(session)),
            qPrintable(rows.join(QLatin1Char('|'))));
    }

    // Clearing the session's folder from the storage menu takes every
    // animal's files of the session and its results, not only the animal
    // scanned last, and nothing of a patient's.
    void clearingASessionTakesEveryAnimalsFiles()
    {
        QVERIFY(switchWorkflow(m_unit, "Repro"));
        QString session;
        reproAnimal(QStringLiteral("stall vier"), QStringLiteral("4001"), &session);
        const QString first = storeWith(Qt::Key_1);
        reproAnimal(QString(), QStringLiteral("4002"), &session);
        const QString second = storeWith(Qt::Key_2);
        QVERIFY(QFileInfo::exists(DeviceRoot::path(first)) && QFileInfo::exists(DeviceRoot::path(second)));

        auto *usb = new UsbDialog;
        QVERIFY(usb->Install(-1, true));
        const QString text = QStringLiteral("Clear patient '%1'' internal memory").arg(session);
        QPushButton *clear = nullptr;
        for (QPushButton *button : usb->dialogWindow()->findChildren<QPushButton *>())
            clear = button->text() == text ? button : clear;
        QVERIFY(clear);
        clear->click();
        QVERIFY(answerQuestion(QStringLiteral("Yes")));
        QVERIFY(!QFileInfo::exists(DeviceRoot::path(first)));
        QVERIFY(!QFileInfo::exists(DeviceRoot::path(second)));
        QVERIFY(!QFileInfo::exists(DeviceRoot::path(folder(session) + QLatin1Char('/') + session + ".csv")));
    }

    // Carcass animals, the last of 300 kg, then reproduction in a new
    // session, then a sheep session: each image names its own animal, with
    // its own weight or none, and each session counts its own animals, in
    // the panel and in the results file.
    void eachSessionNamesItsOwnAnimalsAndCountsThem()
    {
        QVERIFY(switchWorkflow(m_unit, "Carcass"));
        QString herd;
        for (const QString &id : {QStringLiteral("276098106234561"), QStringLiteral("276098106234562")}) {
            carcassAnimal(QStringLiteral("mast eins"), id, QStringLiteral("280"), &herd);
            if (QTest::currentTestFailed())
                return;
        }
        carcassAnimal(QStringLiteral("mast eins"), QStringLiteral("276098106234563"), QStringLiteral("300"), &herd);
        QTRY_COMPARE(panelRow("Carcass", QStringLiteral("#"))->text(), QStringLiteral("3"));

        QVERIFY(switchWorkflow(m_unit, "Repro"));
        QCOMPARE(panelRow("Repro", QStringLiteral("#"))->text(), QStringLiteral("0"));
        QString cows;
        const QStringList ids{QStringLiteral("276098106234571"), QStringLiteral("276098106234572")};
        for (int i = 0; i < ids.size(); ++i) {
            reproAnimal(QStringLiteral("herde nord"), ids.at(i), &cows);
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(panelRow("Repro", QStringLiteral("#"))->text(), QString::number(i + 1));
            // An image, then a clip of the frozen image.
            QCOMPARE(recordOf(storeWith(Qt::Key_1)), sessionRecord(cows, ids.at(i), QString()));
            QVERIFY(push(S::SCANNING_FROZEN, "1"));
            const QString clip = storeWith(Qt::Key_2);
            QVERIFY2(clip.endsWith(QLatin1String(".mp4")), qPrintable(clip));
            QCOMPARE(recordOf(clip), sessionRecord(cows, ids.at(i), QString()));
        }
        // Time, Animal ID, Second Tag, Status, Image #, Animal Count, Image Filename.
        const QList<QByteArray> lines = read(folder(cows) + QLatin1Char('/') + cows + ".csv").trimmed().split('\n');
        QCOMPARE(lines.size(), 8);
        const QList<int> counts{1, 1, 2, 2};
        for (int i = 0; i < 4; ++i) {
            const QList<QByteArray> fields = lines.at(4 + i).split(',');
            QCOMPARE(fields.value(1), ids.at(i / 2).toLatin1());
            QCOMPARE(fields.value(5), QByteArray::number(counts.at(i)));
        }

        QVERIFY(switchWorkflow(m_unit, "Sheep"));
        QCOMPARE(topLabel("patientId")->text(), QString());
        QString flock;
        newSheepSession(QStringLiteral("schafe sued"), &flock);
        QCOMPARE(topLabel("patientId")->text(), QString());
        const QString saved = saveOnKeypad(m_unit);
        QVERIFY2(saved.startsWith(folder(flock) + QLatin1Char('/')), qPrintable(saved));
        QCOMPARE(recordOf(saved), sessionRecord(flock, QString(), QString()));
    }

    // From a sheep session, with its dialog open, the exam type changes to
    // one without workflows: the dialog closes, the bar shows no session,
    // and an image saved without a patient goes to "Unassigned" as on a
    // fresh start. Back in the sheep workflow, after a pet's exam or
    // without one, counting writes nothing into the old flock's file.
    void leavingAWorkflowEndsItsSession_data()
    {
        QTest::addColumn<bool>("petBetween");
        QTest::newRow("straight back") << false;
        QTest::newRow("a pet's exam between") << true;
    }
    void leavingAWorkflowEndsItsSession()
    {
        QFETCH(bool, petBetween);
        QVERIFY(switchWorkflow(m_unit, "Sheep"));
        QString flock;
        newSheepSession(QStringLiteral("schafherde talweide"), &flock);
        keypadKey(Qt::Key_2);
        keypadKey(Qt::Key_2);
        const QString file = folder(flock) + QStringLiteral("/Sheep.csv");
        const QByteArray counted = read(file);
        QVERIFY(counted.endsWith("0,0,2,0,0,0,0,0,0,0,0,4,2\n"));
        keypadKey(K::Key_Patient);
        QVERIFY(bar()->AlreadyThere<SheepWorkflowDialog>());

        QVERIFY(switchWorkflow(m_unit, QByteArray()));
        QVERIFY(!bar()->AlreadyThere<SheepWorkflowDialog>());
        QCOMPARE(Settings::value(S::CARCASS_SCAN_SESSION).toString(), QString());
        QCOMPARE(topLabel("caption")->text(), QStringLiteral("OWNER/PATIENT: "));
        QCOMPARE(topLabel("patient")->text(), QString());
        QCOMPARE(topLabel("patientId")->text(), QString());
        const QString unassigned = saveOnKeypad(m_unit);
        QVERIFY2(unassigned.startsWith(kUnassigned + QLatin1Char('/')), qPrintable(unassigned));
        QCOMPARE(recordOf(unassigned), sessionRecord(QString(), QString(), QString()));

        if (petBetween) {
            startExamOnKeypad(m_max);
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY(switchWorkflow(m_unit, "Sheep"));
        QCOMPARE(panelRow("Sheep", QStringLiteral("Total"))->text(), QStringLiteral("0"));
        keypadKey(Qt::Key_3);
        QCOMPARE(read(file), counted);
        QVERIFY(!QFileInfo::exists(DeviceRoot::path(folder(QStringLiteral("max")) + QStringLiteral("/Sheep.csv"))));
    }

    // After a sheep session a pet's exam reads as the patient's, not as a
    // session; in carcass merit the patient search left with Back leaves
    // the session in the bar while it is where the images go.
    void theBarSaysWhetherItShowsASessionOrAPatient()
    {
        QVERIFY(switchWorkflow(m_unit, "Sheep"));
        QString flock;
        newSheepSession(QStringLiteral("schafe nord"), &flock);
        QCOMPARE(topLabel("caption")->text(), QStringLiteral("Scan Session:"));
        QVERIFY(switchWorkflow(m_unit, QByteArray()));
        startExamOnKeypad(m_max);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(topLabel("caption")->text(), QStringLiteral("OWNER/PATIENT: "));
        QCOMPARE(topLabel("owner")->text(), QStringLiteral("schneider / "));
        QCOMPARE(topLabel("patient")->text(), QStringLiteral("max"));
        QCOMPARE(topLabel("patientId")->text(), QStringLiteral("2001"));

        QVERIFY(switchWorkflow(m_unit, "Carcass"));
        QString herd;
        carcassAnimal(QStringLiteral("mast zwei"), QStringLiteral("4711"), QStringLiteral("280"), &herd);
        keypadKey(K::Key_Patient);
        auto *search = dynamic_cast<PatientDialog *>(bar()->ActiveHandler());
        QVERIFY(search);
        keypadKey(Qt::Key_F1 + search->backKey()->getIndex());
        QVERIFY(!bar()->AlreadyThere<PatientDialog>());
        QCOMPARE(topLabel("caption")->text(), QStringLiteral("Scan Session:"));
        QCOMPARE(topLabel("patient")->text(), herd);
        QCOMPARE(topLabel("patientId")->text(), QStringLiteral("4711"));
        QCOMPARE(storeWith(Qt::Key_R), folder(herd) + QStringLiteral("/4711.R1.jpg"));
    }

    // A pet's exam started on the keypad while a carcass merit session is
    // still where the images go (the exam type has not left the workflow,
    // which leaves the Patient key to the patient search; the reproduction
    // and sheep workflows open their own dialogs with it) ends the session:
    // the next image saved on the keypad goes to the pet's folder and its
    // record names the pet, all of its row, and nothing of the session or its
    // animal; the bar names the patient.
    void aPetsExamStartedInASessionEndsIt()
    {
        QVERIFY(switchWorkflow(m_unit, "Carcass"));
        // The Save key saves in the carcass workflow only where the unit
        // allows it.
        QVERIFY(push(S::CARCASS_SAVE_BUTTON_ENABLE, "On"));
        QString herd;
        carcassAnimal(QStringLiteral("mast drei"), QStringLiteral("276098106234581"), QStringLiteral("280"), &herd);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(topLabel("caption")->text(), QStringLiteral("Scan Session:"));

        startExamOnKeypad(m_max);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(Settings::value(S::CARCASS_SCAN_SESSION).toString(), QString());
        QCOMPARE(topLabel("caption")->text(), QStringLiteral("OWNER/PATIENT: "));
        const QString saved = saveOnKeypad(m_unit);
        QVERIFY2(saved.startsWith(folder(QStringLiteral("max")) + QLatin1Char('/')), qPrintable(saved));
        QCOMPARE(recordOf(saved), maxRecord());
    }

    // A pet's exam, then reproduction in a session of the longest name, two
    // animals whose longest IDs differ in the last digit (which the bar's
    // shortening keeps in any case) or in the middle (which it shows only to
    // tell the animal from the others of its session): the screen shows the
    // second animal's ID otherwise than the first's, and what the bar shows
    // of it is not what it would show of the first's.
    void theBarTellsTheSessionsAnimalsApart_data()
    {
        QTest::addColumn<QString>("typedSession");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("picture");
        QTest::newRow("IDs that differ in the last digit")
            << QStringLiteral("herdbuchgenossenschaft oberschwaben milchvieh fruehjahrskontroll")
            << QStringLiteral("2760001234567890123456789012345678901234567890123456789012345671")
            << QStringLiteral("2760001234567890123456789012345678901234567890123456789012345672")
            << QStringLiteral("topbar-session-animals");
        QTest::newRow("IDs that differ in the middle")
            << QStringLiteral("zuchtverband allgaeuer braunvieh herbstkontrolle kempten ostallg")
            << QStringLiteral("9820004711000000000000000000000000000000000000000000000000000815")
            << QStringLiteral("9820004711000000000000000000000090000000000000000000000000000815")
            << QStringLiteral("topbar-session-animals-middle");
    }
    void theBarTellsTheSessionsAnimalsApart()
    {
        QFETCH(QString, typedSession);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, picture);
        startExamOnKeypad(m_max);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(switchWorkflow(m_unit, "Repro"));
        QString session;
        reproAnimal(typedSession, first, &session);
        if (QTest::currentTestFailed())
            return;
        const QImage one = patientLineOnScreen(kWaitMs, "patientId");
        QVERIFY(!one.isNull());
        const QString shownFirst = shownInTopBar("patientId");
        reproAnimal(QString(), second, &session);
        if (QTest::currentTestFailed())
            return;
        const QImage two = patientLineOnScreen(kWaitMs, "patientId");
        QVERIFY(!two.isNull());
        const QString shown = shownInTopBar("patientId");
        QVERIFY2(one != two,
            qPrintable(
                QStringLiteral("the screen shows both animals' IDs alike: \"%1\", \"%2\"").arg(shownFirst, shown)));
        QVERIFY2(!FittedLabels::mightShow(shown, first),
            qPrintable(QStringLiteral("\"%1\" may be the first animal's ID").arg(shown)));
        QVERIFY(savePicture(VeltrinFbScreen::primary()->image(), QStringLiteral(SCREENS_DIR), picture));
    }
};

VELTRIN_MODEL_SCREEN_TEST_MAIN(TestWorkflowJoins, VeltrinApplication)

#include "tst_workflowjoins.moc"
