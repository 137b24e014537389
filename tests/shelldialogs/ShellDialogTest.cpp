/*
 * Looks up messages by title among the button bar's handlers and reads their text from the first
 * field; the picture helpers pass straight on to shared ones.
 */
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
    // The first match wins, so a second message of the same title stays unseen.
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
    return screenPicture(screen);
}

bool savePicture(const QImage &image, const QString &name)
{
    return savePicture(image, QStringLiteral(RENDER_DIR), name);
}
