/*
 * Routes painting, keys and pointer moves to a pane's drawings and keeps the selection consistent
 * while drawings come and go. One index serves both lists, and a drawing's own selected flag tells
 * which list the index means, so selectedDrawing() resolves it anew for each caller. Code that
 * deletes a drawing takes it out of its list first, then settles the index and repaints. With the
 * side bar configured, the clear methods also remove the deleted measurements' lines and letters
 * there.
 */
#include "VideoPaneDrawing.h"

#include "CpfLog.h"
#include "KeyContainer.h"
#include "LabelMap.h"
#include "LumoSideBar.h"
#include "MeasurementScale.h"
#include "OemConfig.h"
#include "Settings.h"
#include "VideoPane.h"

#include <QCursor>
#include <QPainter>

// The side bar setting is read once here, so the clear methods follow the value it had at
// construction.
VideoPaneDrawing::VideoPaneDrawing(VideoPane *pane)
    : m_pane(pane), m_lumoSideBar(OemConfig::Instance()->hasLumoSideBar())
{
}

// Defined here because the header only forward declares VideoPane: the conversion to QWidget needs
// the full class, and beginDrawing() is a header template that calls this.
QWidget *VideoPaneDrawing::paneWidget() const
{
    return m_pane;
}

void VideoPaneDrawing::repaint()
{
    if (m_pane)
        m_pane->update();
}

// A null drawing restores the arrow, which is how deselecting resets the cursor.
void VideoPaneDrawing::showCursorOf(const Drawing *drawing)
{
    if (m_pane)
        m_pane->SetActiveCursor(drawing ? drawing->cursor() : QCursor(Qt::ArrowCursor));
}

void VideoPaneDrawing::paint(QPainter &painter, const QRegion &exposed)
{
    // Every label of this paint reads each location's scale at most once.
    const MeasurementScale::PaintScope scaleScope;
    // A caliper moving among many measurements repaints a small region; the
    // measurements outside it are not painted at all (the painter would clip
    // every pixel of them, after laying out their texts and stroking their
    // boxes). Their bounding rectangles cover what they paint.
    for (Drawing *drawing : std::as_const(m_user)) {
        if (exposed.isEmpty() || exposed.intersects(drawing->boundingRect()))
            drawing->paint(painter);
    }
    // These get no bounding rectangle test, so they are painted whatever region is exposed.
    for (Drawing *drawing : std::as_const(m_persistent))
        drawing->paint(painter);
}

// The index alone is ambiguous: index 0 may mean the first user drawing or the first persistent
// one. The selected flag decides, with the user list asked first. An index past the end, or one
// whose drawing refused selection, gives null.
Drawing *VideoPaneDrawing::selectedDrawing() const
{
    for (const QList<Drawing *> *list : {&m_user, &m_persistent}) {
        if (m_selectedIndex >= 0 && m_selectedIndex < list->size() && list->at(m_selectedIndex)->selected())
            return list->at(m_selectedIndex);
    }
    return nullptr;
}

// Asks the new drawing first and deselects the previous one only after it has accepted, so a
// refusal leaves index and flags untouched. Null, or a drawing in neither list, changes nothing
// and returns false.
bool VideoPaneDrawing::selectDrawing(Drawing *drawing)
{
    // Must be looked up before m_selectedIndex changes, since afterwards the index no longer leads
    // to the old drawing.
    Drawing *previous = selectedDrawing();
    for (const QList<Drawing *> *list : {&m_user, &m_persistent}) {
        const int index = list->indexOf(drawing);
        if (index < 0)
            continue;
        drawing->setSelected(true);
        if (drawing->selected()) {
            m_selectedIndex = index;
            if (previous && previous != drawing)
                previous->setSelected(false);
        }
        break;
    }
    repaint();
    Drawing *now = selectedDrawing();
    showCursorOf(now);
    return drawing && now == drawing;
}

