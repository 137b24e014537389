// Every list, tree and choice box where the vet picks a patient, a file, a
// folder, a session, a network or a preset, each filled with entries that
// differ only at their ends (the longest names and folders, 15-digit
// microchips) and opened with keys as the keypad delivers them, on the front
// end's own screen at the model's size: every two entries are drawn
// differently, and each shown text is drawn whole where the style writes it,
// never cut once more. A new picker gets its row in the table; a list that
// does not shorten its rows with the shared delegate fails here.

#include "Catchup.h"
#include "FrontEndTest.h"
#include "MainWindowStart.h"
#include "ModelScreenMain.h"
#include "PictureChecks.h"
#include "ScreenPixels.h"

#include "BaseWorkflow.h"
#include "BasePatientDialog.h"
#include "ButtonBar.h"
#include "ButtonField.h"
#include "CheckableFileSystemModel.h"
#include "ComboBoxField.h"
#include "DeviceRoot.h"
#include "ExportFilesDialog.h"
#include "FileSystemField.h"
#include "FittedItemDelegate.h"
#include "HomeMenu.h"
#include "KeyContainer.h"
#include "LeftRightComboBox.h"
#include "LoadFileDialog.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "PatientDatabase.h"
#include "PatientDialog.h"
#include "PatientInsert.h"
#include "PatientListField.h"
#include "PatientListModel.h"
#include "PatientToPatientDialog.h"
#include "ProcessingDialog.h"
#include "PatientTree.h"
#include "QuickSelectPatientDialog.h"
#include "ReviewDialog.h"
#include "ReviewMenu.h"
#include "SaveFileDialog.h"
#include "Settings.h"
#include "SmartDialog.h"
#include "SoftKeyBar.h"
#include "StoredFiles.h"
#include "SuperMenu.h"
#include "TreeViewSystemField.h"
#include "UsbStatus.h"
#include "UsbStickSim.h"
#include "VeltrinApplication.h"
#include "VeltrinFbScreen.h"
#include "WifiDialog.h"
#include "WifiSettings.h"
#include "WirelessSim.h"
#include "Workflows.h"
#include "mainwindow.h"

#include <QDir>
#include <QLineEdit>
#include <QFile>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <QtPlugin>

#include <atomic>
#include <functional>
#include <memory>

Q_IMPORT_PLUGIN(VeltrinPlatformPlugin)

