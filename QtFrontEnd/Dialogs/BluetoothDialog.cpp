/*
 * Runs the Bluetooth page, which manages two connections, one to a remote and one to an RFID
 * reader. Buttons send requests to the BT_MgrIf instance, and its signals bring back found
 * devices, connections, disconnections and battery levels, from which the handlers update the
 * page. Connection flags and the current target live at file level, so they survive the page and
 * are shared with the progress poll. A remote's type is derived from its list text or the stored
 * setting; applyRemoteType() then brings the key page, the setting and the daemon into line.
 */
#include "BluetoothDialog.h"

#include "BT_MgrIf.h"
#include "BluetoothStatus.h"
#include "ButtonField.h"
#include "ComboBoxField.h"
#include "CpfLog.h"
#include "EnumField.h"
#include "LeftRightComboBox.h"
#include "MessageDialog.h"
#include "ProcessingDialog.h"
#include "Settings.h"
#include "StackedDialogField.h"
#include "StaticTextField.h"
#include "bluetooth/BluetoothDeviceReport.h"
#include "bluetooth/BluetoothRemote.h"
#include "bluetooth/DataInputDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

using S = Cfg_Settings;

namespace {
// Two dialog columns of the button and status rows: (minimum width,
// stretch) each, ended by a zero width.
int kColumns[] = {110, 0, 250, 1, 0};

const char kConnectedStyle[] = "QLabel { background-color : green; color : black; }";
const char kDisconnectedStyle[] = "QLabel { background-color : red; color : black; }";

constexpr int kBatteryPollMs = 60000;
constexpr unsigned kConnectPollMs = 200;
// The time an attempt is given: the counter advances 100 per poll, so the
// attempt ends after 50 polls.
constexpr unsigned kConnectCreditMs = 5000;

// The state of the daemon's slots as this process saw it, kept while no page
// is open: which slot the running scan or connection is for, the time
// credited to the running attempt, and the two connections.
bool s_targetRemote = true;
// Reset by startConnectProgress() and advanced by btConnectProgress(); it counts credited time,
// not clock time.
int s_pollCounter = 0;
bool s_remoteConnected = false;
bool s_readerConnected = false;

BT_MgrIf *daemon()
{
    return BT_MgrIf::Instance();
}

QPushButton *button(ButtonField *field)
{
    // Gives null rather than failing when the field has no button.
    return field->buttons().value(0);
}

void showStatus(StaticTextField *field, const QString &text, bool connected)
{
    field->textLabel()->setText(text);
    field->textLabel()->setStyleSheet(QLatin1String(connected ? kConnectedStyle : kDisconnectedStyle));
}

ComboBoxField *deviceList(const QString &label)
{
    auto *list = new ComboBoxField(S::INVALID, S::INVALID, label, {}, true);
    list->comboBox()->setMinimumSize(250, 18);
    return list;
}

// The identifier of the chosen entry: the one it carries, or, for an entry
// without one, its text after the label's " : ".
QString chosenIdentifier(ComboBoxField *list)
{
    const QString carried = list->comboBox()->currentData().toString();
    if (!carried.isEmpty())
        return carried;
    const QString text = list->value();
    // The separator includes its blanks, so colons inside the identifier do no harm: "Pad : 12:34"
    // splits at index 3 and yields "12:34".
    const int separator = text.indexOf(QLatin1String(" : "));
    return (separator < 0 ? text : text.mid(separator + 3)).trimmed();
}

// A progress dialog over the page: time-out mode over length ms without a
// poll function, else polled every length ms.
ProcessingDialog *installProgress(const char *title, unsigned length, ProcessingDialog::PollFunction poll)
{
    // The pointer is returned so that startConnectProgress() can wait for the dialog's
    // destruction.
    auto *dialog = new ProcessingDialog(title, length, poll, false, QString());
    dialog->Install(-1, true);
    return dialog;
}
} // namespace

