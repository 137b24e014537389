#include "WifiDialog.h"

#include "ButtonField.h"
#include "ComboBoxField.h"
#include "CpfLog.h"
#include "Cpf_Trace.h"
#include "EnumField.h"
#include "LeftRightComboBox.h"
#include "LineEditField.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "OemConfig.h"
#include "OnscreenKeyboard.h"
#include "ProcessingDialog.h"
#include "Samba.h"
#include "ScreenFrame.h"
#include "Settings.h"
#include "StackedDialogField.h"
#include "StaticTextField.h"

#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

namespace {

using S = Cfg_Settings;

// Two dialog columns: (minimum width, stretch) each, ended by a zero width.
int kColumns[] = {110, 0, 250, 1, 0};

const char kConnected[] = "QLabel { background-color : green; color : black; }";
const char kNotConnected[] = "QLabel { background-color : red; color : black; }";

QString text(S::SettingId id)
{
    return Settings::value(id).toString();
}

void set(S::SettingId id, const QString &value)
{
    Settings::setValue(id, value, Ctl_MsgPayload::APPLY_NORMAL);
}

bool wifiOn()
{
    return text(S::WIFI_ENABLED).toUpper() != QLatin1String("OFF");
}

QIcon lockIcon(bool encrypted)
{
    const QPixmap picture(
        encrypted ? QStringLiteral(":/icons/closedlock.png") : QStringLiteral(":/icons/openlock.png"));
    return QIcon(picture.isNull() ? picture : picture.scaledToWidth(16, Qt::SmoothTransformation));
}

// Whether the on-screen keyboard types into edit now: the typing goes on
// while the focus is on the keyboard's keys.
bool keyboardTypesInto(const QLineEdit *edit)
{
    const OnscreenKeyboard *keyboard = ScreenFrame::onscreenKeyboard();
    return keyboard && keyboard->typesInto(edit);
}

// Secrets show as dots, and in the clear only while the vet types them. The
// first key that types into a secret the dialog put in (a network's stored
// passphrase, shown as dots) replaces it, so that a stored passphrase is never
// shown; letters the vet typed in this visit of the field are never thrown
// away, and the next key types on after them. The visit ends when the vet
// moves to another field; a window that comes over the field (a message, a
// notice that closes by itself) takes the focus but ends no visit, and
// neither does the on-screen keyboard typing into it. Qt's own echo on edit
// ends the typing whenever the field loses the focus, and its next key, an
// arrow among them, then empties the field in the middle of a passphrase; a
// value put in while the vet types would show in the clear.
class SecretEcho : public QObject
{
public:
    explicit SecretEcho(QLineEdit *edit) : QObject(edit), m_edit(edit)
    {
        edit->setEchoMode(QLineEdit::Password);
        edit->installEventFilter(this);
        // A change that is no edit of the vet's (setText) leaves the field
        // unmodified: what it holds now is the dialog's.
        connect(edit, &QLineEdit::textChanged, this, [this] {
            if (!m_edit->isModified()) {
                m_edit->setEchoMode(QLineEdit::Password);
                m_typed = false;
            }
        });
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // The keypad gives every key a text, the arrows' not printable.
            const bool types = key->key() == Qt::Key_Backspace
                || (!key->text().isEmpty() && key->text().front().isPrint()
                    && !key->modifiers().testFlag(Qt::ControlModifier));
            if (types && !m_edit->isReadOnly()) {
                if (m_edit->echoMode() != QLineEdit::Normal) {
                    if (!m_typed)
                        m_edit->clear();
                    m_edit->setEchoMode(QLineEdit::Normal);
                }
                m_typed = true;
            }
        } else if (event->type() == QEvent::FocusOut && !keyboardTypesInto(m_edit)) {
            m_edit->setEchoMode(QLineEdit::Password);
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                m_typed = false;
        }
        return false;
    }

private:
    QLineEdit *m_edit;
    // The text holds letters the vet typed in this visit of the field.
    bool m_typed = false;
};

void mask(LineEditField *field)
{
    new SecretEcho(field->lineEdit());
}

} // namespace

SsidValidator::SsidValidator(QComboBox *combo, QObject *parent) : QValidator(parent), m_combo(combo)
{
}

