// The quick patient chooser of the review menu on real stored files under the
// device root: every patient listed by name with its key, the shown file
// moved into the chosen patient's folder as its rewritten copy (through the
// "mv" wrapper without a patient) or copied there through the "cp" wrapper
// with the patient's record written into the copy only, and every road on
// which it refuses without losing, replacing or mislabelling a file; "Create
// Patient" leaves the review for the patient search.

#include "DeviceFiles.h"
#include "FrontEndTest.h"
#include "PictureChecks.h"

#include "ButtonBar.h"
#include "ButtonField.h"
#include "ComboBoxField.h"
#include "DeviceRoot.h"
#include "FileFaults.h"
#include "HelpPages.h"
#include "LeftRightComboBox.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "PatientDatabase.h"
#include "PatientDelete.h"
#include "PatientDialog.h"
#include "PatientInsert.h"
#include "PatientSave.h"
#include "QuickSelectPatientDialog.h"
#include "ReviewMenu.h"
#include "SavedMedia.h"
#include "ScreenFrame.h"
#include "ShellTools.h"
#include "StaticTextField.h"
#include "StoredFiles.h"
#include "StubTool.h"
#include "mainwindow.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

namespace {
const QString kData = QStringLiteral("/home/root/veltrin_data");
const QString kPatients = kData + QStringLiteral("/Patients");
const QString kShown = kData + QStringLiteral("/Unassigned/2026Dec12_09.30/scan.jpg");
const QString kError = QStringLiteral("ERROR!");
const QString kCompleted = QStringLiteral("Completed!");

// A JPEG as the control manager saves it for Tess, with her record.
QByteArray savedJpeg()
{
    return sim::SavedMedia::encodeJpeg(sim::SavedMedia::syntheticScan(QSize(64, 48)),
        "Metadat1SCAN_MODE=B`PATIENT_KEY=99`PATIENT_NAME=Tess`PATIENT_OWNER=Lee`PATIENT_ID=T9`");
}

int refuseRenames(FileFaults::Step step, int, const char *)
{
    return step == FileFaults::Step::Rename ? EIO : 0;
}

QByteArray recordOf(const QString &devicePath)
{
    return sim::SavedMedia::readMetadataBlock(host(devicePath));
}
} // namespace

