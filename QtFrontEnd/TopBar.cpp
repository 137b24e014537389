#include "TopBar.h"

#include "ClockDialog.h"
#include "ElidedLabel.h"
#include "FittedLabels.h"
#include "OemConfig.h"
#include "PatientLabels.h"
#include "SaveTarget.h"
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
#include <array>
#include <optional>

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

using Field = PatientLabels::Field;
constexpr int kName = int(Field::Name);
constexpr int kOwner = int(Field::Owner);
constexpr int kId = int(Field::Id);
using Widths = std::array<int, 3>;
// A text's tells in the order they give way where not all fit.
using Tells = QList<FittedLabels::Tell>;

// How often the bar looks for a stored patient it could be taken for and
// makes room for what tells the two apart; each look is one query.
constexpr int kLooks = 8;

int sum(const Widths &widths)
{
    return widths[0] + widths[1] + widths[2];
}

// The widths the name, the owner and the ID get of room. Each has its least
// first (an ellipsis, or what must show to tell the patient from another).
// Name and ID then come first, each whole where it fits, and each half of
// what is left where both cannot be, a short one giving the other what it
// does not need; the owner takes what they leave, or shares with them where
// it is what tells the patient apart.
Widths shares(int room, const Widths &whole, const Widths &least, bool ownerFirst)
{
    const QList<QList<int>> groups =
        ownerFirst ? QList<QList<int>>{{kName, kId, kOwner}} : QList<QList<int>>{{kName, kId}, {kOwner}};
    const QList<int> widths = FittedLabels::share(
        room, QList<int>(whole.cbegin(), whole.cend()), QList<int>(least.cbegin(), least.cend()), groups);
    return Widths{widths.at(0), widths.at(1), widths.at(2)};
}

// What the text shows within fits: with its hard tells and as many of the
// others as fit, or with as many of the hard ones as fit where not all do.
FittedLabels::Shortened fitted(
    const QString &text, const Tells &hard, const Tells &soft, const FittedLabels::Fits &fits)
{
    if (fits(text))
        return FittedLabels::fitTelling(text, {}, fits);
    Tells tells = hard + soft;
    for (;;) {
        FittedLabels::Shortened shortened = FittedLabels::fitTelling(text, tells, fits);
        if (tells.isEmpty() || fits(shortened.text))
            return shortened;
        tells.removeLast();
    }
}

} // namespace

// The owner, the patient (or the scan session) and the ID with its caption:
// what the title, the caption and the clock leave of the bar, shared as the
// bar's plan says, and placed as a row with two stretches would place them:
// owner and patient from the left, the ID halfway along what is left over.
class TopBar::PatientLine : public QWidget
{
public:
    PatientLine(TopBar *bar, ElidedLabel *owner, ElidedLabel *patient, QLabel *idCaption, ElidedLabel *id)
        : QWidget(bar), m_bar(bar), m_owner(owner), m_patient(patient), m_idCaption(idCaption), m_id(id)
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
        const Widths widths = m_bar->plan(std::max(0, width() - caption - 3 * gap));
        const int leftOver = std::max(0, width() - sum(widths) - caption - 3 * gap);
        int x = 0;
        const auto put = [&](QLabel *label, int w) {
            label->setGeometry(x, 0, w, height());
            x += w + gap;
        };
        put(m_owner, widths[kOwner]);
        put(m_patient, widths[kName]);
        x += leftOver / 2;
        put(m_idCaption, caption);
        put(m_id, widths[kId]);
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