// Poll function of the connect dialog. It reports 100 both when the connection stands and when the
// credit is used up, so the outcome is not told here but by checkBtConnectionSucceeded(). The 25th
// poll without a connection gives 2500 * 100 / 5000 = 50, and the 50th gives 100.
Cpf_Status btConnectProgress(int &percent)
{
    s_pollCounter += 100;
    const bool connected = s_targetRemote ? s_remoteConnected : s_readerConnected;
    percent = connected ? 100 : int(unsigned(s_pollCounter) * 100u / kConnectCreditMs);
    return CPF_OK;
}

// Answers from the file-level flag, so it needs no open page. The flag is written by the enable,
// connection and disconnection handlers.
bool BluetoothDialog::remoteConnected()
{
    return s_remoteConnected;
}

bool BluetoothDialog::readerConnected()
{
    return s_readerConnected;
}

BluetoothDialog::BluetoothDialog()
    : SmartDialog(QStringLiteral("Bluetooth"), DialogField::OPAQUE, false, true), m_batteryTimer(new QTimer(this))
{
    m_enabledField = AddField(new EnumField(S::BT_ENABLED, QStringLiteral("Bluetooth:"), DialogField::offOn()));

    // The order of the add() calls fixes the page numbers: 0 is the row while disconnected, 1
    // while connected. The other three button rows keep the same scheme, and showRemoteConnected()
    // and showReaderConnected() rely on it.
    m_remoteStatusRow = AddField(new StackedDialogField(kColumns));
    m_scanRemotes = new ButtonField({QStringLiteral("Scan for Remotes")}, false);
    m_remoteStatus = new StaticTextField(QStringLiteral("Status:"), QStringLiteral("Disconnected\n"));
    m_remoteStatusRow->add(m_scanRemotes);
    m_remoteStatusRow->add(m_remoteStatus);

    m_remotes = AddField(deviceList(QStringLiteral("Remotes:")));

    m_remoteConnectRow = AddField(new StackedDialogField(kColumns));
    m_connectRemote = new ButtonField({QStringLiteral("Connect Remote")}, false);
    m_disconnectRemote = new ButtonField({QStringLiteral("Disconnect Remote")}, false);
    m_remoteConnectRow->add(m_connectRemote);
    m_remoteConnectRow->add(m_disconnectRemote);

    m_readerStatusRow = AddField(new StackedDialogField(kColumns));
    m_scanReaders = new ButtonField({QStringLiteral("Scan for RFID Readers")}, false);
    m_readerStatus = new StaticTextField(QStringLiteral("Status"), QStringLiteral("Disconnected\n"));
    m_readerStatusRow->add(m_scanReaders);
    m_readerStatusRow->add(m_readerStatus);

    m_readers = AddField(deviceList(QStringLiteral("RFID Devices:")));

    m_readerConnectRow = AddField(new StackedDialogField(kColumns));
    m_connectReader = new ButtonField({QStringLiteral("Connect RFID")}, false);
    m_disconnectReader = new ButtonField({QStringLiteral("Disconnect RFID")}, false);
    m_readerConnectRow->add(m_connectReader);
    m_readerConnectRow->add(m_disconnectReader);

    m_keyPages = AddField(new StackedDialogField(nullptr));

    // Nothing can be scanned or connected yet: the scan buttons wait for handleBluetoothStatus(),
    // the lists for a found device and the connect buttons for a change in their list. The
    // disconnect buttons are left out because their page is displayed only while connected.
    for (DialogField *field : std::initializer_list<DialogField *>{
             m_scanRemotes, m_scanReaders, m_connectRemote, m_connectReader, m_remotes, m_readers})
        field->setEnabled(false);

    connect(button(m_scanRemotes), &QPushButton::clicked, this, &BluetoothDialog::scanForRemotes);
    // The field relays every change of the list's current entry with its
    // text, the list's own signal included, so one connection serves both.
    connect(
        m_remotes, qOverload<QString>(&ComboBoxField::valueChanged), this, &BluetoothDialog::handleBluetoothSelection);
    connect(button(m_connectRemote), &QPushButton::clicked, this, &BluetoothDialog::connectLeRemote);
    connect(button(m_disconnectRemote), &QPushButton::clicked, this, &BluetoothDialog::disconnectLeRemote);
    connect(button(m_scanReaders), &QPushButton::clicked, this, &BluetoothDialog::scanForRfidReaders);
    connect(m_readers, qOverload<QString>(&ComboBoxField::valueChanged), this,
        &BluetoothDialog::handleBluetoothRfidSelection);
    connect(button(m_connectReader), &QPushButton::clicked, this, &BluetoothDialog::connectRfidReader);
    connect(button(m_disconnectReader), &QPushButton::clicked, this, &BluetoothDialog::disconnectRfidReader);

    // The daemon interface outlives this page; Qt drops these connections when the page, their
    // receiver, is destroyed.
    BT_MgrIf *client = daemon();
    connect(client, &BT_MgrIf::newDevice, this, &BluetoothDialog::handleNewBluetoothAddress);
    connect(client, &BT_MgrIf::Connect, this, &BluetoothDialog::handleBluetoothConnection);
    connect(client, &BT_MgrIf::Disconnect, this, &BluetoothDialog::handleBluetoothDisconnection);
    connect(client, &BT_MgrIf::PINCodeRequest, this, &BluetoothDialog::handlePinCodeRequest);
    connect(client, &BT_MgrIf::newStatus, this, &BluetoothDialog::handleBluetoothStatus);
    connect(client, &BT_MgrIf::BatteryLevel, this, &BluetoothDialog::updateBatteryLevel);
    connect(m_batteryTimer, &QTimer::timeout, this, &BluetoothDialog::requestBatteryLevel);

    // The pages must exist before the next call, which displays the default page that
    // buildKeyMappingPages() determines.
    buildKeyMappingPages();
    updateKeyMappingPage(nullptr);

    // Connected only now, so that loading the switch's value switches
    // nothing.
    connect(m_enabledField, &EnumField::valueChanged, this, &BluetoothDialog::handleBluetoothEnabled);
    // Comes last so that whatever this brings finds the handlers connected and the key pages
    // built.
    client->publishStatus();
}

