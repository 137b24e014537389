/*
 * Builds its keys from the scan mode and view mode found on opening, then turns a press into
 * changes to the calculation overlay, the caliper menu's drawing mode and the side panel's page.
 * The calculation slots all go through choose(), which takes the overlay from initDrawing().
 * calcOff() goes its own way: it leaves mode and page alone and puts back the lookup table that
 * the constructor switched off.
 */
#include "CaliperCalcsMenu.h"

#include "CalcDrawing.h"
#include "CaliperMenu.h"
#include "LabelMap.h"
#include "LumoSideBar.h"
#include "OemConfig.h"
#include "Settings.h"
#include "SignalSoftKey.h"
#include "Tables.h"
#include "VeltrinApplication.h"
#include "VideoPane.h"

namespace {
using S = Cfg_Settings;

constexpr int kUnchanged = -1;
constexpr int kNoPage = -1;
} // namespace

CaliperCalcsMenu::CaliperCalcsMenu(CaliperMenu &caliper)
    : SoftKeyBar(false), m_caliper(&caliper), m_lumo(OemConfig::Instance()->hasLumoSideBar())
{
    // A calculation's distances carry no looked-up age.
    Tables::setActiveTable(Settings::value(S::SPECIES_TABLE_NAME).toString(), QStringLiteral("None"));

    const QString scanMode = Settings::value(S::SCAN_MODE).toString();
    const bool bPlusM = scanMode.contains(QLatin1String("B+M"));
    add(new SignalSoftKey(QStringLiteral("LA/LO"), this, SLOT(calcLaLo())));
    if (bPlusM)
        add(new SignalSoftKey(QStringLiteral("Teichholz"), this, SLOT(calcTeichholz())));
    else if (scanMode.contains(QLatin1String("PW")))
        add(new SignalSoftKey(QStringLiteral("PI RI SD"), this, SLOT(calcPWD())));
    else
        add(new SignalSoftKey(QStringLiteral("% lesion"), this, SLOT(calcLesion())));
    // For example, a PW scan in view mode 1 offers LA/LO, PI RI SD, % change, % difference and
    // None, while a B+M scan gets just LA/LO, Teichholz and None in whatever view mode.
    if (!bPlusM && Settings::viewMode() == 1) {
        add(new SignalSoftKey(QStringLiteral("% change"), this, SLOT(calcChange())));
        add(new SignalSoftKey(QStringLiteral("% difference"), this, SLOT(calcDifference())));
    }
    insertSoftKey(count() - 1, new SignalSoftKey(QStringLiteral("None"), this, SLOT(calcOff())));

    if (m_lumo)
        connect(this, &CaliperCalcsMenu::calcIndexChanged, LumoSideBar::Instance(nullptr),
            &LumoSideBar::changeStackedIndex);
}

bool CaliperCalcsMenu::helpPage(QString &topic, QString &anchor) const
{
    topic = QStringLiteral("CaliperCalcsMenu");
    anchor.clear();
    return true;
}

CalcDrawing *CaliperCalcsMenu::initDrawing()
{
    VideoPaneDrawing &host = VideoPane::Instance()->drawing;
    if (CalcDrawing *calc = host.findDrawing<CalcDrawing>())
        return calc;
    // The overlay takes a letter of the side panel.
    if (m_lumo && !LabelMap::Instance()->hasFreeKey())
        return nullptr;
    return host.beginDrawing<CalcDrawing>(false);
}

void CaliperCalcsMenu::choose(int kind, int drawingMode, int page)
{
    CalcDrawing *calc = initDrawing();
    if (!calc) {
        // Nothing has been changed at this point, so after the beep the menu stays open and
        // another choice can be made.
        VeltrinApplication::setAudio(AUDIO_ERROR);
        return;
    }
    // The overlay must take its new kind before the caliper menu takes its mode. setDrawingMode()
    // cancels a calculation that does not fit the mode, so in the other order a change from %
    // lesion (Area) to LA/LO (Distance) would cancel the overlay.
    calc->setMode(CalcDrawing::CalcMode(kind));
    if (drawingMode != kUnchanged && m_caliper)
        m_caliper->setDrawingMode(CaliperMenu::DrawingMode(drawingMode));
    if (page != kNoPage)
        Q_EMIT calcIndexChanged(page);
    // Deletion is deferred because this runs inside the press of one of the menu's own keys.
    deleteLater();
}

void CaliperCalcsMenu::calcLaLo()
{
    choose(CalcDrawing::LaAo, CaliperMenu::Distance, 3);
}

void CaliperCalcsMenu::calcTeichholz()
{
    choose(CalcDrawing::Teichholz, kUnchanged, 2);
}

void CaliperCalcsMenu::calcLesion()
{
    choose(CalcDrawing::LesionPercentage, CaliperMenu::Area, 4);
}

void CaliperCalcsMenu::calcChange()
{
    choose(CalcDrawing::PercentChange, CaliperMenu::Area, 6);
}

void CaliperCalcsMenu::calcDifference()
{
    choose(CalcDrawing::PercentDifference, CaliperMenu::Area, 5);
}

void CaliperCalcsMenu::calcPWD()
{
    choose(CalcDrawing::DopplerIndices, CaliperMenu::Trace, kNoPage);
}

void CaliperCalcsMenu::calcOff()
{
    // initDrawing() has one null return of its own: no overlay yet, a side panel and no free
    // letter. The test below rules out that case, which is why the result is used without a check.
    VideoPaneDrawing &host = VideoPane::Instance()->drawing;
    // No calculation needs no overlay: without a free letter none is begun.
    if (host.findDrawing<CalcDrawing>() || !m_lumo || LabelMap::Instance()->hasFreeKey())
        initDrawing()->setMode(CalcDrawing::None);
    Tables::setActiveTable(
        Settings::value(S::SPECIES_TABLE_NAME).toString(), Settings::value(S::TABLE_NAME).toString());
    deleteLater();
}
