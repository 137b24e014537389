// Every list, tree and choice box where the vet picks a patient, an owner, a
// file, a folder, a session, a network, a preset, a Bluetooth device or a
// script, each filled with entries that differ only at their ends (the
// longest names and folders, 15-digit microchips, device addresses) and
// opened with keys as the keypad delivers them, on the front
// end's own screen at the model's size: every two entries are drawn
// differently, and each shown text is drawn whole where the style writes it,
// never cut once more: two rows are judged apart on the pixels drawn. Where
// the look-alike entry arrives after the list was drawn (a folder made
// beside one already shown), the list is checked as it paints the moment
// the entry is in, too. A new picker gets its row in the table; a list that
// does not shorten its rows with the shared delegate fails here.

#include "Catchup.h"
#include "FrontEndTest.h"
#include "MainWindowStart.h"
#include "ModelScreenMain.h"
#include "PictureChecks.h"
#include "ScreenPixels.h"

#include "AddToPatientDialog.h"
#include "BasePatientDialog.h"
#include "BaseWorkflow.h"
#include "BluetoothDaemonSim.h"
#include "BluetoothDialog.h"
#include "ButtonBar.h"
#include "ButtonField.h"
#include "CheckableFileSystemModel.h"
#include "ComboBoxField.h"
#include "DeviceRoot.h"
#include "EnumField.h"
#include "ExportFilesDialog.h"
#include "FileSystemField.h"
#include "FittedItemDelegate.h"
#include "HomeMenu.h"
#include "KeyContainer.h"
#include "LeftRightComboBox.h"
#include "LoadFileDialog.h"
#include "LuaDialog.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "PatientDatabase.h"
#include "PatientDialog.h"
#include "PatientInsert.h"
#include "PatientListField.h"
#include "PatientListModel.h"
#include "PatientToPatientDialog.h"
#include "PatientTree.h"
#include "ProcessingDialog.h"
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
// Of wide letters, renamed so long that every list of the browsers shortens
// it at either model.
const QString kWideImage =
    QStringLiteral("KONTROLLEWACHSTUMMASTBULLENWEIDEMOOSWIESENHOFMEIERSBERGNORDOSTHERBSTZWANZIGGRUPPEWESTSTALL01.jpg");
const QString kScript = QStringLiteral("MESSREIHEWANDLERWAERMEWEIDEMOOSWIESENHOFMEIERSBERGNORDOSTW01.lua");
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

QStringList alikeWideImages()
{
    return {kWideImage, changed(kWideImage, 91, u'2')};
}

// Two devices of one long name (the most the daemon's report leaves a name)
// and addresses alike but at their ends: the vet tells them apart by the
// address.
const QByteArray kRemoteName = "Stallfernbedienung Hofmeiersberg Weide Nordost";
const QByteArray kReaderName = "Stallleser Hofmeiersberg Weide Nordost Gruppe";
const QList<QByteArray> kRemotes{"C4:7C:8D:6A:21:0F", "C4:7C:8D:6A:21:1F"};
const QList<QByteArray> kReaders{"00:07:80:4B:19:E2", "00:07:80:4B:19:E3"};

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

// What a picker holds once opened: a list or tree with the rows that must
// look apart (a cell of each; every shown column of a row counts), or a
// choice box whose entries must. Rows of names wider than their list must
// be shown shortened. Where the look-alike entry arrives only after the list
// was drawn, arrive brings it, as the unit would, and gives all the rows.
struct Picker {
    QAbstractItemView *view = nullptr;
    QList<QPersistentModelIndex> rows;
    LeftRightComboBox *box = nullptr;
    bool shortened = false;
    std::function<QList<QPersistentModelIndex>()> arrive = nullptr;
};

// What a list paints of one folder's rows the moment new rows are in its
// model: a folder model lists what it finds at the end of the folder and
// sorts it in a moment later, and a list painted in between (whenever the
// unit's event loop comes to it first) shows the rows as they are then.
// Each picture with what the list gave the style to draw in it: each row's
// text, where the style writes it and in which ink.
class PaintedOnArrival : public QObject
{
public:
    struct Row {
        QString text;
        QRect room;
        QColor ink;
    };
    struct Frame {
        QImage painted;
        QList<Row> rows;
    };