BluetoothDialog::~BluetoothDialog() = default;

// The rows whose page 0 means disconnected. The key pages are left out, since their page number
// stands for a remote.
QList<StackedDialogField *> BluetoothDialog::buttonStacks() const
{
    return {m_remoteStatusRow, m_remoteConnectRow, m_readerStatusRow, m_readerConnectRow};
}

// Creates one key page per kind of remote. A remote's index in m_remoteFields must equal its page
// number in m_keyPages, because updateKeyMappingPage() uses the one as the other, so both are
// filled in the same loop.
void BluetoothDialog::buildKeyMappingPages()
{
    for (BluetoothRemote *remote : std::initializer_list<BluetoothRemote *>{
             new ZolBluetoothRemote, new GiSmartBluetoothRemote, new BluetoothRemote}) {
        m_remoteFields.append(remote);
        m_keyPages->add(remote);
    }
    // The plain BluetoothRemote is the last of the three, which makes page 2 the default. A new
    // kind of remote has to go before it.
    m_defaultPage = int(m_remoteFields.size()) - 1;
}

// Displays the page of the given remote and makes it current. With null, or a remote that is not
// in the list, the default page appears but no remote is current, so key presses and battery
// levels are not passed to that page.
void BluetoothDialog::updateKeyMappingPage(BluetoothRemote *remote)
{
    const int page = remote ? int(m_remoteFields.indexOf(remote)) : -1;
    if (page < 0) {
        m_currentRemote = nullptr;
        m_keyPages->display(m_defaultPage);
        return;
    }
    m_currentRemote = remote;
    m_keyPages->display(page);
    // The page may have been hidden when the connection changed, so it is brought up to date on
    // display.
    remote->setConnected(s_remoteConnected);
}

