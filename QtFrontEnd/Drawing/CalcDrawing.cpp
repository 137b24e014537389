/*
 * Turns the calipers, areas and wave trace of a pane into one calculated text. setMode() picks the
 * calculation, and findDrawings() fills fixed slots from the host pane and the stored areas; a
 * slot's position carries meaning, since distances are named by their order. Every paint
 * recomputes from those slots through evaluate(), which has no side effects, and report() then
 * passes a result on. m_letters doubles as the switch between two outputs: when null, results are
 * drawn on the image; otherwise they go out by signal, while prompts and the Doppler text stay on
 * the image.
 */
#include "CalcDrawing.h"

#include "AreaDrawing.h"
#include "Cpf_Trace.h"
#include "Ctl_MgrIf.h"
#include "DistanceDrawing.h"
#include "LabelMap.h"
#include "LumoSideBar.h"
#include "MeasurementString.h"
#include "OemConfig.h"
#include "StoredAreas.h"
#include "TextDrawing.h"
#include "VideoPane.h"
#include "WaveDrawing.h"

#include <QDebug>
#include <QFontMetrics>
#include <QLineF>
#include <QPainter>
#include <QTextOption>
#include <QVariant>

#include <cmath>
#include <iterator>

namespace {

// The longest text, Teichholz without a side panel, has 13 lines: title, six distances, the rule
// and five results. A longer text needs a larger count, because boundingRect() is both the box
// drawn into and the area repainted.
constexpr int kBoundLines = 14;
const QLatin1String kWidestLine("xxx.x% - yyy.y% = zzz.z%");
const QLatin1String kNotANumber("--");

// The six Teichholz distances in the order they are drawn: diastolic, then
// systolic.
const char *const kTeichholzNames[] = {"lVSd", "LVIDd", "LVPWd", "lVSs", "LVIDs", "LVPWs"};

// arg() fills the lowest-numbered marker left, so teichholz() must supply its values in exactly
// this order.
const QLatin1String kTeichholzBody("lVSd: %2mm\nLVIDd: %3mm\nLVPWd: %4mm\nlVSs: %5mm\nLVIDs: %6mm\nLVPWs: %7mm\n"
                                   "----------\nEDV: %8ml\nEDS: %9ml\nSV: %10ml\nEF: %11%\nFS: %12%");

VideoPaneDrawing *hostOf(QWidget *pane)
{
    auto *videoPane = qobject_cast<VideoPane *>(pane);
    return videoPane ? &videoPane->drawing : nullptr;
}

// A number a vet reads: never "inf" or "nan", and no "-0.0" for a value that
// only rounds to nothing.
QString fixed(double value, int decimals)
{
    if (!std::isfinite(value))
        return kNotANumber;
    QString text = QString::number(value, 'f', decimals);
    // With one decimal -0.04 becomes "-0.0": two zeros and a point make up all but the sign, so
    // the sign goes. In "-0.1" the 1 breaks the count and the sign stays.
    if (text.startsWith(QLatin1Char('-'))
        && text.count(QLatin1Char('0')) + text.count(QLatin1Char('.')) == text.size() - 1)
        text.remove(0, 1);
    return text;
}

// Truncated towards zero.
QString whole(double value)
{
    // The limit keeps the cast below within qint64; converting a double outside that range is
    // undefined behaviour.
    if (!std::isfinite(value) || std::abs(value) > 1e15)
        return kNotANumber;
    return QString::number(qint64(value));
}

// A quotient whose divisor is 0 is undefined, not 0.
QString quotient(double dividend, double divisor, int decimals)
{
    return divisor == 0 ? QString(kNotANumber) : fixed(dividend / divisor, decimals);
}

// A figure counts as finished once it is deselected. An empty slot, or one whose figure was
// deleted, gives false, and callers rely on that before they dereference it.
bool finished(const Drawing *drawing)
{
    return drawing && !drawing->selected();
}

// The left-ventricle volume in millilitres of a diameter in centimetres.
float teichholzVolume(float diameter)
{
    // 7 / (d + 2.4) * d cubed: 5 cm gives 7 / 7.4 * 125, about 118.2 ml, and 0 cm gives 0.
    const float factor = 7.0f / (diameter + 2.4f);
    return float(double(factor) * std::pow(double(diameter), 3));
}

// The velocity of a height above the trace's zero line, as its labels show it.
QString velocityText(const WaveDrawing &trace, float pixels)
{
    return measurementString(
        QLineF(0, 0, 0, pixels), pixels, true, WaveDrawing::ValueSide, float(trace.stripHeight()), nullptr);
}

} // namespace

