#pragma once

#include "CfgSettingsKey.h"
#include "MultiPageSoftKeyBar.h"

#include <QPointer>

class DoppFreqPopupConvCreator;
class GateDrawing;
class RoiDrawing;
class VideoPane;

// Common base of the colour-flow, power and pulsed-wave Doppler menus. While
// a Doppler menu is on the handler stack it owns the Doppler overlays of the
// image area: the colour box and, once placed, the pulsed-wave gate. Deleting
// the menu removes them, unless it handed them on to the next Doppler menu.
// The scan dialogs opened from these menus ask the menu on the handler stack
// which Doppler mode is on.
class GenericDopplerMenu : public MultiPageSoftKeyBar
{
public:
    enum DopplerType { COLOR_FLOW = 0, POWER = 1, PULSE_WAVE = 2 };

    // A new colour box at the pointer, shaped after the probe.
    GenericDopplerMenu(DopplerType type, int pages);
    // Takes over the given drawings (either may be null): creates nothing
    // and reads no setting, so that the scanner is not disturbed while one
    // Doppler menu follows another.
    GenericDopplerMenu(GateDrawing *gate, RoiDrawing *roi, DopplerType type, int pages);
    ~GenericDopplerMenu() override;

    // Every Doppler menu: 2 pages on two soft-key rows, 3 on one.
    static int modelPages();

    DopplerType dopplerType() const { return m_type; }
    RoiDrawing *roiDrawing() const;
    GateDrawing *gateDrawing() const;

    // Places a new sample gate that takes the arrows and the pointer.
    void initGate();
    void setDrawingVisible(bool visible);
    // Commits the colour box now instead of after its pause.
    void forceRoiTimeout();
    // Forgets the drawings and deletes the menu later, so that they outlive
    // it (the next Doppler menu takes them over).
    void deleteKeepDrawings();

    // A factory of frequency pop-ups over the option list optionsId; the
    // caller owns it and deletes it once its keys are built.
    static DoppFreqPopupConvCreator *createFreqPopupConv(
        Cfg_Settings::SettingId optionsId, const QString &unit, int precision, float scale);

    // A control of live scanning, not of an exam's picture.
    Closing closesWithExam() const override { return Closing::Stays; }

private:
    // The pane and drawings are watched: a pane torn down at exit takes its
    // drawings with it, and then there is nothing left to remove.
    QPointer<VideoPane> m_pane;
    QPointer<RoiDrawing> m_roi;
    QPointer<GateDrawing> m_gate;
    DopplerType m_type;
};

// Makes the pop-up converters of the PRF and frequency keys: an entry of a
// comma-separated list of frequencies, scaled and printed with its unit.
class DoppFreqPopupConvCreator : public PopupDisplayConvCreator
{
public:
    class FreqPopupConverter : public CfgConverter
    {
    public:
        FreqPopupConverter(Cfg_Settings::SettingId optionsId, const QString &unit, int precision, float scale);
        // The list is read at every conversion, so a list the control
        // manager pushes shows at the next pop-up.
        QString convert(int index) override;

    private:
        Cfg_Settings::SettingId m_optionsId;
        QString m_unit;
        int m_precision;
        float m_scale;
    };

    DoppFreqPopupConvCreator(Cfg_Settings::SettingId optionsId, const QString &unit, int precision, float scale);

    CfgConverter *create() override;

private:
    Cfg_Settings::SettingId m_optionsId;
    QString m_unit;
    int m_precision;
    float m_scale;
};
