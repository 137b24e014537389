#pragma once

#include <QPointer>
#include <QRect>
#include <QWidget>

// Where a drawing last painted, kept in the coordinates of the window that
// holds the widget, so that a repaint covers the old place as well as the
// new one even after the widget has moved.
class RegionCache
{
public:
    // 0 for the fixed overlays and the caliper pieces, 1 for the distance,
    // area and wave drawings; both are kept alike.
    enum UpdatePolicy { UpdateBoundingRect = 0, UpdateUnion = 1 };

    RegionCache(QWidget *widget, UpdatePolicy policy);

    // r in the widget's coordinates.
    void set(const QRect &r);
    // In the widget's coordinates; null before the first set.
    QRect get() const;
    UpdatePolicy policy() const { return m_policy; }

private:
    QPointer<QWidget> m_widget;
    QRect m_rect;
    UpdatePolicy m_policy;
};
