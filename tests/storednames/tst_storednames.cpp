// Stored names of the longest the fields take, two of them alike but at
// their ends, on the front end's own screen (not offscreen) at the model's
// size. Each dialog that shows such a name, reached from the home screen with
// keys as the keypad delivers them, stays on the screen with all it holds,
// draws the two names differently where it shows them, and shows each text
// within its place. The review's patient list draws two such patients
// differently in each column that names them.
// The side bar's user reads differently for two presets of long names alike
// but in their last letter, each within the bar.

#include "Catchup.h"
#include "FrontEndTest.h"
#include "MainWindowStart.h"
#include "ModelScreenMain.h"
#include "PictureChecks.h"
#include "ScreenPixels.h"
#include "ScreenSettle.h"

#include "BasePatientDialog.h"
#include "BaseWorkflow.h"
#include "ButtonBar.h"
#include "ButtonField.h"
#include "ComboBoxField.h"
#include "DeviceRoot.h"
#include "EditPatientDialog.h"
#include "ElidedLabel.h"
#include "FittedItemDelegate.h"
#include "HomeMenu.h"
#include "KeyContainer.h"
#include "LeftRightComboBox.h"
#include "LineEditField.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "PatientDatabase.h"
#include "PatientDialog.h"
#include "PatientInsert.h"
#include "PatientListField.h"
#include "PatientTree.h"
#include "ProcessingDialog.h"
#include "ReviewDialog.h"
#include "SaveFileDialog.h"
#include "Settings.h"
#include "SideBar.h"
#include "StoredFiles.h"
#include "Veltrin.h"
#include "VeltrinApplication.h"
#include "VeltrinFbScreen.h"
#include "VeltrinPlatform.h"
#include "WifiDialog.h"
#include "WifiSettings.h"
#include "WirelessSim.h"
#include "Workflows.h"
#include "mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QtPlugin>

#include <atomic>
#include <memory>

Q_IMPORT_PLUGIN(VeltrinPlatformPlugin)

