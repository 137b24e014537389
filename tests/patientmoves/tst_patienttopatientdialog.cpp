// The patient-to-patient transfer dialog on real folder trees under the
// device root: its two sides on the grid, choosing owners and patients (each
// patient by its key, each folder by the folder rule), moves both ways with
// the receiving patient's record written into the moved files (each picture
// goes as its rewritten copy), every refusal with the dialog left as it was,
// and the empty patient folders removed on closing.

#include "DeviceFiles.h"
#include "FrontEndTest.h"

#include "ButtonBar.h"
#include "ButtonField.h"
#include "CheckableFileSystemModel.h"
#include "ComboBoxField.h"
#include "DeviceRoot.h"
#include "FileFaults.h"
#include "HelpPages.h"
#include "LeftRightComboBox.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "PatientDatabase.h"
#include "PatientDelete.h"
#include "PatientInsert.h"
#include "PatientToPatientDialog.h"
#include "ProcessingDialog.h"
#include "SavedMedia.h"
#include "ShellTools.h"
#include "StubTool.h"
#include "TreeViewSystemField.h"
#include "Veltrin.h"
#include "mainwindow.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTreeView>

#include <cstring>

namespace {
const QString kData = QStringLiteral("/home/root/veltrin_data");
const QString kPatients = kData + QStringLiteral("/Patients");
const QString kRex = kPatients + QStringLiteral("/Rex");
const QString kMaxMo = kPatients + QStringLiteral("/Max_Mo");
const QString kStart = QStringLiteral("2026Dec12_09.30");
const QString kError = QStringLiteral("ERROR!");
const QString kCompleted = QStringLiteral("Completed!");

QByteArray savedJpeg()
{
    return sim::SavedMedia::encodeJpeg(sim::SavedMedia::syntheticScan(QSize(64, 48)),
        "Metadat1SCAN_MODE=B`PATIENT_KEY=99`PATIENT_NAME=Tess`PATIENT_OWNER=Lee`PATIENT_ID=T9`");
}

int refuseRenameOfA(FileFaults::Step step, int, const char *name)
{
    return step == FileFaults::Step::Rename && name && std::strcmp(name, ".a.jpg.tmp") == 0 ? EIO : 0;
}

QStringList itemsOf(const ComboBoxField *chooser)
{
    QStringList items;
    for (int i = 0; i < chooser->comboBox()->count(); ++i)
        items << chooser->comboBox()->itemText(i);
    return items;
}
} // namespace

