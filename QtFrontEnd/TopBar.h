#pragma once

#include "PatientLabels.h"

#include <QHash>
#include <QStringList>
#include <QWidget>

#include <array>

class ElidedLabel;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTime;
class QTimer;

// The status row along the top of the screen: the model's title, the animal
// owner and patient (or the carcass scan session), the patient ID, and the
// date and time, which open the clock dialog when clicked. The time is
// refreshed at every full minute and whenever the clock is set.
class TopBar : public QWidget
{
    Q_OBJECT

public:
    TopBar();

    // "13:05", or "01:05pm" in 12-hour form.
    static QString timeText(const QTime &time, bool twentyFourHour);
    // Milliseconds from time to the next full minute (milliseconds within the
    // second are ignored).
    static int msToNextMinute(const QTime &time);

public Q_SLOTS:
    void updateTimeFormat(QString format);
    void updateTime();
    void openDateTimeDialog();
    void setPatientName(QString name);
    void setPatientOwner(QString owner);
    void setPatientID(QString id);
    void updateScanSession(QString session);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *label(const QString &text, const QString &colour, const char *name);
    class PatientLine;

    ElidedLabel *elidedLabel(const char *name, PatientLabels::Field field);
    QPushButton *button(const char *name);
    // The stored texts of field nearest to text (kept until the patient
    // shown changes).
    QStringList rivals(PatientLabels::Field field, const QString &text) const;
    // The widths of the name, the owner (with its tail) and the ID, by
    // PatientLabels::Field, in room pixels, and what each shows there: the
    // texts whole where they fit; where not, each shortened so that it
    // tells the current patient from the stored ones nearest to it, and
    // the three together so that they are not what another stored
    // patient's would show (the owner gets room where it is what tells the
    // two apart).
    std::array<int, 3> plan(int room) const;
    // A text of the patient line changed: it is shared and placed anew.
    void patientShown();

    // The texts the patient line was last planned for and what it shows of
    // them.
    struct Plan {
        PatientLabels::Texts whole;
        PatientLabels::Texts shown;
    };

    QHBoxLayout *m_row;
    PatientLine *m_line = nullptr;
    bool m_sessionShown = false;
    mutable QHash<QString, QStringList> m_rivals[3];
    mutable Plan m_plan;
    QLabel *m_caption = nullptr;
    ElidedLabel *m_owner = nullptr;
    ElidedLabel *m_patient = nullptr;
    ElidedLabel *m_patientId = nullptr;
    QPushButton *m_date = nullptr;
    QPushButton *m_time = nullptr;
    QTimer *m_minuteTimer = nullptr;
    bool m_24Hour = false;
};
