#pragma once

#include "Cfg_Settings.h"
#include "Drawing.h"

#include <QLine>
#include <QLineF>

class QPainter;
class QTimer;

// A cursor on one scan line of the image: the pulsed-wave Doppler gate and
// the M-mode line. The line lies at a position in thousandths across the
// image: a vertical line of a linear probe, a ray of a sector probe. Moves
// restart a 250 ms single-shot timer whose timeout() writes the cursor's
// settings, so that a run of steps writes them once, after the last.
class LineDrawing : public Drawing
{
    Q_OBJECT

public:
    LineDrawing(QWidget *parent, const QPoint &start);

    // The scan line at the current position, upper end first.
    QLine line() const;
    // The ray at angle (radians; 0 straight down, positive to the right)
    // from radius r1 to radius r2 about apex, upper end first.
    static QLine getSectorLine(const QPoint &apex, const float &r1, const float &r2, const float &angle);

    int position() const { return m_position; }
    int probeShape() const { return m_probeShape; }
    // The delay before the cursor's settings are written, for tests to look
    // at.
    QTimer *writeTimer() const { return m_writeTimer; }

    // The line's ends, widened by 2 on every side.
    QRect boundingRect() const override;

public Q_SLOTS:
    // Writes the cursor's settings; nothing here.
    virtual void timeout();

protected:
    // Whether the control manager has given an image to place the line in:
    // an area with width and height (and, for a sector probe, finite radii
    // and opening). Until then nothing is drawn, moved or written.
    bool hasImageGeometry() const;
    void restartWriteTimer();
    void setPosition(int position) { m_position = position; }
    int &positionRef() { return m_position; }

    // The point of the pane the pointer is put back to after each move, so
    // that it never reaches an edge.
    static constexpr QPoint kPointerHome{400, 300};
    void returnPointerHome();

    bool m_firstMove = true;
    QPoint m_lastPosition;

private:
    int m_probeShape = 0;
    QTimer *m_writeTimer = nullptr;
    int m_position = 0;
};

// value falls onto the grid of id's live step and moves by steps steps, kept
// within its live limits: false when held at a limit. No beep, nothing is
// written. Without a step (0) or a range, the value is only clamped, nothing
// moves, a line is logged, and the result is false.
bool adjustScaled(Cfg_Settings::SettingId id, int &value, int steps);
// line turned by angle degrees about its first point and stretched to the
// same height; with SCAN_DIRECTION 2 or 3 it turns about its lower end.
QLineF rotatedExtendedLine(const QLineF &line, int angle);
// One velocity label of the spectrum strip, "%1 cm/s", down the left edge of
// the lower half of a pane height high.
void drawFlowText(QPainter &painter, float low, float high, float value, int height);
// The M-mode sweep time in seconds from M_MODE_SPEED_OPTIONS at
// M_MODE_SPEED_INDEX; 0, with an error logged, when there is none.
int mModeSweepSeconds();
