/*
 * Fills a bar with one key per hardware check. The keys open their dialog or menu directly, except
 * Wireless: it asks a yes/no question first, and Yes calls resetWireless() on this bar, which
 * installs the radio test menu.
 */
#include "HardwareTestMenu.h"

#include "AreYouSureDialogSoftKey.h"
#include "AudioTestDialog.h"
#include "BatteryTestDialog.h"
#include "DialogSoftKey.h"
#include "KeyboardTestMenu.h"
#include "MenuSoftKey.h"
#include "PowerStatusDialog.h"
#include "ProbeTestDialog.h"
#include "WifiDevelopmentMenu.h"

namespace {

// The power monitor, placed at the bottom like the other service dialogs.
class PowerKey : public DialogSoftKey<PowerStatusDialog>
{
public:
    PowerKey() : DialogSoftKey<PowerStatusDialog>(QStringLiteral("Power")) { }
    PowerStatusDialog *createDialog() override { return new PowerStatusDialog(DialogField::OPAQUE, true); }
};

// The battery readings. Opened through its SmartDialog side: the dialog's own
// Install(int, bool) hides the framework's install from a key.
class BatteryKey : public DialogSoftKey<SmartDialog>
{
public:
    BatteryKey() : DialogSoftKey<SmartDialog>(QStringLiteral("Battery")) { }
    SmartDialog *createDialog() override { return new BatteryTestDialog; }
};

} // namespace

HardwareTestMenu::HardwareTestMenu() : SoftKeyBar(true)
{
    // The slot is matched by name at run time against the bar that holds this key, so renaming
    // resetWireless() means changing this text too.
    add(new AreYouSureDialogSoftKey(QStringLiteral("Wireless"),
        QStringLiteral("This will reset the WL18XX chip into a custom test mode that could cause issues without a "
                       "reboot."),
        SLOT(resetWireless()), QStringLiteral("Go to FCC test mode")));
    add(new PowerKey);
    add(new BatteryKey);
    add(new DialogSoftKey<AudioTestDialog>(QStringLiteral("Audio")));
    add(new DialogSoftKey<ProbeTestDialog>(QStringLiteral("Probe")));
    add(new MenuSoftKey<KeyboardTestMenu>(QStringLiteral("Keyboard")));
}

void HardwareTestMenu::resetWireless()
{
    // Building the menu already has an effect: its constructor switches Bluetooth off, whether or
    // not the install succeeds.
    auto *menu = new WifiDevelopmentMenu;
    // The slot gets no key index to pass on, hence -1.
    if (!menu->Install(-1, true))
        menu->deleteLater();
}

bool HardwareTestMenu::helpPage(QString &topic, QString &anchor) const
{
    topic = QStringLiteral("HardwareTestMenu");
    anchor.clear();
    return true;
}
