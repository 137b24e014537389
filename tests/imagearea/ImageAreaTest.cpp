/*
 * Gives the image area's tests a drawing they can steer and pictures of the result. showPane()
 * puts the single VideoPane into the main window and, while it is visible, just returns it. A Mark
 * paints a solid square, notes its keys and reports its commit as refuseCommit says. renderPane()
 * and renderScreen() draw the pane or its window into an image, which savePicture() stores if
 * RENDER_DIR is defined.
 */
#include "ImageAreaTest.h"

#include "Veltrin.h"
#include "VideoPane.h"
#include "mainwindow.h"

#include <QDir>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

Mark::Mark(QWidget *parent, QPoint start) : Drawing(parent, start)
{
    setEndPoint(limitedPoint(start));
}

void Mark::subPaint(QPainter &painter)
{
    painter.fillRect(boundingRect(), painter.pen().color());
}

bool Mark::commitDrawing()
{
    Drawing::commitDrawing();
    // The base class has committed by now, even when the answer is a refusal.
    return !refuseCommit;
}

bool Mark::keyPress(int key, int)
{
    keys << key;
    return true;
}

QRect Mark::boundingRect() const
{
    // Centred on the end point: (50, 40) gives x 40 to 59 and y 30 to 49.
    return QRect(endPoint() - QPoint(10, 10), QSize(20, 20));
}

VideoPane *showPane()
{
    VideoPane *pane = VideoPane::Instance();
    if (pane->isVisible())
        return pane;
    MainWindow *screen = MainWindow::Instance();
    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, Veltrin::UltraSoundY(), 0, 0);
    layout->setSpacing(0);
    pane->setFixedSize(Veltrin::UltraSoundWidth(), Veltrin::UltraSoundHeight());
    layout->addWidget(pane, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addStretch(1);
    screen->setCentralWidget(central);
    QCoreApplication::processEvents();
    screen->setWindowState(screen->windowState() & ~Qt::WindowFullScreen);
    screen->setGeometry(0, 0, Veltrin::getScreenWidth(), Veltrin::getScreenHeight());
    showActive(screen);
    return pane;
}

QImage renderPane()
{
    VideoPane *pane = VideoPane::Instance();
    QImage image(pane->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // DrawChildren alone leaves out the pane's window background, so unpainted parts stay
    // transparent.
    pane->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QImage renderScreen()
{
    QWidget *window = VideoPane::Instance()->window();
    QImage image(window->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    window->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

bool savePicture(const QImage &image, const QString &name)
{
#ifdef RENDER_DIR
    QDir().mkpath(QStringLiteral(RENDER_DIR));
    return image.save(QStringLiteral(RENDER_DIR "/%1_%2.png").arg(name, modelName()));
#else
    Q_UNUSED(image);
    Q_UNUSED(name);
    return true;
#endif
}
