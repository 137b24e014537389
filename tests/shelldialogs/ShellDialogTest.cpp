#include "ShellDialogTest.h"

#include "ButtonBar.h"
#include "FrontEndTest.h"
#include "MainWindowWithKeypad.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "OnscreenKeyboard.h"
#include "Veltrin.h"
#include "mainwindow.h"

#include <QDir>
#include <QPainter>

MessageDialog *findMessage(const QString &title)
{
    for (MessageDialog *dialog : ButtonBar::Instance()->FindAll<MessageDialog>()) {
        if (dialog->title() == title)
            return dialog;
    }
    return nullptr;
}

QString messageText(const QString &title)
{
    MessageDialog *dialog = findMessage(title);
    return dialog ? dialog->field(0)->label() : QString();
}

QImage screenShot(QWidget *screen)
{
    QImage image(Veltrin::getScreenWidth(), Veltrin::getScreenHeight(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient scan(0, 0, image.width(), image.height());
    scan.setColorAt(0, QColor(20, 20, 20));
    scan.setColorAt(0.5, QColor(150, 150, 150));
    scan.setColorAt(1, QColor(20, 20, 20));
    painter.fillRect(image.rect(), scan);
    screen->render(&painter, QPoint(0, 0), QRegion(), QWidget::DrawChildren);
    for (SmartDialog *dialog : ButtonBar::Instance()->FindAll<SmartDialog>()) {
        if (MyDialog *window = dialog->dialogWindow(); window && window->isVisible())
            window->render(&painter, window->pos(), QRegion(), QWidget::DrawChildren);
    }
    if (OnscreenKeyboard *keyboard = MainWindow::Instance()->onscreenKeyboard(); keyboard && keyboard->isVisible())
        keyboard->render(&painter, keyboard->pos(), QRegion(), QWidget::DrawChildren);
    return image;
}

bool savePicture(const QImage &image, const QString &name)
{
    QDir().mkpath(QStringLiteral(RENDER_DIR));
    return image.save(QStringLiteral(RENDER_DIR "/%1-%2.png").arg(name, modelName()));
}
