#pragma once

#include "ImageAreaTest.h"

#include <QImage>
#include <QPoint>
#include <QString>

class VideoPane;

// The screen as the user sees it: a stand-in scan behind the main window,
// whose image area lets it show through around the drawings.
QImage measurementScreen();
// Saves the screen as screens/<name>-<model>.png in this area's build folder.
void saveScreen(const QString &name);
// A pointer move to point (pane coordinates) as the pane hands it to the host.
void movePointer(VideoPane *pane, const QPoint &point);
// How many pixels of image inside rect have exactly colour (alpha ignored).
int pixelsOf(const QImage &image, const QRect &rect, const QColor &colour);