struct CalcDrawing::Outcome {
    enum Result { NoResult, LaAoResult, LesionResult, TeichholzResult, DifferenceResult, ChangeResult };

    QString shown;
    Result result = NoResult;
    // What the side panel is told (the Teichholz lines without their title).
    QString reported;
};

CalcDrawing::CalcDrawing(QWidget *parent, QPoint start) : Drawing(parent, start)
{
    // Without the side bar m_letters stays null and no signal is connected; the other methods test
    // m_letters to tell the two kinds of model apart.
    if (!OemConfig::Instance()->hasLumoSideBar())
        return;
    m_letters = LabelMap::Instance();
    m_letters->incrementKey();
    setLetter(m_letters->getMapKey());
    LumoSideBar *panel = LumoSideBar::Instance(nullptr);
    connect(this, &CalcDrawing::laloTextChanged, panel, &LumoSideBar::setlaloMeasure);
    connect(this, &CalcDrawing::lesionTextChanged, panel, &LumoSideBar::setlesionMeasure);
    connect(this, &CalcDrawing::teichholzTextChanged, panel, &LumoSideBar::setTeichholzMeasure);
    connect(this, &CalcDrawing::percentChangedTextChanged, panel, &LumoSideBar::setPercentChange);
    connect(this, &CalcDrawing::percentDiffTextChanged, panel, &LumoSideBar::setPercentDiff);
}

void CalcDrawing::setMode(CalcMode mode)
{
    m_mode = mode;
    VideoPaneDrawing *host = hostOf(parentWidget());
    if (host && (mode == LaAo || mode == Teichholz)) {
        // LA/AO and Teichholz name their distances by order: they start from
        // none. Deleted through the host, so letters and panel lines go too.
        const QList<DistanceDrawing *> distances = host->findDrawings<DistanceDrawing>();
        // Selecting a distance notifies the calculation. While the flag is set findDrawings()
        // returns at once, so no figure about to be deleted is collected; it must be cleared again
        // before the call at the end.
        m_deletingDistances = true;
        for (DistanceDrawing *distance : distances) {
            if (host->selectDrawing(distance))
                host->clearSelectedDrawing();
        }
        m_deletingDistances = false;
        // Clearing selects the drawing that took the deleted one's place; the
        // next select key must begin a distance, not finish that one.
        if (!distances.isEmpty())
            host->selectDrawing(-1);
    }
    findDrawings();
    if (parentWidget())
        parentWidget()->update();
}

void CalcDrawing::findDrawings()
{
    if (m_deletingDistances)
        return;
    for (auto &area : m_areas)
        area = nullptr;
    for (auto &distance : m_distances)
        distance = nullptr;
    m_trace = nullptr;
    m_storedAreas[0] = m_storedAreas[1] = -1;
    if (m_mode == None)
        return;
    VideoPaneDrawing *host = hostOf(parentWidget());
    if (!host)
        return;

    // The figures connected at the end. The connection is unique because collecting is repeated,
    // and a second one would double the repaint requests.
    QList<Drawing *> collected;
    int slot = 0;
    // Host order decides the slot: for LA/AO the first distance is LA and the second AO, for
    // Teichholz the slots follow kTeichholzNames. A seventh distance is ignored.
    for (DistanceDrawing *distance : host->findDrawings<DistanceDrawing>()) {
        if (slot == int(std::size(m_distances)))
            break;
        m_distances[slot++] = distance;
        collected << distance;
    }
    if (m_mode == DopplerIndices) {
        m_trace = host->findDrawing<WaveDrawing>();
        if (m_trace)
            collected << m_trace.data();
    }
    for (AreaDrawing *area : host->findDrawings<AreaDrawing>()) {
        if (!(area->areaEnclosed() > 0))
            continue;
        // Left (or the whole image) first, right second.
        const int first = area->side() == LeftHalf || area->side() == WholePane ? 0
            : area->side() == RightHalf                                         ? 2
                                                                                : -1;
        if (first < 0)
            continue;
        // Two slots per side: left areas A, B and C with one right area D give {A, B, D, none},
        // and C is ignored.
        for (int i = first; i < first + 2; ++i) {
            if (!m_areas[i]) {
                m_areas[i] = area;
                collected << area;
                break;
            }
        }
    }
    readStoredAreas(0, "found meta-LEFT area ");
    readStoredAreas(2, "foundmeta MAIN area ");

    // The result follows a caliper or trace while it moves.
    for (Drawing *drawing : std::as_const(collected))
        connect(drawing, &Drawing::measurementChanged, this, &CalcDrawing::measurementChanged, Qt::UniqueConnection);
}

