/*
 * Builds the settings root row from three fixed keys and two optional ones. Whether those two
 * appear is decided once, during construction.
 */
#include "SuperMenu.h"

#include "DialogSoftKey.h"
#include "GuideMenu.h"
#include "MenuSoftKey.h"
#include "OptionMenu.h"
#include "SetupMenu.h"
#include "SystemUpgradeDialog.h"
#include "TrainingScreen.h"
#include "Veltrin.h"

SuperMenu::SuperMenu() : SoftKeyBar(true)
{
    add(new MenuSoftKey<OptionMenu>(QStringLiteral("Options")));
    add(new MenuSoftKey<SetupMenu>(QStringLiteral("Setup")));
    add(new MenuSoftKey<GuideMenu>(QStringLiteral("Guide")));
    // No slot is held free when the upgrade is not supported.
    if (SystemUpgradeDialog::isSupported())
        add(new DialogSoftKey<SystemUpgradeDialog>(QStringLiteral("Upgrade")));
    if (TrainingScreen::hasTrainingData()) {
        // With one row of seven columns, for example, the key goes to column 7 - 2 = 5.
        auto *training = new MenuSoftKey<TrainingScreen>(QStringLiteral("Training"));
        // On one row the key keeps its place whether or not Upgrade is shown.
        if (Veltrin::SoftKeyRows() == 1)
            insertSoftKey(0, Veltrin::SoftKeyColumns() - 2, training);
        else
            add(training);
    }
}