namespace {
using S = Cfg_Settings;

// Only stops a hang: the screen is redrawn from the event loop, which a
// loaded machine runs late.
constexpr int kScreenWaitMs = 20000;

// s with its last character replaced by c.
QString lastChanged(QString s, QChar c)
{
    s[s.size() - 1] = c;
    return s;
}

// The longest texts the fields take: 64 characters (a scan session, a
// clinic, a patient's name, owner and ID), 32 bytes of a network's name.
const QString kSession = QStringLiteral("HERDENKONTROLLEHOFMEIERSBERGWEIDENORDOSTHERBSTZWANZIGGRUPPESCHAF");
const QString kCompany = QStringLiteral("SchafzuchtgenossenschaftHofmeiersbergWeideNordostHerbstgruppe--A");
const QString kName = QStringLiteral("bellamariaaugustaviktoriavonundzuhohenlindenschlossbergerstrassa");
const QString kOwner = QStringLiteral("grossbauernhofgenossenschaftoberschwabenmilchviehbetriebeverbund");
const QString kId = QStringLiteral("DE-0912345678-herdbuch-oberschwaben-milchvieh-2026-kuh-04711-a-b");
const QString kNetwork = QStringLiteral("HofmeiersbergWeideNordostStall-1");
// Two presets named as the vet named them on the unit.
const QString kPreset = QStringLiteral("drmuellerrinderpraxisa");

const QString kPatients = QStringLiteral("/home/root/veltrin_data/Patients");


QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Where widget lies on the screen.
QRect onScreenPlace(const QWidget *widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// The widgets of window drawn beyond its left or right edge, where the
// window cuts them off (or, were the window wider, the screen).
QStringList cutAtTheSides(const QWidget *window)
{
    const QRect room = onScreenPlace(window);
    QStringList cut;
    for (const QWidget *widget : window->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(window) || widget->width() <= 0 || widget->isWindow())
            continue;
        const QRect place = onScreenPlace(widget);
        if (place.left() < room.left() || place.right() > room.right()) {
            const auto *label = qobject_cast<const QLabel *>(widget);
            cut << QStringLiteral("%1 \"%2\" at %3")
                       .arg(QString::fromLatin1(widget->metaObject()->className()),
                           label ? label->text() : widget->objectName(), describe(place));
        }
    }
    return cut;
}

// Why the text widget shows is not within its place, or nothing: an eliding
// label's shown text within its width, a choice box's within the room it
// writes in, and as many columns on the screen as the text written alone.
QString textNotWithin(QWidget *widget, const QImage &look)
{
    if (const auto *label = qobject_cast<const ElidedLabel *>(widget)) {
        const int width = label->fontMetrics().horizontalAdvance(label->shownText());
        if (width > label->contentsRect().width())
            return QStringLiteral("\"%1\" takes %2 px of %3").arg(label->shownText()).arg(width).arg(label->width());
        return QString();
    }
    if (auto *box = qobject_cast<LeftRightComboBox *>(widget); box && !box->isEditable()) {
        const QString shown = box->shownText(box->currentIndex());
        if (!box->fits(shown))
            return QStringLiteral("\"%1\" is wider than its box").arg(shown);
        return Picture::textCutIn(look, box->textRect(), shown, box->font(), box->palette().color(QPalette::Text));
    }
    return QString();
}

// The value label beside caption in the grid of a preview under window.
QLabel *besideCaption(QWidget *window, const QString &caption)
{
    for (QLabel *label : window->findChildren<QLabel *>()) {
        auto *grid = label->parentWidget() ? qobject_cast<QGridLayout *>(label->parentWidget()->layout()) : nullptr;
        if (label->text() != caption || !grid || grid->indexOf(label) < 0)
            continue;
        int row, column, rows, columns;
        grid->getItemPosition(grid->indexOf(label), &row, &column, &rows, &columns);
        if (column == 0 && grid->itemAtPosition(row, 1))
            return qobject_cast<QLabel *>(grid->itemAtPosition(row, 1)->widget());
    }
    return nullptr;
}

bool writeDevice(const QString &devicePath, const QByteArray &bytes)
{
    const QString host = DeviceRoot::path(devicePath);
    QDir().mkpath(QFileInfo(host).path());
    QFile file(host);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray sheepFile(const QString &clinic, const QString &start, const QString &session)
{
    return QStringLiteral("ZOL Sheep Workflow Results\n%1,%2,%3\n\n").arg(clinic, start, session).toUtf8()
        + "Empty,One,Two,Three,Four,Five,Six,Seven,Eight,Nine,Unclear,Lambs,Total\n1,5,3,0,0,0,0,0,0,0,0,11,9\n";
}

// The slot of the active handler's key named name; -1 when none.
int slotOf(const QString &name)
{
    MenuButtonHandler *handler = bar()->ActiveHandler();
    for (int slot = 0; handler && slot < Veltrin::SoftKeyCount(); ++slot) {
        if (handler->getButtonName(slot) == name)
            return slot;
    }
    return -1;
}

// The soft keys named, pressed one after the other on the keypad; false
// when one is not there.
bool pressSoftKeys(const QStringList &names)
{
    for (const QString &name : names) {
        const int slot = slotOf(name);
        if (slot < 0) {
            qWarning("no key \"%s\"", qPrintable(name));
            return false;
        }
        keypadKey(Qt::Key_F1 + slot);
    }
    return true;
}

} // namespace

class TestStoredNames;
// Shows the which-th (0 or 1) of a dialog's two stored names, from the home
// screen for the first; the dialog, and in shows the widgets that draw the
// name; null when it could not be shown.
using Showing = SmartDialog *(TestStoredNames::*)(int which, QList<QWidget *> &shows);
Q_DECLARE_METATYPE(Showing)

class TestStoredNames : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    std::unique_ptr<sim::WirelessSim> m_radio;