void CalcDrawing::readStoredAreas(int location, const char *logPrefix)
{
    QVariant value;
    if (Ctl_MgrIf::Instance()->getMetadata(Qdm_ScreenLocation_t(location), Cfg_Settings::AREA_DRAWINGS, value)
        != CPF_OK)
        return;
    const StoredAreas stored = StoredAreas::parse(value.toString());
    for (const QString &part : stored.parts)
        qDebug().noquote() << QLatin1String(logPrefix) + part;
    for (const float area : stored.areas) {
        // A negative value marks a free slot. Both locations share the two slots, so location 0 is
        // served first and areas beyond the second are dropped.
        for (float &kept : m_storedAreas) {
            if (kept < 0) {
                kept = area;
                break;
            }
        }
    }
}

bool CalcDrawing::needAnotherDistanceDrawing() const
{
    if (m_mode != Teichholz)
        return false;
    for (int i = 0; i < 3; ++i) {
        if (!m_distances[i])
            return true;
    }
    // The three diastolic distances are done: the user may now go to the
    // systolic frame before the next one.
    if (!m_distances[3])
        return false;
    // Three distances answer false, four or five answer true, and six answer false again.
    for (int i = 4; i < 6; ++i) {
        if (!m_distances[i])
            return true;
    }
    return false;
}

void CalcDrawing::cancelCalcDrawing()
{
    // The slots keep their figures until the next findDrawings(), and no repaint is requested
    // here; from now on evaluate() returns an empty text.
    m_mode = None;
}

QString CalcDrawing::text() const
{
    return evaluate().shown;
}

CalcDrawing::Outcome CalcDrawing::evaluate() const
{
    Outcome outcome;
    if (!m_letters)
        outcome.shown = QStringLiteral("draw more");
    switch (m_mode) {
    case None: outcome.shown.clear(); break;
    case LesionPercentage:
    case PercentDifference: lesionOrDifference(outcome); break;
    case PercentChange: percentChange(outcome); break;
    case LaAo: laAo(outcome); break;
    case Teichholz: teichholz(outcome); break;
    case DopplerIndices: dopplerIndices(outcome); break;
    }
    return outcome;
}

// Both modes give the smaller of the first two areas as a percentage of the larger, so drawing
// order does not matter: 30 and 120 give 25.0%. Drawn areas come before stored ones, so two drawn
// areas leave the stored ones unused. On panel models the mode decides which signal carries the
// result.
void CalcDrawing::lesionOrDifference(Outcome &outcome) const
{
    QList<float> values;
    int finishedDrawn = 0;
    for (const auto &area : m_areas) {
        if (!area)
            continue;
        values << area->areaEnclosed();
        finishedDrawn += finished(area);
    }
    for (const float stored : m_storedAreas) {
        if (stored > 0)
            values << stored;
    }
    // Shown as soon as two values exist, also while the second area is
    // still traced.
    if (values.size() >= 2 && values.at(0) > 0 && values.at(1) > 0) {
        const double ratio = double(qMin(values.at(0), values.at(1))) / double(qMax(values.at(0), values.at(1)));
        if (ratio > 0) {
            const QString percent = fixed(ratio * 100, 1);
            if (m_letters) {
                outcome.shown.clear();
                outcome.result = m_mode == LesionPercentage ? Outcome::LesionResult : Outcome::DifferenceResult;
                outcome.reported = QStringLiteral("%1%").arg(percent);
            } else {
                outcome.shown = QStringLiteral("Result: %1%").arg(percent);
            }
            return;
        }
    }
    outcome.shown = finishedDrawn == 0 ? QStringLiteral("Draw first area")
        : finishedDrawn == 1           ? QStringLiteral("Draw second area")
                                       : QStringLiteral("Restart drawing");
}