    TopBar *m_bar;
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
    m_line = new PatientLine(this, m_owner, m_patient, label(QStringLiteral("ID: "), kWhite, "idCaption"), m_patientId);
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
    Settings::monitor(Cfg_Settings::CARCASS_SCAN_SESSION, this, SLOT(updateScanSession(QString)), true);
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
    // What the plan made of the text, placed in the room the plan gave it;
    // both ends of it in any other room, until the line is placed again.
    l->setShortening([this, field](const QString &text, const QFontMetrics &metrics, int room) {
        const int f = int(field);
        if (m_plan.whole[f] == text && metrics.horizontalAdvance(m_plan.shown[f]) <= room)
            return m_plan.shown[f];
        return metrics.elidedText(text, Qt::ElideMiddle, room);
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

std::array<int, 3> TopBar::plan(int room) const
{
    const std::array<const ElidedLabel *, 3> labels{m_patient, m_owner, m_patientId};
    const QString ownerText = m_owner->text();
    const bool tailed = ownerText.endsWith(kOwnerTail);
    PatientLabels::Texts whole{
        m_patient->text(), tailed ? ownerText.chopped(kOwnerTail.size()) : ownerText, m_patientId->text()};
    const int tail = tailed ? advance(m_owner, kOwnerTail) : 0;
    const auto widthOf = [&](int f, const QString &text) {
        return advance(labels[f], text) + (f == kOwner ? tail : 0);
    };
    Widths wholeWidth;
    for (int f = 0; f < 3; ++f)
        wholeWidth[f] = widthOf(f, whole[f]);
    m_plan = Plan{whole, whole};
    if (sum(wholeWidth) <= room)
        return wholeWidth;

    // A scan session is no stored patient: its name is told from nothing,
    // and its animal from the other animals of the session, whose files lie
    // beside its own.
    const bool session = m_sessionShown;
    std::array<Tells, 3> soft;
    for (int f = 0; f < 3; ++f) {
        QStringList others;
        if (!session) {
            others = rivals(PatientLabels::Field(f), whole[f]);
        } else if (f == kId) {
            others = SaveTarget::sessionAnimals();
            others.removeAll(whole[f]);
        }
        soft[f] = FittedLabels::tellsAmong(whole[f], others);
    }
    std::array<Tells, 3> hard;
    bool ownerFirst = false;
    const FittedLabels::Fits never = [](const QString &) { return false; };
    Widths widths;
    for (int look = 0;; ++look) {
        Widths least;
        for (int f = 0; f < 3; ++f) {
            least[f] = hard[f].isEmpty() ? widthOf(f, FittedLabels::Ellipsis)
                                         : widthOf(f, FittedLabels::fitTelling(whole[f], hard[f], never).text);
        }
        widths = shares(room, wholeWidth, least, ownerFirst);
        std::array<FittedLabels::Shortened, 3> shown;
        const auto fit = [&](int f) {
            const int share = widths[f];
            shown[f] =
                fitted(whole[f], hard[f], soft[f], [&](const QString &text) { return widthOf(f, text) <= share; });
            widths[f] = std::min(share, widthOf(f, shown[f].text));
        };
        // What the name's shortened text leaves of its share goes to the ID.
        const int nameShare = widths[kName];
        fit(kName);
        widths[kId] += nameShare - widths[kName];
        fit(kId);
        fit(kOwner);
        for (int f = 0; f < 3; ++f)
            m_plan.shown[f] = shown[f].text;
        if (session || look == kLooks || m_plan.shown == whole)
            break;
        const std::optional<PatientLabels::Texts> other = PatientLabels::mightBeShown(m_plan.shown, whole);
        if (!other)
            break;
        // Room for what tells the two apart, where it costs least.
        int best = -1;
        FittedLabels::Tell tell;
        int cost = 0;
        for (int f = 0; f < 3; ++f) {
            if (shown[f].text == whole[f])
                continue;
            const std::optional<FittedLabels::Tell> telling = FittedLabels::tellApart(whole[f], other->at(f), shown[f]);
            if (!telling || hard[f].contains(*telling))
                continue;
            const int more = widthOf(f, FittedLabels::fitTelling(whole[f], hard[f] + Tells{*telling}, never).text);
            // What must show never pushes the line past its room.
            if (sum(least) - least[f] + std::min(more, wholeWidth[f]) > room)
                continue;
            if (best < 0 || more - least[f] < cost) {
                best = f;
                tell = *telling;
                cost = more - least[f];
            }
        }
        if (best < 0)
            break;
        hard[best] << tell;
        ownerFirst = ownerFirst || best == kOwner;
    }
    return widths;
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
    // While a session is what the next file is saved as, the bar names it.
    if (m_sessionShown)
        return;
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
    // The caption names what the bar shows: a session while one is what the
    // next file is saved as, the patient (or nobody) once it has ended.
    m_sessionShown = !session.isEmpty();
    m_patient->setText(m_sessionShown ? session : Settings::value(Cfg_Settings::PATIENT_NAME).toString());
    m_caption->setText(m_sessionShown ? QStringLiteral("Scan Session:") : QStringLiteral("OWNER/PATIENT: "));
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
