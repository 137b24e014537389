/*
 * Keeps the colour box and the sample gate of a Doppler menu on the video pane. One constructor
 * draws a new box and shapes it by the probe setting; the other adopts drawings passed to it. For
 * a handover the old menu lets go through deleteKeepDrawings(), so that its destructor finds
 * nothing to remove. The converter classes at the end turn a setting index into pop-up text, with
 * the formatting left to DoppFreqPopupText.
 */
#include "GenericDopplerMenu.h"

#include "DoppFreqPopupText.h"
#include "GateDrawing.h"
#include "RoiDrawing.h"
#include "Settings.h"
#include "Veltrin.h"
#include "VideoPane.h"

namespace {
// The box that fits the probe's image (PROBE_SHAPE): 0 a parallelogram that
// follows the steering, 1 the sector between two radii of a sector image, 2 a
// plain rectangle. A shape not known here keeps the box's first shape.
struct ShapeOfProbe {
    int probeShape;
    RoiDrawing::RoiShape box;
};
constexpr ShapeOfProbe kShapeOfProbe[] = {
    {0, RoiDrawing::Parallelogram},
    {1, RoiDrawing::Sector},
    {2, RoiDrawing::Rectangle},
};
} // namespace

GenericDopplerMenu::GenericDopplerMenu(DopplerType type, int pages)
    : MultiPageSoftKeyBar(pages, true), m_pane(VideoPane::Instance()), m_type(type)
{
    m_roi = m_pane->drawing.beginDrawing<RoiDrawing>(true);
    bool ok = false;
    const int probeShape = Settings::value(Cfg_Settings::PROBE_SHAPE).toInt(&ok);
    // A setting that is no number leaves the box in its first shape, just as an unlisted number
    // does.
    if (!ok)
        return;
    for (const ShapeOfProbe &row : kShapeOfProbe) {
        if (row.probeShape == probeShape) {
            m_roi->setShape(row.box);
            break;
        }
    }
}

GenericDopplerMenu::GenericDopplerMenu(GateDrawing *gate, RoiDrawing *roi, DopplerType type, int pages)
    : MultiPageSoftKeyBar(pages, true), m_pane(VideoPane::Instance()), m_roi(roi), m_gate(gate), m_type(type)
{
}

GenericDopplerMenu::~GenericDopplerMenu()
{
    if (!m_pane)
        return;
    // Removal deletes the drawing and moves the selection on.
    if (m_roi)
        m_pane->drawing.removeDrawing(m_roi);
    if (m_gate)
        m_pane->drawing.removeDrawing(m_gate);
    m_pane->update();
}

int GenericDopplerMenu::modelPages()
{
    return Veltrin::SoftKeyRows() == 2 ? 2 : 3;
}

RoiDrawing *GenericDopplerMenu::roiDrawing() const
{
    return m_roi;
}

GateDrawing *GenericDopplerMenu::gateDrawing() const
{
    return m_gate;
}

void GenericDopplerMenu::initGate()
{
    if (!m_pane)
        return;
    // A gate placed before would stay on the image with nobody to remove it.
    if (m_gate)
        m_pane->drawing.removeDrawing(m_gate);
    m_gate = m_pane->drawing.beginDrawing<GateDrawing>(true);
    m_gate->setStealMousePointer(true);
}

void GenericDopplerMenu::setDrawingVisible(bool visible)
{
    // Each pointer is checked on its own, since a menu can hold a box without a gate.
    if (m_roi)
        m_roi->setVisible(visible);
    if (m_gate)
        m_gate->setVisible(visible);
    if (m_pane)
        m_pane->update();
}

void GenericDopplerMenu::forceRoiTimeout()
{
    // A plain entry of a flow mode relies on this to apply the settings staged before it; with the
    // box gone, nothing is committed.
    if (m_roi)
        m_roi->timeout();
}

void GenericDopplerMenu::deleteKeepDrawings()
{
    // Cleared before the deletion is queued, or the destructor would later remove drawings the
    // next menu is using. Fetch them through roiDrawing() and gateDrawing() beforehand, as both
    // return null from here on.
    m_roi = nullptr;
    m_gate = nullptr;
    deleteLater();
}

DoppFreqPopupConvCreator *GenericDopplerMenu::createFreqPopupConv(
    Cfg_Settings::SettingId optionsId, const QString &unit, int precision, float scale)
{
    return new DoppFreqPopupConvCreator(optionsId, unit, precision, scale);
}

DoppFreqPopupConvCreator::DoppFreqPopupConvCreator(
    Cfg_Settings::SettingId optionsId, const QString &unit, int precision, float scale)
    : m_optionsId(optionsId), m_unit(unit), m_precision(precision), m_scale(scale)
{
}

// Makes a new converter at each call, with its own copy of the parameters, so it does not depend
// on this factory staying alive.
CfgConverter *DoppFreqPopupConvCreator::create()
{
    return new FreqPopupConverter(m_optionsId, m_unit, m_precision, m_scale);
}

DoppFreqPopupConvCreator::FreqPopupConverter::FreqPopupConverter(
    Cfg_Settings::SettingId optionsId, const QString &unit, int precision, float scale)
    : m_optionsId(optionsId), m_unit(unit), m_precision(precision), m_scale(scale)
{
}

QString DoppFreqPopupConvCreator::FreqPopupConverter::convert(int index)
{
    // With the list "2500,5000", scale 0.001, precision 1 and unit "MHz", index 1 gives "5.0 MHz"
    // and index 2 the range message.
    return DoppFreqPopupText::convert(Settings::value(m_optionsId).toString(), index, m_unit, m_precision, m_scale);
}