void CalcDrawing::percentChange(Outcome &outcome) const
{
    const int leftDone = finished(m_areas[0]) + finished(m_areas[1]);
    const int rightDone = finished(m_areas[2]) + finished(m_areas[3]);
    // Past this test all four slots are non-null, which the lambda depends on. Stored areas play
    // no part in this mode.
    if (leftDone == 2 && rightDone == 2) {
        const auto ratio = [](const AreaDrawing *a, const AreaDrawing *b) {
            const float x = a->areaEnclosed();
            const float y = b->areaEnclosed();
            const float larger = qMax(x, y);
            return larger > 0 ? qMin(x, y) / larger * 100 : NAN;
        };
        // Areas of 80 and 100 on the left and 50 and 100 on the right give 80.0, 50.0 and 30.0.
        // Two zero areas on one side give NaN, so that side and the difference both read "--".
        const float left = ratio(m_areas[0], m_areas[1]);
        const float right = ratio(m_areas[2], m_areas[3]);
        // Signed: "L% - R% = " must be followed by what it says.
        const float change = left - right;
        if (m_letters) {
            outcome.shown.clear();
            outcome.result = Outcome::ChangeResult;
            outcome.reported = QStringLiteral("%1 - %2 = %3%").arg(fixed(left, 1), fixed(right, 1), fixed(change, 1));
        } else {
            outcome.shown =
                QStringLiteral("Result:\n%1% - %2% = %3%").arg(fixed(left, 1), fixed(right, 1), fixed(change, 1));
        }
        return;
    }
    if (leftDone < 2)
        outcome.shown =
            leftDone == 0 ? QStringLiteral("Draw first left area") : QStringLiteral("Draw second left area");
    else
        outcome.shown =
            rightDone == 0 ? QStringLiteral("Draw first right area") : QStringLiteral("Draw second right area");
}

void CalcDrawing::laAo(Outcome &outcome) const
{
    // The distances need not be finished: the ratio follows the second caliper while it is
    // dragged. A length of 0, with both ends on one point, still counts as not drawn.
    const DistanceDrawing *la = m_distances[0];
    const DistanceDrawing *ao = m_distances[1];
    const float laMm = la ? la->distanceInMM() : 0;
    const float aoMm = ao ? ao->distanceInMM() : 0;
    if (!la || laMm == 0) {
        outcome.shown = QStringLiteral("Draw LA");
        return;
    }
    if (!ao || aoMm == 0) {
        outcome.shown = QStringLiteral("Draw AO");
        return;
    }
    if (!(laMm > 0) || !(aoMm > 0))
        return;
    // The lengths are truncated for display but divided in full: 35.9 and 24 give 35mm, 24mm and
    // 149.6%.
    const QString result = QStringLiteral("LA: %1mm\nAO: %2mm\nLA/AO: %3%")
                               .arg(whole(laMm), whole(aoMm), fixed(double(laMm) * 100 / double(aoMm), 1));
    if (m_letters) {
        outcome.result = Outcome::LaAoResult;
        outcome.reported = result;
    } else {
        outcome.shown = result;
    }
}

void CalcDrawing::teichholz(Outcome &outcome) const
{
    // Unlike in laAo(), a caliper still selected holds the prompt at its own name; nothing is
    // computed until all six are finished.
    for (int i = 0; i < int(std::size(m_distances)); ++i) {
        if (!finished(m_distances[i])) {
            outcome.shown = QStringLiteral("Draw %1").arg(QLatin1String(kTeichholzNames[i]));
            return;
        }
    }
    float mm[std::size(m_distances)];
    for (int i = 0; i < int(std::size(m_distances)); ++i)
        mm[i] = m_distances[i]->distanceInMM();
    // Millimetres to centimetres, as teichholzVolume() needs. Slots 1 and 4 are LVIDd and LVIDs;
    // the other four lengths are listed but do not enter the volumes. 50 mm and 30 mm give about
    // 118 and 35 ml, EF 70.4% and FS 40.0%.
    const float diastolic = float(mm[1] * 0.1);
    const float systolic = float(mm[4] * 0.1);
    const float edv = teichholzVolume(diastolic);
    const float esv = teichholzVolume(systolic);
    const float sv = edv - esv;
    // Without a diastolic diameter there is no fraction to show.
    const QString ef = quotient(double(sv) * 100, double(edv), 1);
    const QString fs = quotient(double(diastolic - systolic) * 100, double(diastolic), 1);
    QString body = kTeichholzBody;
    for (const float length : mm)
        body = body.arg(whole(length));
    body = body.arg(whole(edv)).arg(whole(esv)).arg(whole(sv)).arg(ef).arg(fs);
    if (m_letters) {
        outcome.result = Outcome::TeichholzResult;
        outcome.reported = body;
    } else {
        outcome.shown = QStringLiteral("Teichholz\n") + body;
    }
}

