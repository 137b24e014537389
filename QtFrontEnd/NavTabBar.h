#pragma once

#include <QTabBar>

class MenuButtonHandler;

// The tab row of one handler while the lid is closed: one tab per named soft
// key, tab i standing for soft key i. Left and Right move along the row
// (wrapping), Up and Return press the current tab's key, Down closes the top
// handler.
class NavTabBar : public QTabBar
{
    Q_OBJECT

public:
    NavTabBar(MenuButtonHandler *handler, QWidget *parent = nullptr);

    MenuButtonHandler *handler() const { return m_handler; }

protected:
    QSize tabSizeHint(int index) const override;
    void keyPressEvent(QKeyEvent *event) override;

private Q_SLOTS:
    void tabChanged(int index);

private:
    MenuButtonHandler *m_handler;
};