class TestPatientToPatientDialog : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    // Keys in insertion order: Rex (Kim, R1), Rex (Kim, R2), Max/Mo (Ann
    // Tern, M1), Bella (Ann Tern, B1).
    QList<int> m_keys;

    QString root() const { return DeviceRoot::root(); }
    QList<QStringList> mvCalls() const { return sim::StubTool::calls(root(), QLatin1String(sim::ShellTools::kMv)); }

    void addPatient(
        const QString &name, const QString &owner, const QString &id, const QString &species = QStringLiteral("Canine"))
    {
        PatientInsert insert(name, owner, id, species, QStringLiteral("03/01/2022"), QString(), QStringLiteral("F"),
            QStringLiteral("N"), QStringLiteral("20"));
        QVERIFY2(!insert.hasError(), qPrintable(insert.error()));
        m_keys << insert.idKey();
    }

    PatientToPatientDialog *open()
    {
        auto *dialog = new PatientToPatientDialog;
        if (!dialog->install(-1, true) || !QTest::qWaitFor([&] { return dialog->dialogWindow()->isActiveWindow(); }))
            return nullptr;
        return dialog;
    }

    // The user steps a chooser to the entry at index, as Left and Right do.
    static void choose(ComboBoxField *chooser, int index) { chooser->comboBox()->setCurrentIndex(index); }
    static void chooseOwner(PatientToPatientDialog *dialog, int side, const QString &owner)
    {
        const int index = dialog->ownerChooser(side)->comboBox()->findText(owner);
        QVERIFY(index >= 0);
        choose(dialog->ownerChooser(side), index);
    }

    // Waits until the side's tree holds rows entries of folder.
    static bool loaded(TreeViewSystemField *tree, const QString &folder, int rows)
    {
        const QModelIndex index = tree->model()->index(host(folder));
        if (tree->model()->canFetchMore(index))
            tree->model()->fetchMore(index);
        return QTest::qWaitFor([&] { return tree->model()->rowCount(tree->model()->index(host(folder))) == rows; });
    }

    static void check(TreeViewSystemField *tree, const QString &devicePath)
    {
        QVERIFY(tree->model()->setData(tree->model()->index(host(devicePath)), Qt::Checked, Qt::CheckStateRole));
    }

    // The folder the tree shows as its top, as a device path.
    static QString shown(TreeViewSystemField *tree)
    {
        return DeviceRoot::devicePath(tree->model()->filePath(tree->treeView()->rootIndex()));
    }

    static QStringList checked(TreeViewSystemField *tree)
    {
        QStringList items;
        tree->getSelectedItems(items);
        return items;
    }

    // Left: Kim's first Rex with a start folder of two pictures; right: Ann
    // Tern's Max/Mo.
    PatientToPatientDialog *openWithRexAndMaxMo()
    {
        for (const char *name : {"a.jpg", "b.jpg"}) {
            if (!writeDeviceFile(
                    kRex + QLatin1Char('/') + kStart + QLatin1Char('/') + QLatin1String(name), savedJpeg()))
                return nullptr;
        }
        PatientToPatientDialog *dialog = open();
        if (!dialog)
            return nullptr;
        chooseOwner(dialog, PatientToPatientDialog::Left, QStringLiteral("Kim"));
        chooseOwner(dialog, PatientToPatientDialog::Right, QStringLiteral("Ann Tern"));
        if (!loaded(dialog->tree(0), kRex, 1) || !loaded(dialog->tree(0), kRex + '/' + kStart, 2))
            return nullptr;
        return dialog;
    }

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
        addPatient(QStringLiteral("Bella"), QStringLiteral("Ann Tern"), QStringLiteral("B1"));
        QVERIFY(QDir(host(kData)).removeRecursively());
        QVERIFY(sim::ShellTools::installFileTools(root()));
        QVERIFY(sim::StubTool::failFrom(root(), QLatin1String(sim::ShellTools::kMv), 0));
        QFile::remove(root() + QStringLiteral("/.stub-calls/_bin_mv.log"));
    }

    void cleanup()
    {
        bar()->DeleteHandlers<MessageDialog>();
        bar()->DeleteHandlers<ProcessingDialog>();
        bar()->DeleteHandlers<PatientToPatientDialog>();
        drainDeletes();
    }

    void opensWithOwnersAndTwoEmptySides()
    {
        PatientToPatientDialog *dialog = open();
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Patient to Patient Data Transfer"));
        for (int side : {0, 1}) {
            QCOMPARE(dialog->ownerChooser(side)->label(), QStringLiteral("Owner"));
            QCOMPARE(itemsOf(dialog->ownerChooser(side)), (QStringList{" ", "Kim", "Ann Tern"}));
            QCOMPARE(dialog->patientChooser(side)->label(), QStringLiteral("Patient"));
            QCOMPARE(itemsOf(dialog->patientChooser(side)), QStringList{QString()});
            QCOMPARE(dialog->rootPath(side), kPatients);
            QCOMPARE(shown(dialog->tree(side)), kPatients);
            QVERIFY(!dialog->tree(side)->previewEnabled() && !dialog->tree(side)->mp4PreviewEnabled());
            QCOMPARE(dialog->tree(side)->treeView()->maximumWidth(), Veltrin::getScreenWidth() / 2 - 62);
            QCOMPARE(dialog->tree(side)->scaledWidth(), Veltrin::getScreenWidth() / 2 - 62);
        }
        QVERIFY(QFileInfo(host(kPatients)).isDir());
        // Left tree, the buttons, right tree in row 2 of the grid.
        QGridLayout *grid = dialog->dialogWindow()->gridLayout();
        const auto cellOf = [grid](QWidget *widget) {
            int row = -1, column = -1, rows = 0, columns = 0;
            const int index = grid->indexOf(widget);
            if (index >= 0)
                grid->getItemPosition(index, &row, &column, &rows, &columns);
            return QPoint(column, row);
        };
        QCOMPARE(cellOf(dialog->tree(0)->treeView()), QPoint(0, 2));
        QCOMPARE(cellOf(dialog->tree(1)->treeView()), QPoint(2, 2));
        const QList<QPushButton *> buttons = dialog->moveButtons()->buttons();
        QCOMPARE(buttons.size(), 2);
        QCOMPARE(buttons.at(0)->text(), QStringLiteral("Move \u2192"));
        QCOMPARE(buttons.at(1)->text(), QStringLiteral("Move \u2190"));
        QVERIFY(buttons.at(0)->geometry().bottom() < buttons.at(1)->geometry().top());
        // The two soft keys first (on two rows the second heads row 1), Back
        // in the last slot.
        QStringList keys;
        for (int slot = 0; slot < dialog->count(); ++slot) {
            if (dialog->getKey(slot) && !dialog->getKey(slot)->getName().isEmpty())
                keys << dialog->getKey(slot)->getName();
        }
        QCOMPARE(keys, (QStringList{"Move \u2192", "Move \u2190", "Back"}));
        QCOMPARE(dialog->getKey(0)->getName(), QStringLiteral("Move \u2192"));
        QCOMPARE(dialog->getKey(dialog->count() - 1)->getName(), QStringLiteral("Back"));
        QString topic;
        QString anchor;
        QVERIFY(dialog->helpPage(topic, anchor));
        QVERIFY(sim::HelpPages::files().contains(topic + QStringLiteral(".html")));
    }

    // An owner lists its patients with their keys, makes each one's folder
    // by the folder rule and shows the first at once; the blank entry lists
    // the patients of owners whose name holds a blank.
    void choosingAnOwnerListsItsPatients()
    {
        PatientToPatientDialog *dialog = open();
        QVERIFY(dialog);
        chooseOwner(dialog, PatientToPatientDialog::Left, QStringLiteral("Kim"));
        ComboBoxField *left = dialog->patientChooser(PatientToPatientDialog::Left);
        // Kim's two Rex, each shown with what tells it from the other; the
        // folder is Rex's, named by the name alone.
        QCOMPARE(itemsOf(left), (QStringList{"Rex (Kim, ID R1)", "Rex (Kim, ID R2)"}));
        QCOMPARE(left->comboBox()->itemData(0).toInt(), m_keys.at(0));
        QCOMPARE(left->comboBox()->itemData(1).toInt(), m_keys.at(1));
        QCOMPARE(left->value(), QStringLiteral("Rex (Kim, ID R1)"));
        QCOMPARE(dialog->rootPath(PatientToPatientDialog::Left), kRex);
        QCOMPARE(shown(dialog->tree(PatientToPatientDialog::Left)), kRex);
        QCOMPARE(foldersBelow(kPatients), QStringList{"Rex"});

        chooseOwner(dialog, PatientToPatientDialog::Right, QStringLiteral("Ann Tern"));
        QCOMPARE(itemsOf(dialog->patientChooser(1)), (QStringList{"Max/Mo", "Bella"}));
        QCOMPARE(dialog->rootPath(PatientToPatientDialog::Right), kMaxMo);
        QCOMPARE(foldersBelow(kPatients), (QStringList{"Bella", "Max_Mo", "Rex"}));
        // Another patient of the side.
        choose(dialog->patientChooser(1), 1);
        QCOMPARE(dialog->rootPath(PatientToPatientDialog::Right), kPatients + QStringLiteral("/Bella"));
        QCOMPARE(shown(dialog->tree(1)), kPatients + QStringLiteral("/Bella"));

        // Back to the blank: Ann Tern's patients, not Kim's.
        chooseOwner(dialog, PatientToPatientDialog::Left, QStringLiteral(" "));
        QCOMPARE(itemsOf(left), (QStringList{"Max/Mo", "Bella"}));
        QCOMPARE(dialog->rootPath(PatientToPatientDialog::Left), kMaxMo);
        QCOMPARE(shown(dialog->tree(PatientToPatientDialog::Left)), kMaxMo);
    }

    // A dog and a cat "max" of one owner, without ID: the chooser shows
    // which is which, whole at the model's width, and a move gives the files
    // the record of the one chosen, in the folder of the name they share.
    void theDogAndTheCatOfOneOwnerAreToldApart()
    {
        addPatient(QStringLiteral("max"), QStringLiteral("Kim"), QString(), QStringLiteral("Canine"));
        addPatient(QStringLiteral("max"), QStringLiteral("Kim"), QString(), QStringLiteral("Feline"));
        const int cat = m_keys.last();
        PatientToPatientDialog *dialog = openWithRexAndMaxMo();
        QVERIFY(dialog);
        chooseOwner(dialog, PatientToPatientDialog::Right, QStringLiteral("Kim"));
        ComboBoxField *right = dialog->patientChooser(PatientToPatientDialog::Right);
        QCOMPARE(itemsOf(right),
            (QStringList{"Rex (Kim, ID R1)", "Rex (Kim, ID R2)", "max (Kim, Canine)", "max (Kim, Feline)"}));
        choose(right, 3);
        const QString max = kPatients + QStringLiteral("/max");
        QCOMPARE(dialog->rootPath(PatientToPatientDialog::Right), max);
        QCOMPARE(shown(dialog->tree(PatientToPatientDialog::Right)), max);
        QVERIFY2(right->comboBox()->width() >= right->comboBox()->sizeHint().width(),
            qPrintable(
                QStringLiteral("%1 < %2").arg(right->comboBox()->width()).arg(right->comboBox()->sizeHint().width())));
        QVERIFY(savePicture(screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR),
            QStringLiteral("patient-to-patient-namesakes")));

        check(dialog->tree(PatientToPatientDialog::Left), kRex + '/' + kStart + QStringLiteral("/a.jpg"));
        bar()->functionKeyPressed(Qt::Key_F1); // Move →
        QVERIFY(messageTexts(kError).isEmpty());
        QCOMPARE(messageTexts(kCompleted),
            QStringList{"Move was completed from Kim/Rex (Kim, ID R1) to Kim/max (Kim, Feline)."});
        const QByteArray moved = sim::SavedMedia::readMetadataBlock(host(max + '/' + kStart + "/a.jpg"));
        QVERIFY2(moved.contains("PATIENT_KEY=" + QByteArray::number(cat) + '`'), moved.constData());
        QVERIFY(moved.contains("PATIENT_SPECIES=Feline`"));
    }

    // Closing removes every empty folder below the patients' folder, the
    // deepest first, and nothing that holds a file.
    void closingRemovesEmptyPatientFolders()
    {
        QVERIFY(writeDeviceFile(kPatients + QStringLiteral("/Bella/") + kStart + QStringLiteral("/a.jpg"), "Bella's"));
        QVERIFY(QDir().mkpath(host(kPatients + QStringLiteral("/Old/2025Jan01_10.00/empty"))));
        QVERIFY(writeDeviceFile(kPatients + QStringLiteral("/Hidden/.keep"), "kept"));
        PatientToPatientDialog *dialog = open();
        QVERIFY(dialog);
        chooseOwner(dialog, PatientToPatientDialog::Left, QStringLiteral("Kim"));
        chooseOwner(dialog, PatientToPatientDialog::Right, QStringLiteral("Ann Tern"));
        QCOMPARE(foldersBelow(kPatients),
            (QStringList{"Bella", "Bella/" + kStart, "Hidden", "Max_Mo", "Old", "Old/2025Jan01_10.00",
                "Old/2025Jan01_10.00/empty", "Rex"}));
        QVERIFY(dialog->close(true));
        drainDeletes();
        QVERIFY(!bar()->AlreadyThere<PatientToPatientDialog>());
        QCOMPARE(foldersBelow(kPatients), (QStringList{"Bella", "Bella/" + kStart, "Hidden"}));
        QCOMPARE(readDeviceFile(kPatients + QStringLiteral("/Hidden/.keep")), QByteArray("kept"));
        QVERIFY(QFileInfo(host(kPatients)).isDir());
    }

    // Moves both ways, by key and key again: the files arrive with the
    // receiving patient's record, the second Rex is not the first.
    void movesCheckedFilesBothWays()
    {
        PatientToPatientDialog *dialog = openWithRexAndMaxMo();
        QVERIFY(dialog);
        TreeViewSystemField *left = dialog->tree(PatientToPatientDialog::Left);
        check(left, kRex + '/' + kStart + QStringLiteral("/a.jpg"));
        check(left, kRex + '/' + kStart + QStringLiteral("/b.jpg"));
        left->treeView()->expand(left->model()->index(host(kRex + '/' + kStart)));
        QVERIFY(savePicture(
            screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR), QStringLiteral("patient-to-patient")));
        // The soft key "Move →", as the keypad presses it.
        QVERIFY(bar()->ActiveHandler() == dialog);
        bar()->functionKeyPressed(Qt::Key_F1);
        QVERIFY(messageTexts(kError).isEmpty());
        QCOMPARE(
            messageTexts(kCompleted), QStringList{"Move was completed from Kim/Rex (Kim, ID R1) to Ann Tern/Max/Mo."});
        QCOMPARE(filesBelow(kMaxMo), (QStringList{kStart + "/a.jpg", kStart + "/b.jpg"}));
        QVERIFY(filesBelow(kRex).isEmpty());
        const QByteArray moved = sim::SavedMedia::readMetadataBlock(host(kMaxMo + '/' + kStart + "/a.jpg"));
        QVERIFY2(moved.contains("PATIENT_KEY=" + QByteArray::number(m_keys.at(2)) + '`'), moved.constData());
        QVERIFY(moved.contains("PATIENT_NAME=Max/Mo`") && moved.contains("PATIENT_OWNER=Ann Tern`"));
        QVERIFY(moved.contains("SCAN_MODE=B`"));
        QVERIFY(checked(left).isEmpty());
        bar()->DeleteHandlers<MessageDialog>();
        drainDeletes();

        // Back with the "Move ←" button, to the second Rex.
        choose(dialog->patientChooser(PatientToPatientDialog::Left), 1);
        TreeViewSystemField *right = dialog->tree(PatientToPatientDialog::Right);
        QVERIFY(loaded(right, kMaxMo, 1));
        check(right, kMaxMo + '/' + kStart);
        dialog->moveButtons()->buttons().at(1)->click();
        QCOMPARE(
            messageTexts(kCompleted), QStringList{"Move was completed from Ann Tern/Max/Mo to Kim/Rex (Kim, ID R2)."});
        QCOMPARE(filesBelow(kRex), (QStringList{kStart + "/a.jpg", kStart + "/b.jpg"}));
        const QByteArray back = sim::SavedMedia::readMetadataBlock(host(kRex + '/' + kStart + "/b.jpg"));
        QVERIFY2(back.contains("PATIENT_KEY=" + QByteArray::number(m_keys.at(1)) + '`'), back.constData());
        QVERIFY(back.contains("PATIENT_ID=R2`"));
        // Pictures go as their rewritten copies, never through "mv".
        QVERIFY(mvCalls().isEmpty());
        QVERIFY(bar()->AlreadyThere<PatientToPatientDialog>());
    }

    // Up and Down walk down the left side, the buttons and the right side;
    // a tree passes them on past its first and last rows. Select checks in
    // the tree and presses the focused button.
    void theKeypadWalksBothSides()
    {
        PatientToPatientDialog *dialog = openWithRexAndMaxMo();
        QVERIFY(dialog);
        const auto focused = [dialog] { return dialog->currentField(); };
        QTRY_VERIFY(focused() == dialog->ownerChooser(PatientToPatientDialog::Left));
        pressKey(Qt::Key_Down);
        QVERIFY(focused() == dialog->patientChooser(PatientToPatientDialog::Left));
        pressKey(Qt::Key_Down);
        TreeViewSystemField *left = dialog->tree(PatientToPatientDialog::Left);
        QVERIFY(focused() == left);
        // The tree comes with its start folder highlighted; Select checks it.
        pressKey(Qt::Key_Return);
        const QString start = kRex + '/' + kStart;
        QCOMPARE(checked(left), (QStringList{start, start + "/a.jpg", start + "/b.jpg"}));
        // Nothing below it: on to the buttons.
        pressKey(Qt::Key_Down);
        QVERIFY(focused() == dialog->moveButtons());
        pressKey(Qt::Key_Down);
        QVERIFY(focused() == dialog->ownerChooser(PatientToPatientDialog::Right));
        pressKey(Qt::Key_Up);
        pressKey(Qt::Key_Up);
        QVERIFY(focused() == left);
        pressKey(Qt::Key_Down);
        QVERIFY(focused() == dialog->moveButtons());
        pressKey(Qt::Key_Return);
        QCOMPARE(
            messageTexts(kCompleted), QStringList{"Move was completed from Kim/Rex (Kim, ID R1) to Ann Tern/Max/Mo."});
        QCOMPARE(filesBelow(kMaxMo), (QStringList{kStart + "/a.jpg", kStart + "/b.jpg"}));
    }

    // Every refusal is an error under "ERROR!" that leaves the files and the
    // check marks as they were.
    void refusesWhatItCannotMove_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("mvRuns");
        QTest::newRow("nothing checked") << "nothing checked"
                                         << "No files or folders selected." << 0;
        QTest::newRow("checked file gone") << "gone"
                                           << "No movable files found for the selected items." << 0;
        QTest::newRow("destination patient deleted meanwhile")
            << "no patient"
            << "Failed to move files. Select a valid destination patient and owner." << 0;
        QTest::newRow("same patient on both sides") << "same patient"
                                                    << "No movable files found for the selected items." << 0;
        // A failure names the file, below the side's patient folder.
        QTest::newRow("a file that cannot take the patient")
            << "broken"
            << "Failed to move files. Unable to update metadata.\n2026Dec12_09.30/a.jpg" << 0;
        QTest::newRow("the picture cannot take its name") << "no name"
                                                          << "Failed to move files.\n2026Dec12_09.30/a.jpg" << 0;
    }
    void refusesWhatItCannotMove()
    {
        QFETCH(QString, fault);
        QFETCH(QString, error);
        QFETCH(int, mvRuns);
        PatientToPatientDialog *dialog = openWithRexAndMaxMo();
        QVERIFY(dialog);
        TreeViewSystemField *left = dialog->tree(PatientToPatientDialog::Left);
        const QString picture = kRex + '/' + kStart + QStringLiteral("/a.jpg");
        if (fault != QLatin1String("nothing checked"))
            check(left, picture);
        if (fault == QLatin1String("gone"))
            QVERIFY(QFile::remove(host(picture)));
        else if (fault == QLatin1String("no patient"))
            QVERIFY(!PatientDelete(m_keys.at(2)).hasError());
        else if (fault == QLatin1String("same patient"))
            chooseOwner(dialog, PatientToPatientDialog::Right, QStringLiteral("Kim"));
        else if (fault == QLatin1String("broken"))
            QVERIFY(writeDeviceFile(picture, "not a JPEG"));
        // The picture goes as its rewritten copy, whose rename is refused.
        FileFaults::setHook(fault == QLatin1String("no name") ? &refuseRenameOfA : nullptr);
        const auto noFaults = qScopeGuard([] { FileFaults::setHook(nullptr); });
        const QStringList marks = checked(left);
        const QStringList before = filesBelow(kPatients);
        const QByteArray content = readDeviceFile(picture);

        dialog->moveButtons()->buttons().at(0)->click();
        QCOMPARE(messageTexts(kError), QStringList{error});
        QVERIFY(messageTexts(kCompleted).isEmpty());
        QCOMPARE(mvCalls().size(), mvRuns);
        drainDeletes();
        QVERIFY(!bar()->Find<ProcessingDialog>());
        QVERIFY(bar()->AlreadyThere<PatientToPatientDialog>());
        QCOMPARE(filesBelow(kPatients), before);
        // A file that did not move keeps its record, whatever failed.
        QCOMPARE(readDeviceFile(picture), content);
        if (fault != QLatin1String("no name"))
            QCOMPARE(checked(left), marks);
    }
};

QTEST_MAIN(TestPatientToPatientDialog)
#include "tst_patienttopatientdialog.moc"
