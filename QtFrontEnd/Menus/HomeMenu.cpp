/*
 * Builds the root key row and handles the presses that need more than a plain step of a setting.
 * The constructor reads the debug and probe settings once and passes on to one of two builders,
 * each of which lays its keys out for one or two rows. The direction and TGC keys instead read
 * their setting at every press, and beep when it leaves them nothing to do. The frequency keys get
 * their pop-up text from converters made by a shared creator.
 */
#include "HomeMenu.h"

#include "BScanDialog.h"
#include "DebugDialog.h"
#include "DualMenu.h"
#include "ExamTypeMenu.h"
#include "FreqPopupText.h"
#include "LoadFileDialog.h"
#include "MenuSoftKey.h"
#include "Settings.h"
#include "SignalSoftKey.h"
#include "UserSelectionMenu.h"
#include "Veltrin.h"
#include "VeltrinApplication.h"
#include "VideoPane.h"

#include <memory>

using S = Cfg_Settings;

namespace {

// The probe names the control manager reports when no probe can scan.
bool probeConnected()
{
    // The two names are matched exactly, so any other text counts as a connected probe, an empty
    // one included.
    const QString probe = Settings::value(S::PROBE_TYPE).toString();
    return probe != QLatin1String("No Probe") && probe != QLatin1String("Probe Err");
}

bool debugMenuWanted()
{
    // Looks for "on" anywhere in the text and in either case, so "On" and "ON" both switch the key
    // in.
    return Settings::value(S::DEBUG_MENU_ENABLE).toString().contains(QLatin1String("on"), Qt::CaseInsensitive);
}

QString directionName(QChar arrow)
{
    return QStringLiteral("Direction %1").arg(arrow);
}

} // namespace

HomeMenu::HomeMenu() : SoftKeyBar(false)
{
    // A browser opened from here starts without a preselected file.
    LoadFileDialog::s_lastFile.clear();
    const bool debug = debugMenuWanted();
    if (probeConnected())
        addProbeKeys(debug);
    else
        addNoProbeKeys(debug);
}

void HomeMenu::addProbeKeys(bool debug)
{
    // One creator for the frequency keys; each key owns its converter.
    const std::unique_ptr<FreqPopupConvCreator> freq(new FreqPopupConvCreator);
    if (Veltrin::SoftKeyRows() == 2) {
        // Column by column: the four corners stand where their arrows point.
        addUpDownKey(QStringLiteral("Freq"), S::FREQUENCY_INDEX, freq.get());
        // The corner values run clockwise from the upper left, while keys are added column by
        // column. Hence the order 0, 3, 1, 2: upper left over lower left, then upper right over
        // lower right.
        add(new HKey_Direction(directionName(QChar(0x2196)), 0));
        add(new HKey_Direction(directionName(QChar(0x2199)), 3));
        add(new HKey_Direction(directionName(QChar(0x2197)), 1));
        add(new HKey_Direction(directionName(QChar(0x2198)), 2));
        add(new HKey_TGC);
        if (debug)
            add(new DialogSoftKey<DebugDialog>(QStringLiteral("Debug")));
        else
            skip(1); // the keys after it keep their columns
        add(new MenuSoftKey<DualMenu>(QStringLiteral("Dual")));
        add(new DialogSoftKey<BScanDialog>(QStringLiteral("Scan")));
        add(new MenuSoftKey<ExamTypeMenu>(QStringLiteral("Exam Type")));
        add(new MenuSoftKey<UserSelectionMenu>(QStringLiteral("User")));
        return;
    }
    add(new MenuSoftKey<ExamTypeMenu>(QStringLiteral("Exam Type")));
    add(new CfgSettingsKey(QStringLiteral("Direction"), S::SCAN_DIRECTION, CfgSettingsKey::CIRCULAR_FORWARD));
    add(new MenuSoftKey<DualMenu>(QStringLiteral("Dual")));
    // This key takes no creator, so it is handed a converter directly. The converter does not
    // refer to the creator, which is deleted when this function returns.
    addCfgKey(QStringLiteral("Freq"), S::FREQUENCY_INDEX, QString(), S::INVALID)->setPopupConverter(freq->create());
    add(new DialogSoftKey<BScanDialog>(QStringLiteral("Scan")));
    add(new HKey_TGC);
    // Seven slots: the debug key takes the user key's place.
    if (debug)
        add(new DialogSoftKey<DebugDialog>(QStringLiteral("Debug")));
    else
        add(new MenuSoftKey<UserSelectionMenu>(QStringLiteral("User")));
}

void HomeMenu::addNoProbeKeys(bool debug)
{
    add(new SignalSoftKey(QStringLiteral("Review"), this, SLOT(review(int))));
    add(new MenuSoftKey<DualMenu>(QStringLiteral("Dual")));
    if (Veltrin::SoftKeyRows() == 2) {
        add(new MenuSoftKey<UserSelectionMenu>(QStringLiteral("User")));
        if (debug)
            add(new DialogSoftKey<DebugDialog>(QStringLiteral("Debug")));
        else
            skip(1);
        return;
    }
    if (debug)
        add(new DialogSoftKey<DebugDialog>(QStringLiteral("Debug")));
    else
        add(new MenuSoftKey<UserSelectionMenu>(QStringLiteral("User")));
}

void HomeMenu::review(int index)
{
    // The browser is opened for the part of the screen that has the focus at the time of the
    // press.
    auto *dialog = new LoadFileDialog(VideoPane::Instance()->focusLocation());
    // Nobody else holds a refused browser.
    if (!dialog->Install(index, true))
        dialog->deleteLater();
}

HKey_Direction::HKey_Direction(const QString &name, int value)
    : CfgSettingsKey(name, S::SCAN_DIRECTION, CfgSettingsKey::CIRCULAR_FORWARD), m_value(value)
{
}

void HKey_Direction::clicked()
{
    bool number = false;
    // toInt() returns 0 for a text it cannot read, which alone would look like corner 0. Testing
    // number first lets the upper-left key still write its value then. With 2 stored, the key for
    // 2 beeps and the key for 0 writes 0.
    const int current = Settings::value(S::SCAN_DIRECTION).toInt(&number);
    // A text that is no number is no corner either: the key may set one.
    if (number && current == m_value) {
        VeltrinApplication::setAudio(AUDIO_ERROR);
        return;
    }
    Settings::setValue(S::SCAN_DIRECTION, m_value, Ctl_MsgPayload::APPLY_NORMAL);
}

HKey_TGC::HKey_TGC() : DialogSoftKey<TGCDialog>(QStringLiteral("TGC"))
{
}

void HKey_TGC::clicked()
{
    // Asked at every press, since the limits of GAIN may change while the menu stands.
    if (!Settings::limits(S::GAIN).enabled()) {
        VeltrinApplication::setAudio(AUDIO_ERROR);
        return;
    }
    DialogSoftKey<TGCDialog>::clicked();
}

QString FreqPopupConvCreator::FreqPopupConverter::convert(int value)
{
    return FreqPopupText::convert(Settings::value(S::FREQUENCY_OPTIONS).toString(), value);
}

CfgConverter *FreqPopupConvCreator::create()
{
    return new FreqPopupConverter;
}
