// The patient search in front of reviewing and exporting: what it lists as
// the user types, the patient a pick makes current and where it goes on to
// (the review browser or the export dialog), deleting a patient's row, the
// report and Back. Against the control-manager stand-in, which records every
// setting write in order, with a real patient database in the device root.

#include "Catchup.h"
#include "FrontEndTest.h"
#include "MainWindowStart.h"

#include "BasePatientDialog.h"
#include "ButtonBar.h"
#include "ComboBoxField.h"
#include "DeviceRoot.h"
#include "DialogBackKey.h"
#include "ExportFilesDialog.h"
#include "FileSystemField.h"
#include "HelpPages.h"
#include "KeyContainer.h"
#include "LeftRightComboBox.h"
#include "LineEditField.h"
#include "LoadFileDialog.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "NavigableTreeWidget.h"
#include "PatientDatabase.h"
#include "PatientInsert.h"
#include "PatientQuery.h"
#include "PatientTree.h"
#include "ReportDialog.h"
#include "ReviewDialog.h"
#include "SaveFileDialog.h"
#include "Settings.h"
#include "SoftKey.h"
#include "SpeciesList.h"
#include "UsbStatus.h"
#include "UsbStickSim.h"
#include "Veltrin.h"
#include "mainwindow.h"

#include <QDir>
#include <QLabel>

#include <memory>
#include <QLineEdit>
#include <QPointer>
#include <QSqlQuery>
#include <QTest>
#include <QTreeWidgetItem>

namespace {
using S = Cfg_Settings;
using T = Ctl_MsgTypes;
using Write = QPair<int, QByteArray>;

// The current patient's group in the order it is written; a pick writes all
// but the last.
const QList<S::SettingId> kGroup = {S::PATIENT_KEY, S::PATIENT_NAME, S::PATIENT_SPECIES, S::PATIENT_ID,
    S::PATIENT_OWNER, S::PATIENT_GENDER, S::PATIENT_NEUTERED, S::PATIENT_BIRTHDATE, S::PATIENT_AGE, S::PATIENT_WEIGHT,
    S::PATIENT_RFID_TAG, S::PATIENT_DIRECTORY, S::LAST_LOAD_DIR};

QStringList names(const ReviewDialog *dialog)
{
    QStringList listed;
    NavigableTreeWidget *tree = dialog->patientTree()->tree();
    for (int row = 0; row < tree->topLevelItemCount(); ++row)
        listed << tree->topLevelItem(row)->text(1);
    listed.sort();
    return listed;
}

QTreeWidgetItem *rowOf(const ReviewDialog *dialog, const QString &name)
{
    NavigableTreeWidget *tree = dialog->patientTree()->tree();
    for (int row = 0; row < tree->topLevelItemCount(); ++row)
        if (tree->topLevelItem(row)->text(1) == name)
            return tree->topLevelItem(row);
    return nullptr;
}

bool highlight(ReviewDialog *dialog, const QString &name)
{
    QTreeWidgetItem *row = rowOf(dialog, name);
    if (!row)
        return false;
    dialog->patientTree()->tree()->setCurrentItem(row);
    return true;
}

QStringList groupValues()
{
    QStringList values;
    for (S::SettingId id : kGroup)
        values << Settings::value(id).toString();
    return values;
}

bool rowExists(int key)
{
    PatientQuery query(key);
    return !query.hasError() && query.next();
}
} // namespace