QValidator::State SsidValidator::validate(QString &input, int &) const
{
    if (m_combo->currentIndex() <= 0)
        return Acceptable;
    return input == m_combo->itemText(m_combo->currentIndex()) ? Acceptable : Invalid;
}

WifiDialog::WifiDialog()
    : SmartDialog(QStringLiteral("Wifi"), DialogField::OPAQUE, false, true), wifiSettings(WifiSettings::Instance())
{
    hostnameAtOpen = text(S::SAMBA_HOSTNAME);
    passwordAtOpen = text(S::SAMBA_PASSWORD);
    modeChangeTimer = new QTimer(this);
    modeChangeTimer->setSingleShot(true);
    connect(modeChangeTimer, &QTimer::timeout, this, &WifiDialog::changeWifiEnabled);

    static const bool registered = [] {
        qRegisterMetaType<QList<QPair<QString, bool>>>("QList<QPair<QString, bool> >");
        qRegisterMetaType<WIFI_MODES>("WIFI_MODES");
        return true;
    }();
    Q_UNUSED(registered);

    connect(wifiSettings, &WifiSettings::scanFinished, this, &WifiDialog::ssidScanComplete, Qt::QueuedConnection);
    connect(wifiSettings, &WifiSettings::passphrase, this, &WifiDialog::updatePassphrase, Qt::QueuedConnection);
    connect(wifiSettings, &WifiSettings::ipAddress, this, &WifiDialog::ipAddress, Qt::QueuedConnection);
    connect(
        wifiSettings, &WifiSettings::newProcessingDialog, this, &WifiDialog::newProcessingDialog, Qt::QueuedConnection);
    connect(wifiSettings, &WifiSettings::progressComplete, this, &WifiDialog::progressComplete, Qt::QueuedConnection);
    connect(wifiSettings, &WifiSettings::warning, this, &WifiDialog::showWarning, Qt::QueuedConnection);
    connect(this, &WifiDialog::startWifi, wifiSettings, &WifiSettings::initialize, Qt::QueuedConnection);
    emit startWifi();
    connect(this, &WifiDialog::RequestPassphrase, wifiSettings, &WifiSettings::getPassphrase, Qt::QueuedConnection);
    connect(this, &WifiDialog::screenUp, wifiSettings, &WifiSettings::screenUp, Qt::QueuedConnection);
    connect(this, &QObject::destroyed, wifiSettings, &WifiSettings::screenDown, Qt::QueuedConnection);
    connect(this, &WifiDialog::newPassphrase, wifiSettings, &WifiSettings::setPassphrase, Qt::QueuedConnection);
    connect(this, &WifiDialog::enableWireless, wifiSettings, &WifiSettings::enableWireless, Qt::QueuedConnection);
    connect(this, &WifiDialog::connectToNetwork, wifiSettings, &WifiSettings::connectToNetwork, Qt::QueuedConnection);
    connect(this, &WifiDialog::activateDirectNetwork, wifiSettings, &WifiSettings::activateDirectNetwork,
        Qt::QueuedConnection);
    emit screenUp();

    modeField = new EnumField(S::WIFI_ENABLED, QStringLiteral("WiFi Mode"),
        {QStringLiteral("Off"), QStringLiteral("WiFi"), QStringLiteral("Direct")});
    connect(modeField, &EnumField::valueChanged, this, &WifiDialog::wifiChanged);
    AddField(modeField);

    for (int i = 0; i < 6; ++i)
        stackedRows << AddField(new StackedDialogField(kColumns));

    networksField = new ComboBoxField(S::INVALID, S::INVALID, QStringLiteral("Networks"), {}, true);
    networksField->setEditable(true);
    QComboBox *combo = networksField->comboBox();
    combo->setCompleter(nullptr);
    combo->setMinimumSize(200, 20);
    // A network's name is shown whole in the box, which a keypad cannot
    // scroll: the box grows to the longest name listed, within the screen.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    combo->setValidator(new SsidValidator(combo, combo));
    networksField->setEnabled(false);
    stackedRows[0]->add(networksField);
    connect(combo, &QComboBox::textActivated, this, &WifiDialog::switchedSSID);
    connect(combo->lineEdit(), &QLineEdit::editingFinished, this, &WifiDialog::ssidEditingFinished);
    connect(combo, &QComboBox::editTextChanged, this, &WifiDialog::updateConnectButtonState);
    connect(combo, &QComboBox::editTextChanged, this, &WifiDialog::showStatus);

    passphraseField = new LineEditField(QStringLiteral("Passphrase"), QString());
    passphraseField->lineEdit()->setMinimumSize(200, 20);
    mask(passphraseField);
    passphraseField->setEnabled(false);
    stackedRows[1]->add(passphraseField);
    connect(passphraseField->lineEdit(), &QLineEdit::editingFinished, this, &WifiDialog::passphraseEditingFinished);

    autoReconnectField =
        new EnumField(S::WIFI_STARTUPRECONNECT, QStringLiteral("Auto Reconnect"), DialogField::offOn());
    stackedRows[2]->add(autoReconnectField);
    autoReconnectField->setValue(text(S::WIFI_STARTUPRECONNECT).toLower() == QLatin1String("off")
            ? QStringLiteral("Off")
            : QStringLiteral("On"));
    connect(autoReconnectField, &EnumField::valueChanged, this, &WifiDialog::startupReconnectStateChanged);

    connectButton = new ButtonField({QStringLiteral("Connect")}, false);
    connectButton->setEnabled(false);
    stackedRows[3]->add(connectButton);
    connect(connectButton->buttons().first(), &QPushButton::clicked, this, &WifiDialog::startConnect);

    ipAddressField = new StaticTextField(QStringLiteral("IP Address"), QStringLiteral(" "));
    stackedRows[5]->add(ipAddressField);
    statusField = new StaticTextField(QStringLiteral("Status"), QStringLiteral("Not Connected"));
    stackedRows[4]->add(statusField);

    directSsidField = new LineEditField(S::WIFI_DIRECT_SSID, QStringLiteral("SSID"), true);
    directPassphraseField = new LineEditField(S::WIFI_DIRECT_PASSPHRASE, QStringLiteral("Passphrase"), true);
    directIpField = new LineEditField(S::WIFI_DIRECT_IP, QStringLiteral("IP Address"), true);
    mask(directPassphraseField);
    for (LineEditField *field : {directSsidField, directPassphraseField, directIpField}) {
        field->lineEdit()->setMinimumSize(200, 20);
        field->RetrieveValue();
    }
    stackedRows[0]->add(directSsidField);
    stackedRows[1]->add(directPassphraseField);
    activateButton = new ButtonField({QStringLiteral("Activate Network")}, false);
    stackedRows[3]->add(activateButton);
    connect(activateButton->buttons().first(), &QPushButton::clicked, this, &WifiDialog::startDirectNetwork);
    stackedRows[5]->add(directIpField);

    streamingField = new EnumField(S::STREAMING_ENABLED, OemConfig::Instance()->getStreamName(), DialogField::offOn());
    AddField(streamingField);
    streamingField->setValue(
        text(S::STREAMING_ENABLED).toLower() == QLatin1String("off") ? QStringLiteral("Off") : QStringLiteral("On"));
    connect(streamingField, &EnumField::valueChanged, this, &WifiDialog::streamingEnabled);
    fileSharingField = AddField(new EnumField(S::SAMBA_ENABLED, QStringLiteral("File Sharing"), DialogField::offOn()));
    connect(fileSharingField, &EnumField::valueChanged, this, &WifiDialog::fileSharingChanged);
    hostnameField = AddField(new LineEditField(S::SAMBA_HOSTNAME, QStringLiteral("Hostname"), true));
    usernameField = AddField(new StaticTextField(QStringLiteral("Username:"), text(S::SAMBA_USERNAME)));
    passwordField = AddField(new LineEditField(S::SAMBA_PASSWORD, QStringLiteral("Password"), true));
    mask(passwordField);
    pcPathField = AddField(new StaticTextField(QStringLiteral("PC (Windows Explorer):"), QStringLiteral(" ")));
    macPathField = AddField(new StaticTextField(QStringLiteral("MAC (Finder):"), QStringLiteral(" ")));

    if (text(S::WIFI_ENABLED).toUpper() == QLatin1String("OFF")) {
        streamingField->setEnabled(false);
        fileSharingField->setEnabled(false);
    }
    for (DialogField *field :
        std::initializer_list<DialogField *>{hostnameField, usernameField, passwordField, pcPathField, macPathField})
        field->setEnabled(false);

    applyButton = AddField(new ButtonField({QStringLiteral("Apply Changes")}, false));
    applyButton->setEnabled(false);
    sharingPending = false;
    sharingRunning = false;
    connect(fileSharingField, &EnumField::valueChanged, this, &WifiDialog::changeFilesharingApply);
    connect(hostnameField->lineEdit(), &QLineEdit::textEdited, this, &WifiDialog::changeFilesharingApply);
    connect(passwordField->lineEdit(), &QLineEdit::textEdited, this, &WifiDialog::changeFilesharingApply);
    connect(applyButton->buttons().first(), &QPushButton::clicked, this, &WifiDialog::applyFilesharingSettings);

    Settings::monitor(S::WIFI_CONNECTED, this, SLOT(setConnected(QString)), true);
    Settings::monitor(S::WIFI_SSID, this, SLOT(ssidChanged(QString)), true);
}

