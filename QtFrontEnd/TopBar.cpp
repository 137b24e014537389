#include "TopBar.h"

#include "ClockDialog.h"
#include "ElidedLabel.h"
#include "OemConfig.h"
#include "Settings.h"
#include "SystemClock.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace {
const QString kWhite = QStringLiteral("white");
// After the owner, before the patient.
const QString kOwnerTail = QStringLiteral(" / ");

void colourAndName(QLabel *label, const QString &colour, const char *name)
{
    label->setObjectName(QLatin1String(name));
    label->setStyleSheet(QStringLiteral("QLabel { color : %1; }").arg(colour));
}
} // namespace

TopBar::TopBar() : m_row(new QHBoxLayout(this))
{
    m_row->setContentsMargins(0, 0, 0, 0);

    QLabel *title = label(OemConfig::Instance()->getTopBarTitle(), OemConfig::Instance()->getOemColorStr(), "title");
    QFont titleFont = title->font();
    titleFont.setPixelSize(16);
    title->setFont(titleFont);
    m_row->addWidget(title);

    m_caption = label(QStringLiteral("OWNER/PATIENT: "), kWhite, "caption");
    // The owner, the patient and the ID are typed (up to 64 characters each)
    // and share what the title, the captions and the clock leave of the
    // screen's width: each shows what fits of it, so that no text widens the
    // window and pushes the clock, the side bar and the soft keys off the
    // screen.
    m_owner = elidedLabel("owner");
    m_owner->setKeptTail(kOwnerTail);
    m_patient = elidedLabel("patient");
    m_row->addWidget(m_caption);
    m_row->addWidget(m_owner);
    m_row->addWidget(m_patient);
    Settings::monitor(Cfg_Settings::PATIENT_NAME, this, SLOT(setPatientName(QString)), true);
    Settings::monitor(Cfg_Settings::PATIENT_OWNER, this, SLOT(setPatientOwner(QString)), true);
    m_row->addStretch();

    m_row->addWidget(label(QStringLiteral("ID: "), kWhite, "idCaption"));
    m_patientId = elidedLabel("patientId");
    m_row->addWidget(m_patientId);
    Settings::monitor(Cfg_Settings::PATIENT_ID, this, SLOT(setPatientID(QString)), true);
    m_row->addStretch();

    m_date = button("date");
    m_time = button("time");
    m_row->addWidget(m_date);
    m_row->addWidget(m_time);
    connect(m_date, &QPushButton::clicked, this, &TopBar::openDateTimeDialog);
    connect(m_time, &QPushButton::clicked, this, &TopBar::openDateTimeDialog);

    m_minuteTimer = new QTimer(this);
    m_minuteTimer->setSingleShot(true);
    connect(m_minuteTimer, &QTimer::timeout, this, &TopBar::updateTime);
    m_minuteTimer->start(60000);
    // Whoever sets the clock (the clock dialog, the welcome dialog), the bar
    // shows the new time at once.
    connect(SystemClock::instance(), &SystemClock::clockSet, this, &TopBar::updateTime);

    Settings::monitor(Cfg_Settings::TIME_FORMAT, this, SLOT(updateTimeFormat(QString)), true);
    Settings::monitor(Cfg_Settings::CARCASS_SCAN_SESSION, this, SLOT(updateScanSession(QString)), false);
}

QLabel *TopBar::label(const QString &text, const QString &colour, const char *name)
{
    auto *l = new QLabel(text);
    colourAndName(l, colour, name);
    return l;
}

ElidedLabel *TopBar::elidedLabel(const char *name)
{
    auto *l = new ElidedLabel;
    colourAndName(l, kWhite, name);
    return l;
}

QPushButton *TopBar::button(const char *name)
{
    auto *b = new QPushButton;
    b->setObjectName(QLatin1String(name));
    b->setFocusPolicy(Qt::NoFocus);
    b->setStyleSheet(QStringLiteral("background: transparent; border: none; color : %1").arg(kWhite));
    return b;
}

QString TopBar::timeText(const QTime &time, bool twentyFourHour)
{
    return time.toString(twentyFourHour ? QStringLiteral("hh:mm") : QStringLiteral("hh:mmap"));
}

int TopBar::msToNextMinute(const QTime &time)
{
    return 60000 - 1000 * time.second();
}

void TopBar::updateTimeFormat(QString format)
{
    m_24Hour = format.contains(QLatin1String("24"));
    updateTime();
}

void TopBar::updateTime()
{
    const QDateTime now = QDateTime::currentDateTime();
    m_time->setText(timeText(now.time(), m_24Hour));
    m_date->setText(now.date().toString(Qt::TextDate));
    m_minuteTimer->start(msToNextMinute(now.time()));
}

void TopBar::openDateTimeDialog()
{
    auto *opened = new ClockDialog;
    if (!opened->Install(-1, true))
        opened->deleteLater();
}

void TopBar::setPatientName(QString name)
{
    m_patient->setText(name);
    m_patient->repaint();
}

void TopBar::setPatientOwner(QString owner)
{
    m_owner->setText(owner + kOwnerTail);
    m_owner->repaint();
}

void TopBar::setPatientID(QString id)
{
    m_patientId->setText(id);
    m_patientId->repaint();
}

void TopBar::updateScanSession(QString session)
{
    m_patient->setText(session);
    m_patient->repaint();
    m_caption->setText(QStringLiteral("Scan Session:"));
}

void TopBar::paintEvent(QPaintEvent *event)
{
    // The main window is translucent; the bar is not.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRect(event->rect());
}
