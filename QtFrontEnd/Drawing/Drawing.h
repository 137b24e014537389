#pragma once

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QObject>
#include <QPen>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QRegion>
#include <QString>
#include <QWidget>

class QMouseEvent;
class QPainter;

// A figure painted over the ultrasound image. Its parent is the video pane,
// whose coordinates every point of the drawing is in; the pane's drawing
// host keeps it in one of its lists, hands it keys and pointer moves while
// it is selected, and paints it.
class Drawing : public QObject
{
    Q_OBJECT

public:
    // Which part of the pane a drawing belongs to; fixed when it is made.
    enum Side { LeftHalf = 0, RightHalf = 1, WholePane = 2, UpperImage = 3, LowerStrip = 4 };

    // start: the pointer position at which the drawing is begun. It decides
    // the side and is not kept.
    Drawing(QWidget *parent, QPoint start);

    // The host's entry point: nothing when invisible, else the default pen
    // and font and then subPaint.
    void paint(QPainter &painter);
    QFont defaultFont() const;
    // The point kept inside the pane and the drawing's part of it.
    QPoint limitedPoint(const QPoint &point) const;
    // Exchanges the two points and moves the pointer to the new end point.
    void swapEndPoints();
    // One step of DRAWING_FONT_SIZE (clamped, with the error beep at a
    // limit); the stored value becomes this drawing's size.
    void increaseFontSize();
    void decreaseFontSize();
    bool stealMousePointer() const { return m_stealMousePointer; }
    bool visible() const { return m_visible; }
    int side() const { return m_side; }
    int fontSize() const { return m_fontSize; }
    QPoint startPoint() const { return m_start; }
    QPoint endPoint() const { return m_end; }
    // The drawing that was selected when this one became selected.
    Drawing *returnToDrawing() const { return m_returnTo; }
    // The letter of the measurement side panel this drawing holds, empty for
    // none. The host frees it when it deletes the drawing, whatever list
    // position the drawing had.
    QString letter() const { return m_letter; }
    void setLetter(const QString &letter) { m_letter = letter; }

    QPoint mapFromGlobalToVideoPane(const QPoint &point) const;
    // Maps the top-left corner, keeps the size.
    QRect mapFromGlobalToVideoPane(const QRect &rect) const;
    // The ultrasound image (ULTRASOUND_X1 .. Y2, both corners inside it) in
    // pane coordinates.
    QRectF ultrasoundImageArea() const;
    // The sector geometry: apex (ULTRASOUND_X3, Y3) in pane coordinates and
    // the radii and opening from ULTRASOUND_R1, R2 and ALPHA_SEC.
    void getSectorParams(QPoint &apex, float &r1, float &r2, float &alpha) const;
    // π to eleven decimals, as the image geometry of the control manager
    // uses it: angles it computes and angles computed here agree.
    static double degreesToRadians(const double &degrees);
    static QColor SelectedColor();
    // The pen of the zoom box, gate, M-mode line and colour box: the
    // selected colour (dashed or solid) while active, the model's colour
    // otherwise and whenever a dialog or the cine loop has the keys.
    static QPen getDopplerPen(bool active, const bool &dashed);
    // Whether the top handler takes the drawings' keys (a dialog, the cine
    // loop's controls): then the image area's drawings take no keys or moves.
    static bool imageAreaWithheld();

    // Virtual operations, in the order of their slots.
    virtual void subPaint(QPainter &painter) = 0;
    // Finishes the drawing in progress; false makes the host delete it.
    virtual bool commitDrawing();
    virtual void setSelectable(bool selectable);
    virtual bool selectable() const;
    // An invisible or unselectable drawing stays unselected.
    virtual void setSelected(bool selected);
    virtual bool selected() const;
    // A stealing drawing takes the arrow keys and the pointer, and the pane's
    // pointer is blank.
    virtual void setStealMousePointer(bool steal);
    virtual void setVisible(bool visible);
    // Moves the end point; returns the region to repaint.
    virtual QRegion mouseMoveEvent(QMouseEvent *event);
    // A key while the drawing is selected; true when it used the key.
    virtual bool keyPress(int key, int step);
    // The pointer shown while the drawing is selected.
    virtual QCursor cursor() const;
    // What the figure covers, for repaints.
    virtual QRect boundingRect() const = 0;
    virtual QPen defaultPen() const;

    // The colour of the selected figure; a service dialog tunes it on the
    // running unit.
    static QColor s_selectedColor;

Q_SIGNALS:
    void measurementChanged();

protected:
    QWidget *parentWidget() const { return m_parent; }
    void setStartPoint(const QPoint &point) { m_start = point; }
    void setEndPoint(const QPoint &point) { m_end = point; }
    // Repaints the pane over rect (pane coordinates).
    void repaintPane(const QRect &rect) const;

private:
    QWidget *m_parent;
    QPoint m_start;
    QPoint m_end;
    bool m_selected = false;
    bool m_selectable = true;
    bool m_visible = true;
    bool m_stealMousePointer = false;
    int m_fontSize = 0;
    int m_side = WholePane;
    QString m_letter;
    // Guarded: the drawing it names may be deleted before this one.
    QPointer<Drawing> m_returnTo;
};
