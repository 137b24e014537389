#pragma once

#include "MenuButtonHandler.h"
#include "SoftKeyStyle.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QTimer;

class QGridLayout;
class QPushButton;
class QVBoxLayout;

// The style sheet of the tab rows; first styles the first tab of every row
// large and bold (the rows of the lid-closed scan menus).
QString TabStyleSheet(bool first);

// The soft-key bar along the bottom of the screen and the owner of the
// handler stack. Button i is function key F(i+1); the handler on top names
// the buttons, gets their clicks and sees every other key press first,
// through one event filter on the application object.
//
// Display mode 0 (lid open) shows the buttons with the top handler's names;
// mode 1 (lid closed) hides them and shows the tab row of every handler that
// names keys, newest on top.
class ButtonBar : public QWidget
{
    Q_OBJECT

public:
    enum DisplayMode { BUTTON_MODE = 0, TAB_MODE = 1 };

    static ButtonBar *Instance();

    MenuButtonHandler *ActiveHandler() const;
    // The handler directly below h; null for the bottom one or one not on
    // the stack.
    MenuButtonHandler *Parent(const MenuButtonHandler *h) const;
    bool AddMenuHandler(MenuButtonHandler *h, bool leaveFullscreen);
    void ReleaseButtons(MenuButtonHandler *h);
    // Draws button index from h; null draws a blank, disabled key.
    void SetText(int index, MenuButtonHandler *h);
    // Closes and deletes every handler, top first; the next push draws the
    // keys.
    void DeleteAllMenuHandlers();
    // Whether some handler's className() contains name.
    bool AlreadyThere(const QString &name) const;
    // A modal window that no handler on the stack shows (the blocking
    // warning box, MessageDialog::askWarning), null when there is none.
    // While it is up it has every key: it waits in its own event loop for
    // its answer, and nothing beneath it (the handlers, their soft keys, the
    // main window's key dispatcher) may act on a key meanwhile.
    static QWidget *blockingWindow();

    void setMode(ButtonBar::DisplayMode mode);
    ButtonBar::DisplayMode mode() const { return m_mode; }
    void resizeTabs();

    QPushButton *button(int index) const;
    int handlerCount() const { return int(m_handlers.size()); }

    // Clicks soft key index of h as the bar does for a function key. While
    // the click runs, stack operations that delete h defer its deletion to
    // the event loop, so h may close itself from its own key handling.
    void clickHandler(MenuButtonHandler *h, int index);
    // Deletes h at once, or, while one of its key handlers runs, right after.
    static void Dispose(MenuButtonHandler *h);
    // Holds h as a running key handler does, for the life of the hold:
    // clearing the stack meanwhile (Home) defers its deletion to the event
    // loop, so code that runs the event loop from inside h's own slot finds
    // it still there.
    class Hold
    {
    public:
        explicit Hold(MenuButtonHandler *h);
        ~Hold();
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;

    private:
        QPointer<MenuButtonHandler> m_handler;
    };
    // Takes h off the stack now and deletes it from the event loop: a menu
    // that opens its successor from its own key leaves the stack before the
    // successor is pushed (a handler still on the stack counts in the check
    // against a second one of its kind), yet lives until the click is over.
    // False when h was not on the stack; it is deleted later all the same.
    bool RemoveLater(MenuButtonHandler *h);

    bool eventFilter(QObject *watched, QEvent *event) override;

    template <class T>
    T *Find() const
    {
        for (MenuButtonHandler *h : m_handlers) {
            if (T *t = dynamic_cast<T *>(h))
                return t;
        }
        return nullptr;
    }

    template <class T>
    bool AlreadyThere() const
    {
        return Find<T>() != nullptr;
    }

    template <class T>
    QList<T *> FindAll() const
    {
        QList<T *> all;
        for (MenuButtonHandler *h : m_handlers) {
            if (T *t = dynamic_cast<T *>(h))
                all.append(t);
        }
        return all;
    }

    // Removes, closes and deletes every T (andAbove: the first T and every
    // handler above it), bottom first; returns how many were removed.
    template <class T>
    int DeleteHandlers(bool andAbove = false)
    {
        using C = MenuButtonHandler::Closing;
        const C closing = andAbove ? C::ClosesWithAbove : C::Closes;
        return DeleteHandlersWhere(
            [closing](const MenuButtonHandler &h) { return dynamic_cast<const T *>(&h) ? closing : C::Stays; });
    }

    // Removes, closes and deletes every handler for which rule answers
    // Closes, from the first that answers ClosesWithAbove that one and every
    // handler above it, and from the first that answers ClosesWithMenusAbove
    // that one and every menu above it (no dialog the rule leaves); bottom
    // first. spared, when given, stays whatever the rule answers for it or
    // for a handler below it: one its caller has just opened for something
    // else. Returns how many were removed.
    int DeleteHandlersWhere(const std::function<MenuButtonHandler::Closing(const MenuButtonHandler &)> &rule,
        const MenuButtonHandler *spared = nullptr);
    // The handlers DeleteHandlersWhere(rule, spared) would remove now, bottom
    // first.
    QList<MenuButtonHandler *> HandlersWhere(
        const std::function<MenuButtonHandler::Closing(const MenuButtonHandler &)> &rule,
        const MenuButtonHandler *spared = nullptr) const;

    // Closes every handler above the first T, so that it becomes the top;
    // returns how many were removed.
    template <class T>
    int RevealHandler()
    {
        QList<QPointer<MenuButtonHandler>> above;
        bool found = false;
        for (MenuButtonHandler *h : m_handlers) {
            if (found)
                above.append(h);
            else
                found = dynamic_cast<T *>(h) != nullptr;
        }
        return removeHandlers(above, false);
    }

public Q_SLOTS:
    void RefreshButtonNames();
    void styleChanged();
    void functionKeyPressed(int key);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class MenuButtonHandler;
    friend class NavTabBar;

    ButtonBar();
    static void handlerDestroyed(MenuButtonHandler *h);

    // Whether the push of h is refused: a handler of its class is on the
    // stack already (for a message, one of its title), unless it piles.
    bool refuses(const MenuButtonHandler *h) const;
    // Takes h off the stack and its tab row out of the layout; false when it
    // was not on the stack.
    bool takeOff(MenuButtonHandler *h);
    // Takes the top handler off and deletes it later (the tab-row keys and
    // the lid-closed function keys).
    void popTop();
    // Redraws the keys from the top and, while the lid is closed, gives the
    // top tab row the focus and fits the bar to the rows.
    void settle();
    int removeHandlers(const QList<QPointer<MenuButtonHandler>> &handlers, bool closeAndDelete);
    NavTabBar *topTabRow() const;
    bool keyPressForHandler(MenuButtonHandler *h, int key, int step);

    static ButtonBar *s_instance;

    QList<MenuButtonHandler *> m_handlers;
    QList<QPushButton *> m_buttons;
    QVBoxLayout *m_layout = nullptr;
    QGridLayout *m_grid = nullptr;
    DisplayMode m_mode = BUTTON_MODE;
    QTimer *m_heapTrim = nullptr;
    // The key press last offered to the handlers, the widget it was offered
    // at and the handler then on top: its delivery to that widget's parents,
    // where the widget leaves it, is the same press, not one for a handler
    // it opened meanwhile.
    const QEvent *m_offeredPress = nullptr;
    int m_offeredKey = 0;
    QPointer<QWidget> m_offeredAt;
    QPointer<MenuButtonHandler> m_offeredTo;
};