    PaintedOnArrival(QAbstractItemView *view, const QModelIndex &folder) : m_view(view), m_folder(folder)
    {
        connect(view->model(), &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &parent) {
            if (parent == m_folder)
                paint();
        });
    }

    QList<Frame> frames;

private:
    void paint()
    {
        // Painted at once, before anything else has run.
        QWidget *viewport = m_view->viewport();
        viewport->repaint();
        QWidget *window = viewport->window();
        const QImage painted = window->backingStore()->handle()->toImage().copy(
            QRect(viewport->mapTo(window, QPoint(0, 0)), viewport->size()));
        const auto *delegate = qobject_cast<const FittedItemDelegate *>(m_view->itemDelegate());
        const QAbstractItemModel *model = m_view->model();
        QList<Row> rows;
        for (int row = 0; delegate && row < model->rowCount(m_folder); ++row) {
            const QModelIndex cell = model->index(row, 0, m_folder);
            if (!viewport->rect().intersects(m_view->visualRect(cell)))
                continue;
            rows << Row{delegate->shownText(cell, m_view), delegate->textRect(cell, m_view),
                m_view->palette().color(
                    m_view->selectionModel()->isSelected(cell) ? QPalette::HighlightedText : QPalette::Text)};
        }
        frames << Frame{painted, rows};
    }

    QAbstractItemView *m_view;
    QPersistentModelIndex m_folder;
};

// Whether a model has sorted the rows of a folder since it last inserted
// some there.
struct SortWatch : QObject {
    bool sorted = true;
    SortWatch(const QAbstractItemModel *model, const QModelIndex &folder)
    {
        const QPersistentModelIndex watched(folder);
        connect(model, &QAbstractItemModel::rowsInserted, this,
            [this, watched](const QModelIndex &parent) { sorted = sorted && parent != watched; });
        connect(model, &QAbstractItemModel::layoutChanged, this, [this] { sorted = true; });
    }
};
} // namespace

