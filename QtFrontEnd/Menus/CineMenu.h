#pragma once

#include "SoftKey.h"
#include "SoftKeyBar.h"

#include <QPointer>

// The menu over frozen live scanning with the lid open: plays, pauses and
// saves the cine loop. Closing it, by any road, unfreezes scanning.
class CineMenu : public SoftKeyBar
{
    Q_OBJECT

public:
    CineMenu();
    ~CineMenu() override;

    // The cine loop has the keys of the image.
    bool takesDrawingKeys() const override { return true; }
    bool showsCineLoop(bool lidClosed) const override { return !lidClosed; }
    // Goes with the frozen image; what was opened over it stays.
    Closing closesWithFrozenImage(bool) const override { return Closing::Closes; }
    // From the flush of a save to the end of its save dialog the clip is
    // being made of the frozen loop.
    bool holdsFrozenImage() const override { return !m_saving.isNull(); }

    bool playing() const { return m_playing; }

    void playPause();
    // Stops playback, has the control manager flush the loop to disk and,
    // once that is complete, opens the save dialog for the clip.
    void saveCine();

public Q_SLOTS:
    void processingDialogClosed();

private:
    bool m_playing = false;
    // The save under way: its progress, then its save dialog.
    QPointer<QObject> m_saving;
};

// Plays or pauses the cine loop; its label follows the menu's state.
class CKey_PlayPause : public SoftKey
{
    Q_OBJECT

public:
    explicit CKey_PlayPause(CineMenu &menu);

    QString getName() const override;

public Q_SLOTS:
    void clicked() override;

private:
    CineMenu &m_menu;
};

class CKey_Save : public SoftKey
{
    Q_OBJECT

public:
    explicit CKey_Save(CineMenu &menu);

public Q_SLOTS:
    void clicked() override;

private:
    CineMenu &m_menu;
};
