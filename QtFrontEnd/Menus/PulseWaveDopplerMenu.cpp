/*
 * Switches the scanner to pulsed wave and handles the way in and out of that mode. DKey_PWD places
 * a gate if its menu has none; otherwise it replaces that menu with a PulseWaveDopplerMenu that
 * receives the same gate and box. update() goes the other way: it builds the colour or power menu
 * afresh and presses its Pulse key to get a new gate. m_from remembers the mode of origin, so that
 * both the return key and update() lead back to it.
 */
#include "PulseWaveDopplerMenu.h"

#include "ButtonBar.h"
#include "ColorDopplerMenu.h"
#include "DialogSoftKey.h"
#include "PowerDopplerMenu.h"
#include "PulseWaveDopplerScanDialog.h"
#include "Settings.h"
#include "SignalSoftKey.h"
#include "Veltrin.h"

#include <memory>

using S = Cfg_Settings;

namespace {
const QString kDegrees = QStringLiteral("\u00B0");
} // namespace

PulseWaveDopplerMenu::PulseWaveDopplerMenu(GenericDopplerMenu::DopplerType from, GateDrawing *gate, RoiDrawing *roi)
    : GenericDopplerMenu(gate, roi, PULSE_WAVE, modelPages()), m_from(from)
{
    // The colour flow goes off with CFM_CPD applied; the gate-update flag is
    // staged after it. The box stays on the image, uncommitted.
    const auto stage = Ctl_MsgPayload::APPLY_STORE;
    // These four writes are only stored. They take effect together with the CFM_CPD write below,
    // so the mode changes in one step.
    Settings::setValue(S::SCAN_MODE, QStringLiteral("PW"), stage);
    Settings::setValue(S::M_MODE, 0, stage);
    Settings::setValue(S::CFM, 0, stage);
    Settings::setValue(S::PWD, 1, stage);
    Settings::setValue(S::CFM_CPD, 0, Ctl_MsgPayload::APPLY_NOW);
    Settings::setValue(S::PWD_UPDATE, 0, stage);

    // Both creators are deleted when the constructor ends, so a key may keep a converter made by
    // one but not the creator itself.
    const std::unique_ptr<DoppFreqPopupConvCreator> freq(
        createFreqPopupConv(S::PWD_FREQ_OPTIONS, QStringLiteral("MHz"), 1, 0.001f));
    const std::unique_ptr<DoppFreqPopupConvCreator> prf(
        createFreqPopupConv(S::PWD_PRF_OPTIONS, QStringLiteral("kHz"), 1, 0.001f));
    // The cast gives both branches a common type, as neither key class converts to the other. A
    // mode other than POWER leads back to colour flow.
    SoftKey *back = m_from == POWER ? static_cast<SoftKey *>(new DKey_CPD) : new DKey_CFM;
    // Created ahead of the branch because both layouts use it, but on opposite sides of the return
    // key.
    auto *refresh = new SignalSoftKey(QStringLiteral("Update"), this, SLOT(update(int)));
    const QString sec = QStringLiteral("sec");
    const QString percent = QStringLiteral("%");

    addUpDownKey(QStringLiteral("DGain"), S::PWD_FLOW, QStringLiteral("dB"), S::INVALID);
    addUpDownKey(QStringLiteral("PRF"), S::PWD_PRF_INDEX, prf.get());
    if (Veltrin::SoftKeyRows() == 2) {
        addUpDownKey(QStringLiteral("Speed"), S::PWD_SPEED, sec, S::INVALID);
        addUpDownKey(QStringLiteral("Baseline"), S::PWD_SYMM, percent, S::INVALID);
        add(refresh);
        add(back);
        addUpDownKey(QStringLiteral("Gate Angle"), S::GATE_ANGLE, kDegrees, S::INVALID);
        addUpDownKey(QStringLiteral("Freq"), S::PWD_FREQ_INDEX, freq.get());
        addUpDownKey(QStringLiteral("Volume"), S::SPEAKER_VOLUME, QString(), S::INVALID);
        addUpDownKey(QStringLiteral("Wall Filter"), S::PWD_WALL, QString(), S::INVALID);
        addCfgOnOffKey(QStringLiteral("Invert"), S::DOPPLER_INVERT);
    } else {
        add(back);
        add(refresh);
        addCfgKey(QStringLiteral("Speed"), S::PWD_SPEED, sec, S::INVALID);
        addUpDownKey(QStringLiteral("Baseline"), S::PWD_SYMM, percent, S::INVALID);
        addCfgKey(QStringLiteral("Gate Angle"), S::GATE_ANGLE, kDegrees, S::INVALID);
        addCfgOnOffKey(QStringLiteral("Invert"), S::DOPPLER_INVERT);
        addCfgKey(QStringLiteral("Wall Filter"), S::PWD_WALL, QString(), S::INVALID);
        addCfgKey(QStringLiteral("Freq"), S::PWD_FREQ_INDEX, QString(), S::INVALID)->setPopupConverter(freq->create());
        addUpDownKey(QStringLiteral("Volume"), S::SPEAKER_VOLUME, QString(), S::INVALID);
        // Leaves two slots empty, so that the "D Scan" key added last comes after the gap.
        skip(2);
    }
    add(new DialogSoftKey<PulseWaveDopplerScanDialog>(QStringLiteral("D Scan")));
}

void PulseWaveDopplerMenu::update(int index)
{
    // Passing true marks the new menu as a rebuild for moving the gate, not a plain entry of the
    // mode.
    GenericDopplerMenu *next =
        m_from == POWER ? static_cast<GenericDopplerMenu *>(new PowerDopplerMenu(true)) : new ColorDopplerMenu(true);
    // Off the stack at once; the old box and gate go with the menu once the
    // click is over.
    ButtonBar::Instance()->RemoveLater(this);
    if (!next->Install(index, true)) {
        next->deleteLater();
        return;
    }
    // The new menu has no gate yet: this places one. Without pulsed wave the
    // lookup gives the blank key, whose press does nothing.
    SoftKey *pulse = next->getKeyByName(QStringLiteral("Pulse"));
    if (!pulse->isInvalidKey())
        pulse->doClick();
}

DKey_PWD::DKey_PWD() : SoftKey(QStringLiteral("Pulse"))
{
}

void DKey_PWD::clicked()
{
    // The cast gives null when the key sits in a bar that is no Doppler menu, and the press then
    // does nothing.
    auto *menu = dynamic_cast<GenericDopplerMenu *>(getSoftKeyBar());
    if (!menu)
        return;
    if (!menu->gateDrawing()) {
        menu->initGate();
        return;
    }
    // Everything still needed from the old menu and from this key is copied into locals here.
    // Nothing after deleteKeepDrawings() may touch either of them, and the drawings must survive
    // that call because the next menu takes over the same pointers.
    const GenericDopplerMenu::DopplerType from = menu->dopplerType();
    GateDrawing *gate = menu->gateDrawing();
    RoiDrawing *roi = menu->roiDrawing();
    const int index = getIndex();
    menu->deleteKeepDrawings();
    auto *next = new PulseWaveDopplerMenu(from, gate, roi);
    if (!next->Install(index, true))
        next->deleteLater();
}
