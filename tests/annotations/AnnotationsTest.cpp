/*
 * Brings up the main window with known annotation texts and gives the tests ways to move the
 * pointer, read the soft keys and take pictures. startScreen has to succeed first, because the
 * free functions reach the window, the button bar and the video pane through their Instance()
 * calls.
 */
#include "AnnotationsTest.h"

#include "ButtonBar.h"
#include "MainWindowStart.h"
#include "MyDialog.h"
#include "Settings.h"
#include "SmartDialog.h"
#include "Veltrin.h"
#include "VideoPane.h"
#include "mainwindow.h"

#include <QCursor>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTest>

namespace {
using S = Cfg_Settings;
} // namespace

bool AnnotationsTest::startScreen()
{
    if (!start())
        return false;
    // Relies on the setting ids being consecutive: n = 1 addresses ANNOTATION1 and n = 30
    // addresses ANNOTATION30.
    for (int n = 1; n <= 30; ++n)
        controlManager().setValue(S::ANNOTATION1 + n - 1, "T" + QByteArray::number(n), true);
    // The pushes arrive in order: once the last one is in, all are.
    if (!pushValue(S::ANNOTATION30, "T30"))
        return false;
    m_window = startMainWindow();
    return m_window != nullptr;
}

bool AnnotationsTest::pushMask(int mask)
{
    return pushValue(S::ANNOTATION_ROWS_ENABLED, QByteArray::number(mask));
}

QStringList shownKeys()
{
    QStringList labels;
    for (int slot = 0; slot < Veltrin::SoftKeyCount(); ++slot)
        labels << ButtonBar::Instance()->button(slot)->text();
    return labels;
}

void placePointer(const QPoint &point)
{
    VideoPane *pane = VideoPane::Instance();
    QCursor::setPos(pane->mapToGlobal(point));
}

void movePointer(const QPoint &point)
{
    VideoPane *pane = VideoPane::Instance();
    QCursor::setPos(pane->mapToGlobal(point));
    // The event goes straight to the drawings, so the test need not wait for the window system to
    // deliver a move. The cursor is set first so that code asking QCursor for the position agrees
    // with the event.
    QMouseEvent move(QEvent::MouseMove, QPointF(point), pane->mapToGlobal(QPointF(point)), Qt::NoButton, Qt::NoButton,
        Qt::NoModifier);
    pane->drawing.mouseMoveEvent(&move);
}

QImage annotationScreen()
{
    QWidget *window = MainWindow::Instance();
    QImage shown(window->size(), QImage::Format_ARGB32_Premultiplied);
    // Areas the window's children leave unpainted stay transparent and let the scan drawn below
    // show through.
    shown.fill(Qt::transparent);
    window->render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);

    QImage image(Veltrin::getScreenWidth(), Veltrin::getScreenHeight(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient scan(0, 0, image.width(), image.height());
    scan.setColorAt(0, QColor(20, 20, 20));
    scan.setColorAt(0.5, QColor(150, 150, 150));
    scan.setColorAt(1, QColor(20, 20, 20));
    painter.fillRect(image.rect(), scan);
    painter.drawImage(0, 0, shown);
    for (SmartDialog *dialog : ButtonBar::Instance()->FindAll<SmartDialog>()) {
        if (MyDialog *dialogWindow = dialog->dialogWindow(); dialogWindow && dialogWindow->isVisible())
            dialogWindow->render(&painter, dialogWindow->pos(), QRegion(), QWidget::DrawChildren);
    }
    return image;
}

void saveScreen(const QString &name)
{
    // A failed QVERIFY returns from this helper only; the calling test is marked failed but runs
    // on.
    QVERIFY(savePicture(annotationScreen(), QStringLiteral(SCREENS_DIR), name));
}
