/*
 * Switches an icon button on and off with its alarm. showAlarm compares the request with m_shown
 * and acts only on a change, so it can be called at every poll without repeating the beep or
 * loading the picture again.
 */
#include "AlarmStatus.h"

#include "VeltrinApplication.h"

AlarmStatus::AlarmStatus(QWidget *parent, QString picture, QString text)
    : QPushButton(parent), m_picture(std::move(picture)), m_text(std::move(text))
{
    setStyleSheet(QStringLiteral("background: transparent; border: none"));
    setIcon(QIcon());
    setIconSize(QSize(0, 0));
}

void AlarmStatus::showAlarm(bool show)
{
    if (show && !m_shown) {
        setIcon(QIcon(QPixmap(m_picture).scaledToWidth(32, Qt::SmoothTransformation)));
        setIconSize(QSize(32, 32));
        VeltrinApplication::setAudio(AUDIO_ERROR);
        this->show();
        m_shown = true;
    } else if (!show && m_shown) {
        hide();
        setIcon(QIcon());
        setIconSize(QSize(0, 0));
        m_shown = false;
    }
}