namespace {
using S = Cfg_Settings;

// Only stops a hang: the screen is redrawn from the event loop, which a
// loaded machine runs late.
constexpr int kScreenWaitMs = 20000;

const QString kRoot = QStringLiteral("/home/root/veltrin_data");
const QString kPatients = kRoot + QStringLiteral("/Patients");
// The longest texts the forms take: 64 characters.
const QString kName64 = QStringLiteral("bellamariaaugustaviktoriavonundzuhohenlindenschlossbergerstrassa");
const QString kOwner64 = QStringLiteral("grossbauernhofgenossenschaftoberschwabenmilchviehbetriebeverbund");
const QString kImage = QStringLiteral("kontrolletraechtigkeitlinkeseiteuterusbefundvomsiebzehnten01.jpg");
const QString kSession = QStringLiteral("HERDENKONTROLLEHOFMEIERSBERGWEIDENORDOSTHERBSTZWANZIGGRUPPESCHAF");
const QString kCompany = QStringLiteral("SchafzuchtgenossenschaftHofmeiersbergWeideNordostHerbstgruppe--A");
// 32 bytes, the most a network's name takes.
const QString kNetwork = QStringLiteral("HofmeiersbergWeideNordostStall-1");
const QString kPreset = QStringLiteral("drmuellerrinderpraxisa");

// A sheep session's file as the workflow writes it.
QByteArray sheepFile(const QString &company, const QString &start, const QString &session)
{
    return QStringLiteral("ZOL Sheep Workflow Results\n%1,%2,%3\n\n").arg(company, start, session).toUtf8()
        + "Empty,One,Two,Three,Four,Five,Six,Seven,Eight,Nine,Unclear,Lambs,Total\n1,5,3,0,0,0,0,0,0,0,0,11,9\n";
}

// s with its character at index replaced by c.
QString changed(QString s, qsizetype index, QChar c)
{
    s[index] = c;
    return s;
}

// The two images alike but in their numbers.
QStringList alikeImages()
{
    return {kImage, changed(kImage, 59, u'2')};
}


QImage onScreen(QWidget *widget, const PaintCount &painted, int paints)
{
    return shownOnScreen(widget, painted, paints, kScreenWaitMs);
}

bool writeFile(const QString &devicePath, const QByteArray &content = QByteArray("\xff\xd8\xff\xd9", 4))
{
    QDir().mkpath(QFileInfo(DeviceRoot::path(devicePath)).absolutePath());
    QFile file(DeviceRoot::path(devicePath));
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

int storePatient(const QString &name, const QString &owner, const QString &id)
{
    PatientInsert row(name, owner, id, QStringLiteral("Canine"), QStringLiteral("03/01/2022"), QString(),
        QStringLiteral("F"), QStringLiteral("N"), QStringLiteral("20"));
    return row.hasError() ? -1 : row.idKey();
}

// The soft key of the active handler named name, pressed on the keypad.
bool pressSoftKey(const QString &name)
{
    auto *handler = dynamic_cast<SoftKeyBar *>(bar()->ActiveHandler());
    SoftKey *key = handler ? handler->getKeyByName(name) : nullptr;
    if (!key)
        return false;
    keypadKey(Qt::Key_F1 + key->getIndex());
    drainDeletes();
    return true;
}

// Down on the keypad until the focus is on widget.
bool focusOnKeypad(QWidget *widget, int most = 30)
{
    for (int i = 0; i < most && QApplication::focusWidget() != widget; ++i)
        keypadKey(Qt::Key_Down);
    return QApplication::focusWidget() == widget;
}

// What a picker holds once opened: a list or tree with the rows that must
// look apart (a cell of each; every shown column of a row counts), or a
// choice box whose entries must.
struct Picker {
    QAbstractItemView *view = nullptr;
    QList<QPersistentModelIndex> rows;
    LeftRightComboBox *box = nullptr;
};
} // namespace

class TestPickers : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    std::unique_ptr<sim::UsbStickSim> m_sticks;
    std::unique_ptr<sim::WirelessSim> m_radio;

    bool push(S::SettingId id, const QByteArray &value)
    {
        return m_unit.pushValue(id, value + "-") && m_unit.pushValue(id, value);
    }

    // The rows of a file list whose texts are names.
    static QList<QPersistentModelIndex> rowsNamed(QListWidget *list, const QStringList &names)
    {
        QList<QPersistentModelIndex> rows;
        for (const QString &name : names) {
            const QList<QListWidgetItem *> found = list->findItems(name, Qt::MatchExactly);
            if (found.size() == 1)
                rows << QPersistentModelIndex(list->model()->index(list->row(found.first()), 0));
        }
        return rows;
    }

    // The browser of a review or export dialog moved up to its root, then
    // into "Patients", with Up Dir and the keypad's keys.
    static bool intoPatients(FileSystemField *field)
    {
        for (int i = 0; i < 8 && !field->atRoot(); ++i) {
            if (!pressSoftKey(QStringLiteral("Up Dir")))
                return false;
        }
        if (!field->atRoot() || !focusOnKeypad(field->folderList()))
            return false;
        const QList<QListWidgetItem *> found = field->folderList()->findItems(QStringLiteral("Patients"), Qt::MatchExactly);
        if (found.size() != 1)
            return false;
        const int target = field->folderList()->row(found.first());
        for (int i = 0; i < 20 && field->currentRow() != target; ++i)
            keypadKey(field->currentRow() < target ? Qt::Key_Down : Qt::Key_Up);
        keypadKey(Qt::Key_Right);
        return field->currentDir() == kPatients;
    }