class TestReviewDialog : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    std::unique_ptr<sim::UsbStickSim> m_sticks;
    QMap<QString, int> m_keys;

    int insert(const QString &name, const QString &owner, const QString &id, const QString &species)
    {
        PatientInsert insert(name, owner, id, species, QStringLiteral("01/15/21"), QStringLiteral("TAG-") + id,
            QStringLiteral("F"), QStringLiteral("Y"), QStringLiteral("12.5"));
        if (insert.hasError())
            return -1;
        m_keys.insert(name, insert.idKey());
        return insert.idKey();
    }

    // The writes of the current patient's group the control manager
    // received, in order.
    QList<Write> writes()
    {
        m_unit.sync();
        QList<Write> found;
        for (const Ctl_Msg &message : m_unit.controlManager().received()) {
            if (message.type != T::CFG_MSG_SET)
                continue;
            const Ctl_Args::SettingWrite write = Ctl_Args::decode<Ctl_Args::SettingWrite>(message);
            if (kGroup.contains(S::SettingId(write.id)))
                found << Write(write.id, write.value.value_or(QByteArray()));
        }
        return found;
    }

    // Every setting of the group holds a value no pick writes, so that each
    // write of a pick is sent.
    void staleGroup()
    {
        for (S::SettingId id : kGroup)
            QVERIFY(m_unit.pushValue(id, "stale"));
        m_unit.clearReceived();
    }

    ReviewDialog *open(ReviewDialog::ExportOrReview mode)
    {
        auto *dialog = new ReviewDialog(mode);
        return dialog->Install(-1, true) ? dialog : nullptr;
    }

    LoadFileDialog *openBrowser()
    {
        auto *browser = new LoadFileDialog(Qdm_ScreenLocation_t(2));
        return browser->Install(-1, true) ? browser : nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        QVERIFY(QDir().mkpath(DeviceRoot::path(QStringLiteral("/home/root"))));
        QVERIFY(QDir().mkpath(DeviceRoot::path(SaveFileDialog::rootDir())));
        // The mount tables the USB watch reads, before the window starts it.
        m_sticks = std::make_unique<sim::UsbStickSim>(DeviceRoot::root());
        QVERIFY(m_sticks->install());
        PatientDatabase::Instance();
        QVERIFY(startMainWindow());
    }

    void init()
    {
        PatientDatabase::Recreate();
        m_keys.clear();
        QVERIFY(m_unit.pushValue(S::WEIGHT_UNITS, "kg"));
        QVERIFY(m_unit.pushValue(S::SPECIES_OPTIONS, "Llama,Alpaca"));
        QVERIFY(
            insert(QStringLiteral("Bella"), QStringLiteral("Ann Berg"), QStringLiteral("A-1"), QStringLiteral("Canine"))
            > 0);
        QVERIFY(insert(QStringLiteral("Isabel"), QStringLiteral("Tom Hart"), QStringLiteral("B-2"),
                    QStringLiteral("Feline"))
            > 0);
        QVERIFY(insert(QStringLiteral("BELINDA"), QStringLiteral("Ann Berg"), QStringLiteral("C-3"),
                    QStringLiteral("Equine"))
            > 0);
        QVERIFY(
            insert(QStringLiteral("Rex"), QStringLiteral("Tom Hart"), QStringLiteral("D-4"), QStringLiteral("Canine"))
            > 0);
        QVERIFY(
            insert(QStringLiteral("Lola"), QStringLiteral("Sue Kim"), QStringLiteral("E-5"), QStringLiteral("Llama"))
            > 0);
        staleGroup();
    }

    void cleanup()
    {
        bar()->DeleteHandlers<MessageDialog>();
        bar()->DeleteHandlers<ReportDialog>();
        bar()->DeleteHandlers<ExportFilesDialog>();
        bar()->DeleteHandlers<ReviewDialog>();
        bar()->DeleteHandlers<LoadFileDialog>();
        drainDeletes();
    }

    void fieldsKeysAndPicture()
    {
        ReviewDialog *dialog = open(ReviewDialog::REVIEW);
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Review - Patient Search"));
        QCOMPARE(dialog->fieldCount(), 5);
        QStringList labels;
        for (int i = 0; i < 4; ++i) {
            labels << dialog->field(i)->label();
            QCOMPARE(dialog->field(i)->settingId(), S::INVALID);
        }
        QCOMPARE(labels, (QStringList{"Patient", "Owner", "ID", "Species"}));
        QCOMPARE(dialog->field(4), static_cast<DialogField *>(dialog->patientTree()));
        // Every patient at the start.
        QCOMPARE(names(dialog), (QStringList{"BELINDA", "Bella", "Isabel", "Lola", "Rex"}));
        // The keys in the bar's filling order, Back in the last slot.
        const int rows = Veltrin::SoftKeyRows();
        QStringList keys;
        for (int i = 0; i < 3; ++i)
            keys << dialog->getKey(rows > 1 ? i / rows + (i % rows) * Veltrin::SoftKeyColumns() : i)->getName();
        QCOMPARE(keys, (QStringList{"Delete", "Export", "Report"}));
        QCOMPARE(dialog->getKey(dialog->count() - 1)->getName(), QStringLiteral("Back"));
        // The help key finds the dialog's page.
        QString topic;
        QString anchor;
        QVERIFY(dialog->helpPage(topic, anchor));
        QVERIFY(sim::HelpPages::files().contains(topic + QStringLiteral(".html")));
        QVERIFY(highlight(dialog, QStringLiteral("Isabel")));
        QVERIFY(savePicture(
            screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR), QStringLiteral("review-dialog")));
    }

    // The patient form's species: anything a patient can be given can be
    // searched for, the user's own species included.
    void speciesOfferTheFormsChoices()
    {
        ReviewDialog *dialog = open(ReviewDialog::REVIEW);
        QVERIFY(dialog);
        QStringList offered;
        LeftRightComboBox *combo = dialog->speciesField()->comboBox();
        for (int i = 0; i < combo->count(); ++i)
            offered << combo->itemText(i);
        QCOMPARE(offered,
            (QStringList{"", "Bovine", "Camelid", "Canine", "Caprine", "Cervid", "Equine", "Feline", "Ovine", "Porcine",
                "Other", "Llama", "Alpaca"}));
        QCOMPARE(dialog->speciesField()->value(), QString());
        QCOMPARE(SpeciesList(true),
            QStringLiteral(
                ",Bovine,Camelid,Canine,Caprine,Cervid,Equine,Feline,Ovine,Porcine,Other,Llama,Alpaca,Add New"));
    }

    // Each keystroke and each species choice searches again; substring
    // matches without regard to case, the empty species adds no condition.
    void searchListsTheMatchingPatients_data()
    {
        QTest::addColumn<QString>("patient");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("species");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("bel in Patient") << "bel"
                                        << ""
                                        << ""
                                        << "" << QStringList{"BELINDA", "Bella", "Isabel"};
        QTest::newRow("bel and the owner") << "bel"
                                           << "ann"
                                           << ""
                                           << "" << QStringList{"BELINDA", "Bella"};
        QTest::newRow("ID part") << ""
                                 << ""
                                 << "-4"
                                 << "" << QStringList{"Rex"};
        QTest::newRow("species") << ""
                                 << ""
                                 << ""
                                 << "Canine" << QStringList{"Bella", "Rex"};
        QTest::newRow("the user's species") << ""
                                            << ""
                                            << ""
                                            << "Llama" << QStringList{"Lola"};
        QTest::newRow("bel and a species") << "bel"
                                           << ""
                                           << ""
                                           << "Feline" << QStringList{"Isabel"};
        QTest::newRow("nobody") << "zz"
                                << ""
                                << ""
                                << "" << QStringList{};
    }
    void searchListsTheMatchingPatients()
    {
        QFETCH(QString, patient);
        QFETCH(QString, owner);
        QFETCH(QString, id);
        QFETCH(QString, species);
        QFETCH(QStringList, listed);
        ReviewDialog *dialog = open(ReviewDialog::REVIEW);
        QVERIFY(dialog);
        QTest::keyClicks(dialog->patientField()->lineEdit(), patient);
        QTest::keyClicks(dialog->ownerField()->lineEdit(), owner);
        QTest::keyClicks(dialog->idField()->lineEdit(), id);
        if (!species.isEmpty())
            dialog->speciesField()->setValue(species);
        QCOMPARE(names(dialog), listed);
    }

    // Select without a highlighted row picks nobody and the dialog framework
    // gets the key: in a text field it is not used, on the list it closes
    // the dialog.
    void selectWithoutARowPassesTheKeyOn_data()
    {
        QTest::addColumn<bool>("onList");
        QTest::newRow("in Patient") << false;
        QTest::newRow("on the list") << true;
    }
    void selectWithoutARowPassesTheKeyOn()
    {
        QFETCH(bool, onList);
        QPointer<ReviewDialog> dialog(open(ReviewDialog::REVIEW));
        QVERIFY(dialog);
        if (onList)
            QVERIFY(dialog->patientTree()->setFocus());
        else
            QVERIFY(dialog->patientField()->setFocus());
        dialog->patientTree()->tree()->setCurrentItem(nullptr);
        QVERIFY(!dialog->SelectPatient());
        QCOMPARE(dialog->keyPress(KeyContainer::Key_Select, 0), onList);
        drainDeletes();
        QCOMPARE(dialog.isNull(), onList);
        QCOMPARE(writes(), QList<Write>());
    }

    void pickWritesTheGroupButNotTheLastFolder_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("Select key") << true;
        QTest::newRow("double click") << false;
    }
    void pickWritesTheGroupButNotTheLastFolder()
    {
        QFETCH(bool, byKey);
        QVERIFY(openBrowser());
        ReviewDialog *dialog = open(ReviewDialog::REVIEW);
        QVERIFY(dialog);
        QVERIFY(highlight(dialog, QStringLiteral("Isabel")));
        if (byKey) {
            QVERIFY(dialog->keyPress(KeyContainer::Key_Select, 0));
        } else {
            NavigableTreeWidget *tree = dialog->patientTree()->tree();
            Q_EMIT tree->itemDoubleClicked(tree->currentItem(), 1);
        }
        const QString key = QString::number(m_keys.value(QStringLiteral("Isabel")));
        const QStringList values = {key, "Isabel", "Feline", "B-2", "Tom Hart", "F", "Y", "01/15/2021",
            PatientQuery::age(QStringLiteral("01/15/2021")), "12.5", "TAG-B-2", "Isabel"};
        QList<Write> expected;
        for (int i = 0; i < values.size(); ++i)
            expected << Write(kGroup.at(i), values.at(i).toUtf8());
        QCOMPARE(writes(), expected);
        QCOMPARE(Settings::value(S::LAST_LOAD_DIR).toString(), QStringLiteral("stale"));
    }

    // Review mode: the dialog closes and the browser under it (if any) stays,
    // now on top.
    void reviewPickClosesOverTheBrowser_data()
    {
        QTest::addColumn<bool>("withBrowser");
        QTest::newRow("over the browser") << true;
        QTest::newRow("alone") << false;
    }
    void reviewPickClosesOverTheBrowser()
    {
        QFETCH(bool, withBrowser);
        QPointer<LoadFileDialog> browser;
        if (withBrowser) {
            browser = openBrowser();
            QVERIFY(browser);
        }
        QPointer<ReviewDialog> dialog(open(ReviewDialog::REVIEW));
        QVERIFY(dialog);
        QVERIFY(highlight(dialog, QStringLiteral("Rex")));
        QVERIFY(dialog->SelectPatient());
        drainDeletes();
        QVERIFY(dialog.isNull());
        QVERIFY(!bar()->Find<ReviewDialog>());
        QCOMPARE(Settings::value(S::PATIENT_NAME).toString(), QStringLiteral("Rex"));
        if (withBrowser) {
            QVERIFY(browser);
            QCOMPARE(bar()->ActiveHandler(), browser.data());
            QVERIFY(browser->dialogWindow()->isVisible());
            // Re-rooted at the internal store, starting in the picked
            // patient's folder, without the root's label.
            FileSystemField *field = browser->fileField();
            QCOMPARE(field->rootPath(), SaveFileDialog::rootDir());
            QCOMPARE(field->currentDir(), QDir::cleanPath(SaveFileDialog::saveDir(QString(), false)));
            QVERIFY(field->currentDir().endsWith(QStringLiteral("/Patients/Rex")));
            QCOMPARE(field->titleLabel()->text(), QStringLiteral("Patients \u2192 Rex"));
        }
        QVERIFY(!bar()->Find<ExportFilesDialog>());
    }

    // Export mode: a new export dialog for the picked patient opens on top,
    // the search stays under it. The export dialog the search was opened
    // from would refuse a second one; the new one takes its place.
    void exportPickOpensTheExportDialogOnTop_data()
    {
        QTest::addColumn<bool>("fromExport");
        QTest::newRow("opened from the export dialog") << true;
        QTest::newRow("alone") << false;
    }
    void exportPickOpensTheExportDialogOnTop()
    {
        QFETCH(bool, fromExport);
        // The export dialog opens only with a stick in.
        if (UsbStatus::usbDir(QString()).isEmpty())
            m_sticks->plug(QStringLiteral("/dev/sda1"), QStringLiteral("STICK"), QStringLiteral("1234-ABCD"));
        QVERIFY(waitForDrives([] { return !UsbStatus::usbDir(QString()).isEmpty(); }));
        QPointer<ExportFilesDialog> opener;
        if (fromExport) {
            opener = new ExportFilesDialog;
            QVERIFY(opener->Install(-1, true));
        }
        QPointer<ReviewDialog> dialog(open(ReviewDialog::EXPORT));
        QVERIFY(dialog);
        QVERIFY(highlight(dialog, QStringLiteral("Bella")));
        QVERIFY(dialog->keyPress(KeyContainer::Key_Select, 0));
        drainDeletes();
        QVERIFY(dialog);
        const QList<ExportFilesDialog *> exports = bar()->FindAll<ExportFilesDialog>();
        QCOMPARE(exports.size(), 1);
        QVERIFY(exports.first() != opener.data());
        QCOMPARE(bar()->ActiveHandler(), exports.first());
        QCOMPARE(bar()->Parent(exports.first()), dialog.data());
        QCOMPARE(Settings::value(S::PATIENT_NAME).toString(), QStringLiteral("Bella"));
    }

    void deleteAsksFirst()
    {
        ReviewDialog *dialog = open(ReviewDialog::REVIEW);
        QVERIFY(dialog);
        // No row, no question.
        dialog->patientTree()->tree()->setCurrentItem(nullptr);
        dialog->deleteClicked();
        QVERIFY(!bar()->Find<MessageDialog>());

        QVERIFY(highlight(dialog, QStringLiteral("Bella")));
        dialog->deleteClicked();
        QCOMPARE(messageTexts(QStringLiteral("Are you sure!")), QStringList{"Really Delete Patient 'Bella'?"});
        bar()->Find<MessageDialog>()->handleResponse(1);
        drainDeletes();
        QVERIFY(rowOf(dialog, QStringLiteral("Bella")));
        QVERIFY(rowExists(m_keys.value(QStringLiteral("Bella"))));
    }

    // Yes deletes the row from the database and the list; the patient's
    // folder stays. When the deleted patient is the current one the exam
    // ends, as in the patient search: no current patient, no report.
    void yesDeletesThePatient_data()
    {
        QTest::addColumn<QString>("current");
        QTest::newRow("another patient") << "Rex";
        QTest::newRow("the current patient") << "Bella";
    }
    void yesDeletesThePatient()
    {
        QFETCH(QString, current);
        const QString folder = SaveFileDialog::rootDir() + QStringLiteral("/Patients/Bella");
        QVERIFY(QDir().mkpath(DeviceRoot::path(folder)));
        QVERIFY(BasePatientDialog::setPatientAttributes(m_keys.value(current)));
        ReviewDialog *dialog = open(ReviewDialog::REVIEW);
        QVERIFY(dialog);
        const QStringList before = groupValues();
        QCOMPARE(before.at(1), current);
        QVERIFY(dialog->reportKey()->isEnabled());

        QVERIFY(highlight(dialog, QStringLiteral("Bella")));
        dialog->deleteClicked();
        bar()->Find<MessageDialog>()->handleResponse(0);
        drainDeletes();
        QVERIFY(!rowOf(dialog, QStringLiteral("Bella")));
        QVERIFY(!rowExists(m_keys.value(QStringLiteral("Bella"))));
        QVERIFY(rowExists(m_keys.value(QStringLiteral("Rex"))));
        QVERIFY(QFileInfo(DeviceRoot::path(folder)).isDir());
        if (current == QLatin1String("Bella")) {
            QCOMPARE(groupValues(), QStringList(kGroup.size(), QString()));
            QVERIFY(!dialog->reportKey()->isEnabled());
        } else {
            QCOMPARE(groupValues(), before);
            QVERIFY(dialog->reportKey()->isEnabled());
        }
    }

    void aFailedDeleteKeepsTheRow()
    {
        ReviewDialog *dialog = open(ReviewDialog::REVIEW);
        QVERIFY(dialog);
        QVERIFY(highlight(dialog, QStringLiteral("Rex")));
        QSqlQuery drop;
        QVERIFY(drop.exec(QStringLiteral("drop table patients")));
        dialog->deleteHighlightedPatient();
        QVERIFY(rowOf(dialog, QStringLiteral("Rex")));
    }

    // Report follows the current patient's key: a name without one (a
    // workflow's session, whose files name it as their patient) has no
    // report to offer; with a key it opens the report of that patient, and
    // one clicked without a key says so.
    void report()
    {
        QVERIFY(m_unit.pushValue(S::PATIENT_NAME, ""));
        QVERIFY(m_unit.pushValue(S::PATIENT_KEY, ""));
        ReviewDialog *dialog = open(ReviewDialog::REVIEW);
        QVERIFY(dialog);
        const int slot = dialog->reportKey()->getIndex();
        QVERIFY(!dialog->isButtonEnabled(slot));
        QVERIFY(m_unit.pushValue(S::PATIENT_NAME, "Rex"));
        QVERIFY(!dialog->isButtonEnabled(slot));

        dialog->reportClicked(slot);
        QCOMPARE(messageTexts(QStringLiteral("ERROR!")), QStringList{"No Patient Selected, Please select a Patient"});
        QVERIFY(!bar()->Find<ReportDialog>());
        bar()->DeleteHandlers<MessageDialog>();
        drainDeletes();

        const int key = m_keys.value(QStringLiteral("Rex"));
        QVERIFY(m_unit.pushValue(S::PATIENT_KEY, QByteArray::number(key)));
        QVERIFY(dialog->isButtonEnabled(slot));
        dialog->ButtonClicked(slot);
        auto *report = qobject_cast<ReportDialog *>(bar()->ActiveHandler());
        QVERIFY(report);
        QCOMPARE(report->idKey(), key);
        QCOMPARE(report->title(), QStringLiteral("Report"));
        QCOMPARE(bar()->Parent(report), dialog);
        QVERIFY(messageTexts(QStringLiteral("ERROR!")).isEmpty());

        QVERIFY(m_unit.pushValue(S::PATIENT_KEY, ""));
        QVERIFY(!dialog->isButtonEnabled(slot));
    }

    // Back closes the search and shows the browser again when it was hidden
    // (under a review menu).
    void backShowsAHiddenBrowser_data()
    {
        QTest::addColumn<bool>("hidden");
        QTest::newRow("hidden browser") << true;
        QTest::newRow("shown browser") << false;
    }
    void backShowsAHiddenBrowser()
    {
        QFETCH(bool, hidden);
        QPointer<LoadFileDialog> browser(openBrowser());
        QVERIFY(browser);
        if (hidden)
            browser->dialogWindow()->hide();
        QPointer<ReviewDialog> dialog(open(ReviewDialog::REVIEW));
        QVERIFY(dialog);
        dialog->ButtonClicked(dialog->backKey()->getIndex());
        drainDeletes();
        QVERIFY(dialog.isNull());
        QVERIFY(browser);
        QVERIFY(browser->dialogWindow()->isVisible());
        QCOMPARE(bar()->ActiveHandler(), browser.data());
    }

    // Alone on the stack the search is the first dialog: Back must not show
    // its own closing window again.
    void backAloneCloses()
    {
        QPointer<ReviewDialog> dialog(open(ReviewDialog::REVIEW));
        QVERIFY(dialog);
        QPointer<MyDialog> window(dialog->dialogWindow());
        dialog->ButtonClicked(dialog->backKey()->getIndex());
        QVERIFY(!window || !window->isVisible());
        drainDeletes();
        drainDeletes();
        QVERIFY(dialog.isNull());
    }
};

QTEST_MAIN(TestReviewDialog)
#include "tst_reviewdialog.moc"