// Accepts both a list label and a stored type, since it compares only the beginning and ignores
// case. The first match in page order wins, and null means that none fits.
BluetoothRemote *BluetoothDialog::findRemoteForValue(const QString &value) const
{
    const QString wanted = value.trimmed().toLower();
    for (BluetoothRemote *remote : m_remoteFields) {
        const QString name = remote->getRemoteName().toLower();
        const QString type = remote->getRemoteType().toLower();
        // The checks for empty strings are needed because every text starts with an empty one; a
        // remote without a name would otherwise match anything.
        if ((!name.isEmpty() && wanted.startsWith(name)) || (!type.isEmpty() && wanted.startsWith(type)))
            return remote;
    }
    return nullptr;
}

QString BluetoothDialog::findRemoteTypeFromLabel(const QString &label) const
{
    // Only the part before the first colon is judged. "Pad : 12:34" gives "Pad " with its trailing
    // blank, and a label without a colon is used whole.
    const QString name = label.section(QLatin1Char(':'), 0, 0);
    for (BluetoothRemote *remote : m_remoteFields) {
        if (remote->checkName(name))
            return remote->getRemoteType();
    }
    return QString();
}

// The common path for a change of remote type. A recognised type is stored in the remote's own
// spelling; an unknown one is stored as given and brings up the default key page.
void BluetoothDialog::applyRemoteType(const QString &type)
{
    BluetoothRemote *remote = findRemoteForValue(type);
    updateKeyMappingPage(remote);
    const QString stored = remote ? remote->getRemoteType() : type;
    Settings::setValue(S::BLUETOOTH_REMOTE_TYPE, stored, Ctl_MsgPayload::APPLY_NORMAL);
    daemon()->updateRemoteType(stored);
}

// Changes the display alone. The callers set s_remoteConnected themselves, at a point that matters
// to them.
void BluetoothDialog::showRemoteConnected(bool connected)
{
    showStatus(m_remoteStatus, connected ? QStringLiteral("Connected.") : QStringLiteral("Disconnected."), connected);
    m_remoteStatusRow->display(connected ? 1 : 0);
    m_remoteConnectRow->display(connected ? 1 : 0);
}

void BluetoothDialog::showReaderConnected(bool connected)
{
    showStatus(m_readerStatus, connected ? QStringLiteral("Connected") : QStringLiteral("Disconnected"), connected);
    m_readerStatusRow->display(connected ? 1 : 0);
    m_readerConnectRow->display(connected ? 1 : 0);
}

void BluetoothDialog::handleBluetoothEnabled(QString value)
{
    // Searching for "on" is enough to tell the two values apart, as "off" does not contain it.
    const bool on = value.toLower().contains(QLatin1String("on"));
    if (on) {
        daemon()->enableBluetooth(true);
        // The scan buttons come alive with the daemon's status.
        installProgress("Initializing Bluetooth drivers ...", 6000, nullptr);
    } else {
        daemon()->enableBluetooth(false);
        for (DialogField *field :
            std::initializer_list<DialogField *>{m_scanRemotes, m_remotes, m_scanReaders, m_readers})
            field->setEnabled(false);
        // The lists are emptied while s_remoteConnected may still be true. Emptying the remotes
        // runs handleBluetoothSelection(), which keeps the stored remote type during a connection
        // but erases it otherwise, so the flags are cleared further down.
        m_remotes->comboBox()->clear();
        m_readers->comboBox()->clear();
        // After the lists: emptying the remotes list enables it again.
        m_connectRemote->setEnabled(false);
        showStatus(m_remoteStatus, QStringLiteral("Disconnected."), false);
        showStatus(m_readerStatus, QStringLiteral("Disconnected"), false);
        for (StackedDialogField *stack : buttonStacks())
            stack->display(0);
        s_remoteConnected = false;
        s_readerConnected = false;
    }
    for (BluetoothRemote *remote : std::as_const(m_remoteFields))
        remote->setEnabled(on);
}