void CalcDrawing::dopplerIndices(Outcome &outcome) const
{
    // Shown on the image on every model.
    outcome.shown = QStringLiteral("trace one cycle of wave");
    if (!m_trace)
        return;
    float highestY = 0;
    float lowestY = 0;
    float meanY = 0;
    float vMin = 0;
    float vMax = 0;
    float vMean = 0;
    // If this fails all values stay 0, and the three indices read "--" because their divisors are
    // 0.
    if (m_trace->getMinMaxMeanPix(highestY, lowestY, meanY)) {
        const float zero = m_trace->zeroLineY();
        vMin = zero - lowestY;
        vMax = zero - highestY;
        vMean = zero - meanY;
    }
    // Flow away from the probe lies below the zero line: its indices are
    // those of its mirror image, whose peak is the point farthest below.
    float peak = vMax;
    float floor = vMin;
    float mean = vMean;
    // The texts name the speeds of the flow's own direction, with their
    // sign: "max" is its peak, farthest from the line.
    float shownMin = vMin;
    float shownMax = vMax;
    // The same wave below the line, at 110, 160 and 130, gives vMax -10, vMin -60 and vMean -30.
    // Negated and swapped, it yields the same three indices, while the shown velocities keep -10
    // as min and -60 as max.
    if (vMean < 0) {
        peak = -vMin;
        floor = -vMax;
        mean = -vMean;
        shownMin = vMax;
        shownMax = vMin;
    }
    const double swing = double(peak) - double(floor);
    outcome.shown = QStringLiteral("%1\nPI: %2\nRI: %3\nS/D: %4\nmin: %5\nmax: %6\nmean: %7")
                        .arg(m_trace->selected() ? QStringLiteral("trace one cycle") : QStringLiteral("results"),
                            quotient(swing, double(mean), 2), quotient(swing, double(peak), 2),
                            quotient(double(peak), double(floor), 2), velocityText(*m_trace, shownMin),
                            velocityText(*m_trace, shownMax), velocityText(*m_trace, vMean));
}

void CalcDrawing::keepOwnLetter()
{
    // The overlay's letter stays free until its first result is written, so
    // a distance begun after the overlay may have taken it: then the result
    // goes under a letter of its own.
    VideoPaneDrawing *host = hostOf(parentWidget());
    if (!host)
        return;
    const auto heldByFigure = [&] {
        for (const Drawing *drawing : host->userDrawings()) {
            if (drawing != this && drawing->letter() == letter())
                return true;
        }
        return false;
    };
    // This runs on each paint with a Teichholz result, so a letter no figure holds is kept;
    // otherwise every repaint would start a new line.
    if (letter().isEmpty() || heldByFigure()) {
        m_letters->incrementKey();
        setLetter(m_letters->getMapKey());
    }
}

void CalcDrawing::report(const Outcome &outcome)
{
    switch (outcome.result) {
    case Outcome::NoResult: break;
    case Outcome::LaAoResult: emit laloTextChanged(outcome.reported); break;
    case Outcome::LesionResult: emit lesionTextChanged(outcome.reported); break;
    case Outcome::DifferenceResult: emit percentDiffTextChanged(outcome.reported); break;
    case Outcome::ChangeResult: emit percentChangedTextChanged(outcome.reported); break;
    case Outcome::TeichholzResult:
        // Must come before the write: a value set under a caliper's letter would replace that
        // caliper's own.
        keepOwnLetter();
        m_letters->setValueAt(letter(), outcome.reported);
        emit teichholzTextChanged(m_letters->valueAt(letter()));
        break;
    }
}

void CalcDrawing::subPaint(QPainter &painter)
{
    const Outcome outcome = evaluate();
    // The side panel follows every paint while a result exists.
    if (m_letters)
        report(outcome);
    if (!outcome.shown.isEmpty())
        painter.drawText(QRectF(boundingRect()), outcome.shown, QTextOption());
}

bool CalcDrawing::commitDrawing()
{
    Drawing::commitDrawing();
    if (m_letters) {
        switch (m_mode) {
        case LaAo: emit laloTextChanged(QString()); break;
        case LesionPercentage: emit lesionTextChanged(QString()); break;
        // Nothing to send: report() wrote the result into the label map during painting.
        case Teichholz: break;
        default: cpf_trace(0, "TRACE: Not valid mode!\n"); break;
        }
    }
    return true;
}

QCursor CalcDrawing::cursor() const
{
    return QCursor(Qt::BlankCursor);
}

QRect CalcDrawing::boundingRect() const
{
    // The size depends on the font and not on the current text, so repainting this box also clears
    // a longer text shown before.
    const QFontMetrics metrics(defaultFont());
    const int line = metrics.height();
    return QRect(0, line, metrics.horizontalAdvance(kWidestLine), kBoundLines * line);
}

void CalcDrawing::measurementChanged()
{
    if (parentWidget())
        parentWidget()->update(boundingRect());
}
