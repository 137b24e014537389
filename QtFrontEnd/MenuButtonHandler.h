#pragma once

#include "SoftKeyStyle.h"

#include <QObject>
#include <QPointer>
#include <QString>

class NavTabBar;

// A menu or dialog on the soft-key bar's handler stack. The handler on top
// names the soft keys, receives their clicks and gets every other key press
// before the main window does. A handler takes itself off the stack when it
// is deleted; closing a menu or dialog means deleting it.
class MenuButtonHandler : public QObject
{
    Q_OBJECT

public:
    // What a removal by rule does to one handler: it stays, it goes alone,
    // it goes with every handler above it, or it goes with every menu above
    // it while the dialogs above stay unless the rule closes them itself
    // (ButtonBar::DeleteHandlersWhere).
    enum class Closing { Stays, Closes, ClosesWithAbove, ClosesWithMenusAbove };

    MenuButtonHandler();
    ~MenuButtonHandler() override;

    // Takes the handler off the stack (the bar's stack operations call it
    // once they have taken it off).
    virtual void close();
    // Soft key index of this handler was pressed.
    virtual void ButtonClicked(int index) = 0;
    // The label of soft key index; empty for a blank key.
    virtual QString getButtonName(int index) const = 0;
    virtual SoftKeyStyle getButtonStyle(int index) const = 0;
    virtual bool isButtonEnabled(int index) const;
    // Offered every key press that is not a function key while the handler is
    // on top; true when it used the key. step grows while a key is held.
    virtual bool keyPress(int key, int step);
    // Pushes the handler on the stack, remembering the soft key index that
    // opened it (-1: none); leaveFullscreen leaves full-screen view first.
    virtual bool Install(int index, bool leaveFullscreen);
    // True for a menu that stays when one of its menu keys opens another.
    virtual bool doNotDelete() const;
    // The text the stack compares to refuse a second handler of a kind: by
    // default the run-time type name ("10HelpDialog").
    virtual QString className() const;

    // What the main window's key dispatcher asks the handler on top (or,
    // for blocksRecording, every handler on the stack) before it gives a key
    // its device meaning. A menu or dialog that behaves differently says so
    // here, so that the dispatcher never has to name it.

    // The drawings of the image get no keys while this handler is on top.
    virtual bool takesDrawingKeys() const;
    // The active workflow gets no keys while this handler is on top.
    virtual bool takesWorkflowKeys() const;
    // The active workflow gets no keys while this handler is anywhere on the
    // stack, under a menu opened over it too: a message waiting for its
    // answer, which nothing beneath it may act before.
    virtual bool holdsWorkflowKeys() const;
    // Left and Right step the frames of a frozen image while this handler is
    // on top; lidClosed: the lid-closed display is shown.
    virtual bool leavesArrowsToFrames(bool lidClosed) const;
    // Up and Down belong to the handler: they never move the focal zone.
    virtual bool takesUpDownKeys() const;
    // The depth keys belong to the handler: they never change the depth.
    virtual bool takesDepthKeys() const;
    // The caliper key belongs to the handler: it opens no caliper menu.
    virtual bool takesCaliperKey() const;
    // The patient key opens no patient dialog over this handler.
    virtual bool refusesPatientDialog() const;
    // The hidden arrow sequences are typed while this handler is on top.
    virtual bool acceptsHiddenSequences() const;
    // The home of live scanning: the B/M key opens the B/M menu from it, the
    // Super key the super menu.
    virtual bool isScanHome() const;
    // The controls of the frozen live cine loop for that display (lid closed
    // or open): freezing opens them unless they are already on top.
    virtual bool showsCineLoop(bool lidClosed) const;
    // Steps the frames of a frozen clip: unfreezing the clip closes it,
    // freezing opens one unless it is already on top.
    virtual bool stepsClipFrames() const;
    // The record key does nothing while this handler is on the stack;
    // recalledVideo: the clip's pane shows a recalled source.
    virtual bool blocksRecording(bool recalledVideo) const;
    // The freeze key is turned down while this handler is on the stack: it
    // is making something of the frozen image (a clip of the cine loop),
    // which must stay frozen under it.
    virtual bool holdsFrozenImage() const;
    // The page the help key opens over this handler (topic, and the anchor
    // within it); false, the default, arms help mode instead.
    virtual bool helpPage(QString &topic, QString &anchor) const;
    // What becomes of this handler when the frozen image it works on is let
    // go (scanning unfrozen, or the image saved away by a workflow): the cine
    // controls close, the measurements too unless measurementsStay (the
    // caliper-after-freeze setting keeps them). Stays by default.
    virtual Closing closesWithFrozenImage(bool measurementsStay) const;
    // What becomes of this handler when the exam it was opened in ends (End
    // Exam, the patient deleted, another patient's or animal's exam in its
    // place): by default it goes, with the menus opened over it, so that a
    // handler nobody thought of leaves nothing of one animal (its picture,
    // report, review, files or their tables) under the next. The dialogs
    // above stay unless they go themselves. Only a handler that works on
    // none of these says it stays: the root menus, the road by which the
    // exam changes (the search, the review search, a workflow's animal
    // dialog, the exam type), messages and questions, progress of work under
    // way, and the settings, service and scan controls.
    virtual Closing closesWithExam() const;
    // What becomes of this handler when a road other than Back and the
    // exam's end makes room over it (GiveWay: a status icon's dialog, the
    // fullscreen key, the lid-closed scan keys): by default it goes, with the
    // menus above it. Messages and questions stay, to be read or answered,
    // and so does the progress of work under way, which tells its result at
    // its end.
    virtual Closing givesWay() const;
    // What the vet made here and has not saved (a report's text, a recorded
    // clip or a picture waiting for its name, a name typed), as the message
    // that tells of its loss names it when the handler goes by a road the
    // vet did not take to close it; empty when nothing would be lost.
    virtual QString droppedWork() const;

    // The soft key index that opened the handler, -1 when none.
    int getIndex() const { return m_index; }
    // The handler's tab row of the lid-closed display, null when it has none.
    NavTabBar *tabBar() const;

private:
    friend class ButtonBar;

    QPointer<NavTabBar> m_tabBar;
    int m_index = -1;
    // Depth of the bar's calls into this handler's key handling; while above
    // zero the bar defers its deletion.
    int m_busy = 0;
};