    bool push(S::SettingId id, const QByteArray &value) { return m_unit.pushChange(id, value); }
    bool push(S::SettingId id, const char *value) { return push(id, QByteArray(value)); }
    bool push(S::SettingId id, const QString &value) { return push(id, value.toUtf8()); }

    // What the screen shows of widget once it drew itself again and the
    // screen caught up with it; null when it did not.
    static QImage onScreen(QWidget *widget)
    {
        PaintCount painted;
        widget->installEventFilter(&painted);
        widget->update();
        const bool drawn = QTest::qWaitFor([&] { return painted.count > 0; }, kScreenWaitMs);
        widget->removeEventFilter(&painted);
        if (!drawn || !settleScreen())
            return QImage();
        return VeltrinFbScreen::primary()->image().copy(onScreenPlace(widget));
    }

    // ---- The dialogs, each showing its two names ----

    // Two sheep sessions of the longest names, from one start, of two
    // companies of the longest names: the Patient key opens the sheep
    // dialog, Down goes to Sessions, Right steps to each.
    SmartDialog *sheepSessions(int which, QList<QWidget *> &shows)
    {
        if (which == 0) {
            const QString start = QStringLiteral("2026Mar05_14.30");
            for (const QChar last : {u'F', u'2'}) {
                const QString session = lastChanged(kSession, last);
                if (!writeDevice(kPatients + u'/' + StoredFiles::patientFolderName(session) + u'/' + start
                            + QStringLiteral("/Sheep.csv"),
                        sheepFile(lastChanged(kCompany, last == u'F' ? u'A' : u'B'), start, session)))
                    return nullptr;
            }
            if (!switchWorkflow(m_unit, "Sheep"))
                return nullptr;
            keypadKey(KeyContainer::Key_Patient);
        }
        auto *dialog = qobject_cast<SmartDialog *>(bar()->ActiveHandler());
        auto *sessions = dialog ? qobject_cast<ComboBoxField *>(dialog->field(QStringLiteral("Sessions"))) : nullptr;
        if (!sessions || (which == 0 && !focusOnKeypad(sessions->comboBox(), dialog->fieldCount() + 3)))
            return nullptr;
        keypadKey(Qt::Key_Right);
        if (sessions->comboBox()->currentIndex() != which + 1)
            return nullptr;
        shows << sessions->comboBox();
        for (const QString &caption : {QStringLiteral("Session"), QStringLiteral("Company")})
            shows << besideCaption(dialog->dialogWindow(), caption);
        return dialog;
    }

    // A repro or carcass merit session of the longest name, then another
    // alike but in its last letter: the workflow's key opens its dialog
    // each time with the session in its first row.
    SmartDialog *scanSession(const QByteArray &workflow, int key, int which, QList<QWidget *> &shows)
    {
        bar()->DeleteHandlers<SmartDialog>();
        drainDeletes();
        const QString session = which == 0 ? kSession : lastChanged(kSession, u'2');
        // No counts required, none missing: the next animal comes without a
        // question.
        for (const S::SettingId count :
            {S::CARCASS_MERIT_REQUIRED_R_NUMBER, S::CARCASS_MERIT_REQUIRED_U_NUMBER, S::CARCASS_MERIT_REQUIRED_P_NUMBER,
                S::CARCASS_MERIT_R_NUMBER, S::CARCASS_MERIT_U_NUMBER, S::CARCASS_MERIT_P_NUMBER}) {
            if (!push(count, "0"))
                return nullptr;
        }
        if (!switchWorkflow(m_unit, workflow) || !push(S::CARCASS_SCAN_SESSION, session))
            return nullptr;
        keypadKey(key);
        auto *dialog = qobject_cast<SmartDialog *>(bar()->ActiveHandler());
        auto *field = dialog ? qobject_cast<LineEditField *>(dialog->field(QStringLiteral("Scan Session"))) : nullptr;
        if (!field || field->value() != session)
            return nullptr;
        shows << field->lineEdit();
        return dialog;
    }
    SmartDialog *reproSession(int which, QList<QWidget *> &shows)
    {
        return scanSession("Repro", KeyContainer::Key_Patient, which, shows);
    }
    SmartDialog *carcassSession(int which, QList<QWidget *> &shows)
    {
        return scanSession("Carcass", Qt::Key_N, which, shows);
    }

