#pragma once

// The screen of the caliper menus: the video pane where the main window puts
// it with the soft-key bar along the bottom, and helpers to read and press
// the keys of the handler on top.

#include "ButtonBar.h"
#include "Catchup.h"
#include "FrontEndTest.h"
#include "ImageAreaTest.h"
#include "MenuButtonHandler.h"
#include "Veltrin.h"
#include "VideoPane.h"
#include "mainwindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPainter>
#include <QStringList>
#include <QTest>
#include <QVBoxLayout>

namespace calipermenus {

inline QWidget *showCaliperScreen()
{
    MainWindow *screen = MainWindow::Instance();
    VideoPane *pane = VideoPane::Instance();
    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, Veltrin::UltraSoundY(), 0, 0);
    layout->setSpacing(0);
    pane->setFixedSize(Veltrin::UltraSoundWidth(), Veltrin::UltraSoundHeight());
    layout->addWidget(pane, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addStretch(1);
    layout->addWidget(ButtonBar::Instance());
    screen->setCentralWidget(central);
    placeOnModelScreen(screen);
    showActive(screen);
    return screen;
}

// The screen with the pane's drawings (and an open drop-down list) over the
// stand-in scan, saved as
// screens/<name>-<model>.png.
inline void saveScreen(QWidget *screen, const QString &name)
{
    QImage image = screenPicture(screen);
    {
        QPainter painter(&image);
        VideoPane *pane = VideoPane::Instance();
        pane->render(&painter, pane->mapTo(screen, QPoint(0, 0)), QRegion(), QWidget::DrawChildren);
        // An open drop-down list is a window of its own.
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window->inherits("QComboBoxPrivateContainer"))
                window->render(&painter, window->pos(), QRegion(), QWidget::DrawChildren);
        }
    }
    savePicture(image, QStringLiteral(SCREENS_DIR), name);
}

inline MenuButtonHandler *top()
{
    return ButtonBar::Instance()->ActiveHandler();
}

// The names of the top handler's soft keys, slot by slot.
inline QStringList keyNames(const MenuButtonHandler *handler = top())
{
    QStringList names;
    for (int slot = 0; slot < Veltrin::SoftKeyCount(); ++slot)
        names << handler->getButtonName(slot);
    return names;
}

// Where keys added in order stand: one row left to right, two rows column by
// column, top row first; last goes into the last slot.
inline QStringList placed(const QStringList &order, const QString &last)
{
    QStringList names(Veltrin::SoftKeyCount());
    const int rows = Veltrin::SoftKeyRows();
    for (int i = 0; i < order.size(); ++i)
        names[rows > 1 ? i / rows + (i % rows) * Veltrin::SoftKeyColumns() : i] = order.at(i);
    names.last() = last;
    return names;
}

inline int slotOf(const QString &name, const MenuButtonHandler *handler = top())
{
    return keyNames(handler).indexOf(name);
}

// Presses the top handler's key of that name; false when it has none.
inline bool click(const QString &name)
{
    const int slot = slotOf(name);
    if (slot < 0)
        return false;
    ButtonBar::Instance()->functionKeyPressed(Qt::Key_F1 + slot);
    drainDeletes();
    return true;
}

inline bool keyToTop(int key, int step = 1)
{
    return top()->keyPress(key, step);
}

} // namespace calipermenus
