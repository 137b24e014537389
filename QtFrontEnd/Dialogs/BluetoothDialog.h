#pragma once

#include "Cpf_Status.h"
#include "SmartDialog.h"

#include <QList>
#include <QMap>
#include <QString>

class BluetoothRemote;
class ButtonField;
class ComboBoxField;
class EnumField;
class StackedDialogField;
class StaticTextField;
class QTimer;

// The progress of the running connection attempt, polled by its progress
// dialog: 100 once the daemon reports the target connected, else the time
// credited so far out of five seconds (100 per poll).
Cpf_Status btConnectProgress(int &percent);

// The "Bluetooth" page: switches the radio, scans for, connects and
// disconnects one Bluetooth LE remote control and one RFID reader, and shows
// the key assignment of the connected remote's kind. It talks to the daemon
// only through BT_MgrIf and follows the daemon's reports; the connection
// flags outlive the page, and a new page rebuilds its view from the client's
// cached state.
class BluetoothDialog : public SmartDialog
{
    Q_OBJECT

public:
    BluetoothDialog();
    ~BluetoothDialog() override;

    // The key goes to the shown remote's assignment first.
    bool keyPress(int key, int step) override;

    // Process-wide state, for the status of a page not yet open.
    static bool remoteConnected();
    static bool readerConnected();

    EnumField *enabledField() const { return m_enabledField; }
    ComboBoxField *remotesField() const { return m_remotes; }
    ComboBoxField *readersField() const { return m_readers; }
    StaticTextField *remoteStatusField() const { return m_remoteStatus; }
    StaticTextField *readerStatusField() const { return m_readerStatus; }
    ButtonField *scanRemotesButton() const { return m_scanRemotes; }
    ButtonField *connectRemoteButton() const { return m_connectRemote; }
    ButtonField *disconnectRemoteButton() const { return m_disconnectRemote; }
    ButtonField *scanReadersButton() const { return m_scanReaders; }
    ButtonField *connectReaderButton() const { return m_connectReader; }
    ButtonField *disconnectReaderButton() const { return m_disconnectReader; }
    StackedDialogField *keyPages() const { return m_keyPages; }
    const QList<BluetoothRemote *> &remoteFields() const { return m_remoteFields; }
    BluetoothRemote *currentRemote() const { return m_currentRemote; }
    QString connectedRemote() const { return m_connectedRemote; }
    QTimer *batteryTimer() const { return m_batteryTimer; }
    // The stacks of rows 2, 4, 5 and 7: remote status and connect, reader
    // status and connect.
    QList<StackedDialogField *> buttonStacks() const;

    // Works on settings, not on an exam's picture, patient or files.
    Closing closesWithExam() const override { return Closing::Stays; }

public Q_SLOTS:
    void scanForRemotes();
    void handleBluetoothSelection(QString text);
    void connectLeRemote();
    void disconnectLeRemote();
    void scanForRfidReaders();
    void handleBluetoothRfidSelection(QString text);
    void connectRfidReader();
    void disconnectRfidReader();
    void handleNewBluetoothAddress(QString text);
    void handleBluetoothConnection(QString identifier, int slot);
    void handleBluetoothDisconnection(QString identifier, int slot);
    void handlePinCodeRequest(QString text);
    void handlePinCodeResponse(QString pin);
    void handleBluetoothStatus(int enabled, int connected);
    void updateBatteryLevel(int level);
    void requestBatteryLevel();
    void handleBluetoothEnabled(QString value);
    void checkBtConnectionSucceeded();

private:
    void buildKeyMappingPages();
    void updateKeyMappingPage(BluetoothRemote *remote);
    BluetoothRemote *findRemoteForValue(const QString &value) const;
    QString findRemoteTypeFromLabel(const QString &label) const;
    void applyRemoteType(const QString &type);
    void showRemoteConnected(bool connected);
    void showReaderConnected(bool connected);
    void startConnectProgress();

    EnumField *m_enabledField = nullptr;
    StackedDialogField *m_remoteStatusRow = nullptr;
    StackedDialogField *m_remoteConnectRow = nullptr;
    StackedDialogField *m_readerStatusRow = nullptr;
    StackedDialogField *m_readerConnectRow = nullptr;
    StackedDialogField *m_keyPages = nullptr;
    ButtonField *m_scanRemotes = nullptr;
    ButtonField *m_connectRemote = nullptr;
    ButtonField *m_disconnectRemote = nullptr;
    ButtonField *m_scanReaders = nullptr;
    ButtonField *m_connectReader = nullptr;
    ButtonField *m_disconnectReader = nullptr;
    StaticTextField *m_remoteStatus = nullptr;
    StaticTextField *m_readerStatus = nullptr;
    ComboBoxField *m_remotes = nullptr;
    ComboBoxField *m_readers = nullptr;

    QString m_connectedRemote;
    QMap<QString, QString> m_deviceNames;
    QList<BluetoothRemote *> m_remoteFields;
    int m_defaultPage = 0;
    BluetoothRemote *m_currentRemote = nullptr;
    QTimer *m_batteryTimer;
};