    // Two presets alike but in their last letter: Super, Setup, User opens
    // the users dialog; Down goes to the default user, Right steps from the
    // one to the other.
    SmartDialog *usersDefault(int which, QList<QWidget *> &shows)
    {
        if (which == 0) {
            if (!push(S::PRESET_0, kPreset) || !push(S::PRESET_1, lastChanged(kPreset, u'b'))
                || !push(S::DEFAULT_USER, "0"))
                return nullptr;
            keypadKey(KeyContainer::Key_Super);
            if (!pressSoftKeys({QStringLiteral("Setup"), QStringLiteral("User")}))
                return nullptr;
        }
        auto *dialog = qobject_cast<SmartDialog *>(bar()->ActiveHandler());
        auto *users = dialog ? qobject_cast<ComboBoxField *>(dialog->field(QStringLiteral("Default"))) : nullptr;
        if (!users)
            return nullptr;
        if (which == 0 && !focusOnKeypad(users->comboBox(), dialog->fieldCount() + 3))
            return nullptr;
        if (which == 1)
            keypadKey(Qt::Key_Right);
        if (users->comboBox()->currentIndex() != which)
            return nullptr;
        shows << users->comboBox();
        return dialog;
    }

    // The current user's preset, then another alike but in its last
    // letter: Super, Setup, System, Reset opens the reset dialog, whose
    // first row names the user each time.
    SmartDialog *resetUser(int which, QList<QWidget *> &shows)
    {
        bar()->DeleteHandlers<SmartDialog>();
        drainDeletes();
        if (!push(S::PRESET_0, kPreset) || !push(S::PRESET_1, lastChanged(kPreset, u'b'))
            || !push(S::CURRENT_USER, QByteArray::number(which)))
            return nullptr;
        if (which == 0) {
            keypadKey(KeyContainer::Key_Super);
            if (!pressSoftKeys({QStringLiteral("Setup"), QStringLiteral("System")}))
                return nullptr;
        }
        if (!pressSoftKeys({QStringLiteral("Reset")}))
            return nullptr;
        auto *dialog = qobject_cast<SmartDialog *>(bar()->ActiveHandler());
        auto *reset = dialog ? qobject_cast<ButtonField *>(dialog->field(0)) : nullptr;
        if (!reset || reset->buttons().isEmpty())
            return nullptr;
        shows << reset->buttons().first();
        return dialog;
    }

    // Two networks of the longest names alike but in their last letter:
    // Super, Setup, Wifi opens the dialog; Right switches WiFi on, Down goes
    // to the networks, Right steps to each once the scan lists them.
    SmartDialog *wifiNetworks(int which, QList<QWidget *> &shows)
    {
        const QString ssid = which == 0 ? kNetwork : lastChanged(kNetwork, u'2');
        if (which == 0) {
            keypadKey(KeyContainer::Key_Super);
            if (!pressSoftKeys({QStringLiteral("Setup"), QStringLiteral("Wifi")}))
                return nullptr;
        }
        auto *dialog = qobject_cast<WifiDialog *>(bar()->ActiveHandler());
        if (!dialog)
            return nullptr;
        LeftRightComboBox *combo = dialog->networks()->comboBox();
        if (which == 0) {
            if (!QTest::qWaitFor([&] { return dialog->dialogWindow()->isActiveWindow(); }))
                return nullptr;
            keypadKey(Qt::Key_Right); // Off to WiFi
            if (!QTest::qWaitFor([&] { return WifiSettings::Instance()->wifiMode() == WIFI_STANDARD; }, 15000)
                || !QTest::qWaitFor(
                    [&] { return combo->findText(kNetwork) > 0 && combo->findText(lastChanged(kNetwork, u'2')) > 0; },
                    10000)
                || !wifiManagerCaughtUp() || !QTest::qWaitFor([&] { return !bar()->Find<ProcessingDialog>(); }, 60000))
                return nullptr;
            keypadKey(Qt::Key_Down);
            if (QApplication::focusWidget() != combo && QApplication::focusWidget() != combo->lineEdit())
                return nullptr;
        }
        for (int i = 0; i < combo->count() && combo->currentText() != ssid; ++i)
            keypadKey(Qt::Key_Right);
        if (combo->currentText() != ssid)
            return nullptr;
        shows << combo;
        return dialog;
    }

