#pragma once

#include "SoftKeyBar.h"

class VideoPaneDrawing;

// The distance caliper of the lid-closed interface, driven by the arrows and
// Return alone: the arrows move the pointer, the first Return begins a
// distance at it, the second commits the distance and closes the menu. Its
// only key is "Back", so it has no tab row and none of its keys acts.
// Closing it by any other road abandons a distance still in progress.
class SmallUiDistanceMenu : public SoftKeyBar
{
    Q_OBJECT

public:
    SmallUiDistanceMenu();
    ~SmallUiDistanceMenu() override;

    void ButtonClicked(int index) override;
    bool keyPress(int key, int step) override;
    bool helpPage(QString &topic, QString &anchor) const override;

private:
    VideoPaneDrawing &m_host;
};
