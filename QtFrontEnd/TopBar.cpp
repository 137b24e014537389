#include "TopBar.h"

#include "ClockDialog.h"
#include "ElidedLabel.h"
#include "FittedLabels.h"
#include "OemConfig.h"
#include "PatientLabels.h"
#include "Settings.h"
#include "SystemClock.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace {
const QString kWhite = QStringLiteral("white");
// After the owner, before the patient.
const QString kOwnerTail = QStringLiteral(" / ");

void colourAndName(QLabel *label, const QString &colour, const char *name)
{
    label->setObjectName(QLatin1String(name));
    label->setStyleSheet(QStringLiteral("QLabel { color : %1; }").arg(colour));
}

int advance(const QLabel *label, const QString &text)
{
    return label->fontMetrics().horizontalAdvance(text);
}

// The widths the owner, the name and the ID get of room. Name and ID come
// first: each whole where it fits, and the owner takes what they leave,
// down to its least (an ellipsis and its tail). Where name and ID cannot
// both be whole, each keeps half of what the owner leaves, and a short one
// gives the other what it does not need.
struct Shares {
    int owner;
    int name;
    int id;
};

Shares shares(int room, int owner, int ownerLeast, int name, int id)
{
    if (owner + name + id <= room)
        return {owner, name, id};
    if (name + id <= room - ownerLeast)
        return {room - name - id, name, id};
    const int rest = std::max(0, room - ownerLeast);
    const int half = rest / 2;
    if (name <= half)
        return {ownerLeast, name, rest - name};
    if (id <= half)
        return {ownerLeast, rest - id, id};
    return {ownerLeast, rest - half, half};
}
} // namespace

// The owner, the patient (or the scan session) and the ID with its caption:
// what the title, the caption and the clock leave of the bar, shared as
// shares() says, and placed as a row with two stretches would place them:
// owner and patient from the left, the ID halfway along what is left over.
class TopBar::PatientLine : public QWidget
{
public:
    PatientLine(ElidedLabel *owner, ElidedLabel *patient, QLabel *idCaption, ElidedLabel *id, QWidget *parent)
        : QWidget(parent), m_owner(owner), m_patient(patient), m_idCaption(idCaption), m_id(id)
    {
        for (QLabel *label :
            {static_cast<QLabel *>(owner), static_cast<QLabel *>(patient), idCaption, static_cast<QLabel *>(id)})
            label->setParent(this);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

    QSize sizeHint() const override
    {
        return QSize(wholeWidth(m_owner) + wholeWidth(m_patient) + m_idCaption->sizeHint().width() + wholeWidth(m_id)
                + 3 * spacing(),
            m_idCaption->sizeHint().height());
    }

    // Never more than an ellipsis for each text: the line never widens the
    // bar, and with it the window.
    QSize minimumSizeHint() const override
    {
        return QSize(least(m_owner) + least(m_patient) + m_idCaption->sizeHint().width() + least(m_id) + 3 * spacing(),
            m_idCaption->sizeHint().height());
    }

    // After a text changed, and as the line is resized.
    void place()
    {
        const int gap = spacing();
        const int caption = m_idCaption->sizeHint().width();
        const int room = std::max(0, width() - caption - 3 * gap);
        const Shares share = shares(room, wholeWidth(m_owner), least(m_owner), wholeWidth(m_patient), wholeWidth(m_id));
        const int owner = used(m_owner, share.owner);
        const int name = used(m_patient, share.name);
        // What the name's shortened text leaves of its share goes to the ID.
        const int id = used(m_id, share.id + std::max(0, share.name - name));
        const int leftOver = std::max(0, width() - owner - name - caption - id - 3 * gap);
        int x = 0;
        const auto put = [&](QLabel *label, int w) {
            label->setGeometry(x, 0, w, height());
            x += w + gap;
        };
        put(m_owner, owner);
        put(m_patient, name);
        x += leftOver / 2;
        put(m_idCaption, caption);
        put(m_id, id);
    }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }

private:
    // The gap the bar's row leaves between its widgets.
    int spacing() const
    {
        const auto *row = parentWidget() ? qobject_cast<const QBoxLayout *>(parentWidget()->layout()) : nullptr;
        const int gap = row ? row->spacing() : -1;
        return std::max(0, gap >= 0 ? gap : style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, this));
    }
    static int wholeWidth(const QLabel *label) { return advance(label, label->text()); }
    // An ellipsis and the kept tail, or the whole text where that is less.
    static int least(const ElidedLabel *label)
    {
        return std::min(wholeWidth(label), advance(label, FittedLabels::Ellipsis + label->keptTail()));
    }
    // The width the label's text takes in a share of width pixels.
    static int used(const ElidedLabel *label, int width)
    {
        return std::min(width, advance(label, label->shownFor(width)));
    }

    ElidedLabel *m_owner;
    ElidedLabel *m_patient;
    QLabel *m_idCaption;
    ElidedLabel *m_id;
};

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
    // screen's width, so that no text widens the window and pushes the
    // clock, the side bar and the soft keys off the screen. The vet checks
    // here to whom the next image or clip goes: name and ID come first, and
    // a text that must be shortened keeps what tells it from the texts it
    // could be taken for.
    m_owner = elidedLabel("owner", PatientLabels::Field::Owner);
    m_owner->setKeptTail(kOwnerTail);
    m_patient = elidedLabel("patient", PatientLabels::Field::Name);
    m_patientId = elidedLabel("patientId", PatientLabels::Field::Id);
    m_line = new PatientLine(m_owner, m_patient, label(QStringLiteral("ID: "), kWhite, "idCaption"), m_patientId, this);
    m_row->addWidget(m_caption);
    m_row->addWidget(m_line, 1);
    Settings::monitor(Cfg_Settings::PATIENT_NAME, this, SLOT(setPatientName(QString)), true);
    Settings::monitor(Cfg_Settings::PATIENT_OWNER, this, SLOT(setPatientOwner(QString)), true);
    Settings::monitor(Cfg_Settings::PATIENT_ID, this, SLOT(setPatientID(QString)), true);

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

