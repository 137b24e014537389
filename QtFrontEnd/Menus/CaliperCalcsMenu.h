#pragma once

#include "SoftKeyBar.h"

#include <QPointer>

class CalcDrawing;
class CaliperMenu;

// Chooses the calculation of the image's calculation overlay, offered by the
// scan mode and view mode, and sets the caliper menu's drawing mode to what
// the calculation collects. While a calculation is chosen no lookup table is
// active: "None" brings back the stored one. Each choice closes the menu.
class CaliperCalcsMenu : public SoftKeyBar
{
    Q_OBJECT

public:
    explicit CaliperCalcsMenu(CaliperMenu &caliper);

    bool helpPage(QString &topic, QString &anchor) const override;

Q_SIGNALS:
    // The side panel's page of the chosen calculation.
    void calcIndexChanged(int page);

public Q_SLOTS:
    void calcLaLo();
    void calcTeichholz();
    void calcLesion();
    void calcChange();
    void calcDifference();
    void calcPWD();
    void calcOff();

private:
    // The pane's overlay, begun when there is none; null when a new one
    // would need a letter and none is free.
    CalcDrawing *initDrawing();
    // kind set; drawingMode < 0 leaves the caliper menu's mode, page < 0
    // announces no page.
    void choose(int kind, int drawingMode, int page);

    // The caliper menu may close under this one (the freeze key).
    QPointer<CaliperMenu> m_caliper;
    bool m_lumo;
};