    // Two patients of the longest names alike but the last letter, each
    // with a folder holding an image.
    static bool twoPatientFolders()
    {
        for (const QString &name : {kName64, changed(kName64, 63, u'b')}) {
            if (storePatient(name, QStringLiteral("ann"), QString()) < 0
                || !writeFile(kPatients + QLatin1Char('/') + StoredFiles::patientFolderName(name)
                    + QStringLiteral("/20261217_080000/scan.jpg")))
                return false;
        }
        return true;
    }

    // A patient made current, with the two images in the folder of this
    // start; the folder (a device path).
    static QString twoImagesOfTheCurrentPatient()
    {
        const int key = storePatient(QStringLiteral("bella"), QStringLiteral("ann"), QString());
        if (key < 0 || !BasePatientDialog::setPatientAttributes(key))
            return QString();
        const QString folder = QDir::cleanPath(SaveFileDialog::saveDir(kRoot, true));
        for (const QString &image : alikeImages()) {
            if (!writeFile(folder + QLatin1Char('/') + image))
                return QString();
        }
        return folder;
    }

    static LoadFileDialog *openReview()
    {
        keypadKey(KeyContainer::Key_Review);
        drainDeletes();
        return dynamic_cast<LoadFileDialog *>(bar()->ActiveHandler());
    }

    // Home, Super, Setup, USB, then the "Export Files" row pressed.
    ExportFilesDialog *openExport()
    {
        if (!plug())
            return nullptr;
        // The super key opens the super menu, or closes one left open.
        for (int i = 0; i < 2; ++i) {
            keypadKey(KeyContainer::Key_Super);
            drainDeletes();
            if (dynamic_cast<SuperMenu *>(bar()->ActiveHandler()))
                break;
        }
        if (!pressSoftKey(QStringLiteral("Setup")) || !pressSoftKey(QStringLiteral("USB")))
            return nullptr;
        auto *usb = dynamic_cast<SmartDialog *>(bar()->ActiveHandler());
        QPushButton *exportFiles = nullptr;
        for (QPushButton *button : usb ? usb->dialogWindow()->findChildren<QPushButton *>() : QList<QPushButton *>())
            exportFiles = button->text() == QStringLiteral("Export Files") ? button : exportFiles;
        if (!exportFiles || !focusOnKeypad(exportFiles))
            return nullptr;
        keypadKey(KeyContainer::Key_Select);
        drainDeletes();
        return dynamic_cast<ExportFilesDialog *>(bar()->ActiveHandler());
    }

    bool plug()
    {
        if (!UsbStatus::usbDir(QString()).isEmpty())
            return true;
        m_sticks->plug(QStringLiteral("/dev/sda1"), QStringLiteral("STICK"), QStringLiteral("1234-ABCD"));
        return waitForDrives([] { return !UsbStatus::usbDir(QString()).isEmpty(); });
    }

    // The search's "Move Patient To Patient", reached and pressed on the
    // keypad.
    static PatientToPatientDialog *openPatientToPatient()
    {
        keypadKey(KeyContainer::Key_Patient);
        auto *search = dynamic_cast<PatientDialog *>(bar()->ActiveHandler());
        if (!search || !focusOnKeypad(search->movePatientButton()->buttons().first(), search->fieldCount()))
            return nullptr;
        keypadKey(KeyContainer::Key_Select);
        return dynamic_cast<PatientToPatientDialog *>(bar()->ActiveHandler());
    }