// Clears the selected flag in both lists before setting the new one, because selectedDrawing()
// relies on at most one flag being set. A persistent drawing can be deselected here but not
// selected, as the index is applied to the user list only.
void VideoPaneDrawing::selectDrawing(int index)
{
    for (const QList<Drawing *> *list : {&m_user, &m_persistent}) {
        for (int i = 0; i < list->size(); ++i) {
            Drawing *drawing = list->at(i);
            if (!drawing->selected())
                continue;
            if (i != m_selectedIndex)
                CPF_LOG(WARN, "Drawing/VideoPaneDrawing.cpp")
                    << "updated drawing selection, and m_selectedDrawing was " << m_selectedIndex
                    << "but found drawing #" << i << " (" << drawing->metaObject()->className()
                    << ") with selected set true";
            drawing->setSelected(false);
        }
    }
    m_selectedIndex = index;
    if (index >= 0 && index < m_user.size())
        m_user.at(index)->setSelected(true);
    // Looked up again rather than taken from the index: a drawing that refused selection, or an
    // index without a drawing, gives the arrow.
    showCursorOf(selectedDrawing());
    repaint();
}

// Tries candidates through selectDrawing(), so success already updates index, cursor and pane.
// When none accepts, the index is reset to -1 as well.
Drawing *VideoPaneDrawing::findNewSelection()
{
    for (const QList<Drawing *> *list : {&m_user, &m_persistent}) {
        // A copy: selecting may not change the list, but a drawing's own
        // selection code is not ours to trust with it.
        const QList<Drawing *> drawings = *list;
        for (Drawing *drawing : drawings) {
            if (selectDrawing(drawing))
                return drawing;
        }
    }
    selectDrawing(-1);
    return nullptr;
}

// A false result tells the caller that the key was not used here. A selected drawing that does not
// steal the pointer therefore leaves keys other than Key_Select to others.
bool VideoPaneDrawing::keyPress(int key, int step)
{
    Drawing *drawing = selectedDrawing();
    if (drawing && !drawing->selected())
        drawing = findNewSelection();
    if (drawing) {
        if (key == KeyContainer::Key_Select || drawing->stealMousePointer())
            return drawing->keyPress(key, step);
        return false;
    }
    if (key == KeyContainer::Key_Select)
        findNewSelection();
    return false;
}

bool VideoPaneDrawing::mouseMoveEvent(QMouseEvent *event)
{
    Drawing *drawing = selectedDrawing();
    if (!drawing || !drawing->stealMousePointer())
        return false;
    const QRegion region = drawing->mouseMoveEvent(event);
    // Only the region the drawing reports is repainted. The move still counts as used when that
    // region is empty.
    if (!region.isEmpty() && m_pane)
        m_pane->update(region);
    return true;
}

void VideoPaneDrawing::commitDrawing()
{
    if (m_selectedIndex < 0)
        return;
    if (!m_user.isEmpty()) {
        Drawing *last = m_user.last();
        if (!last->commitDrawing()) {
            // Taken off the list before deletion, so that no paint or lookup can reach the deleted
            // drawing.
            m_user.removeLast();
            delete last;
        }
        repaint();
    }
    m_selectedIndex = -1;
}

// Works on either list and ignores a drawing that is in neither. Unlike clearSelectedDrawing() it
// leaves the side bar and the letters alone.
void VideoPaneDrawing::removeDrawing(Drawing *drawing)
{
    QList<Drawing *> *list = m_user.contains(drawing) ? &m_user
        : m_persistent.contains(drawing)              ? &m_persistent
                                                      : nullptr;
    if (!list)
        return;
    // Remembered as a pointer because the removal shifts the indices. After the delete it is only
    // compared with the removed address, not dereferenced.
    Drawing *selected = selectedDrawing();
    list->removeOne(drawing);
    delete drawing;
    if (selected == drawing) {
        selectDrawing(-1);
    } else if (selected) {
        // The index follows the shifted list; the drawing stays selected
        // with its return-to drawing.
        const int index = m_user.indexOf(selected);
        // With three user drawings and index 2 selected, removing the first moves the selected one
        // to index 1.
        m_selectedIndex = index >= 0 ? index : m_persistent.indexOf(selected);
        repaint();
    }
}

