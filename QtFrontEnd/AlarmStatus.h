#pragma once

#include <QPushButton>
#include <QString>

// A flat icon in the side bar that shows while its alarm (fan stuck,
// temperature too high, charger chip silent) is raised and hides when it
// clears. Raising it beeps once.
class AlarmStatus : public QPushButton
{
    Q_OBJECT

public:
    AlarmStatus(QWidget *parent, QString picture, QString text);

    void showAlarm(bool show);

    bool isAlarmShown() const { return m_shown; }
    QString alarmText() const { return m_text; }
    QString picture() const { return m_picture; }

private:
    QString m_picture;
    QString m_text;
    bool m_shown = false;
};
