#include "ReviewMenu.h"

#include "ButtonBar.h"
#include "Ctl_MgrIf.h"
#include "MyDialog.h"
#include "Settings.h"
#include "SmartDialog.h"

ReviewMenu::ReviewMenu(bool noMeasuring, QString path)
    : SoftKeyBar(true), m_noMeasuring(noMeasuring), m_path(std::move(path))
{
}

ReviewMenu::ReviewMenu(bool noMeasuring) : ReviewMenu(noMeasuring, QString())
{
}

ReviewMenu::~ReviewMenu()
{
    Settings::setViewMode(QDM_VIEW_MODE_SINGLE, Settings::fullscreen(), false);
    Ctl_MgrIf::Instance()->setSource(QDM_SCREEN_LOCATION_WHOLE, QDM_SOURCE_LIVE, nullptr, false, false, true);
    // The review browser hid itself while the file showed.
    if (ButtonBar *bar = ButtonBar::Instance()) {
        if (SmartDialog *dialog = bar->Find<SmartDialog>();
            dialog && dialog->dialogWindow() && dialog->dialogWindow()->isHidden())
            dialog->dialogWindow()->show();
    }
}
