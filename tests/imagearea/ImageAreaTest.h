#pragma once

#include "Drawing.h"
#include "FrontEndTest.h"

#include <QImage>
#include <QString>

class VideoPane;

// A plain figure for the host's tests: a filled square of side 20 around its
// end point, in the default pen's colour. Its commit can be refused.
class Mark : public Drawing
{
    Q_OBJECT

public:
    Mark(QWidget *parent, QPoint start);

    bool refuseCommit = false;

    void subPaint(QPainter &painter) override;
    bool commitDrawing() override;
    bool keyPress(int key, int step) override;
    QRect boundingRect() const override;
    QCursor cursor() const override { return QCursor(Qt::CrossCursor); }

    QList<int> keys;
};

// The video pane as the screen lays it out: inside the main window's image
// area (the model's image-area size, below the top bar), shown.
VideoPane *showPane();
// The pane as it paints, on a transparent image of its size.
QImage renderPane();
// The screen as the main window shows it, at the model's screen size.
QImage renderScreen();
// Saves a picture as RENDER_DIR/<name>_<model>.png; false when it could
// not be written.
bool savePicture(const QImage &image, const QString &name);
