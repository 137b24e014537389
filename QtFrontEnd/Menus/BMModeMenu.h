#pragma once

#include "CfgSettingsKey.h"
#include "SoftKeyBar.h"

#include <QPointer>

class MModeLineDrawing;
class VideoPane;

// The menu of B+M mode. Building it puts the M-mode cursor line on the image
// and switches the scanner to B+M; its keys change the sweep speed. It has no
// Back key: whatever clears the handler stack ends the mode, and deleting the
// menu removes the line (the shell's view reset writes the mode back).
class BMModeMenu : public SoftKeyBar
{
    Q_OBJECT

public:
    BMModeMenu();
    // Removes the line; writes nothing.
    ~BMModeMenu() override;

    // Hides or shows the line, e.g. while a stored file is reviewed.
    void setDrawingVisible(bool visible);
    MModeLineDrawing *lineDrawing() const;

    // A control of live scanning, not of an exam's picture.
    Closing closesWithExam() const override { return Closing::Stays; }

private:
    // Both are watched: a pane torn down at exit deletes its drawings, and a
    // drawing already gone must not be removed again.
    QPointer<VideoPane> m_pane;
    QPointer<MModeLineDrawing> m_line;
};

// One step of M_MODE_SPEED_INDEX (a higher index is a faster sweep); the
// pop-up names the sweep time in seconds.
class MKey_Speed : public CfgSettingsKey
{
    Q_OBJECT

public:
    MKey_Speed(const QString &name, CfgSettingsKey::Adjustment adjustment);

    // The value passed in is not used: the sweep time is read from the list
    // at the index the facade holds now.
    void updatePopupDisplay(int value) override;

public Q_SLOTS:
    void clicked() override;
};
