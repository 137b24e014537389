/*
 * Turns key presses into measurements on the image. setDrawingMode() fixes the kind of drawing,
 * whether called by the Dist and Area keys, by Install() or by the calculations menu; keyPress()
 * then lets Select take a drawing from beginDrawing() to its commit, while the arrows move the
 * pointer that it follows. The drawings live in the pane's host, shared with the calculation
 * overlay and the edit menu, so the slots that open another menu or dialog commit the drawing in
 * progress first.
 */
#include "CaliperMenu.h"

#include "AreaDrawing.h"
#include "ButtonBar.h"
#include "CalcDrawing.h"
#include "CaliperCalcsMenu.h"
#include "CaliperEditMenu.h"
#include "CaliperTableDialog.h"
#include "Ctl_MgrIf.h"
#include "DistanceDrawing.h"
#include "KeyContainer.h"
#include "LabelMap.h"
#include "LumoSideBar.h"
#include "OemConfig.h"
#include "Settings.h"
#include "SignalSoftKey.h"
#include "Tables.h"
#include "TextDrawing.h"
#include "VeltrinApplication.h"
#include "VideoPane.h"
#include "WaveDrawing.h"

#include <QCursor>

namespace {
using S = Cfg_Settings;

// The kind of drawing each calculation collects; the others collect
// distances or nothing and survive any mode.
CaliperMenu::DrawingMode modeOfCalculation(CalcDrawing::CalcMode calc)
{
    switch (calc) {
    case CalcDrawing::LesionPercentage:
    case CalcDrawing::PercentChange:
    case CalcDrawing::PercentDifference: return CaliperMenu::Area;
    case CalcDrawing::DopplerIndices: return CaliperMenu::Trace;
    default: return CaliperMenu::NoDrawing;
    }
}

void sendDrawingActive(int active)
{
    // Straight to the control manager: the facade would keep a local copy
    // of a flag that only the control manager reads.
    Ctl_MgrIf::Instance()->set(S::DRAWING_ACTIVE, QVariant(active), Ctl_MsgPayload::APPLY_NORMAL);
}
} // namespace

CaliperMenu::CaliperMenu()
    : SoftKeyBar(true), m_host(VideoPane::Instance()->drawing), m_lumo(OemConfig::Instance()->hasLumoSideBar())
{
    // The patient's species comes first; the stored table species stands in only when the patient
    // has none.
    QString species = Settings::value(S::PATIENT_SPECIES).toString();
    if (species.isEmpty())
        species = Settings::value(S::SPECIES_TABLE_NAME).toString();
    // With an empty name or "None" the table active so far is left as it is.
    const QString table = Settings::value(S::TABLE_NAME).toString();
    if (!table.isEmpty() && table != QLatin1String("None"))
        Tables::setActiveTable(species, table);

    m_host.selectDrawing(-1);

    m_dist = add(new SignalSoftKey(QStringLiteral("Dist"), this, SLOT(distClicked())));
    m_area = add(new SignalSoftKey(QStringLiteral("Area"), this, SLOT(areaClicked())));
    add(new SignalSoftKey(QStringLiteral("Table"), this, SLOT(tableClicked(int))));
    add(new SignalSoftKey(QStringLiteral("Calcs"), this, SLOT(calcsClicked(int))));
    add(new SignalSoftKey(QStringLiteral("Edit"), this, SLOT(editClicked(int))));
    add(new SignalSoftKey(QStringLiteral("Swap"), this, SLOT(swapClicked())));

    if (m_lumo) {
        LumoSideBar *panel = LumoSideBar::Instance(nullptr);
        panel->setStackedVisible(true);
        connect(this, &CaliperMenu::calcModeChanged, panel, &LumoSideBar::changeStackedIndex);
    }
}

CaliperMenu::~CaliperMenu()
{
    if (!m_onStack)
        return;
    m_host.clearAllDrawings();
    m_host.stopDrawing();
    sendDrawingActive(0);
    if (m_lumo) {
        LumoSideBar *panel = LumoSideBar::Instance(nullptr);
        // The constructor shows the panel without choosing a page, so page 0, the one Dist
        // announces, is put back here for the next menu.
        panel->changeStackedIndex(0);
        panel->setStackedVisible(false);
    }
}

bool CaliperMenu::Install(int index, bool leaveFullscreen)
{
    const bool installed = SoftKeyBar::Install(index, leaveFullscreen);
    if (installed) {
        m_onStack = true;
        // Preselection waits until the stack has taken the menu: setDrawingMode() works on the
        // shared host and cursor, and a refused menu could cancel the calculation of the open one.
        // The text is matched in lower case, and "dist" wins if both words occur.
        const QString quick = Settings::value(S::QUICK_MEASURE).toString().toLower();
        if (quick.contains(QLatin1String("dist")))
            setDrawingMode(Distance);
        else if (quick.contains(QLatin1String("area")))
            setDrawingMode(Area);
    }
    sendDrawingActive(1);
    return installed;
}

bool CaliperMenu::helpPage(QString &topic, QString &anchor) const
{
    topic = QStringLiteral("CaliperMenu");
    anchor.clear();
    return true;
}

