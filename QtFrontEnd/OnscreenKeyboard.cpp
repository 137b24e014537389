#include "OnscreenKeyboard.h"

#include "DialogField.h"

#include <QApplication>
#include <QLineEdit>

OnscreenKeyboard::OnscreenKeyboard(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint)
{
}

void OnscreenKeyboard::updatePosition(QWidget *widget)
{
    if (!widget) {
        hide();
        if (QLineEdit *editor = m_editor) {
            editor->setFocus();
            editor->activateWindow();
            editor->raise();
            QApplication::setActiveWindow(editor->window());
        }
        m_editor = nullptr;
        return;
    }
    m_editor = qobject_cast<QLineEdit *>(widget);
    show();
    activateWindow();
    raise();
}

void OnscreenKeyboard::styleChanged()
{
    const QColor background = DialogField::BackgroundColor(DialogField::OPAQUE);
    setStyleSheet(QStringLiteral("background: rgb(%1,%2,%3)")
                      .arg(background.red())
                      .arg(background.green())
                      .arg(background.blue()));
}
