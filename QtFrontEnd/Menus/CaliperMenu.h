#pragma once

#include "SoftKeyBar.h"

class SoftKey;
class VideoPaneDrawing;

// The menu under which the user measures the frozen image: it chooses what
// the select key draws (a distance, a traced area or a Doppler trace), moves
// the pointer with the arrows while a drawing is in progress, and opens the
// table dialog, the calculations menu and the edit menu. While it is open the
// control manager knows that drawing is active; closing it deletes every
// measurement of the image.
class CaliperMenu : public SoftKeyBar
{
    Q_OBJECT

public:
    enum DrawingMode { NoDrawing = 0, Area = 1, Distance = 2, Trace = 3 };

    CaliperMenu();
    ~CaliperMenu() override;

    // The base's push; on the stack, QUICK_MEASURE may preselect distance or
    // area. DRAWING_ACTIVE 1 goes to the control manager either way.
    bool Install(int index, bool leaveFullscreen) override;
    // Select starts, advances and commits drawings; the arrows move the
    // pointer while one is in progress.
    bool keyPress(int key, int step) override;

    // Moves the pointer for an arrow key: Left and Up by step, Right and
    // Down by step + 1. False (nothing moved) for any other key.
    static bool moveCursorByArrow(int key, int step);
    bool helpPage(QString &topic, QString &anchor) const override;
    // A measurement: it goes with the frozen image, with what was opened
    // over it, unless measurements stay.
    Closing closesWithFrozenImage(bool measurementsStay) const override
    {
        return measurementsStay ? Closing::Stays : Closing::ClosesWithAbove;
    }

    // Switching away from the kind of drawing the calculation overlay
    // collects cancels the calculation and abandons the drawing in progress.
    void setDrawingMode(DrawingMode mode);
    DrawingMode drawingMode() const { return m_mode; }
    // The selected area goes to label placement / is in it.
    void changeToTextMode();
    bool textMode() const;

Q_SIGNALS:
    // The side panel's page for the mode chosen with "Dist" or "Area".
    void calcModeChanged(int page);

public Q_SLOTS:
    void distClicked();
    void areaClicked();
    void tableClicked(int index);
    void calcsClicked(int index);
    void editClicked(int index);
    void swapClicked();

private:
    // A new lettered drawing may be begun: on the side-panel models a letter
    // must be free for it, else the error beep.
    bool letterFree() const;
    // Starts what the select key starts in the current mode.
    void beginDrawing();
    void crossCursor();

    VideoPaneDrawing &m_host;
    DrawingMode m_mode = NoDrawing;
    SoftKey *m_dist = nullptr;
    SoftKey *m_area = nullptr;
    bool m_lumo;
    // Put on the handler stack: only then does its closing clear the image
    // and tell the control manager that drawing ended. A second caliper menu
    // the stack refused must not undo the open one.
    bool m_onStack = false;
};
