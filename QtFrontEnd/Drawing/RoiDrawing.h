#pragma once

#include "Cfg_Settings.h"
#include "Drawing.h"
#include "RegionCache.h"
#include "RoiGeometry.h"

#include <QPoint>
#include <QPointF>
#include <QPolygon>
#include <QRect>
#include <QRectF>

class QPainter;
class QTimer;

// The colour box: the region of the colour or power Doppler image in which
// flow is computed. The arrows move it by whole steps of its settings, or
// resize it after Return; the pointer moves or resizes it by quarter steps.
// Half a second after the last change it stores its edges in P1_ROI, P2_ROI,
// R1_ROI and R2_ROI without applying them and sends them to the control
// manager in one request.
class RoiDrawing : public Drawing
{
    Q_OBJECT

public:
    enum RoiShape { Rectangle = 0, Sector = 1, Parallelogram = 2 };
    enum StepMode { Quarter = 0, Snapped = 1 };

    RoiDrawing(QWidget *parent, QPoint start);

    void setShape(RoiShape shape);
    RoiShape shape() const { return RoiShape(m_shape); }
    // Each true when both axes (both edges) moved without reaching a limit.
    bool move(int dx, int dy, StepMode mode);
    bool changeSize(int dx, int dy, StepMode mode);
    // The unslanted rectangle of the box in pane coordinates.
    QRect baseROI() const;
    // Where the unslanted rectangle of the parallelogram must lie so that its
    // slanted sides stay in the image; the area itself for the other shapes.
    QRectF baselineLimitedArea(const QRectF &area, const QRectF &box) const;

    RoiEdges edges() const { return m_edges; }
    int steer() const { return m_steer; }
    bool resizeMode() const { return m_resizeMode; }
    bool live() const { return m_live; }
    bool writePending() const;
    // The delay before the edges are written, for tests to look at.
    QTimer *writeTimer() const { return m_writeTimer; }
    // Whether the image geometry the box is laid on has arrived.
    bool hasGeometry() const;
    // The outline as painted: the closed corners of the rectangle or
    // parallelogram (empty for the sector, or without geometry).
    QPolygon outline() const;

    void subPaint(QPainter &painter) override;
    void setStealMousePointer(bool steal) override;
    QRegion mouseMoveEvent(QMouseEvent *event) override;
    bool keyPress(int key, int step) override;
    QRect boundingRect() const override;
    QPen defaultPen() const override;

public Q_SLOTS:
    void setAngle(int steer);
    void timeout();
    void scanStateChanged(int frozen);

private:
    // The limits, image area, direction and steering the arithmetic needs.
    RoiFrame frame() const;
    void repaintChange(const QRect &before);

    // The pointer is put back here after each move it made, so that it never
    // reaches an edge of the pane.
    static constexpr QPoint kPointerHome{400, 300};

    RoiEdges m_edges;
    int m_steer = 0;
    int m_shape = Rectangle;
    RegionCache m_regionCache;
    bool m_resizeMode = false;
    bool m_firstMove = true;
    QPoint m_lastPosition;
    QTimer *m_writeTimer = nullptr;
    bool m_live = true;
    bool m_wantsPointer = true;
};

// The value on the live step grid of the setting nearest to value, within its
// live limits.
int snapRoiValue(Cfg_Settings::SettingId id, int value);
// Moves value by n whole steps (snapped first) or n quarter steps
// (unsnapped); false when a limit stopped it.
bool stepRoiValue(Cfg_Settings::SettingId id, int &value, int n, RoiDrawing::StepMode mode);
// The snapped value as a fraction of 1,000,000.
float roiFraction(Cfg_Settings::SettingId id, int value);
// The arc about centre from `from` to `to`, on the circle through `from`.
void drawRoiArc(QPainter &painter, const QPointF &centre, const QPointF &from, const QPointF &to);
// The distance between two points.
float radius(const QPointF &centre, const QPointF &point);
// The angle of point as seen from centre, in QPainter::drawArc's degrees.
float boxAngle(const QPointF &centre, const QPointF &point);
float radiansToDegrees(float radians);
