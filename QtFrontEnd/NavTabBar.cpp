/*
 * Draws the row of menu tabs and steers the menu stack of ButtonBar from the keyboard. Left and
 * Right change the current tab, which leads to tabChanged() through currentChanged; Up and Return
 * enter or open something, and Down closes the top handler.
 */
#include "NavTabBar.h"

#include "ButtonBar.h"
#include "MyDialog.h"
#include "SmartDialog.h"
#include "Veltrin.h"

#include <QDebug>
#include <QKeyEvent>

NavTabBar::NavTabBar(MenuButtonHandler *handler, QWidget *parent) : QTabBar(parent), m_handler(handler)
{
    setShape(QTabBar::RoundedSouth);
    setStyleSheet(TabStyleSheet(false));
    setUsesScrollButtons(false);
    connect(this, &QTabBar::currentChanged, this, &NavTabBar::tabChanged);
}

QSize NavTabBar::tabSizeHint(int) const
{
    // Taking at least 1 avoids a division by zero without tabs; a width of 1000 with 4 tabs gives
    // 250 each.
    const int tabs = qMax(1, int(count()));
    return QSize(width() / tabs, Veltrin::getBottomMenuBarHeight());
}

void NavTabBar::keyPressEvent(QKeyEvent *event)
{
    ButtonBar *bar = ButtonBar::Instance();
    const int tabs = count();
    switch (event->key()) {
    case Qt::Key_Left:
        if (tabs > 0)
            setCurrentIndex(currentIndex() > 0 ? currentIndex() - 1 : tabs - 1);
        break;
    case Qt::Key_Right:
        if (tabs > 0)
            setCurrentIndex(currentIndex() < tabs - 1 ? currentIndex() + 1 : 0);
        break;
    case Qt::Key_Up:
    case Qt::Key_Return:
        if (auto *dialog = dynamic_cast<SmartDialog *>(bar->ActiveHandler())) {
            if (MyDialog *window = dialog->dialogWindow())
                window->activateWindow();
            qDebug("trying to give focus to smartdialog");
        } else {
            // Opens the tab as its function key would: tab 2 sends F3.
            bar->functionKeyPressed(Qt::Key_F1 + currentIndex());
        }
        break;
    case Qt::Key_Down:
        // The last handler stays, so Down cannot empty the stack.
        if (bar->handlerCount() > 1)
            bar->popTop();
        break;
    default: QTabBar::keyPressEvent(event); break;
    }
}

void NavTabBar::tabChanged(int index)
{
    // QTabBar reports -1 when no tab is current, for example after the last one is removed.
    if (index < 0) {
        qDebug("Tab changed to invalid, ignoring");
        return;
    }
    ButtonBar *bar = ButtonBar::Instance();
    MenuButtonHandler *top = bar->ActiveHandler();
    // Only a move away from the top handler's own tab, in a row belonging to another handler, may
    // close a dialog.
    if (count() < 2 || !top || index == top->getIndex() || top->tabBar() == this)
        return;
    // Moving along the row of the menu below a dialog closes the dialog.
    if (dynamic_cast<SmartDialog *>(top))
        bar->popTop();
}