    // Two patients of the longest names, owners and IDs, alike but in
    // their last letters, each current in turn: the Patient key opens the
    // search with the current patient's texts in its first rows.
    static QList<int> twoPatients(const QString &name = kName)
    {
        QList<int> keys;
        for (const QChar last : {u'a', u'b'}) {
            PatientInsert row(lastChanged(name, last), lastChanged(kOwner, last), lastChanged(kId, last),
                QStringLiteral("Bovine"), QStringLiteral("03/01/22"), QString(), QStringLiteral("F"),
                QStringLiteral("N"), QStringLiteral("500"));
            if (row.hasError())
                return {};
            keys << row.idKey();
        }
        return keys;
    }
    SmartDialog *patientSearch(int which, QList<QWidget *> &shows)
    {
        bar()->DeleteHandlers<SmartDialog>();
        drainDeletes();
        const QList<int> keys = which == 0 ? twoPatients() : m_keys;
        m_keys = keys;
        if (keys.size() != 2 || !BasePatientDialog::setPatientAttributes(keys.at(which)))
            return nullptr;
        keypadKey(KeyContainer::Key_Patient);
        auto *dialog = dynamic_cast<PatientDialog *>(bar()->ActiveHandler());
        if (!dialog)
            return nullptr;
        for (LineEditField *field : {dialog->patientField(), dialog->ownerField(), dialog->idField()})
            shows << field->lineEdit();
        return dialog;
    }
    // The same patients, each edited in turn: Patient, then Edit.
    SmartDialog *patientEdit(int which, QList<QWidget *> &shows)
    {
        QList<QWidget *> searched;
        auto *search = dynamic_cast<PatientDialog *>(patientSearch(which, searched));
        if (!search)
            return nullptr;
        keypadKey(Qt::Key_F1 + search->editIndex());
        auto *dialog = dynamic_cast<EditPatientDialog *>(bar()->ActiveHandler());
        if (!dialog)
            return nullptr;
        for (LineEditField *field : {dialog->patientField(), dialog->ownerField(), dialog->idField()})
            shows << field->lineEdit();
        return dialog;
    }
    // The same patients, each given files in turn: Patient, Down to the
    // list, Right to the patient, Down to Add Files, Select: the dialog's
    // title names the patient.
    SmartDialog *addDataToPatient(int which, QList<QWidget *> &shows) { return addDataTo(kName, which, shows); }
    // The same with names of the widest letters: the title keeps within
    // the screen.
    SmartDialog *addDataToWideNamed(int which, QList<QWidget *> &shows)
    {
        return addDataTo(QString(64, u'w'), which, shows);
    }
    SmartDialog *addDataTo(const QString &name, int which, QList<QWidget *> &shows)
    {
        bar()->DeleteHandlers<SmartDialog>();
        drainDeletes();
        PatientDialog::ClearPatient();
        if (which == 0)
            m_keys = twoPatients(name);
        if (m_keys.size() != 2)
            return nullptr;
        keypadKey(KeyContainer::Key_Patient);
        auto *search = dynamic_cast<PatientDialog *>(bar()->ActiveHandler());
        if (!search || !focusOnKeypad(search->patientList()->view(), search->fieldCount() + 3))
            return nullptr;
        PatientListField *list = search->patientList();
        for (int i = 0; i < 4 && list->currentKey() != m_keys.at(which); ++i)
            keypadKey(Qt::Key_Right);
        QPushButton *addFiles = search->addFilesButton()->buttons().first();
        if (list->currentKey() != m_keys.at(which) || !focusOnKeypad(addFiles, search->fieldCount() + 3))
            return nullptr;
        keypadKey(KeyContainer::Key_Select);
        auto *dialog = qobject_cast<SmartDialog *>(bar()->ActiveHandler());
        if (!dialog || dialog == search)
            return nullptr;
        // The title: the first label of the window, above its rows.
        for (QLabel *label : dialog->dialogWindow()->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
            shows << label;
        return shows.isEmpty() ? nullptr : dialog;
    }

    // The clinic's name, of the longest, then another alike but in its last
    // letter: Super, Options, Misc opens the options with it in its first
    // row.
    SmartDialog *clinicName(int which, QList<QWidget *> &shows)
    {
        bar()->DeleteHandlers<SmartDialog>();
        drainDeletes();
        if (!push(S::CLINIC_NAME, which == 0 ? kCompany : lastChanged(kCompany, u'B')))
            return nullptr;
        if (which == 0) {
            keypadKey(KeyContainer::Key_Super);
            if (!pressSoftKeys({QStringLiteral("Options")}))
                return nullptr;
        }
        if (!pressSoftKeys({QStringLiteral("Misc")}))
            return nullptr;
        auto *dialog = qobject_cast<SmartDialog *>(bar()->ActiveHandler());
        auto *field = dialog ? qobject_cast<LineEditField *>(dialog->field(QStringLiteral("Clinic Name"))) : nullptr;
        if (!field)
            return nullptr;
        shows << field->lineEdit();
        return dialog;
    }

    QList<int> m_keys;

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("VELTRIN_WIFI_TIME_PERCENT", "20");
        QVERIFY(m_unit.start());
        QVERIFY(VeltrinFbScreen::primary());
        QCOMPARE(kSession.size(), 64);
        QCOMPARE(kCompany.size(), 64);
        QCOMPARE(kName.size(), 64);
        QCOMPARE(kOwner.size(), 64);
        QCOMPARE(kId.size(), 64);
        QCOMPARE(kNetwork.toUtf8().size(), 32);
        QVERIFY(QDir().mkpath(DeviceRoot::path(QStringLiteral("/home/root"))));
        QVERIFY(QDir().mkpath(DeviceRoot::path(SaveFileDialog::rootDir() + QStringLiteral("/Unassigned"))));
        m_radio = std::make_unique<sim::WirelessSim>(DeviceRoot::root());
        QVERIFY(m_radio->install());
        for (const QChar last : {u'1', u'2'})
            QVERIFY(m_radio->addNetwork(lastChanged(kNetwork, last), true, 70, QStringLiteral("stall-pass-1")));
        PatientDatabase::Instance();
        QVERIFY(startMainWindow());
    }

