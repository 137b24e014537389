#pragma once

#include "ProcessingDialog.h"
#include "SmartDialog.h"

#include "WifiSettings.h"

#include <QPointer>
#include <QValidator>

class ButtonField;
class ComboBoxField;
class EnumField;
class LineEditField;
class StackedDialogField;
class StaticTextField;
class QComboBox;
class QTimer;

// Lets only the empty first entry of the network list be typed into: the
// name of a hidden network. A scanned network's name cannot be edited.
class SsidValidator : public QValidator
{
    Q_OBJECT

public:
    explicit SsidValidator(QComboBox *combo, QObject *parent = nullptr);
    State validate(QString &text, int &position) const override;

private:
    QComboBox *m_combo;
};

// The "Wifi" dialog: WiFi mode, networks and passphrases, the start-up
// reconnect, the direct network, streaming and file sharing. All network
// work is the WiFi manager's, reached through queued signals.
class WifiDialog : public SmartDialog
{
    Q_OBJECT

public:
    WifiDialog();
    ~WifiDialog() override;

    void OnClose() override;

    ComboBoxField *networks() const { return networksField; }
    LineEditField *passphraseRow() const { return passphraseField; }
    StaticTextField *status() const { return statusField; }
    StaticTextField *pcPath() const { return pcPathField; }
    StaticTextField *macPath() const { return macPathField; }
    ButtonField *connectRow() const { return connectButton; }
    ButtonField *applyRow() const { return applyButton; }
    ButtonField *activateRow() const { return activateButton; }
    const QList<StackedDialogField *> &rows() const { return stackedRows; }
    ProcessingDialog *progress() const { return processingDialog; }
    // Whether a mode choice waits for its second of quiet before it runs.
    bool modeChangePending() const;

    // Works on settings, not on an exam's picture, patient or files.
    Closing closesWithExam() const override { return Closing::Stays; }

Q_SIGNALS:
    void RequestPassphrase(QString ssid, bool hidden);
    void screenUp();
    void newPassphrase(QString ssid, bool hidden, QString passphrase);
    void enableWireless(WIFI_MODES mode);
    void connectToNetwork(QString ssid, bool hidden);
    void activateDirectNetwork(QString ssid, QString passphrase, QString ipAddress);
    void startWifi();

public Q_SLOTS:
    void ssidScanComplete(QList<QPair<QString, bool>> networks);
    void updatePassphrase(QString ssid, bool encrypted, QString passphrase);
    void ipAddress(QString address);
    void newProcessingDialog(QString text, int timeoutMs, QString errorText);
    void progressComplete();
    void changeWifiEnabled();
    void wifiChanged(QString value);
    void switchedSSID(QString ssid);
    void ssidEditingFinished();
    void updateConnectButtonState();
    void passphraseEditingFinished();
    void startupReconnectStateChanged(QString value);
    void startConnect();
    void startDirectNetwork();
    void streamingEnabled(QString value);
    void fileSharingChanged(QString value);
    void changeFilesharingApply(QString text);
    void applyFilesharingSettings();
    void setConnected(QString value);
    // The joined network's name as WIFI_SSID holds it
    // (WifiSettings::ssidSettingText).
    void ssidChanged(QString value);
    void processingDialogDeleted(QObject *dialog);
    void showWarning(QString title, QString text);

private:
    void disableWifiForRestart();
    bool entryZeroCurrent() const;
    QString comboText() const;
    void enableSharingRows(bool sharing, bool streaming);
    // "Connected" only while the link is the network shown (see the .cpp).
    void showStatus();

    WifiSettings *wifiSettings;
    ComboBoxField *networksField = nullptr;
    LineEditField *passphraseField = nullptr;
    QString hostnameAtOpen;
    QString passwordAtOpen;
    EnumField *modeField = nullptr;
    LineEditField *hostnameField = nullptr;
    LineEditField *passwordField = nullptr;
    StaticTextField *usernameField = nullptr;
    StaticTextField *ipAddressField = nullptr;
    StaticTextField *statusField = nullptr;
    LineEditField *directSsidField = nullptr;
    LineEditField *directPassphraseField = nullptr;
    LineEditField *directIpField = nullptr;
    EnumField *autoReconnectField = nullptr;
    StaticTextField *pcPathField = nullptr;
    StaticTextField *macPathField = nullptr;
    EnumField *fileSharingField = nullptr;
    EnumField *streamingField = nullptr;
    QPointer<ProcessingDialog> processingDialog;
    QTimer *modeChangeTimer = nullptr;
    QList<StackedDialogField *> stackedRows;
    ButtonField *connectButton = nullptr;
    ButtonField *activateButton = nullptr;
    ButtonField *applyButton = nullptr;
    bool sharingPending = false;
    bool sharingRunning = false;
    // The network whose passphrase was last asked for, and whether as hidden.
    QString askedSsid;
    bool askedHidden = false;
    // WIFI_CONNECTED as last reported.
    QString connectedValue;
};
