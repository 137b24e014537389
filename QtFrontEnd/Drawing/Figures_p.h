#pragma once

// Helpers shared by the measurement figures.

#include "CalcDrawing.h"
#include "Drawing.h"
#include "Veltrin.h"
#include "VideoPane.h"

#include <QPoint>

// The corners of the part of the pane a drawing's side allows, as the trace
// of the lower strip sees it: the screen's far corner clamped into the
// drawing's part. A distance in the strip scales its velocities with the same
// height as the trace.
inline QPoint stripTopLeft(const Drawing &drawing)
{
    return drawing.limitedPoint(QPoint(0, 0));
}

inline QPoint stripBottomRight(const Drawing &drawing)
{
    return drawing.limitedPoint(QPoint(Veltrin::getScreenWidth(), Veltrin::getScreenHeight()));
}

inline int stripHeightOf(const Drawing &drawing)
{
    return stripBottomRight(drawing).y() - stripTopLeft(drawing).y();
}

// The calculation overlay, when there is one, collects the figures afresh:
// called whenever a figure's selection changes (it is begun or finished).
inline void notifyCalculation(QWidget *pane)
{
    if (auto *videoPane = qobject_cast<VideoPane *>(pane)) {
        if (CalcDrawing *calculation = videoPane->drawing.findDrawing<CalcDrawing>())
            calculation->findDrawings();
    }
}