ElidedLabel *TopBar::elidedLabel(const char *name, PatientLabels::Field field)
{
    auto *l = new ElidedLabel;
    colourAndName(l, kWhite, name);
    // As typed: a name is no markup.
    l->setTextFormat(Qt::PlainText);
    l->setShortening([this, l, field](const QString &text, const QFontMetrics &metrics, int room) {
        const auto fits = [&](const QString &shown) { return metrics.horizontalAdvance(shown) <= room; };
        const QStringList others = l == m_patient && m_sessionShown ? QStringList() : rivals(field, text);
        // Nothing stored to tell it from: both ends, where texts typed
        // alike differ most often (an ear tag's number, a farm's branch).
        const QString shown = others.isEmpty() ? QString() : FittedLabels::fitAmong(text, others, fits);
        return !shown.isEmpty() && fits(shown) ? shown : metrics.elidedText(text, Qt::ElideMiddle, room);
    });
    return l;
}

QStringList TopBar::rivals(PatientLabels::Field field, const QString &text) const
{
    auto &known = m_rivals[int(field)];
    auto it = known.constFind(text);
    if (it == known.cend())
        it = known.insert(text, PatientLabels::nearest(field, text));
    return *it;
}

void TopBar::patientShown()
{
    // Another patient, or the same one changed: its rivals may be others.
    for (auto &known : m_rivals)
        known.clear();
    m_line->place();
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
    m_sessionShown = false;
    m_patient->setText(name);
    patientShown();
    m_line->repaint();
}

void TopBar::setPatientOwner(QString owner)
{
    m_owner->setText(owner + kOwnerTail);
    patientShown();
    m_line->repaint();
}

void TopBar::setPatientID(QString id)
{
    m_patientId->setText(id);
    patientShown();
    m_line->repaint();
}

void TopBar::updateScanSession(QString session)
{
    m_sessionShown = true;
    m_patient->setText(session);
    m_caption->setText(QStringLiteral("Scan Session:"));
    // The caption's new width reaches the line through the row.
    patientShown();
    m_line->repaint();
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
