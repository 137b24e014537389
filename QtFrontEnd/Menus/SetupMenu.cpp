/*
 * Fills a soft-key bar with the setup entries, in the order of the add() calls. The keys open
 * dialogs, except "System", which opens a further menu.
 */
#include "SetupMenu.h"

#include "AnnotationsDialog.h"
#include "BluetoothDialog.h"
#include "DialogSoftKey.h"
#include "MenuSoftKey.h"
#include "PresetsDialog.h"
#include "SystemMenu.h"
#include "UsbDialog.h"
#include "WifiDialog.h"

SetupMenu::SetupMenu() : SoftKeyBar(true)
{
    add(new DialogSoftKey<UsbDialog>(QStringLiteral("USB")));
    add(new DialogSoftKey<BluetoothDialog>(QStringLiteral("Bluetooth")));
    add(new DialogSoftKey<WifiDialog>(QStringLiteral("Wifi")));
    add(new MenuSoftKey<SystemMenu>(QStringLiteral("System")));
    // The label reads "User", but the dialog behind it is PresetsDialog.
    add(new DialogSoftKey<PresetsDialog>(QStringLiteral("User")));
    add(new DialogSoftKey<AnnotationsDialog>(QStringLiteral("Annotations")));
}
