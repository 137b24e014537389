#include "SmallUiCineDialog.h"

#include "VideoPane.h"

SmallUiCineDialog::SmallUiCineDialog() : SmartDialog(QStringLiteral("Cineloop"))
{
}

void SmallUiCineDialog::clearAll()
{
    VideoPane::Instance()->drawing.clearAllDrawings();
}