class TestQuickSelectDialog : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    // The keys of the patients the database holds, in the order inserted:
    // two called Rex of one owner, and one whose name holds a "/".
    QList<int> m_keys;

    QString root() const { return DeviceRoot::root(); }
    QList<QStringList> calls(const char *tool) const { return sim::StubTool::calls(root(), QLatin1String(tool)); }

    QuickSelectPatientDialog *open(const QString &action)
    {
        auto *dialog = new QuickSelectPatientDialog(action, kShown);
        if (!dialog->install(-1, true) || !QTest::qWaitFor([&] { return dialog->dialogWindow()->isActiveWindow(); }))
            return nullptr;
        return dialog;
    }

    void addPatient(
        const QString &name, const QString &owner, const QString &id, const QString &species = QStringLiteral("Canine"))
    {
        PatientInsert insert(name, owner, id, species, QStringLiteral("03/01/2022"), QString(), QStringLiteral("M"),
            QStringLiteral("N"), QStringLiteral("20"));
        QVERIFY2(!insert.hasError(), qPrintable(insert.error()));
        m_keys << insert.idKey();
    }

    // Runs the action button as Select does on it.
    static void runAction(QuickSelectPatientDialog *dialog) { dialog->actionButton()->buttons().constFirst()->click(); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        QVERIFY(QDir().mkpath(host(QStringLiteral("/home/root"))));
        PatientDatabase::setWeightUnitsSource([] { return QStringLiteral("kg"); });
        PatientDatabase::Instance();
        QVERIFY(sim::HelpPages::install(root()));
        MainWindow *window = MainWindow::Instance();
        QVERIFY(window->start());
        placeOnModelScreen(window);
        QVERIFY(showActive(window));
    }

    void init()
    {
        PatientDatabase::Recreate();
        m_keys.clear();
        addPatient(QStringLiteral("Rex"), QStringLiteral("Kim"), QStringLiteral("R1"));
        addPatient(QStringLiteral("Rex"), QStringLiteral("Kim"), QStringLiteral("R2"));
        addPatient(QStringLiteral("Max/Mo"), QStringLiteral("Ann Tern"), QStringLiteral("M1"));
        QVERIFY(QDir(host(kData)).removeRecursively());
        QVERIFY(sim::ShellTools::installFileTools(root()));
        for (const char *tool : {sim::ShellTools::kMv, sim::ShellTools::kCp}) {
            QVERIFY(sim::StubTool::failFrom(root(), QLatin1String(tool), 0));
            QFile::remove(root() + QStringLiteral("/.stub-calls/") + QString::fromLatin1(tool).replace('/', '_')
                + QStringLiteral(".log"));
        }
        QVERIFY(writeDeviceFile(kShown, savedJpeg()));
    }

    void cleanup()
    {
        bar()->DeleteHandlers<MessageDialog>();
        bar()->DeleteHandlers<QuickSelectPatientDialog>();
        bar()->DeleteHandlers<PatientDialog>();
        bar()->DeleteHandlers<ReviewMenu>();
        drainDeletes();
    }

    void opensWithEveryPatientAndTheAction_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("move") << "Move File";
        QTest::newRow("copy") << "Copy File";
    }
    void opensWithEveryPatientAndTheAction()
    {
        QFETCH(QString, action);
        QuickSelectPatientDialog *dialog = open(action);
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Select Patient"));
        QCOMPARE(dialog->fieldCount(), 4);
        QCOMPARE(dialog->createButton()->buttons().constFirst()->text(), QStringLiteral("Create Patient"));
        QVERIFY(dynamic_cast<StaticTextField *>(dialog->field(1)));
        QCOMPARE(dialog->field(1)->label(), QStringLiteral("OR"));
        QCOMPARE(dialog->actionButton()->buttons().constFirst()->text(), action);
        // Both of the same name are there, each with its own key, and shown
        // with what tells them apart.
        LeftRightComboBox *chooser = dialog->patientChooser()->comboBox();
        QCOMPARE(dialog->patientChooser()->label(), QStringLiteral("Patients"));
        QStringList names;
        QList<int> keys;
        for (int i = 0; i < chooser->count(); ++i) {
            names << chooser->itemText(i);
            keys << chooser->itemData(i).toInt();
        }
        QCOMPARE(names, (QStringList{"Rex (Kim, ID R1)", "Rex (Kim, ID R2)", "Max/Mo"}));
        QCOMPARE(keys, m_keys);
        QString topic;
        QString anchor;
        QVERIFY(dialog->helpPage(topic, anchor));
        QVERIFY(sim::HelpPages::files().contains(topic + QStringLiteral(".html")));
        QVERIFY(savePicture(screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR),
            QStringLiteral("quick-select-") + (action.startsWith(QLatin1String("Move")) ? "move" : "copy")));
    }

    // The file (or the copy) lands directly in the chosen patient's folder,
    // named by the folder rule, and names that patient, found by key: the
    // second Rex is not the first.
    void givesTheFileToTheChosenPatient_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("patient");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("id");
        QTest::newRow("move to the second Rex") << "Move File" << 1 << "Rex"
                                                << "R2";
        QTest::newRow("copy to the first Rex") << "Copy File" << 0 << "Rex"
                                               << "R1";
        QTest::newRow("move to a name with a slash") << "Move File" << 2 << "Max_Mo"
                                                     << "M1";
        QTest::newRow("copy to a name with a slash") << "Copy File" << 2 << "Max_Mo"
                                                     << "M1";
    }
    void givesTheFileToTheChosenPatient()
    {
        QFETCH(QString, action);
        QFETCH(int, patient);
        QFETCH(QString, folder);
        QFETCH(QString, id);
        const bool move = action == QLatin1String("Move File");
        const QByteArray original = readDeviceFile(kShown);
        QuickSelectPatientDialog *dialog = open(action);
        QVERIFY(dialog);
        QPointer<QuickSelectPatientDialog> alive(dialog);
        dialog->patientChooser()->comboBox()->setCurrentIndex(patient);
        runAction(dialog);

        const QString target = kPatients + QLatin1Char('/') + folder + QStringLiteral("/scan.jpg");
        QCOMPARE(dialog->patientPath(), kPatients + QLatin1Char('/') + folder);
        QVERIFY(messageTexts(kError).isEmpty());
        QCOMPARE(messageTexts(kCompleted),
            QStringList{move ? QStringLiteral("Move was completed!") : QStringLiteral("Copy was completed!")});
        drainDeletes();
        QVERIFY(!alive);
        const QByteArray record = recordOf(target);
        QVERIFY2(record.contains("PATIENT_KEY=" + QByteArray::number(m_keys.at(patient)) + '`'), record.constData());
        QVERIFY(record.contains("PATIENT_ID=" + id.toUtf8() + '`'));
        QVERIFY(record.contains("SCAN_MODE=B`"));
        if (move) {
            // The file went as its rewritten copy: no "mv".
            QVERIFY(!QFileInfo::exists(host(kShown)));
            QVERIFY(calls(sim::ShellTools::kMv).isEmpty());
            QVERIFY(calls(sim::ShellTools::kCp).isEmpty());
        } else {
            // The original keeps its bytes, and so its own patient.
            QCOMPARE(readDeviceFile(kShown), original);
            QCOMPARE(calls(sim::ShellTools::kCp).size(), 1);
            QVERIFY(calls(sim::ShellTools::kMv).isEmpty());
        }
    }

    // Two animals of one name are ordinary: the list shows what tells them
    // apart, whole at the model's width, and the file takes the record of
    // the very entry the vet chose, in the folder named by the name alone.
    void theVetSeesWhichNamesakeGetsTheFile_data()
    {
        QTest::addColumn<QStringList>("patients"); // name|owner|id|species
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<bool>("whole"); // every entry shows its whole label
        QTest::newRow("two owners' bella")
            << QStringList{"bella|schulz|500|Canine", "bella|kurz|800|Canine", "rex|meyer|1|Canine"}
            << QStringList{"bella (schulz)", "bella (kurz)", "rex"} << 1 << true;
        QTest::newRow("one owner's dog and cat") << QStringList{"max|Kim||Canine", "max|Kim||Feline"}
                                                 << QStringList{"max (Kim, Canine)", "max (Kim, Feline)"} << 0 << true;
        // Names and owners of the most a field takes (64 characters), alike
        // but at their ends.
        const QString name = QStringLiteral("oberhausener-kleinschmidt-von-der-muehle-am-bach-und-im-tal-hof-");
        const QString owner = QStringLiteral("familie-oberhausener-kleinschmidt-von-der-muehle-am-bach-im-tal-");
        QTest::newRow("longest names and owners")
            << QStringList{name + "a|" + owner + "1|7001|Canine", name + "a|" + owner + "1|7002|Canine",
                   name + "a|" + owner + "2|7003|Canine", name + "b|" + owner + "1|7004|Canine"}
            << QStringList{name + "a (" + owner + "1, ID 7001)", name + "a (" + owner + "1, ID 7002)",
                   name + "a (" + owner + "2)", name + "b"}
            << 1 << false;
    }
    void theVetSeesWhichNamesakeGetsTheFile()
    {
        QFETCH(QStringList, patients);
        QFETCH(QStringList, shown);
        QFETCH(int, chosen);
        QFETCH(bool, whole);
        PatientDatabase::Recreate();
        m_keys.clear();
        for (const QString &row : std::as_const(patients)) {
            const QStringList f = row.split(QLatin1Char('|'));
            addPatient(f.at(0), f.at(1), f.at(2), f.at(3));
        }
        QuickSelectPatientDialog *dialog = open(QStringLiteral("Move File"));
        QVERIFY(dialog);
        LeftRightComboBox *chooser = dialog->patientChooser()->comboBox();
        QStringList texts;
        for (int i = 0; i < chooser->count(); ++i)
            texts << chooser->itemText(i);
        QCOMPARE(texts, shown);
        // The dialog stays on the screen. Every entry shows whole where the
        // screen has room for it, else shortened within the box; stepping
        // through them, no two look alike.
        const QRect screen(ScreenFrame::mapToGlobal(QPoint(0, 0)), ScreenFrame::size());
        QVERIFY2(screen.contains(dialog->dialogWindow()->frameGeometry()),
            qPrintable(QStringLiteral("%1 wide").arg(dialog->dialogWindow()->frameGeometry().width())));
        QList<QImage> looks;
        for (int i = 0; i < chooser->count(); ++i) {
            chooser->setCurrentIndex(i);
            const QString text = chooser->shownText(i);
            if (whole)
                QCOMPARE(text, texts.at(i));
            QVERIFY2(chooser->fits(text), qPrintable(text));
            const QImage look = chooser->grab().toImage();
            QVERIFY2(!looks.contains(look), qPrintable(text));
            // The text ends within the box as drawn: an entry that differs
            // from another only in its last character shows that character.
            const QString cut = Picture::textCutIn(
                look, chooser->textRect(), text, chooser->font(), chooser->palette().color(QPalette::Text));
            QVERIFY2(cut.isEmpty(), qPrintable(cut));
            looks << look;
        }
        chooser->setCurrentIndex(chosen);
        QVERIFY(savePicture(screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR),
            QStringLiteral("quick-select-namesakes-")
                + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-').remove('\'')));
        runAction(dialog);

        const QStringList f = patients.at(chosen).split(QLatin1Char('|'));
        const QString target =
            kPatients + QLatin1Char('/') + StoredFiles::patientFolderName(f.at(0)) + QStringLiteral("/scan.jpg");
        QCOMPARE(messageTexts(kCompleted), QStringList{"Move was completed!"});
        const QByteArray record = recordOf(target);
        QVERIFY2(record.contains("PATIENT_KEY=" + QByteArray::number(m_keys.at(chosen)) + '`'), record.constData());
        QVERIFY(record.contains("PATIENT_OWNER=" + f.at(1).toUtf8() + '`'));
        QVERIFY(record.contains("PATIENT_ID=" + f.at(2).toUtf8() + '`'));
        QVERIFY(record.contains("PATIENT_SPECIES=" + f.at(3).toUtf8() + '`'));
    }

    // Without any patient the file goes into the patients' folder itself
    // and keeps its record: there is none to give it.
    void withoutPatientsTheFileGoesToThePatientsFolder()
    {
        PatientDatabase::Recreate();
        const QByteArray original = readDeviceFile(kShown);
        QuickSelectPatientDialog *dialog = open(QStringLiteral("Move File"));
        QVERIFY(dialog);
        QCOMPARE(dialog->patientChooser()->comboBox()->count(), 0);
        runAction(dialog);
        QCOMPARE(dialog->patientPath(), kPatients + QLatin1Char('/'));
        QCOMPARE(messageTexts(kCompleted), QStringList{"Move was completed!"});
        QCOMPARE(readDeviceFile(kPatients + QStringLiteral("/scan.jpg")), original);
        QVERIFY(!QFileInfo::exists(host(kShown)));
    }

    // Every refusal leaves the dialog open, tells why under "ERROR!", and
    // leaves every file as it was: nothing lost, replaced or half-labelled.
    void refusesWithoutLosingAFile_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("toolRuns");
        QTest::newRow("move of a deleted file") << "Move File"
                                                << "deleted"
                                                << "File doesn't exist for copy/move. Close and reopen it." << 0;
        QTest::newRow("copy of a deleted file") << "Copy File"
                                                << "deleted"
                                                << "File doesn't exist for copy/move. Close and reopen it." << 0;
        QTest::newRow("move onto a file of the same name")
            << "Move File"
            << "taken"
            << "Failed to move file. A file named scan.jpg is already in the patient's folder." << 0;
        QTest::newRow("copy onto a file of the same name")
            << "Copy File"
            << "taken"
            << "Failed to copy file. A file named scan.jpg is already in the patient's folder." << 0;
        QTest::newRow("the moved file cannot take its name") << "Move File"
                                                             << "no name"
                                                             << "Failed to move file." << 0;
        QTest::newRow("cp fails") << "Copy File"
                                  << "tool fails"
                                  << "Failed to copy file." << 1;
        QTest::newRow("move of a file that cannot take the patient")
            << "Move File"
            << "broken"
            << "Failed to move file. Unable to update metadata." << 0;
        QTest::newRow("copy of a file that cannot take the patient")
            << "Copy File"
            << "broken"
            << "Failed to copy file. Unable to update metadata." << 1;
        QTest::newRow("move to a patient deleted meanwhile") << "Move File"
                                                             << "patient gone"
                                                             << "Failed to move file. The patient was not found." << 0;
        // The first Rex renamed while the dialog shows him: his folder was
        // named by the old name, his record says the new one.
        QTest::newRow("copy to a patient renamed meanwhile") << "Copy File"
                                                             << "patient renamed"
                                                             << "Failed to copy file. The patient was not found." << 0;
    }
    void refusesWithoutLosingAFile()
    {
        QFETCH(QString, action);
        QFETCH(QString, fault);
        QFETCH(QString, error);
        QFETCH(int, toolRuns);
        const char *tool = action == QLatin1String("Move File") ? sim::ShellTools::kMv : sim::ShellTools::kCp;
        const QString target = kPatients + QStringLiteral("/Rex/scan.jpg");
        if (fault == QLatin1String("deleted"))
            QVERIFY(QFile::remove(host(kShown)));
        else if (fault == QLatin1String("taken"))
            QVERIFY(writeDeviceFile(target, "Rex's own"));
        else if (fault == QLatin1String("tool fails"))
            QVERIFY(sim::StubTool::failFrom(root(), QLatin1String(tool), 1));
        else if (fault == QLatin1String("broken"))
            QVERIFY(writeDeviceFile(kShown, "not a JPEG"));
        // The file goes as its rewritten copy, whose rename is refused.
        FileFaults::setHook(fault == QLatin1String("no name") ? &refuseRenames : nullptr);
        const auto noFaults = qScopeGuard([] { FileFaults::setHook(nullptr); });
        QuickSelectPatientDialog *dialog = open(action);
        QVERIFY(dialog);
        if (fault == QLatin1String("patient gone")) {
            for (const int key : std::as_const(m_keys))
                QVERIFY(!PatientDelete(key).hasError());
        } else if (fault == QLatin1String("patient renamed")) {
            QVERIFY(!PatientSave(m_keys.at(0), QStringLiteral("Rexi"), QStringLiteral("Kim"), QStringLiteral("R1"),
                QStringLiteral("Canine"), QStringLiteral("03/01/2022"), QString(), QStringLiteral("M"),
                QStringLiteral("N"), QStringLiteral("20"))
                         .hasError());
        }
        const QStringList before = filesBelow(kData);
        const QByteArray shown = readDeviceFile(kShown);
        runAction(dialog);

        QCOMPARE(messageTexts(kError), QStringList{error});
        QVERIFY(messageTexts(kCompleted).isEmpty());
        QCOMPARE(calls(tool).size(), toolRuns);
        drainDeletes();
        QVERIFY(bar()->AlreadyThere<QuickSelectPatientDialog>());
        // The folder made for the patient may stay; no file came or went.
        QCOMPARE(filesBelow(kData), before);
        QCOMPARE(readDeviceFile(kShown), shown);
        if (fault == QLatin1String("taken"))
            QCOMPARE(readDeviceFile(target), QByteArray("Rex's own"));
    }

    // A copy stands under its name only whole and on disk: "cp" writes it
    // under a hidden name, and it is flushed before it is renamed. A "cp"
    // that stops part-way, or a copy that cannot be flushed, leaves no file
    // and is reported.
    void aCopyIsWholeOrNotThere_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("cp stops part-way") << "cp stops";
        QTest::newRow("the copy cannot be flushed") << "no flush";
    }
    void aCopyIsWholeOrNotThere()
    {
        QFETCH(QString, fault);
        // No patient: the copy takes no record, and only the copy is flushed.
        PatientDatabase::Recreate();
        if (fault == QLatin1String("cp stops")) {
            // Half of the file, then the failure of a full store.
            QVERIFY(sim::StubTool::writeScript(root() + QLatin1String(sim::ShellTools::kCp),
                "#!/bin/sh\n"
                "eval \"from=\\${$(($# - 1))}\"\n"
                "eval \"to=\\${$#}\"\n"
                "head -c 200 \"$from\" > \"$to\"\n"
                "exit 1\n"));
        } else {
            FileFaults::setHook(
                [](FileFaults::Step step, int, const char *) { return step == FileFaults::Step::FlushFile ? EIO : 0; });
        }
        const QStringList before = filesBelow(kData);
        QuickSelectPatientDialog *dialog = open(QStringLiteral("Copy File"));
        QVERIFY(dialog);
        runAction(dialog);
        FileFaults::setHook(nullptr);

        QCOMPARE(messageTexts(kError), QStringList{"Failed to copy file."});
        QVERIFY(messageTexts(kCompleted).isEmpty());
        QCOMPARE(filesBelow(kData), before);
        QVERIFY(foldersBelow(kPatients).isEmpty());
    }

    // A moved or copied file whose copy has taken its name in the patient's
    // folder, but whose folder cannot be flushed: the copy stays there with
    // the patient's record, and so does the file in its own folder with its
    // own record, since a cut power could still undo the copy's name. That
    // is no success.
    void aCopyNotOnTheDiskIsNoSuccess_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("error");
        QTest::newRow("move") << "Move File"
                              << "Failed to move file.";
        QTest::newRow("copy") << "Copy File"
                              << "Failed to copy file.";
    }
    void aCopyNotOnTheDiskIsNoSuccess()
    {
        QFETCH(QString, action);
        QFETCH(QString, error);
        const int patient = 1;
        const QByteArray original = readDeviceFile(kShown);
        QuickSelectPatientDialog *dialog = open(action);
        QVERIFY(dialog);
        dialog->patientChooser()->comboBox()->setCurrentIndex(patient);
        FileFaults::setHook(
            [](FileFaults::Step step, int, const char *) { return step == FileFaults::Step::FlushFolder ? EIO : 0; });
        runAction(dialog);
        FileFaults::setHook(nullptr);
        const QString target = dialog->patientPath() + QStringLiteral("/scan.jpg");
        drainDeletes();

        QCOMPARE(messageTexts(kError), QStringList{error});
        QVERIFY(messageTexts(kCompleted).isEmpty());
        QCOMPARE(readDeviceFile(kShown), original);
        const QByteArray record = recordOf(target);
        QVERIFY2(record.contains("PATIENT_KEY=" + QByteArray::number(m_keys.at(patient)) + '`'), record.constData());
        QVERIFY(calls(sim::ShellTools::kMv).isEmpty());
    }

    // "Create Patient" leaves the review: this dialog and the review menu
    // go, and the patient search opens on top.
    void createPatientOpensThePatientSearch()
    {
        auto *review = new ReviewMenu(true, kShown);
        QVERIFY(review->Install(-1, true));
        QuickSelectPatientDialog *dialog = open(QStringLiteral("Copy File"));
        QVERIFY(dialog);
        QPointer<QuickSelectPatientDialog> alive(dialog);
        dialog->createButton()->buttons().constFirst()->click();
        drainDeletes();
        QVERIFY(!alive);
        QVERIFY(!bar()->AlreadyThere<ReviewMenu>());
        QVERIFY(dynamic_cast<PatientDialog *>(bar()->ActiveHandler()));
        QVERIFY(calls(sim::ShellTools::kCp).isEmpty());
    }
};

QTEST_MAIN(TestQuickSelectDialog)
#include "tst_quickselectdialog.moc"
