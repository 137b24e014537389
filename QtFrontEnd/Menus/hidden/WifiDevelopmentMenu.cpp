/*
 * Switches Bluetooth off through the manager at the loopback host, then adds the keys of the
 * transmit and receive tests. This happens in the constructor, so merely creating the menu is
 * enough to turn Bluetooth off.
 */
#include "WifiDevelopmentMenu.h"

#include "BT_MgrIf.h"
#include "DialogSoftKey.h"
#include "WifiTestDialog.h"

WifiDevelopmentMenu::WifiDevelopmentMenu() : SoftKeyBar(true)
{
    // The radio tests drive the chip directly; the daemon must let go first.
    BT_MgrIf::Instance(CPF_LOOPBACK_HOST)->enableBluetooth(false);
    add(new DialogSoftKey<WifiTxTestDialog>(QStringLiteral("TxTests")));
    add(new DialogSoftKey<WifiRxTestDialog>(QStringLiteral("RxTests")));
    add(new DialogSoftKey<BluetoothTxDialog>(QStringLiteral("BtTxTests")));
    add(new DialogSoftKey<BluetoothRxDialog>(QStringLiteral("BtRxTests")));
}

bool WifiDevelopmentMenu::helpPage(QString &topic, QString &anchor) const
{
    topic = QStringLiteral("WifiDevelopmentMenu");
    anchor.clear();
    return true;
}
