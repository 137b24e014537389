#pragma once

#include <QImage>
#include <QString>

class MessageDialog;
class QWidget;

// The message of that title on the handler stack, null for none.
MessageDialog *findMessage(const QString &title);
// Its text, empty without such a message.
QString messageText(const QString &title);
// The screen as the user sees it: a stand-in image, screen's widgets and
// every visible dialog window and the on-screen keyboard over it.
QImage screenShot(QWidget *screen);
// Writes image to the test area's screens/ folder as name-model.png.
bool savePicture(const QImage &image, const QString &name);
