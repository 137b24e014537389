#pragma once

#include "RegionCache.h"

#include <QPoint>
#include <QRect>
#include <QString>

class QPainter;
class QWidget;

// The rounded value box beside a figure: white text on black, or on the
// selected colour while the figure is selected. Part of a figure, not a
// drawing of its own; remembers where it painted last.
class LabelDrawing
{
public:
    explicit LabelDrawing(QWidget *parent);

    // Paints text in a box placed by labelRect for the figure's points; an
    // empty text paints nothing. A text ending in "^2" shows a superscript 2
    // in place of those characters.
    void draw(QPainter &painter, bool selected, const QString &text, const QPoint &p1, const QPoint &p2);
    // Where the box would go, with the size it last had (100 x 50 before the
    // first paint), united with where it last was.
    QRect boundingRect(const QPoint &p1, const QPoint &p2) const;

    QString getMapKey() const { return m_mapKey; }
    void setMapKey(const QString &key) { m_mapKey = key; }

    // A w x h box beside p2, on the side away from p1 in each axis (centred
    // on p2 when the points are equal), moved back by its own size where it
    // would leave the W x H pane.
    static QRect labelRect(int W, int H, const QPoint &p1, const QPoint &p2, int w, int h);
    // The rich text of a value ending in "^2" (given without those two
    // characters): escaped, since annotation texts are free text, with a
    // superscript 2.
    static QString squaredRichText(const QString &text, int pointSize);

private:
    RegionCache m_cache;
    int m_penWidth = 1;
    QWidget *m_parent;
    QString m_mapKey;
};
