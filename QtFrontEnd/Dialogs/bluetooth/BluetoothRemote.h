#pragma once

#include "DialogField.h"

#include <QList>
#include <QPointer>
#include <QString>

class ButtonField;
class QLabel;
class QSignalMapper;

// The key assignment of one kind of Bluetooth remote control: a row per
// remote key with an assign button and the name of the device key it stands
// for. Clicking a button (or pressing its remote key) starts an assignment;
// the next device key ends it and is stored in the key's setting, which the
// main window's key dispatcher reads while the page is closed. The plain
// kind has no keys and is the empty page for remotes of no known kind.
class BluetoothRemote : public DialogField
{
    Q_OBJECT

public:
    BluetoothRemote();
    BluetoothRemote(const QString &name, const QString &type, Cfg_Settings::SettingId firstKey, int keyCount);
    ~BluetoothRemote() override;

    virtual void setConnected(bool connected);
    virtual void updateBatteryLevel(int level);
    // True when the field took the key.
    virtual bool handleKeyPress(int key);
    // While assigning, assigns F1 plus index; false when not assigning.
    virtual bool handleButtonClicked(int index);
    // Whether a device label (its part before ":") names this kind.
    virtual bool checkName(const QString &label) const;

    void AddToLayout(QGridLayout *grid, int row, int column) override;
    bool contains(QWidget *widget) override;
    bool setFocus() override;
    QString value() override;
    void setValue(const QString &value) override;
    void setEnabled(bool enabled) override;

    int getKeyCount() const { return m_keyCount; }
    QString getRemoteName() const { return m_name; }
    QString getRemoteType() const { return m_type; }
    Cfg_Settings::SettingId resolveSettingIdForIndex(int index) const;

    bool isAssigning() const { return m_assigning; }
    int assigningIndex() const { return m_assignIndex; }
    bool isConnected() const { return m_connected; }
    const QList<ButtonField *> &buttonFields() const { return m_buttons; }
    QLabel *fetchLabelForIndex(int index);

    // The name shown for a device key code: its key name without "Key_".
    static QString keyName(int code);

public Q_SLOTS:
    void RetrieveValue() override;
    void assignBluetoothKey(int index);

protected:
    ButtonField *createAssignButton(const QString &caption, int index);
    void initializeMapping(const QList<ButtonField *> &buttons, const QList<QLabel *> &labels);
    void setAssignLabel(int index, const QString &text);
    // Places the button fields one per row from row; true when any was placed.
    void placeButtonFields(QGridLayout *grid, int row, int column);
    const QList<QPointer<QLabel>> &assignLabels() const { return m_labels; }

private:
    // Ends a waiting assignment with key; false for a remote key, which is
    // refused with a log line that the caller words.
    bool assign(int key);

    QList<ButtonField *> m_buttons;
    // Labels go with the page that shows them.
    QList<QPointer<QLabel>> m_labels;
    QString m_name;
    QString m_type;
    Cfg_Settings::SettingId m_firstKey = Cfg_Settings::INVALID;
    int m_keyCount = 0;
    int m_assignIndex = -1;
    bool m_assigning = false;
    bool m_connected = false;
    QSignalMapper *m_mapper;
};

// The maker's own eight-key remote.
class ZolBluetoothRemote : public BluetoothRemote
{
    Q_OBJECT

public:
    // The caption of remote key i is captions[order[i]].
    struct KeyMapping {
        int order[8];
        const char *captions[8];
    };
    static const KeyMapping ZolKeyMapping;

    ZolBluetoothRemote();
    void AddToLayout(QGridLayout *grid, int row, int column) override;
};

// The ten-button GiSmart remote: five rows of two button pictures, each with
// its assigned key's name on its outer side.
class GiSmartBluetoothRemote : public BluetoothRemote
{
    Q_OBJECT

public:
    GiSmartBluetoothRemote();
    void AddToLayout(QGridLayout *grid, int row, int column) override;
    void setEnabled(bool enabled) override;
};
