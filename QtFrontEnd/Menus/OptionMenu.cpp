/*
 * Fills a soft-key bar with keys that each open one option dialog, in the order of the add()
 * calls. The dialog type is the template argument, so the menu needs no slots of its own.
 */
#include "OptionMenu.h"

#include "AudioOptionsDialog.h"
#include "DialogSoftKey.h"
#include "ImageVideoOptionsDialog.h"
#include "MeasureOptionsDialog.h"
#include "MiscOptionsDialog.h"
#include "VideoOptionsDialog.h"

OptionMenu::OptionMenu() : SoftKeyBar(true)
{
    add(new DialogSoftKey<VideoOptionsDialog>(QStringLiteral("Display")));
    add(new DialogSoftKey<AudioOptionsDialog>(QStringLiteral("Audio")));
    add(new DialogSoftKey<MeasureOptionsDialog>(QStringLiteral("Measure")));
    add(new DialogSoftKey<ImageVideoOptionsDialog>(QStringLiteral("Image/Vid")));
    add(new DialogSoftKey<MiscOptionsDialog>(QStringLiteral("Misc")));
}