WifiDialog::~WifiDialog() = default;

bool WifiDialog::entryZeroCurrent() const
{
    return networksField->comboBox()->currentIndex() <= 0;
}

QString WifiDialog::comboText() const
{
    return networksField->comboBox()->currentText();
}

// --- the mode -----------------------------------------------------------

void WifiDialog::wifiChanged(QString)
{
    modeChangeTimer->start(1000);
}

bool WifiDialog::modeChangePending() const
{
    return modeChangeTimer->isActive();
}

void WifiDialog::disableWifiForRestart()
{
    connect(wifiSettings, &WifiSettings::wifiDown, this, &WifiDialog::changeWifiEnabled,
        Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    emit enableWireless(WIFI_OFF);
}

void WifiDialog::changeWifiEnabled()
{
    disconnect(wifiSettings, &WifiSettings::wifiDown, this, &WifiDialog::changeWifiEnabled);
    const QString requested = modeField->value().toLower();
    const int current = wifiSettings->wifiMode();
    if (requested != QLatin1String("off") && current != WIFI_OFF
        && ((requested == QLatin1String("wifi") && current != WIFI_STANDARD)
            || (requested == QLatin1String("direct") && current != WIFI_DIRECT))) {
        disableWifiForRestart();
        return;
    }
    const QString reconnect = text(S::WIFI_STARTUPRECONNECT).toLower();
    if (reconnect != QLatin1String("off") && requested != QLatin1String("off"))
        startupReconnectStateChanged(requested);

    if (requested == QLatin1String("wifi")) {
        for (StackedDialogField *row : std::as_const(stackedRows))
            row->display(0);
        fileSharingField->setEnabled(true);
        streamingField->setEnabled(true);
        updateConnectButtonState();
        emit enableWireless(WIFI_STANDARD);
    } else if (requested == QLatin1String("direct")) {
        for (StackedDialogField *row : std::as_const(stackedRows))
            row->display(row->pageCount() > 1 ? 1 : 0);
        fileSharingField->setEnabled(true);
        streamingField->setEnabled(true);
        emit enableWireless(WIFI_DIRECT);
    } else {
        for (StackedDialogField *row : std::as_const(stackedRows))
            row->display(0);
        statusField->textLabel()->setText(QStringLiteral("Disabled"));
        statusField->textLabel()->setStyleSheet(QLatin1String(kNotConnected));
        fileSharingField->setValue(QStringLiteral("Off"));
        streamingField->setValue(QStringLiteral("Off"));
        fileSharingChanged(QStringLiteral("Off"));
        streamingEnabled(QStringLiteral("Off"));
        set(S::SAMBA_ENABLED, QStringLiteral("Off"));
        QComboBox *combo = networksField->comboBox();
        combo->setCurrentIndex(0);
        combo->setEditText(QString());
        passphraseField->setValue(QString());
        networksField->setEnabled(false);
        passphraseField->setEnabled(false);
        connectButton->setEnabled(false);
        fileSharingField->setEnabled(false);
        streamingField->setEnabled(false);
        emit enableWireless(WIFI_OFF);
    }
}

// --- networks and passphrases --------------------------------------------

void WifiDialog::ssidScanComplete(QList<QPair<QString, bool>> networks)
{
    QComboBox *combo = networksField->comboBox();
    const QString current = combo->currentText();
    const bool typed = entryZeroCurrent() && !current.isEmpty();
    int chosen = -1;
    {
        // The list is rebuilt under the vet's hands, the choice and the
        // passphrase kept: the rebuild itself tells the rest of the dialog
        // nothing (an empty list for a moment would take the passphrase
        // field away from the vet in mid-word).
        const QSignalBlocker quiet(combo);
        combo->clear();
        combo->addItem(QString());
        for (const auto &network : networks) {
            if (network.first.isEmpty())
                continue;
            combo->addItem(lockIcon(network.second), network.first);
            if (chosen < 0 && network.first == current)
                chosen = combo->count() - 1;
        }
        combo->setCurrentIndex(chosen > 0 ? chosen : 0);
        if (chosen <= 0)
            combo->setEditText(typed ? current : QString());
    }
    networksField->fitWithinScreen(dialogWindow());
    networksField->setEnabled(true);
    if (chosen > 0 || typed) {
        ssidChanged(WifiSettings::ssidSettingText(current));
        if (current == askedSsid) {
            // The same network: asked about again, as the new scan may show
            // it open or secured now; the letters typed stay.
            askedHidden = entryZeroCurrent();
            emit RequestPassphrase(current, askedHidden);
        } else {
            switchedSSID(current);
        }
    } else {
        cpf_trace(0, "%s, line %d: Couldn't find SSID [%s] in list of networks\n", "WifiDialog.cpp", __LINE__,
            qPrintable(current));
    }
    updateConnectButtonState();
    showStatus();
}

void WifiDialog::switchedSSID(QString ssid)
{
    const bool hidden = entryZeroCurrent();
    askedSsid = ssid;
    askedHidden = hidden;
    passphraseField->setValue(QString());
    // A scanned network's field waits closed for the manager's word that the
    // network is secured, unless the vet is in it (the list followed the
    // joined network under the vet's hands): closed, it would throw the focus
    // onto the next row, whose switch the vet's next arrow would flip. The
    // manager's word that the network is open closes it still.
    QLineEdit *edit = passphraseField->lineEdit();
    const bool vetIsInIt = dialogWindow() && dialogWindow()->focusWidget() == edit;
    passphraseField->setEnabled((hidden || vetIsInIt) && !ssid.isEmpty());
    emit RequestPassphrase(ssid, hidden);
}

void WifiDialog::updatePassphrase(QString ssid, bool encrypted, QString passphrase)
{
    if (ssid == comboText()) {
        if (encrypted || (entryZeroCurrent() && !ssid.isEmpty())) {
            // Letters typed since the question are the vet's answer: the
            // stored passphrase does not replace them.
            if (!passphraseField->lineEdit()->isModified())
                passphraseField->setValue(passphrase);
            passphraseField->setEnabled(true);
        } else {
            passphraseField->setValue(QString());
            passphraseField->setEnabled(false);
        }
    } else if (!ssid.isEmpty()) {
        cpf_trace(0, "TRACE: %s, %d: ERROR! Got passphrase for [%s], but have [%s] selected.\n", "WifiDialog.cpp",
            __LINE__, qPrintable(ssid), qPrintable(comboText()));
    }
}

void WifiDialog::ssidEditingFinished()
{
    // The list's editing ends whenever the focus leaves it, Down to the
    // passphrase among others. A network already asked about is not asked
    // again: that would empty and disable the passphrase field at the moment
    // the focus moves to it.
    if (comboText().isEmpty())
        updatePassphrase(QString(), false, QString());
    else if (comboText() != askedSsid || entryZeroCurrent() != askedHidden)
        switchedSSID(comboText());
}

void WifiDialog::ssidChanged(QString value)
{
    // The setting's text, which keeps the bytes of a name that is not UTF-8.
    if (!value.isEmpty())
        set(S::WIFI_STARTUPRECONNECT_SSID, value);
    // The joined network may now be the one shown, or no longer be.
    showStatus();
    const QString ssid = WifiSettings::ssidFromSettingText(value);
    const QString shown = comboText();
    if (ssid.isEmpty() || ssid == shown)
        return;
    QComboBox *combo = networksField->comboBox();
    const int index = combo->findText(ssid, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0) {
        combo->setCurrentIndex(index);
    } else {
        if (combo->count() == 0)
            combo->addItem(QString());
        combo->setCurrentIndex(0);
        combo->setEditText(ssid);
    }
    // The passphrase field belongs to the network shown: letters typed for
    // the one shown before are not this network's passphrase, and leaving
    // the field must not hand them over for it. Asked afresh, the field
    // shows the joined network's own.
    if (!shown.isEmpty())
        switchedSSID(comboText());
}

void WifiDialog::passphraseEditingFinished()
{
    // Only the vet leaving the field hands the passphrase over: a field
    // disabled under the vet (the network gone from the list, or open now)
    // loses its focus too, with letters that may be half a passphrase.
    if (!passphraseField->lineEdit()->isEnabled())
        return;
    emit newPassphrase(comboText(), entryZeroCurrent(), passphraseField->value());
}

void WifiDialog::updateConnectButtonState()
{
    if (modeField->value().toLower() != QLatin1String("wifi")) {
        connectButton->setEnabled(false);
        return;
    }
    const bool named = !comboText().trimmed().isEmpty();
    connectButton->setEnabled(named);
    if (entryZeroCurrent())
        passphraseField->setEnabled(named);
}

void WifiDialog::startConnect()
{
    emit connectToNetwork(comboText(), entryZeroCurrent());
}

// --- the direct network ---------------------------------------------------

void WifiDialog::startDirectNetwork()
{
    const QString ssid = directSsidField->value();
    const QString passphrase = directPassphraseField->value();
    const QString ip = directIpField->value();
    // Only four decimal parts of 0 to 255: the address goes into a command
    // and two configuration files.
    if (!WifiSettings::isValidIpv4(ip)) {
        MessageDialog::createError(
            QStringLiteral("Invalid IP Address. Not starting network!"), QStringLiteral("ERROR!"));
        return;
    }
    if (passphrase.size() < 8) {
        MessageDialog::createError(QStringLiteral("Passphrase must be 8 characters or more. Not starting network!\n"),
            QStringLiteral("ERROR!"));
        return;
    }
    if (!WifiSettings::isConfigSafe(ssid) || !WifiSettings::isConfigSafe(passphrase)) {
        MessageDialog::createError(QStringLiteral("The SSID and passphrase must not hold control characters. Not "
                                                  "starting network!"),
            QStringLiteral("ERROR!"));
        return;
    }
    emit activateDirectNetwork(ssid, passphrase, ip);
}

// --- status ----------------------------------------------------------------

void WifiDialog::setConnected(QString value)
{
    connectedValue = value;
    showStatus();
    if (!value.toLower().contains(QLatin1String("on")))
        ipAddress(QStringLiteral(" "));
}

void WifiDialog::showStatus()
{
    if (!statusField)
        return; // the list is built before the status row
    bool connected = connectedValue.toLower().contains(QLatin1String("on"));
    // In client mode the status is that of the network the list shows: one
    // chosen (or refused for want of its passphrase) while the link is
    // another's is not connected, whatever the link's own state.
    if (connected && modeField && modeField->value().compare(QLatin1String("wifi"), Qt::CaseInsensitive) == 0) {
        const QString joined = WifiSettings::ssidFromSettingText(text(S::WIFI_SSID));
        if (!joined.isEmpty() && joined != comboText())
            connected = false;
    }
    QLabel *label = statusField->textLabel();
    if (connected) {
        label->setText(QStringLiteral("Connected"));
        label->setStyleSheet(QLatin1String(kConnected));
        return;
    }
    // WiFi switched off here stays "Disabled": the manager's own report of
    // the end of the connection comes after the switch, and must not turn it
    // into "Not Connected" depending on whether the connection had been
    // reported before.
    const bool disabled = modeField && modeField->value().compare(QLatin1String("off"), Qt::CaseInsensitive) == 0
        && label->text() == QLatin1String("Disabled");
    label->setText(disabled ? QStringLiteral("Disabled") : QStringLiteral("Not Connected"));
    label->setStyleSheet(QLatin1String(kNotConnected));
}

void WifiDialog::ipAddress(QString address)
{
    ipAddressField->textLabel()->setText(address);
    if (address.trimmed().isEmpty()) {
        pcPathField->textLabel()->setText(QString());
        macPathField->textLabel()->setText(QString());
    } else {
        pcPathField->textLabel()->setText(QStringLiteral("\\\\%1\\data").arg(address));
        macPathField->textLabel()->setText(QStringLiteral("smb://%1/data").arg(address));
    }
}

// --- start-up reconnect, streaming and file sharing --------------------------

void WifiDialog::startupReconnectStateChanged(QString value)
{
    QString v = value.toLower();
    if (v != QLatin1String("off"))
        v = modeField->value().toLower() == QLatin1String("direct") ? QStringLiteral("direct") : QStringLiteral("wifi");
    set(S::WIFI_STARTUPRECONNECT, v);
}

void WifiDialog::enableSharingRows(bool sharing, bool streaming)
{
    hostnameField->setEnabled(sharing || streaming);
    for (DialogField *field :
        std::initializer_list<DialogField *>{passwordField, usernameField, pcPathField, macPathField})
        field->setEnabled(sharing);
}

void WifiDialog::streamingEnabled(QString value)
{
    const bool on = wifiOn();
    const bool streaming = on && value.toUpper() == QLatin1String("ON");
    const bool sharing = on && text(S::SAMBA_ENABLED).toUpper() == QLatin1String("ON");
    wifiSettings->setStreaming(streaming);
    enableSharingRows(sharing, streaming);
}

void WifiDialog::fileSharingChanged(QString value)
{
    const bool on = wifiOn();
    const bool sharing = on && value.toUpper() == QLatin1String("ON");
    const bool streaming = on && text(S::STREAMING_ENABLED).toUpper() == QLatin1String("ON");
    enableSharingRows(sharing, streaming);
}

void WifiDialog::changeFilesharingApply(QString)
{
    applyButton->setEnabled(true);
    sharingPending = true;
    if (!sharingRunning && text(S::SAMBA_ENABLED).toLower() == QLatin1String("on") && !text(S::SAMBA_HOSTNAME).isEmpty()
        && !text(S::SAMBA_PASSWORD).isEmpty())
        applyFilesharingSettings();
}

void WifiDialog::applyFilesharingSettings()
{
    applyButton->setEnabled(false);
    sharingPending = false;
    cpf_trace(0, "TRACE: WifiDialog::applyFilesharingSettings\n");
    bool changed = false;
    const QString hostname = text(S::SAMBA_HOSTNAME);
    if (hostname != hostnameAtOpen) {
        cpf_trace(0, "TRACE: hostname changed from %s to %s\n", qPrintable(hostnameAtOpen), qPrintable(hostname));
        if (WifiSettings::isConfigSafe(hostname))
            Samba::ModifyConfFile(QStringLiteral("netbios name"), hostname);
        else
            MessageDialog::createError(
                QStringLiteral("The host name must not hold control characters."), QStringLiteral("ERROR!"));
        changed = true;
    }
    const QString password = text(S::SAMBA_PASSWORD);
    if (password != passwordAtOpen) {
        Samba::SetPassword(password);
        changed = true;
    }
    if (text(S::SAMBA_ENABLED).toLower() == QLatin1String("on")) {
        if (changed)
            Samba::Restart();
        else
            Samba::Start();
        sharingRunning = true;
    } else {
        Samba::Stop();
        sharingRunning = false;
    }
}

void WifiDialog::OnClose()
{
    if (sharingPending)
        applyFilesharingSettings();
    SmartDialog::OnClose();
}

// --- progress ----------------------------------------------------------------

void WifiDialog::newProcessingDialog(QString title, int timeoutMs, QString errorText)
{
    const QByteArray titleBytes = title.toUtf8();
    ProcessingDialog *dialog = timeoutMs > 0
        ? new ProcessingDialog(titleBytes.constData(), unsigned(timeoutMs), nullptr, false, errorText)
        : new ProcessingDialog(0, unsigned(-timeoutMs), titleBytes.constData(), false);
    processingDialog = dialog;
    connect(dialog, &QObject::destroyed, this, &WifiDialog::processingDialogDeleted);
    dialog->Install(-1, true);
}

void WifiDialog::processingDialogDeleted(QObject *dialog)
{
    // An older progress dialog ending must not make us forget a newer one.
    if (dialog == processingDialog.data() || processingDialog.isNull())
        processingDialog = nullptr;
}

void WifiDialog::progressComplete()
{
    if (processingDialog)
        processingDialog->deleteLater();
    processingDialog = nullptr;
}

void WifiDialog::showWarning(QString title, QString message)
{
    MessageDialog::createWarn(message, title);
}