    void init()
    {
        PatientDatabase::Recreate();
        PatientDialog::ClearPatient();
        QVERIFY(switchWorkflow(m_unit, ""));
        QVERIFY(push(S::CARCASS_SCAN_SESSION, ""));
        QVERIFY(push(S::PATIENT_DIRECTORY, ""));
        QVERIFY(push(S::FULLSCREEN, "0"));
        QVERIFY(push(S::CURRENT_USER, "0"));
        QVERIFY(push(S::PRESET_0, "User1"));
        QVERIFY(push(S::PRESET_1, "User2"));
    }

    void cleanup()
    {
        backToHomeMenu();
        QMetaObject::invokeMethod(
            WifiSettings::Instance(), "enableWireless", Qt::QueuedConnection, Q_ARG(WIFI_MODES, WIFI_OFF));
        QVERIFY(QTest::qWaitFor([&] { return WifiSettings::Instance()->wifiMode() == WIFI_OFF; }, 15000));
        QVERIFY(wifiManagerCaughtUp());
        QVERIFY(push(S::WIFI_ENABLED, "Off"));
        QDir(DeviceRoot::path(kPatients)).removeRecursively();
        PatientDialog::ClearPatient();
    }

    // Each dialog that shows a stored name, with two of the longest names
    // alike but at their ends, one after the other: the dialog's frame and
    // every widget in it stay on the screen, each widget that shows the name
    // draws the two differently, and each text shown is within its place.
    void dialogsShowLongStoredNamesApart_data()
    {
        QTest::addColumn<Showing>("show");
        QTest::addColumn<QString>("picture");
        QTest::newRow("sheep sessions") << &TestStoredNames::sheepSessions << "sheep-dialog-long-sessions";
        QTest::newRow("repro session") << &TestStoredNames::reproSession << "repro-dialog-long-session";
        QTest::newRow("carcass merit session") << &TestStoredNames::carcassSession << "carcass-dialog-long-session";
        QTest::newRow("users, the default user") << &TestStoredNames::usersDefault << "users-dialog-long-presets";
        QTest::newRow("reset, the user's preset") << &TestStoredNames::resetUser << "reset-dialog-long-preset";
        QTest::newRow("wifi networks") << &TestStoredNames::wifiNetworks << "wifi-dialog-long-networks";
        QTest::newRow("patient search, the current patient")
            << &TestStoredNames::patientSearch << "patient-search-long-names";
        QTest::newRow("patient edit") << &TestStoredNames::patientEdit << "patient-edit-long-names";
        QTest::newRow("add data to patient") << &TestStoredNames::addDataToPatient << "add-to-patient-long-name";
        QTest::newRow("add data to patient, the widest letters")
            << &TestStoredNames::addDataToWideNamed << "add-to-patient-wide-name";
        QTest::newRow("misc options, the clinic") << &TestStoredNames::clinicName << "misc-options-long-clinic";
    }
    void dialogsShowLongStoredNamesApart()
    {
        QFETCH(Showing, show);
        QFETCH(QString, picture);
        const QRect screen = VeltrinFbScreen::primary()->geometry();
        QList<QList<QImage>> looks;
        for (int which = 0; which < 2; ++which) {
            QList<QWidget *> shows;
            SmartDialog *dialog = (this->*show)(which, shows);
            QVERIFY2(dialog, qPrintable(QStringLiteral("name %1 not shown").arg(which)));
            QVERIFY(!shows.isEmpty() && !shows.contains(nullptr));
            MyDialog *window = dialog->dialogWindow();
            QVERIFY2(screen.contains(window->frameGeometry()),
                qPrintable(QStringLiteral("the dialog at %1 leaves the screen %2")
                               .arg(describe(window->frameGeometry()), describe(screen))));
            const QStringList cut = cutAtTheSides(window);
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
            QList<QImage> images;
            for (QWidget *widget : std::as_const(shows)) {
                const QImage look = onScreen(widget);
                QVERIFY(!look.isNull());
                const QString notWithin = textNotWithin(widget, look);
                QVERIFY2(notWithin.isEmpty(), qPrintable(notWithin));
                images << look;
            }
            looks << images;
            if (which == 1)
                QVERIFY(savePicture(VeltrinFbScreen::primary()->image(), QStringLiteral(SCREENS_DIR), picture));
        }
        QCOMPARE(looks.first().size(), looks.last().size());
        for (qsizetype i = 0; i < looks.first().size(); ++i)
            QVERIFY2(looks.first().at(i) != looks.last().at(i),
                qPrintable(QStringLiteral("the two names look the same in widget %1").arg(i)));
    }