    // Entries alike at their ends in a folder of the transfer's trees (its
    // path below "Patients", each step opened as the vet opens it).
    static Picker transferTree(int side, const QString &folder, const QStringList &alike)
    {
        const QString holder = DeviceRoot::path(kPatients + QLatin1Char('/') + folder);
        QDir().mkpath(holder);
        for (const QString &entry : alike) {
            if (entry.endsWith(QStringLiteral(".jpg")))
                writeFile(kPatients + QLatin1Char('/') + folder + QLatin1Char('/') + entry);
            else
                QDir().mkpath(holder + QLatin1Char('/') + entry);
        }
        PatientToPatientDialog *dialog = openPatientToPatient();
        if (!dialog)
            return {};
        TreeViewSystemField *field = dialog->tree(side);
        QTreeView *tree = field->treeView();
        QString path = DeviceRoot::path(kPatients);
        for (const QString &step : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            path += QLatin1Char('/') + step;
            const QPersistentModelIndex opened = field->model()->index(path);
            tree->expand(opened);
            if (!QTest::qWaitFor([&] { return tree->isExpanded(opened); }, kScreenWaitMs))
                return {};
        }
        Picker picker{tree, {}, nullptr};
        for (const QString &name : alike)
            picker.rows << QPersistentModelIndex(field->model()->index(holder + QLatin1Char('/') + name));
        return picker;
    }

    // Two namesakes of a long-named owner in a patient-to-patient chooser:
    // the owner chosen, Down to the patients.
    static Picker transferChooser(int side)
    {
        for (const char *id : {"7001", "7002"})
            storePatient(QStringLiteral("bella"), kOwner64, QString::fromLatin1(id));
        PatientToPatientDialog *dialog = openPatientToPatient();
        if (!dialog)
            return {};
        ComboBoxField *owners = dialog->ownerChooser(side);
        for (int i = 0; i < dialog->fieldCount() && dialog->currentField() != owners; ++i)
            keypadKey(Qt::Key_Down);
        keypadKey(Qt::Key_Right); // the blank, then the owner
        keypadKey(Qt::Key_Down);
        return Picker{nullptr, {}, dialog->patientChooser(side)->comboBox()};
    }

