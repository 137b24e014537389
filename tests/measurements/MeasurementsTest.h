#pragma once

#include "ImageAreaTest.h"
#include "VideoPane.h"

#include <QCursor>

#include <QImage>
#include <QPoint>
#include <QString>

// The screen as the user sees it: a stand-in scan behind the main window,
// whose image area lets it show through around the drawings.
QImage measurementScreen();
// Saves the screen as screens/<name>-<model>.png in this area's build folder.
void saveScreen(const QString &name);
// A pointer move to point (pane coordinates) as the pane hands it to the host.
void movePointer(VideoPane *pane, const QPoint &point);
// How many pixels of image inside rect have exactly colour (alpha ignored).
int pixelsOf(const QImage &image, const QRect &rect, const QColor &colour);
// A T begun by the pane's host at point (pane coordinates), where the
// pointer is put first: the host begins a drawing at the pointer.
template <class T>
T *beginAt(VideoPane *pane, const QPoint &point)
{
    QCursor::setPos(pane->mapToGlobal(point));
    return pane->drawing.beginDrawing<T>(false);
}