void VideoPaneDrawing::clearSelectedDrawing()
{
    Drawing *selected = selectedDrawing();
    if (!selected) {
        CPF_LOG(DEBUG, "Drawing/VideoPaneDrawing.cpp")
            << QString::asprintf("Not clearing invalid selected drawing %d", m_selectedIndex);
        return;
    }
    const int index = m_user.indexOf(selected);
    if (index < 0)
        return; // a persistent overlay is not the user's to clear
    // The drawing's own letter, not its place in the list: the list also
    // holds annotations and the calculation overlay, which have none.
    const QString letter = selected->letter();
    m_user.removeAt(index);
    delete selected;
    // The drawing that moves into the gap is selected, or the new last one when the end was
    // removed: of three drawings, deleting index 2 selects index 1. Deleting the only one gives
    // -1, which deselects.
    if (m_selectedIndex >= m_user.size())
        m_selectedIndex = m_user.size() - 1;
    selectDrawing(m_selectedIndex);
    repaint();
    if (m_lumoSideBar) {
        if (!letter.isEmpty()) {
            LabelMap *letters = LabelMap::Instance();
            letters->clearValueAt(letters->indexToKey(LabelMap::keyToIndex(letter)));
        }
        // An empty key removes no line but still applies the panel's lesion
        // and LA/LO rules, as every deletion does.
        LumoSideBar::Instance(nullptr)->clearKeyedMeas(letter);
    }
}

// A selected persistent overlay is not deleted by this, but it still loses the selection.
void VideoPaneDrawing::stopDrawing()
{
    Drawing *selected = selectedDrawing();
    if (!selected) {
        selectDrawing(-1);
        return;
    }
    // Read before the drawing is deleted. The QPointer turns null if the target itself is deleted,
    // and then nothing is selected.
    const QPointer<Drawing> returnTo = selected->returnToDrawing();
    clearSelectedDrawing();
    // Replaces the neighbour that clearSelectedDrawing() has just selected.
    if (returnTo)
        selectDrawing(returnTo.data());
    else
        selectDrawing(-1);
}

// Persistent overlays stay, but one that is selected loses its selection if there were user
// drawings to delete. The side bar and the letter map are reset even when there were none.
void VideoPaneDrawing::clearAllDrawings()
{
    const bool any = !m_user.isEmpty();
    while (!m_user.isEmpty())
        delete m_user.takeLast();
    if (any) {
        selectDrawing(-1);
        repaint();
    }
    if (m_lumoSideBar) {
        LumoSideBar::Instance(nullptr)->clearAllMeasurements();
        LabelMap::Instance()->resetMap();
    }
}

// Steps through the user list only and wraps at the end; from -1 it starts at the first drawing.
void VideoPaneDrawing::selectNextDrawing()
{
    int index = m_selectedIndex + 1;
    if (index >= m_user.size())
        index = 0;
    selectDrawing(index);
}

// Wraps to the last user drawing, also when nothing was selected.
void VideoPaneDrawing::selectPrevDrawing()
{
    int index = m_selectedIndex - 1;
    if (index < 0)
        index = m_user.size() - 1;
    selectDrawing(index);
}

void VideoPaneDrawing::swapEndPoints()
{
    if (m_user.isEmpty())
        return;
    m_user.last()->swapEndPoints();
    repaint();
}

// Changes the selected drawing's own font, or, with nothing selected, the DRAWING_FONT_SIZE
// setting by one.
void VideoPaneDrawing::increaseFontSize()
{
    if (Drawing *drawing = selectedDrawing()) {
        drawing->increaseFontSize();
        repaint();
    } else {
        Settings::adjustValue(Cfg_Settings::DRAWING_FONT_SIZE, 1);
    }
}

void VideoPaneDrawing::decreaseFontSize()
{
    if (Drawing *drawing = selectedDrawing()) {
        drawing->decreaseFontSize();
        repaint();
    } else {
        Settings::adjustValue(Cfg_Settings::DRAWING_FONT_SIZE, -1);
    }
}

// Without a pane the global pointer position is returned unmapped.
QPoint VideoPaneDrawing::parentPos() const
{
    return m_pane ? m_pane->mapFromGlobal(QCursor::pos()) : QCursor::pos();
}