void CaliperMenu::setDrawingMode(DrawingMode mode)
{
    if (CalcDrawing *calc = m_host.findDrawing<CalcDrawing>()) {
        const DrawingMode needed = modeOfCalculation(calc->mode());
        // For example, % lesion needs Area, so a change to Distance ends it here, while a change
        // to Area passes. LA/LO and Teichholz give NoDrawing, which means no demand, not a
        // mismatch.
        if (needed != NoDrawing && needed != mode) {
            calc->commitDrawing();
            m_host.stopDrawing();
            calc->cancelCalcDrawing();
        }
    }
    if (mode != m_mode) {
        // The comparison is cast to a style: 1 for the key of the new mode, 0 for the other. Trace
        // has no key here and leaves both at 0.
        m_area->setStyle(SoftKeyStyle(mode == Area));
        m_dist->setStyle(SoftKeyStyle(mode == Distance));
        refresh();
    }
    m_mode = mode;
    if (m_mode != NoDrawing)
        crossCursor();
}

void CaliperMenu::crossCursor()
{
    VideoPane::Instance()->SetActiveCursor(QCursor(Qt::CrossCursor));
}

void CaliperMenu::changeToTextMode()
{
    if (auto *area = dynamic_cast<AreaDrawing *>(m_host.selectedDrawing()))
        area->changeToTextMode();
}

bool CaliperMenu::textMode() const
{
    const auto *area = dynamic_cast<const AreaDrawing *>(m_host.selectedDrawing());
    return area && area->textMode();
}

bool CaliperMenu::letterFree() const
{
    if (!m_lumo || LabelMap::Instance()->hasFreeKey())
        return true;
    VeltrinApplication::setAudio(AUDIO_ERROR);
    return false;
}

void CaliperMenu::beginDrawing()
{
    switch (m_mode) {
    case Area:
        if (letterFree()) {
            AreaDrawing *area = m_host.beginDrawing<AreaDrawing>(false);
            connect(area, &AreaDrawing::textModeChanged, ButtonBar::Instance(), &ButtonBar::RefreshButtonNames);
        }
        break;
    case Distance:
        if (letterFree())
            m_host.beginDrawing<DistanceDrawing>(false);
        break;
    case Trace:
        // One trace at a time: the indices are read off the only one.
        while (WaveDrawing *old = m_host.findDrawing<WaveDrawing>())
            m_host.removeDrawing(old);
        m_host.beginDrawing<WaveDrawing>(false);
        break;
    case NoDrawing: break;
    }
}

bool CaliperMenu::keyPress(int key, int step)
{
    if (key == KeyContainer::Key_Select) {
        bool another = false;
        // An area takes three presses of Select: begin, go to label placement, commit. A distance
        // or a trace takes two, since the middle step is only for a selected area not yet in text
        // mode.
        if (m_host.drawingInProgress()) {
            if (m_mode == Area && dynamic_cast<AreaDrawing *>(m_host.selectedDrawing()) && !textMode()) {
                changeToTextMode();
            } else {
                m_host.commitDrawing();
                const CalcDrawing *calc = m_host.findDrawing<CalcDrawing>();
                // Asked after the commit, so that the answer can count the distance just finished.
                // When another is needed it begins within this same press, and the next Select
                // commits it.
                another = m_mode == Distance && calc && calc->needAnotherDistanceDrawing();
            }
        } else {
            beginDrawing();
        }
        ButtonBar::Instance()->RefreshButtonNames();
        if (m_mode != NoDrawing)
            crossCursor();
        // The order of the two tests matters: letterFree() beeps when it fails, so it is asked
        // only if a further distance is really wanted.
        if (another && letterFree()) {
            m_host.beginDrawing<DistanceDrawing>(false);
            crossCursor();
        }
        return true;
    }

    // With nothing in progress the arrows are reported as not handled, and the pointer stays put.
    if (!m_host.drawingInProgress())
        return false;
    return moveCursorByArrow(key, step);
}

bool CaliperMenu::moveCursorByArrow(int key, int step)
{
    // Right and Down go one pixel further than Left and Up.
    QPoint by;
    // With a step of 4, Left gives (-4, 0) and Right gives (5, 0); any other key returns before
    // the pointer is touched.
    switch (key) {
    case Qt::Key_Left: by = QPoint(-step, 0); break;
    case Qt::Key_Up: by = QPoint(0, -step); break;
    case Qt::Key_Right: by = QPoint(step + 1, 0); break;
    case Qt::Key_Down: by = QPoint(0, step + 1); break;
    default: return false;
    }
    // The pointer delivers the move to the pane under it, whose drawing host
    // hands it to the drawing in progress.
    QCursor::setPos(QCursor::pos() + by);
    return true;
}

void CaliperMenu::distClicked()
{
    setDrawingMode(Distance);
    // Sent even if the mode stays the same: after LA/LO has brought up page 3, Dist still returns
    // the panel to page 0.
    Q_EMIT calcModeChanged(0);
}

void CaliperMenu::areaClicked()
{
    setDrawingMode(Area);
    Q_EMIT calcModeChanged(1);
}

void CaliperMenu::swapClicked()
{
    m_host.swapEndPoints();
}

void CaliperMenu::tableClicked(int index)
{
    m_host.commitDrawing();
    auto *opened = new CaliperTableDialog;
    if (!opened->Install(this, index, true))
        opened->deleteLater();
}

void CaliperMenu::calcsClicked(int index)
{
    // Committed before a calculation can be chosen, because the change of mode that follows may
    // abandon a drawing still in progress.
    m_host.commitDrawing();
    auto *opened = new CaliperCalcsMenu(*this);
    if (!opened->Install(index, true))
        opened->deleteLater();
}

void CaliperMenu::editClicked(int index)
{
    m_host.commitDrawing();
    // The commit comes first, so that stopping does not throw away the drawing the user was
    // making; the edit menu then selects among finished ones.
    m_host.stopDrawing();
    auto *opened = new CaliperEditMenu;
    if (!opened->Install(index, true))
        opened->deleteLater();
}
