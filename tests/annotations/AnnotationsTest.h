#pragma once

#include "Cfg_Settings.h"
#include "FrontEndTest.h"

#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>

class MainWindow;
class VideoPane;

// The unit of the annotation tests: the stand-in with the stored texts
// scripted as "T1" to "T30", and the screen the main window builds on START
// (top bar, image area, side bar, soft-key bar with the home menu), shown
// and active.
class AnnotationsTest : public FrontEndTest
{
public:
    // Call first in initTestCase.
    bool startScreen();

    MainWindow *window() const { return m_window; }
    // The control manager changes ANNOTATION_ROWS_ENABLED and pushes it; true
    // once the settings facade has it.
    bool pushMask(int mask);

private:
    MainWindow *m_window = nullptr;
};

// The labels the soft-key bar shows, slot by slot.
QStringList shownKeys();
// Puts the pointer at point of the image area (pane coordinates).
void placePointer(const QPoint &point);
// A pointer move to point (pane coordinates) as the pane hands it to the
// drawings.
void movePointer(const QPoint &point);
// The screen as the user sees it at the model's size: a stand-in scan behind
// the main window, and every dialog window over it.
QImage annotationScreen();
// Saves the screen as screens/<name>-<model>.png in this area's build folder.
void saveScreen(const QString &name);