    // Opens the picker of the row: its entries filled, the screen at it.
    Picker open(const QString &name)
    {
        if (name.startsWith(QStringLiteral("patient search"))) {
            const bool microchips = name.endsWith(QStringLiteral("microchips"));
            QList<int> keys;
            for (const QChar last : {u'1', u'2'}) {
                keys << (microchips ? storePatient(QStringLiteral("luna"), QStringLiteral("meyer"),
                                          QStringLiteral("27609810623456") + last)
                                    : storePatient(changed(kName64, 63, last), changed(kOwner64, 63, last), QString()));
            }
            keypadKey(KeyContainer::Key_Patient);
            auto *search = dynamic_cast<PatientDialog *>(bar()->ActiveHandler());
            if (!search || !focusOnKeypad(search->patientList()->view(), search->fieldCount() + 2))
                return {};
            PatientListField *list = search->patientList();
            Picker picker{list->view(), {}, nullptr};
            for (const int key : std::as_const(keys))
                picker.rows << QPersistentModelIndex(
                    list->model()->index(list->model()->rowOfKey(key), PatientListModel::NameColumn));
            return picker;
        }
        if (name == QStringLiteral("review search: patients")) {
            QStringList names;
            for (const QChar last : {u'1', u'2'}) {
                names << changed(kName64, 63, last);
                storePatient(names.last(), changed(kOwner64, 63, last), QStringLiteral("27609810623456") + last);
            }
            if (!openReview() || !pressSoftKey(QStringLiteral("Search")))
                return {};
            auto *search = dynamic_cast<ReviewDialog *>(bar()->ActiveHandler());
            QTreeWidget *tree = search ? search->patientTree()->tree() : nullptr;
            if (!tree)
                return {};
            Picker picker{tree, {}, nullptr};
            for (const QString &patient : names) {
                const QList<QTreeWidgetItem *> found = tree->findItems(patient, Qt::MatchExactly, 1);
                if (found.size() == 1)
                    picker.rows << QPersistentModelIndex(tree->model()->index(tree->indexOfTopLevelItem(found.first()), 1));
            }
            return picker;
        }
        if (name == QStringLiteral("quick select: patient chooser")) {
            for (const char *id : {"7001", "7002"})
                storePatient(kName64, kOwner64, QString::fromLatin1(id));
            // A stored image shown for review, its menu's Move File.
            const QString image = twoImagesOfTheCurrentPatient() + QLatin1Char('/') + kImage;
            PatientDialog::ClearPatient();
            auto *menu = new ReviewMenu(false, image);
            if (!menu->Install(-1, true)) {
                delete menu;
                return {};
            }
            if (!pressSoftKey(QStringLiteral("Move File")))
                return {};
            auto *chooser = dynamic_cast<QuickSelectPatientDialog *>(bar()->ActiveHandler());
            if (!chooser || !focusOnKeypad(chooser->patientChooser()->comboBox()))
                return {};
            return Picker{nullptr, {}, chooser->patientChooser()->comboBox()};
        }
        if (name == QStringLiteral("sheep workflow: sessions")) {
            // Two sessions of one start, of the longest names alike but the
            // last letter: the Patient key opens the sheep dialog.
            const QString start = QStringLiteral("2026Mar05_14.30");
            for (const QChar last : {u'F', u'2'}) {
                const QString session = changed(kSession, 63, last);
                if (!writeFile(kPatients + u'/' + StoredFiles::patientFolderName(session) + u'/' + start
                            + QStringLiteral("/Sheep.csv"),
                        sheepFile(changed(kCompany, 63, last == u'F' ? u'A' : u'B'), start, session)))
                    return {};
            }
            if (!switchWorkflow(m_unit, "Sheep"))
                return {};
            keypadKey(KeyContainer::Key_Patient);
            auto *dialog = qobject_cast<SmartDialog *>(bar()->ActiveHandler());
            auto *sessions =
                dialog ? qobject_cast<ComboBoxField *>(dialog->field(QStringLiteral("Sessions"))) : nullptr;
            if (!sessions || !focusOnKeypad(sessions->comboBox()))
                return {};
            return Picker{nullptr, {}, sessions->comboBox()};
        }
        if (name == QStringLiteral("users: the default preset")) {
            if (!push(S::PRESET_0, kPreset.toUtf8()) || !push(S::PRESET_1, changed(kPreset, 21, u'b').toUtf8())
                || !push(S::DEFAULT_USER, "0"))
                return {};
            keypadKey(KeyContainer::Key_Super);
            if (!pressSoftKey(QStringLiteral("Setup")) || !pressSoftKey(QStringLiteral("User")))
                return {};
            auto *dialog = qobject_cast<SmartDialog *>(bar()->ActiveHandler());
            auto *users = dialog ? qobject_cast<ComboBoxField *>(dialog->field(QStringLiteral("Default"))) : nullptr;
            if (!users || !focusOnKeypad(users->comboBox()))
                return {};
            return Picker{nullptr, {}, users->comboBox()};
        }
        if (name == QStringLiteral("wifi: networks")) {
            keypadKey(KeyContainer::Key_Super);
            if (!pressSoftKey(QStringLiteral("Setup")) || !pressSoftKey(QStringLiteral("Wifi")))
                return {};
            auto *dialog = qobject_cast<WifiDialog *>(bar()->ActiveHandler());
            if (!dialog || !QTest::qWaitFor([&] { return dialog->dialogWindow()->isActiveWindow(); }))
                return {};
            LeftRightComboBox *combo = dialog->networks()->comboBox();
            keypadKey(Qt::Key_Right); // Off to WiFi
            if (!QTest::qWaitFor([&] { return WifiSettings::Instance()->wifiMode() == WIFI_STANDARD; }, 15000)
                || !QTest::qWaitFor(
                    [&] { return combo->findText(kNetwork) > 0 && combo->findText(changed(kNetwork, 31, u'2')) > 0; },
                    10000)
                || !wifiManagerCaughtUp() || !QTest::qWaitFor([&] { return !bar()->Find<ProcessingDialog>(); }, 60000))
                return {};
            keypadKey(Qt::Key_Down);
            if (QApplication::focusWidget() != combo && QApplication::focusWidget() != combo->lineEdit())
                return {};
            return Picker{nullptr, {}, combo};
        }
        if (name == QStringLiteral("review browser: patients' folders")) {
            LoadFileDialog *review = twoPatientFolders() ? openReview() : nullptr;
            if (!review || !intoPatients(review->fileField()))
                return {};
            QStringList folders;
            for (const QString &patient : {kName64, changed(kName64, 63, u'b')})
                folders << StoredFiles::patientFolderName(patient);
            return Picker{review->fileField()->folderList(), rowsNamed(review->fileField()->folderList(), folders)};
        }
        if (name == QStringLiteral("review browser: images in a folder")) {
            LoadFileDialog *review = twoImagesOfTheCurrentPatient().isEmpty() ? nullptr : openReview();
            if (!review)
                return {};
            // It opens at the patient's folder, this start's folder
            // highlighted: Right enters it.
            if (!focusOnKeypad(review->fileField()->folderList()))
                return {};
            keypadKey(Qt::Key_Right);
            QListWidget *list = review->fileField()->folderList();
            return Picker{list, rowsNamed(list, alikeImages())};
        }
        if (name == QStringLiteral("review browser: a folder's images beside it")) {
            LoadFileDialog *review = twoImagesOfTheCurrentPatient().isEmpty() ? nullptr : openReview();
            if (!review)
                return {};
            // The inner list shows what the highlighted folder holds once
            // the highlight has rested.
            QListWidget *inner = review->fileField()->innerList();
            if (!QTest::qWaitFor([&] { return inner->isVisible() && inner->count() == 2; }, kScreenWaitMs))
                return {};
            return Picker{inner, rowsNamed(inner, alikeImages())};
        }
        if (name == QStringLiteral("export: patients' folders")) {
            ExportFilesDialog *exporting = twoPatientFolders() ? openExport() : nullptr;
            if (!exporting || !intoPatients(exporting->fileField()))
                return {};
            QStringList folders;
            for (const QString &patient : {kName64, changed(kName64, 63, u'b')})
                folders << StoredFiles::patientFolderName(patient);
            return Picker{exporting->fileField()->folderList(), rowsNamed(exporting->fileField()->folderList(), folders)};
        }
        if (name == QStringLiteral("export: images in a folder")) {
            ExportFilesDialog *exporting = twoImagesOfTheCurrentPatient().isEmpty() ? nullptr : openExport();
            if (!exporting)
                return {};
            QListWidget *list = exporting->fileField()->folderList();
            return Picker{list, rowsNamed(list, alikeImages())};
        }
        const int side = name.contains(QStringLiteral("left")) ? PatientToPatientDialog::Left
                                                                : PatientToPatientDialog::Right;
        if (name.contains(QStringLiteral("patients' folders"))) {
            twoPatientFolders();
            return transferTree(side, QString(),
                {StoredFiles::patientFolderName(kName64), StoredFiles::patientFolderName(changed(kName64, 63, u'b'))});
        }
        if (name.contains(QStringLiteral("sheep sessions' folders")))
            return transferTree(side, QString(), {kSession, kSession.left(62) + QStringLiteral("A2")});
        if (name.contains(QStringLiteral("images two folders down"))) {
            twoPatientFolders();
            return transferTree(side, StoredFiles::patientFolderName(kName64) + QStringLiteral("/20261217_080000"),
                alikeImages());
        }
        if (name.contains(QStringLiteral("patient chooser")))
            return transferChooser(side);
        return {};
    }

