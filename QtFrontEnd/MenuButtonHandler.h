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