    // Two patients of the longest names, owners and IDs, alike but in their
    // last letters: Review, then Search, lists them in the review's patient
    // search. Each column draws the two rows differently, each text within
    // its cell, and the dialog stays on the screen.
    void theReviewsPatientListTellsPatientsApart()
    {
        const QList<int> keys = twoPatients();
        QCOMPARE(keys.size(), 2);
        keypadKey(KeyContainer::Key_Review);
        QVERIFY(pressSoftKeys({QStringLiteral("Search")}));
        auto *dialog = dynamic_cast<ReviewDialog *>(bar()->ActiveHandler());
        QVERIFY(dialog);
        QVERIFY(dialog->patientTree());
        QTreeWidget *tree = dialog->patientTree()->tree();
        QVERIFY(tree);
        QList<QTreeWidgetItem *> rows;
        for (const int key : keys) {
            const QList<QTreeWidgetItem *> found = tree->findItems(QString::number(key), Qt::MatchExactly, 0);
            QCOMPARE(found.size(), 1);
            rows << found.first();
        }
        QVERIFY(VeltrinFbScreen::primary()->geometry().contains(dialog->dialogWindow()->frameGeometry()));
        const QImage view = onScreen(tree->viewport());
        QVERIFY(!view.isNull());
        QVERIFY(savePicture(VeltrinFbScreen::primary()->image(), QStringLiteral(SCREENS_DIR),
            QStringLiteral("review-patients-long-names")));
        // Patient, owner, ID.
        for (const int column : {1, 2, 3}) {
            QList<QImage> cells;
            for (QTreeWidgetItem *row : std::as_const(rows)) {
                const QRect cell = tree->visualItemRect(row).intersected(QRect(
                    tree->header()->sectionViewportPosition(column), 0, tree->header()->sectionSize(column), 100000));
                QVERIFY(!cell.isEmpty());
                cells << view.copy(cell);
            }
            QVERIFY2(
                cells.first() != cells.last(), qPrintable(QStringLiteral("column %1 draws the two alike").arg(column)));
            const auto *delegate = qobject_cast<FittedItemDelegate *>(tree->itemDelegate());
            QVERIFY(delegate);
            // Each shown text drawn whole where the style writes it.
            for (int i = 0; i < rows.size(); ++i) {
                const QModelIndex index = tree->model()->index(tree->indexOfTopLevelItem(rows.at(i)), column);
                const QString shown = delegate->shownText(index, tree);
                const QColor ink = tree->palette().color(
                    tree->selectionModel()->isSelected(index) ? QPalette::HighlightedText : QPalette::Text);
                const QString cut = Picture::textCutIn(view, delegate->textRect(index, tree), shown, tree->font(), ink);
                QVERIFY2(cut.isEmpty(), qPrintable(cut));
            }
        }
    }

