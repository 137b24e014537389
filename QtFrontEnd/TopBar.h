#pragma once

#include <QWidget>

// The bar along the top of the screen (clock, patient, status icons). For
// now an empty black bar of the height the main window gives it.
class TopBar : public QWidget
{
    Q_OBJECT

public:
    TopBar();

protected:
    void paintEvent(QPaintEvent *event) override;
};
