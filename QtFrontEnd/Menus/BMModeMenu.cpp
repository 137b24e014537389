#include "BMModeMenu.h"

#include "MModeLineDrawing.h"
#include "MModeSpeedText.h"
#include "Settings.h"
#include "Veltrin.h"
#include "VideoPane.h"

namespace {
using S = Cfg_Settings;
} // namespace

BMModeMenu::BMModeMenu() : SoftKeyBar(false, -1), m_pane(VideoPane::Instance())
{
    m_line = m_pane->drawing.beginDrawing<MModeLineDrawing>(true);
    if (Veltrin::SoftKeyRows() == 2) {
        // One column, the faster sweep on top.
        add(new MKey_Speed(SoftKey::UKeyName(QStringLiteral("Speed")), CfgSettingsKey::UP));
        add(new MKey_Speed(SoftKey::DKeyName(QStringLiteral("Speed")), CfgSettingsKey::DOWN));
    } else {
        add(new MKey_Speed(QStringLiteral("Slower"), CfgSettingsKey::DOWN));
        add(new MKey_Speed(QStringLiteral("Faster"), CfgSettingsKey::UP));
    }
    // The scan mode is staged and applied together with the M-mode switch.
    Settings::setValue(S::SCAN_MODE, QStringLiteral("B+M"), Ctl_MsgPayload::APPLY_STORE);
    Settings::setValue(S::M_MODE, 1, Ctl_MsgPayload::APPLY_NOW);
}

BMModeMenu::~BMModeMenu()
{
    if (!m_pane || !m_line)
        return;
    // Removal deletes the line and moves the selection on.
    m_pane->drawing.removeDrawing(m_line);
    m_pane->update();
}

void BMModeMenu::setDrawingVisible(bool visible)
{
    if (m_line)
        m_line->setVisible(visible);
    if (m_pane)
        m_pane->update();
}

MModeLineDrawing *BMModeMenu::lineDrawing() const
{
    return m_line;
}

MKey_Speed::MKey_Speed(const QString &name, CfgSettingsKey::Adjustment adjustment)
    : CfgSettingsKey(name, S::M_MODE_SPEED_INDEX, adjustment)
{
    setPopupDisplayUnit(QStringLiteral("sec"));
}

void MKey_Speed::updatePopupDisplay(int)
{
    const std::optional<int> seconds = MModeSpeedText::seconds(
        Settings::value(S::M_MODE_SPEED_OPTIONS).toString(), Settings::value(S::M_MODE_SPEED_INDEX).toInt());
    if (seconds)
        CfgSettingsKey::updatePopupDisplay(*seconds);
}

void MKey_Speed::clicked()
{
    CfgSettingsKey::clicked();
    // The line shows the sweep time; at a limit nothing changed, yet the
    // pane is redrawn all the same.
    if (VideoPane *pane = VideoPane::Instance())
        pane->update();
}