    // Two presets of long names alike but in their last letter, each made
    // the current user on the keypad (User, then the preset's key): the
    // side bar's user reads differently for each, within the bar.
    void theSideBarTellsThePresetsApart()
    {
        QVERIFY(push(S::PRESET_0, kPreset));
        QVERIFY(push(S::PRESET_1, lastChanged(kPreset, u'b')));
        auto *user = SideBar::Instance()->findChild<ElidedLabel *>(QStringLiteral("userName"));
        QVERIFY(user);
        QVERIFY(pressSoftKeys({QStringLiteral("User")}));
        QList<QImage> looks;
        QStringList shown;
        for (int preset = 0; preset < 2; ++preset) {
            keypadKey(Qt::Key_F1 + preset);
            QTRY_COMPARE(Settings::value(S::CURRENT_USER).toInt(), preset);
            QTRY_COMPARE(user->text(), preset == 0 ? kPreset : lastChanged(kPreset, u'b'));
            const QImage look = onScreen(user);
            QVERIFY(!look.isNull());
            const QString notWithin = textNotWithin(user, look);
            QVERIFY2(notWithin.isEmpty(), qPrintable(notWithin));
            QVERIFY(SideBar::Instance()->rect().contains(user->geometry()));
            looks << look;
            shown << user->shownText();
        }
        QVERIFY(savePicture(
            VeltrinFbScreen::primary()->image(), QStringLiteral(SCREENS_DIR), QStringLiteral("side-bar-long-presets")));
        QVERIFY2(shown.first() != shown.last(), qPrintable(shown.join(QStringLiteral(" and "))));
        QVERIFY2(looks.first() != looks.last(), "the two presets look the same in the side bar");
    }
};

VELTRIN_MODEL_SCREEN_TEST_MAIN(TestStoredNames, VeltrinApplication)

#include "tst_storednames.moc"
