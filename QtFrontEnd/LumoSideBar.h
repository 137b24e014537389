#pragma once

#include <QWidget>

// The measurement side panel of the models that have one.
class LumoSideBar : public QWidget
{
    Q_OBJECT

public:
    // The single panel; the first call creates it with that parent.
    static LumoSideBar *Instance(QWidget *parent);

    // The measurement lines follow the drawings on the image: every one
    // goes when they are all cleared, one row when one is.
    void clearAllMeasurements();
    void clearSelectedMeas(int row);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    explicit LumoSideBar(QWidget *parent);
};
