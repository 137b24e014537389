#pragma once

#include "SignalSoftKey.h"
#include "SoftKeyBar.h"

#include <QPointer>

class VideoPane;

// The menu of dual view: the image area split into a left and a right half,
// each showing live scanning or a stored file, the focused one marked by the
// video pane. Opening it splits the view with live scanning on the left;
// closing it, by any road, returns to single-view live scanning.
class DualMenu : public SoftKeyBar
{
    Q_OBJECT

public:
    DualMenu();
    ~DualMenu() override;

    // Whether the focused half shows a file with a voice memo (asked of the
    // control manager every time).
    bool hasAudioTag() const;

    bool helpPage(QString &topic, QString &anchor) const override;
    // The half the focus left holds a picture of the exam (or a file shown
    // beside it): the view closes with the exam, and the next one starts on
    // live scanning.
    Closing closesWithExam() const override { return Closing::ClosesWithMenusAbove; }

public Q_SLOTS:
    void playAudioTag();
    void switchSide();
    void live();
    void review(int index);

private:
    enum Side { NoSide = 0, LeftSide = 1, RightSide = 2 };

    // Live scanning in the focused half, unfrozen.
    void startLive();

    QPointer<VideoPane> m_pane;
    // The half the last switch went to; a second switch to the same half
    // (the focus having been moved back meanwhile) does not restart
    // scanning there.
    Side m_lastSide = NoSide;
};

// Plays the focused half's voice memo: blank and disabled while that half
// has none.
class DuKey_Memo : public SignalSoftKey
{
    Q_OBJECT

public:
    DuKey_Memo(QString name, DualMenu *menu, const char *slot);

    QString getName() const override;
    bool isEnabled() const override;

private:
    QPointer<DualMenu> m_menu;
};
