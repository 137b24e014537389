#pragma once

#include <QKeyEvent>

// A key typed by the on-screen keyboard. The application object delivers it
// as a key press followed by a key release, without remapping and without a
// key click.
class VirtualKeyEvent : public QKeyEvent
{
public:
    static constexpr QEvent::Type Type = QEvent::User;

    VirtualKeyEvent(const int &key, const QString &text);
    ~VirtualKeyEvent() override;

    // Turns this event into a key press in place.
    QKeyEvent *toKeyPressEvent();
};