class TestPickers : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    std::unique_ptr<sim::UsbStickSim> m_sticks;
    std::unique_ptr<sim::WirelessSim> m_radio;
    std::unique_ptr<sim::BluetoothDaemonSim> m_daemon;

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
    static QString twoImagesOfTheCurrentPatient(const QStringList &images = alikeImages())
    {
        const int key = storePatient(QStringLiteral("bella"), QStringLiteral("ann"), QString());
        if (key < 0 || !BasePatientDialog::setPatientAttributes(key))
            return QString();
        const QString folder = QDir::cleanPath(SaveFileDialog::saveDir(kRoot, true));
        for (const QString &image : images) {
            if (!writeFile(folder + QLatin1Char('/') + image))
                return QString();
        }
        return folder;
    }

    // The inner list of a browser that shows the current patient's folder
    // with this start's folder highlighted, once the highlight has rested:
    // the two wide images beside it.
    static Picker innerImages(FileSystemField *field)
    {
        QListWidget *inner = field->innerList();
        if (!QTest::qWaitFor([&] { return inner->isVisible() && inner->count() == 2; }, kScreenWaitMs))
            return {};
        Picker picker{inner, rowsNamed(inner, alikeWideImages())};
        picker.shortened = true;
        return picker;
    }

    // The rows of a folder tree's entries named names in folder (a path under
    // the device root), once its model lists them all: the model reads a
    // folder in the background.
    static QList<QPersistentModelIndex> treeRows(
        TreeViewSystemField *field, const QString &folder, const QStringList &names)
    {
        QFileSystemModel *model = field->model();
        const QModelIndex parent = model->index(folder);
        QList<QPersistentModelIndex> rows;
        const auto listed = [&] {
            rows.clear();
            for (int row = 0; row < model->rowCount(parent); ++row) {
                const QModelIndex entry = model->index(row, 0, parent);
                if (names.contains(model->fileName(entry)))
                    rows << QPersistentModelIndex(entry);
            }
            return rows.size() == names.size();
        };
        if (!QTest::qWaitFor(listed, kScreenWaitMs))
            return {};
        return rows;
    }

    // "Add Files To Patient" of the patient search, pressed on the keypad
    // for the one patient stored: Down into the list puts the highlight on
    // him, Up back to the button.
    static AddToPatientDialog *openAddData()
    {
        if (storePatient(QStringLiteral("bella"), QStringLiteral("ann"), QString()) < 0)
            return nullptr;
        keypadKey(KeyContainer::Key_Patient);
        auto *search = dynamic_cast<PatientDialog *>(bar()->ActiveHandler());
        if (!search || !focusOnKeypad(search->patientList()->view(), search->fieldCount() + 2))
            return nullptr;
        QPushButton *addFiles = search->addFilesButton()->buttons().first();
        for (int i = 0; i < search->fieldCount() && QApplication::focusWidget() != addFiles; ++i)
            keypadKey(Qt::Key_Up);
        if (QApplication::focusWidget() != addFiles || !addFiles->isEnabled())
            return nullptr;
        keypadKey(KeyContainer::Key_Select);
        drainDeletes();
        return dynamic_cast<AddToPatientDialog *>(bar()->ActiveHandler());
    }

    // The Bluetooth page (Super, Setup, Bluetooth), switched on and scanned
    // for remotes or for readers, each step on the keypad; the list the scan
    // fills.
    static LeftRightComboBox *scannedDevices(bool readers)
    {
        keypadKey(KeyContainer::Key_Super);
        if (!pressSoftKey(QStringLiteral("Setup")) || !pressSoftKey(QStringLiteral("Bluetooth")))
            return nullptr;
        auto *page = qobject_cast<BluetoothDialog *>(bar()->ActiveHandler());
        if (!page || !QTest::qWaitFor([&] { return page->dialogWindow()->isActiveWindow(); }))
            return nullptr;
        for (int i = 0; i < page->fieldCount() && page->currentField() != page->enabledField(); ++i)
            keypadKey(Qt::Key_Down);
        // Off to On (the switch's left end); the drivers' progress takes the
        // keys until it ends.
        keypadKey(Qt::Key_Left);
        const auto progressOver = [] {
            return QTest::qWaitFor([] { return !bar()->Find<ProcessingDialog>(); }, 60000);
        };
        QPushButton *scan = (readers ? page->scanReadersButton() : page->scanRemotesButton())->buttons().first();
        if (!progressOver() || !QTest::qWaitFor([&] { return scan->isEnabled(); }) || !focusOnKeypad(scan))
            return nullptr;
        keypadKey(KeyContainer::Key_Select);
        LeftRightComboBox *devices = (readers ? page->readersField() : page->remotesField())->comboBox();
        if (!progressOver() || !focusOnKeypad(devices))
            return nullptr;
        return devices;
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
            // It opens at the patient's folder, this start's folder
            // highlighted.
            LoadFileDialog *review = twoImagesOfTheCurrentPatient(alikeWideImages()).isEmpty() ? nullptr : openReview();
            return review ? innerImages(review->fileField()) : Picker{};
        }
        if (name == QStringLiteral("export: a folder's images beside it")) {
            // It opens in this start's folder: Up Dir goes to the patient's,
            // with the start's folder highlighted.
            ExportFilesDialog *exporting =
                twoImagesOfTheCurrentPatient(alikeWideImages()).isEmpty() ? nullptr : openExport();
            if (!exporting || !pressSoftKey(QStringLiteral("Up Dir")))
                return {};
            return innerImages(exporting->fileField());
        }
        if (name == QStringLiteral("lua: scripts")) {
            const QStringList scripts{kScript, changed(kScript, 59, u'2')};
            for (const QString &script : scripts) {
                if (!writeFile(QStringLiteral("/usr/local/veltrin/lua/") + script, "-- a test of the probe\n"))
                    return {};
            }
            // The development menu's hidden keys at the home menu, then its
            // Lua key.
            for (const int key : {int(Qt::Key_Down), int(Qt::Key_Up), int(Qt::Key_Left), int(Qt::Key_Right),
                     int(KeyContainer::Key_Select)})
                keypadKey(key);
            drainDeletes();
            if (!pressSoftKey(QStringLiteral("Lua")))
                return {};
            auto *lua = dynamic_cast<LuaDialog *>(bar()->ActiveHandler());
            QListWidget *list = lua && lua->fileList() ? lua->fileList()->folderList() : nullptr;
            if (!list || !focusOnKeypad(list))
                return {};
            Picker picker{list, rowsNamed(list, scripts)};
            picker.shortened = true;
            return picker;
        }
        if (name.startsWith(QStringLiteral("bluetooth"))) {
            LeftRightComboBox *devices = scannedDevices(name.contains(QStringLiteral("RFID")));
            return devices ? Picker{nullptr, {}, devices} : Picker{};
        }
        if (name == QStringLiteral("add data to patient: images in a start's folder")) {
            // Saved without a patient, in the folder of that start.
            const QString unassigned = kRoot + QStringLiteral("/Unassigned");
            const QString startFolder = QStringLiteral("20261217_080000");
            const QString start = unassigned + QLatin1Char('/') + startFolder;
            for (const QString &image : alikeImages()) {
                if (!writeFile(start + QLatin1Char('/') + image))
                    return {};
            }
            AddToPatientDialog *dialog = openAddData();
            TreeViewSystemField *field = dialog ? dialog->tree() : nullptr;
            if (!field || treeRows(field, DeviceRoot::path(unassigned), {startFolder}).isEmpty())
                return {};
            // Right opens the highlighted folder, the first key puts the
            // highlight on the first row.
            QTreeView *tree = field->treeView();
            const QPersistentModelIndex folder(field->model()->index(DeviceRoot::path(start)));
            if (!focusOnKeypad(tree))
                return {};
            for (int i = 0; i < 2 && !tree->isExpanded(folder); ++i)
                keypadKey(Qt::Key_Right);
            if (!QTest::qWaitFor([&] { return tree->isExpanded(folder); }, kScreenWaitMs))
                return {};
            return Picker{tree, treeRows(field, DeviceRoot::path(start), alikeImages())};
        }
        if (name == QStringLiteral("add data to patient: a folder made while the tree is shown")) {
            const QString unassigned = DeviceRoot::path(kRoot + QStringLiteral("/Unassigned"));
            const QStringList folders{kSession, kSession.left(62) + QStringLiteral("A2")};
            if (!QDir().mkpath(unassigned + QLatin1Char('/') + folders.first()))
                return {};
            AddToPatientDialog *dialog = openAddData();
            TreeViewSystemField *field = dialog ? dialog->tree() : nullptr;
            if (!field)
                return {};
            Picker picker{field->treeView(), treeRows(field, unassigned, {folders.first()})};
            picker.arrive = [field, unassigned, folders] {
                if (!QDir().mkpath(unassigned + QLatin1Char('/') + folders.last()))
                    return QList<QPersistentModelIndex>();
                return treeRows(field, unassigned, folders);
            };
            return picker;
        }
        if (name == QStringLiteral("transfer, right tree: a namesake's folder made by choosing his owner")) {
            // One patient's folder is drawn; his namesake of another owner
            // has none until the vet chooses that owner on the left.
            const QString second = changed(kName64, 63, u'b');
            if (storePatient(kName64, QStringLiteral("ann"), QString()) < 0
                || !writeFile(kPatients + QLatin1Char('/') + StoredFiles::patientFolderName(kName64)
                    + QStringLiteral("/20261217_080000/scan.jpg"))
                || storePatient(second, kOwner64, QString()) < 0)
                return {};
            PatientToPatientDialog *dialog = openPatientToPatient();
            if (!dialog)
                return {};
            TreeViewSystemField *field = dialog->tree(PatientToPatientDialog::Right);
            const QString patients = DeviceRoot::path(kPatients);
            const QStringList folders{StoredFiles::patientFolderName(kName64), StoredFiles::patientFolderName(second)};
            Picker picker{field->treeView(), treeRows(field, patients, {folders.first()})};
            picker.arrive = [dialog, field, patients, folders] {
                ComboBoxField *owners = dialog->ownerChooser(PatientToPatientDialog::Left);
                for (int i = 0; i < dialog->fieldCount() && dialog->currentField() != owners; ++i)
                    keypadKey(Qt::Key_Down);
                for (int i = 0; i < owners->comboBox()->count() && owners->value() != kOwner64; ++i)
                    keypadKey(Qt::Key_Right);
                return treeRows(field, patients, folders);
            };
            return picker;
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
        if (name.contains(QStringLiteral("owner chooser"))) {
            // Two owners of the longest names alike but the last letter.
            for (const QChar last : {u'd', u'e'})
                storePatient(QStringLiteral("bella"), changed(kOwner64, 63, last), QString());
            PatientToPatientDialog *dialog = openPatientToPatient();
            if (!dialog)
                return {};
            ComboBoxField *owners = dialog->ownerChooser(side);
            for (int i = 0; i < dialog->fieldCount() && dialog->currentField() != owners; ++i)
                keypadKey(Qt::Key_Down);
            return Picker{nullptr, {}, owners->comboBox()};
        }
        return {};
    }

    // Whether the rows lie wholly within the view once scrolled to.
    static bool inView(QAbstractItemView *view, const QList<QPersistentModelIndex> &rows)
    {
        for (const QPersistentModelIndex &row : rows) {
            if (!row.isValid())
                return false;
            view->scrollTo(row);
        }
        return std::all_of(rows.cbegin(), rows.cend(),
            [&](const QPersistentModelIndex &row) { return view->viewport()->rect().contains(view->visualRect(row)); });
    }

    // What the screen shows of the view once it has painted itself again.
    static QImage shownAfresh(const QAbstractItemView *view)
    {
        PaintCount painted;
        view->viewport()->installEventFilter(&painted);
        view->viewport()->update();
        return onScreen(view->viewport(), painted, 0);
    }

    // Every two rows look different where the style writes their texts,
    // judged on the pixels drawn, and each shown text is drawn whole there;
    // rows of names wider than their list show them shortened.
    static void checkRows(const Picker &picker)
    {
        QAbstractItemView *view = picker.view;
        QVERIFY(picker.rows.size() >= 2);
        const auto *delegate = qobject_cast<FittedItemDelegate *>(view->itemDelegate());
        QVERIFY2(delegate, "the list does not shorten its rows with the shared delegate");
        QTRY_VERIFY2_WITH_TIMEOUT(inView(view, picker.rows), "a row runs past the list's edge", kScreenWaitMs);
        const QImage shown = shownAfresh(view);
        QVERIFY(!shown.isNull());
        const auto *tree = qobject_cast<QTreeView *>(view);
        QList<QList<QImage>> looks;
        QStringList texts;
        for (const QPersistentModelIndex &row : picker.rows) {
            QList<QImage> cells;
            QStringList cellTexts;
            const int columns = view->model()->columnCount(row.parent());
            for (int column = 0; column < columns; ++column) {
                if (tree && (tree->isColumnHidden(column) || (tree->header()->isHidden() && column != row.column())))
                    continue;
                if (!tree && column != row.column())
                    continue;
                const QModelIndex cell = row.sibling(row.row(), column);
                QVERIFY(view->viewport()->rect().contains(view->visualRect(cell)));
                const QString text = delegate->shownText(cell, view);
                cellTexts << text;
                if (picker.shortened && column == row.column()) {
                    QVERIFY2(text != cell.data().toString(),
                        qPrintable(QStringLiteral("\"%1\" is not wider than its list").arg(text)));
                }
                const QColor ink = view->palette().color(
                    view->selectionModel()->isSelected(cell) ? QPalette::HighlightedText : QPalette::Text);
                const QRect room = delegate->textRect(cell, view);
                // Within the focus frame the style may draw around the text.
                cells << Picture::inkIn(shown, room.adjusted(1, 1, -1, -1), ink);
                if (text.isEmpty())
                    continue;
                const QString cut = Picture::textCutIn(shown, room, text, view->font(), ink);
                QVERIFY2(cut.isEmpty(), qPrintable(cut));
            }
            const QString rowText = cellTexts.join(QLatin1String(" | "));
            for (qsizetype other = 0; other < looks.size(); ++other) {
                QVERIFY2(looks.at(other) != cells,
                    qPrintable(
                        QStringLiteral("two rows look the same: \"%1\" and \"%2\"").arg(texts.at(other), rowText)));
            }
            looks << cells;
            texts << rowText;
        }
    }

    // In every frame that shows two rows or more, each text is drawn whole
    // and every two rows look different.
    static void checkFrames(const QList<PaintedOnArrival::Frame> &frames, const QFont &font)
    {
        int checked = 0;
        for (qsizetype f = 0; f < frames.size(); ++f) {
            const PaintedOnArrival::Frame &frame = frames.at(f);
            if (frame.rows.size() < 2)
                continue;
            ++checked;
            QList<QImage> looks;
            for (const PaintedOnArrival::Row &row : frame.rows) {
                const QString cut = Picture::textCutIn(frame.painted, row.room, row.text, font, row.ink);
                QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("frame %1: %2").arg(f).arg(cut)));
                const QImage look = Picture::inkIn(frame.painted, row.room.adjusted(1, 1, -1, -1), row.ink);
                QVERIFY2(!looks.contains(look),
                    qPrintable(QStringLiteral("frame %1: two rows look the same (\"%2\")").arg(f).arg(row.text)));
                looks << look;
            }
        }
        QVERIFY2(checked > 0, "the list never painted the entries together");
    }

    // The column of look, a picture of box, where the text cursor of line
    // (in box) is drawn in ink: within the rectangle Qt gives around it (the
    // line's height and a row), the column inked over the line's whole
    // height, as no letter is; -1 while the blinking cursor is not drawn.
    static int textCursorIn(const QImage &look, const QLineEdit *line, const QWidget *box, const QColor &ink)
    {
        const QRect around = line->inputMethodQuery(Qt::ImCursorRectangle)
                                 .toRect()
                                 .translated(line->mapTo(box, QPoint(0, 0)))
                                 .intersected(look.rect());
        const QImage inked = Picture::inkIn(look, around, ink);
        for (int x = 0; x < inked.width(); ++x) {
            int rows = 0;
            for (int y = 0; y < inked.height(); ++y)
                rows += inked.pixelColor(x, y).value() > 0 ? 1 : 0;
            if (rows >= inked.height() - 1)
                return around.left() + x;
        }
        return -1;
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
            // An editable box shows its entry in its line, whole: the line's
            // ink before its text cursor.
            const QString shown = box->isEditable() ? box->lineEdit()->text() : box->shownText(i);
            if (shown.trimmed().isEmpty()) {
                // A blank entry (no network, no owner chosen) has no text to check.
            } else if (box->isEditable()) {
                const QLineEdit *line = box->lineEdit();
                const QColor ink = line->palette().color(QPalette::Text);
                QRect room = line->contentsRect().translated(line->mapTo(box, QPoint(0, 0)));
                const int cursor = textCursorIn(looks.last(), line, box, ink);
                if (cursor >= 0)
                    room.setRight(cursor - 1);
                const QString cut = Picture::textCutIn(looks.last(), room, shown, line->font(), ink);
                QVERIFY2(cut.isEmpty(), qPrintable(cut));
            } else {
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
        m_daemon = std::make_unique<sim::BluetoothDaemonSim>(0);
        QCOMPARE(m_daemon->start(), CPF_OK);
        QVERIFY(m_unit.start(m_daemon->port()));
        std::vector<sim::BluetoothDaemonSim::Device> devices;
        for (const QByteArray &address : kRemotes)
            devices.push_back({BT_SLOT_REMOTE, address, kRemoteName});
        for (const QByteArray &address : kReaders)
            devices.push_back({BT_SLOT_RFID_READER, address, kReaderName});
        m_daemon->setDevices(devices);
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
        QVERIFY(m_unit.pushChange(S::BT_ENABLED, "Off"));
        QVERIFY(switchWorkflow(m_unit, ""));
        PatientDialog::ClearPatient();
    }

    void cleanup()
    {
        backToHomeMenu();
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
                 "export: a folder's images beside it",
                 "transfer, left tree: patients' folders",
                 "transfer, right tree: patients' folders",
                 "transfer, left tree: sheep sessions' folders",
                 "transfer, right tree: images two folders down",
                 "transfer, right tree: a namesake's folder made by choosing his owner",
                 "transfer, left owner chooser",
                 "transfer, right owner chooser",
                 "transfer, left patient chooser",
                 "transfer, right patient chooser",
                 "add data to patient: images in a start's folder",
                 "add data to patient: a folder made while the tree is shown",
                 "quick select: patient chooser",
                 "sheep workflow: sessions",
                 "users: the default preset",
                 "wifi: networks",
                 "bluetooth: remotes",
                 "bluetooth: RFID devices",
                 "lua: scripts",
             })
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void everyPickerTellsItsEntriesApart()
    {
        QFETCH(QString, picker);
        Picker opened = open(picker);
        QVERIFY2(opened.view || opened.box, "the picker did not open with its entries");
        // Its window keeps on the screen: what lies past the edge is not seen.
        const QWidget *window = opened.view ? opened.view->window() : opened.box->window();
        const QRect screen = VeltrinFbScreen::primary()->geometry();
        QVERIFY2(screen.contains(window->frameGeometry()),
            qPrintable(QStringLiteral("the window at %1,%2 %3x%4 leaves the screen")
                           .arg(window->x())
                           .arg(window->y())
                           .arg(window->frameGeometry().width())
                           .arg(window->frameGeometry().height())));
        if (opened.arrive) {
            // Drawn, shortened, before its look-alike arrives.
            QVERIFY(opened.rows.size() == 1);
            QTRY_VERIFY_WITH_TIMEOUT(inView(opened.view, opened.rows), kScreenWaitMs);
            QVERIFY(!shownAfresh(opened.view).isNull());
            const auto *delegate = qobject_cast<FittedItemDelegate *>(opened.view->itemDelegate());
            QVERIFY(delegate);
            const QString first = delegate->shownText(opened.rows.first(), opened.view);
            QVERIFY2(first != opened.rows.first().data().toString(), qPrintable(first));
            // As painted the moment it is in, and once the model has sorted
            // it in among the others.
            const QModelIndex folder = opened.rows.first().parent();
            PaintedOnArrival frames(opened.view, folder);
            SortWatch sorting(opened.view->model(), folder);
            opened.rows = opened.arrive();
            QVERIFY(QTest::qWaitFor([&] { return sorting.sorted; }, kScreenWaitMs));
            checkFrames(frames.frames, opened.view->font());
            if (QTest::currentTestFailed())
                return;
        }
        if (opened.box)
            checkChoices(opened.box);
        else
            checkRows(opened);
        if (QTest::currentTestFailed())
            return;
        // The picture once the screen shows what the soft keys painted.
        QTRY_COMPARE_WITH_TIMEOUT(pixelsNotShownOf(bar()), 0, kScreenWaitMs);
        QString file = picker.toLower();
        file.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
        QVERIFY(savePicture(VeltrinFbScreen::primary()->image(), QStringLiteral(SCREENS_DIR), QStringLiteral("picker-") + file));
    }
};

VELTRIN_MODEL_SCREEN_TEST_MAIN(TestPickers, VeltrinApplication)

#include "tst_pickers.moc"