void BluetoothDialog::handleBluetoothStatus(int enabled, int connected)
{
    // A report with both values 0 changes nothing; disabling the buttons is left to
    // handleBluetoothEnabled().
    if (enabled == 0 && connected == 0)
        return;
    m_scanRemotes->setEnabled(true);
    m_scanReaders->setEnabled(true);
}

void BluetoothDialog::scanForRemotes()
{
    // Must be set before the scan starts, because handleNewBluetoothAddress() files each found
    // device by this flag.
    s_targetRemote = true;
    // Emptying a filled list also runs handleBluetoothSelection(); with no remote connected, that
    // erases the stored remote type.
    m_remotes->comboBox()->clear();
    daemon()->startScan(true);
    // There is no poll function, so the dialog runs for its fixed time while found devices are
    // added to the list behind it.
    installProgress("Scanning for Remotes ...", 5000, nullptr);
}

void BluetoothDialog::scanForRfidReaders()
{
    s_targetRemote = false;
    m_readers->comboBox()->clear();
    daemon()->startScan(false);
    installProgress("Scanning for RFID Readers ...", 15000, nullptr);
}

// Adds a found device to the list of the running scan. Text that cannot be read as a report is
// ignored.
void BluetoothDialog::handleNewBluetoothAddress(QString text)
{
    const std::optional<BluetoothDeviceReport> report = BluetoothDeviceReport::read(text);
    if (!report)
        return;
    // Remembered apart from the lists, so that handleBluetoothConnection() can still name a device
    // after its list was emptied.
    m_deviceNames.insert(report->identifier, report->name);

    ComboBoxField *list = s_targetRemote ? m_remotes : m_readers;
    LeftRightComboBox *combo = list->comboBox();
    // A device reported again is found by its identifier and gets its label renewed instead of a
    // second entry.
    int entry = combo->findData(report->identifier, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (entry >= 0) {
        combo->setItemText(entry, report->label);
    } else {
        combo->addItem(report->label, report->identifier);
        entry = combo->count() - 1;
    }
    list->setEnabled(true);

    // A scan empties the list even while a remote is connected. When that remote turns up again,
    // it is selected and its type is taken from the fresh label.
    if (s_targetRemote && s_remoteConnected && report->identifier == m_connectedRemote) {
        combo->setCurrentIndex(entry);
        const QString type = findRemoteTypeFromLabel(report->label);
        if (!type.isEmpty())
            applyRemoteType(type);
    }
}

// Decides the remote type in three steps: from the selected text, then, during a connection, from
// the stored type, and otherwise to none.
void BluetoothDialog::handleBluetoothSelection(QString text)
{
    m_connectRemote->setEnabled(true);
    const QString value = text.isEmpty() ? m_remotes->value() : text;
    if (BluetoothRemote *remote = findRemoteForValue(value)) {
        applyRemoteType(remote->getRemoteType());
        return;
    }
    // While a remote is connected, an unknown or empty text does not count as a new choice. This
    // is what preserves the type when the list is emptied before s_remoteConnected is cleared.
    if (s_remoteConnected) {
        if (BluetoothRemote *remote = findRemoteForValue(Settings::value(S::BLUETOOTH_REMOTE_TYPE).toString())) {
            applyRemoteType(remote->getRemoteType());
            return;
        }
    }
    updateKeyMappingPage(nullptr);
    Settings::setValue(S::BLUETOOTH_REMOTE_TYPE, QString(), Ctl_MsgPayload::APPLY_NORMAL);
    daemon()->updateRemoteType(QString());
}

void BluetoothDialog::handleBluetoothRfidSelection(QString)
{
    m_connectReader->setEnabled(true);
}

// Follows a connect request. The caller must have set s_targetRemote, since both the poll and the
// final check use it to pick the connection flag.
void BluetoothDialog::startConnectProgress()
{
    // Without the reset, a second attempt would start with the credit of the first already spent.
    s_pollCounter = 0;
    ProcessingDialog *dialog = installProgress("Connecting to device ...", kConnectPollMs, btConnectProgress);
    // The result is examined when the dialog is gone, whether it ended early or ran out of time.
    // If the page is destroyed first, the check does not take place.
    connect(dialog, &QObject::destroyed, this, &BluetoothDialog::checkBtConnectionSucceeded);
}

void BluetoothDialog::connectLeRemote()
{
    // The connect button is enabled by each relayed change of the list, even by its emptying, so
    // an empty choice can arrive here.
    if (m_remotes->value().isEmpty()) {
        CPF_LOG(ERROR, "BluetoothDialog") << "current index < 0";
        return;
    }
    s_targetRemote = true;
    // The UTF-8 copy is a temporary that lives until the end of this statement, so the pointer is
    // valid only during the call.
    daemon()->connectDevice(chosenIdentifier(m_remotes).toUtf8().constData(), true);
    startConnectProgress();
}

void BluetoothDialog::connectRfidReader()
{
    if (m_readers->value().isEmpty()) {
        CPF_LOG(ERROR, "BluetoothDialog") << "Current index < 0";
        return;
    }
    s_targetRemote = false;
    daemon()->connectDevice(chosenIdentifier(m_readers).toUtf8().constData(), false);
    startConnectProgress();
}

void BluetoothDialog::checkBtConnectionSucceeded()
{
    // The flag was set by handleBluetoothConnection() if the connection came in while the dialog
    // was up.
    if (s_targetRemote ? s_remoteConnected : s_readerConnected)
        return;
    MessageDialog::createError(QStringLiteral("Failed to connect within the allocated time.\nUnknown Connection Error"),
        QStringLiteral("ERROR!"));
}

void BluetoothDialog::disconnectLeRemote()
{
    if (m_remotes->value().isEmpty()) {
        CPF_LOG(ERROR, "BluetoothDialog") << "No Remote selected, empty text";
        return;
    }
    // Read before the handler below empties the list.
    const QString identifier = chosenIdentifier(m_remotes);
    daemon()->disconnectDevice(identifier.toUtf8().constData(), true);
    // The page is updated at once rather than on the daemon's report. If a report follows, the
    // handler repeats the same end state on an already empty list.
    handleBluetoothDisconnection(identifier, BT_SLOT_REMOTE);
}

void BluetoothDialog::disconnectRfidReader()
{
    if (m_readers->value().isEmpty()) {
        CPF_LOG(ERROR, "BluetoothDialog") << "No RFID selected, empty text";
        return;
    }
    // The page follows the daemon's report of the disconnection.
    daemon()->disconnectDevice(chosenIdentifier(m_readers).toUtf8().constData(), false);
}

// Brings the page to the connected state for either slot; a slot other than the reader's is
// treated as the remote. The list is disabled so that the selection cannot be changed during the
// connection.
void BluetoothDialog::handleBluetoothConnection(QString identifier, int slot)
{
    if (slot == BT_SLOT_RFID_READER) {
        m_readers->setEnabled(false);
        {
            // Blocks the field, not the combo box: the box still updates itself, but the relayed
            // change does not enable the connect button.
            const QSignalBlocker quiet(m_readers);
            m_readers->comboBox()->clear();
            m_readers->comboBox()->addItem(identifier, identifier);
        }
        showReaderConnected(true);
        s_readerConnected = true;
        return;
    }

    showStatus(m_remoteStatus, QStringLiteral("Connected."), true);
    m_remotes->setEnabled(false);
    QString label;
    {
        // The remote's type follows from the connection below, not from the
        // list's passing states while it is rebuilt.
        const QSignalBlocker quiet(m_remotes);
        LeftRightComboBox *combo = m_remotes->comboBox();
        int entry = combo->findData(identifier, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
        // An entry that does not carry the identifier as data is still found if its text equals
        // it.
        if (entry < 0)
            entry = combo->findText(identifier, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (entry >= 0) {
            combo->setCurrentIndex(entry);
            label = combo->itemText(entry);
        } else {
            // The device is not in the list, so the list is rebuilt with it alone. Its name comes
            // from an earlier scan or else from the stored type, giving "Pad : 12:34"; with
            // neither, the identifier stands alone.
            QString name = m_deviceNames.value(identifier);
            if (name.isEmpty())
                name = Settings::value(S::BLUETOOTH_REMOTE_TYPE).toString();
            combo->clear();
            combo->addItem(name.isEmpty() ? identifier : QStringLiteral("%1 : %2").arg(name, identifier), identifier);
            label = identifier;
        }
    }
    showRemoteConnected(true);
    // Set before applyRemoteType() below, because updateKeyMappingPage() hands this flag to the
    // page it displays.
    s_remoteConnected = true;
    m_connectedRemote = identifier;

    QString type = findRemoteTypeFromLabel(label);
    if (type.isEmpty())
        type = Settings::value(S::BLUETOOTH_REMOTE_TYPE).toString();
    // Also determines m_currentRemote, on which the battery polling below depends; for an unknown
    // type it is null and the timer is stopped.
    applyRemoteType(type);

    BluetoothStatus::Instance()->setConnected(1, 1);
    if (m_currentRemote) {
        m_currentRemote->setConnected(true);
        // Replaces a level left from an earlier connection until the daemon reports a new one.
        m_currentRemote->updateBatteryLevel(-1);
        m_batteryTimer->start(kBatteryPollMs);
        // The timer first fires after a full minute, so the first level is requested right away.
        requestBatteryLevel();
    } else {
        m_batteryTimer->stop();
    }
}

void BluetoothDialog::handleBluetoothDisconnection(QString, int slot)
{
    if (slot == BT_SLOT_RFID_READER) {
        m_readers->setEnabled(false);
        m_readers->comboBox()->clear();
        showReaderConnected(false);
        s_readerConnected = false;
        return;
    }
    m_remotes->setEnabled(false);
    // Emptied before s_remoteConnected is cleared, so that handleBluetoothSelection() keeps the
    // stored type and the current key page. With the flag cleared first, it would erase the type
    // and leave no current remote for the steps below.
    m_remotes->comboBox()->clear();
    showRemoteConnected(false);
    s_remoteConnected = false;
    m_connectedRemote.clear();
    if (m_currentRemote) {
        m_currentRemote->setConnected(false);
        m_currentRemote->updateBatteryLevel(-1);
    }
    BluetoothStatus::Instance()->setConnected(0, 0);
    m_batteryTimer->stop();
}

void BluetoothDialog::handlePinCodeRequest(QString)
{
    auto *dialog =
        new DataInputDialog(QStringLiteral("PIN Code Response Requested"), QStringLiteral("Enter PIN Code: "));
    // The dialog is not waited for: the PIN arrives later through this signal.
    connect(dialog, &DataInputDialog::response, this, &BluetoothDialog::handlePinCodeResponse);
    dialog->Install(-1, true);
}

void BluetoothDialog::handlePinCodeResponse(QString pin)
{
    // The PIN goes to the daemon only, never to a log.
    daemon()->respondWithPinCode(pin.toUtf8().constData());
}

// Returns without a level; the answer comes through the BatteryLevel signal to
// updateBatteryLevel().
void BluetoothDialog::requestBatteryLevel()
{
    daemon()->requestBatteryLevel();
}

// A level that arrives while no remote is current is dropped.
void BluetoothDialog::updateBatteryLevel(int level)
{
    if (m_currentRemote)
        m_currentRemote->updateBatteryLevel(level);
}

bool BluetoothDialog::keyPress(int key, int step)
{
    // The current remote's key page sees the key first, and a key it handles does not reach the
    // dialog's own handling. Without a current remote the dialog gets every key.
    if (m_currentRemote && m_currentRemote->handleKeyPress(key))
        return true;
    return SmartDialog::keyPress(key, step);
}