    // Every two rows show different texts, each drawn whole where the style
    // writes it.
    static void checkRows(const Picker &picker)
    {
        QAbstractItemView *view = picker.view;
        QVERIFY(picker.rows.size() >= 2);
        for (const QPersistentModelIndex &row : picker.rows) {
            QVERIFY(row.isValid());
            view->scrollTo(row);
        }
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(picker.rows.cbegin(), picker.rows.cend(),
                                     [&](const QPersistentModelIndex &row) {
                                         return view->viewport()->rect().contains(view->visualRect(row));
                                     }),
            kScreenWaitMs);
        const auto *delegate = qobject_cast<FittedItemDelegate *>(view->itemDelegate());
        QVERIFY2(delegate, "the list does not shorten its rows with the shared delegate");
        PaintCount painted;
        view->viewport()->installEventFilter(&painted);
        view->viewport()->update();
        const QImage shown = onScreen(view->viewport(), painted, 0);
        QVERIFY(!shown.isNull());
        const auto *tree = qobject_cast<QTreeView *>(view);
        QList<QStringList> texts;
        for (const QPersistentModelIndex &row : picker.rows) {
            QStringList cells;
            const int columns = view->model()->columnCount(row.parent());
            for (int column = 0; column < columns; ++column) {
                if (tree && (tree->isColumnHidden(column) || (tree->header()->isHidden() && column != row.column())))
                    continue;
                if (!tree && column != row.column())
                    continue;
                const QModelIndex cell = row.sibling(row.row(), column);
                QVERIFY(view->viewport()->rect().contains(view->visualRect(cell)));
                const QString text = delegate->shownText(cell, view);
                cells << text;
                if (text.isEmpty())
                    continue;
                const QColor ink = view->palette().color(
                    view->selectionModel()->isSelected(cell) ? QPalette::HighlightedText : QPalette::Text);
                const QString cut = Picture::textCutIn(shown, delegate->textRect(cell, view), text, view->font(), ink);
                QVERIFY2(cut.isEmpty(), qPrintable(cut));
            }
            for (const QStringList &other : std::as_const(texts))
                QVERIFY2(other != cells, qPrintable(QStringLiteral("two rows show \"%1\"").arg(cells.join(" | "))));
            texts << cells;
        }
    }

    // Each entry, stepped to with Right, is drawn whole within the box, and
    // no two look alike.
    static void checkChoices(LeftRightComboBox *box)
    {
        QVERIFY(box);
        QVERIFY(QApplication::focusWidget() == box || (box->isEditable() && QApplication::focusWidget() == box->lineEdit()));
        QVERIFY(box->count() >= 2);
        // From the first entry on.
        for (int i = 0; i < box->count() && box->currentIndex() > 0; ++i)
            keypadKey(Qt::Key_Left);
        QCOMPARE(box->currentIndex(), 0);
        QList<QImage> looks;
        QStringList texts;
        PaintCount painted;
        box->installEventFilter(&painted);
        box->update();
        for (int i = 0; i < box->count(); ++i) {
            if (i > 0) {
                const int paints = painted.count;
                keypadKey(Qt::Key_Right);
                QCOMPARE(box->currentIndex(), i);
                looks << onScreen(box, painted, paints);
            } else {
                looks << onScreen(box, painted, 0);
            }
            QVERIFY(!looks.last().isNull());
            // An editable box shows its entry in its line, whole.
            const QString shown = box->isEditable() ? box->lineEdit()->text() : box->shownText(i);
            if (box->isEditable()) {
                QVERIFY2(box->lineEdit()->fontMetrics().horizontalAdvance(shown)
                        <= box->lineEdit()->contentsRect().width(),
                    qPrintable(shown));
            } else if (!shown.isEmpty()) {
                QVERIFY2(box->fits(shown), qPrintable(shown));
                const QString cut = Picture::textCutIn(
                    looks.last(), box->textRect(), shown, box->font(), box->palette().color(QPalette::Text));
                QVERIFY2(cut.isEmpty(), qPrintable(cut));
            }
            for (qsizetype j = 0; j < texts.size(); ++j) {
                QVERIFY2(texts.at(j) != shown, qPrintable(shown));
                QVERIFY2(looks.at(j) != looks.last(), qPrintable(QStringLiteral("entries %1 and %2 look the same").arg(j).arg(i)));
            }
            texts << shown;
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("VELTRIN_WIFI_TIME_PERCENT", "20");
        QVERIFY(m_unit.start());
        QVERIFY(VeltrinFbScreen::primary());
        m_sticks = std::make_unique<sim::UsbStickSim>(DeviceRoot::root());
        QVERIFY(m_sticks->install());
        m_radio = std::make_unique<sim::WirelessSim>(DeviceRoot::root());
        QVERIFY(m_radio->install());
        for (const QChar last : {u'1', u'2'})
            QVERIFY(m_radio->addNetwork(changed(kNetwork, 31, last), true, 70, QStringLiteral("stall-pass-1")));
        QVERIFY(QDir().mkpath(DeviceRoot::path(QStringLiteral("/home/root"))));
        PatientDatabase::Instance();
        QVERIFY(startMainWindow());
    }

    void init()
    {
        QDir(DeviceRoot::path(kRoot)).removeRecursively();
        QVERIFY(QDir().mkpath(DeviceRoot::path(kRoot + QStringLiteral("/Unassigned"))));
        QVERIFY(QDir().mkpath(DeviceRoot::path(kPatients)));
        PatientDatabase::Recreate();
        QVERIFY(push(S::WEIGHT_UNITS, "kg"));
        QVERIFY(push(S::SPECIES_OPTIONS, ""));
        QVERIFY(push(S::FULLSCREEN, "0"));
        QVERIFY(push(S::SCANNING_FROZEN, "0"));
        QVERIFY(push(S::CURRENT_USER, "0"));
        QVERIFY(push(S::PRESET_0, "User1"));
        QVERIFY(push(S::PRESET_1, "User2"));
        QVERIFY(switchWorkflow(m_unit, ""));
        PatientDialog::ClearPatient();
    }

    void cleanup()
    {
        bar()->DeleteHandlers<MessageDialog>();
        bar()->DeleteHandlers<SmartDialog>();
        bar()->DeleteAllMenuHandlers();
        drainDeletes();
        auto *home = new HomeMenu;
        if (!home->Install(-1, false))
            home->deleteLater();
        drainEvents();
        if (WifiSettings::Instance()->wifiMode() != WIFI_OFF) {
            QMetaObject::invokeMethod(
                WifiSettings::Instance(), "enableWireless", Qt::QueuedConnection, Q_ARG(WIFI_MODES, WIFI_OFF));
            QVERIFY(QTest::qWaitFor([&] { return WifiSettings::Instance()->wifiMode() == WIFI_OFF; }, 15000));
            QVERIFY(wifiManagerCaughtUp());
            QVERIFY(push(S::WIFI_ENABLED, "Off"));
        }
        PatientDialog::ClearPatient();
    }

    void everyPickerTellsItsEntriesApart_data()
    {
        QTest::addColumn<QString>("picker");
        for (const char *name : {
                 "patient search: microchips",
                 "patient search: the longest names and owners",
                 "review search: patients",
                 "review browser: patients' folders",
                 "review browser: images in a folder",
                 "review browser: a folder's images beside it",
                 "export: patients' folders",
                 "export: images in a folder",
                 "transfer, left tree: patients' folders",
                 "transfer, right tree: patients' folders",
                 "transfer, left tree: sheep sessions' folders",
                 "transfer, right tree: images two folders down",
                 "transfer, left patient chooser",
                 "transfer, right patient chooser",
                 "quick select: patient chooser",
                 "sheep workflow: sessions",
                 "users: the default preset",
                 "wifi: networks",
             })
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void everyPickerTellsItsEntriesApart()
    {
        QFETCH(QString, picker);
        const Picker opened = open(picker);
        QVERIFY2(opened.view || opened.box, "the picker did not open with its entries");
        if (opened.box)
            checkChoices(opened.box);
        else
            checkRows(opened);
        if (QTest::currentTestFailed())
            return;
        // The picture once the screen shows what the soft keys painted.
        QWidget *keys = bar();
        const QRect keysRect(keys->mapTo(keys->window(), QPoint(0, 0)), keys->size());
        QTRY_COMPARE_WITH_TIMEOUT(pixelsNotShown(keys->window(), keysRect), 0, kScreenWaitMs);
        QString file = picker;
        file.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
        QVERIFY(savePicture(VeltrinFbScreen::primary()->image(), QStringLiteral(SCREENS_DIR), QStringLiteral("picker-") + file));
    }
};

VELTRIN_MODEL_SCREEN_TEST_MAIN(TestPickers, VeltrinApplication)

#include "tst_pickers.moc"
