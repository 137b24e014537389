/*
 * Keeps a running tally of animals by their number of lambs and rewrites the session file after
 * each count. One key press goes through incrementCounter, which updates the counters, the total
 * and the lamb sum, informs the side bar by signals and saves. The session dialog either loads
 * earlier counts through setCounters or begins anew through startSession; both set the file that
 * later saves go to. Separately, while the option is on, aging circles are drawn over the
 * ultrasound image and follow its scale. The list of circles mirrors what was sent for drawing, so
 * each change erases before it draws.
 */
#include "SheepWorkflow.h"

#include "ButtonBar.h"
#include "CpfLog.h"
#include "Cpf_Trace.h"
#include "Ctl_MgrIf.h"
#include "DeviceRoot.h"
#include "GiveWay.h"
#include "KeyContainer.h"
#include "Settings.h"
#include "SheepWorkflowDialog.h"
#include "StoredFiles.h"
#include "Tables.h"
#include "Veltrin.h"
#include "VeltrinApplication.h"
#include "WorkflowWidget.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>

#include <cmath>

namespace {
// The counter after those for 0 to 9 lambs. It adds to the total but not to the lambs.
constexpr int kUnclear = 10;
constexpr unsigned char kDraw = 128;
// A circle is erased by sending the same circle again at this level, so its position and radius
// must still be those it was drawn with.
constexpr unsigned char kErase = 0;
const QString kSpecies = QStringLiteral("Sheep");
const QString kTable = QStringLiteral("BoorlaXMerino (TD)");
// Left 80 and 63 days, right 70 days.
const QList<AgingCircles::CircleDef> kCircleDefs{{0, 80}, {0, 63}, {1, 70}};
} // namespace

SheepWorkflow::SheepWorkflow(QObject *parent) : BaseWorkflow(QStringLiteral("Sheep"), parent)
{
    // One callback serves all the digits and reads the key back from the event. Qt numbers Key_0
    // to Key_9 consecutively, which the loop and the subtraction in incrementCounter rely on.
    for (int key = Qt::Key_0; key <= Qt::Key_9; ++key)
        registerKeyCallback(key, &SheepWorkflow::incrementCounter);
    registerKeyCallback(Qt::Key_U, &SheepWorkflow::incrementCounter);
    registerKeyCallback(Qt::Key_Asterisk, &SheepWorkflow::incrementCounter);
    registerKeyCallback(Qt::Key_Backspace, &SheepWorkflow::revertLast);
    registerKeyCallback(Qt::Key_R, &SheepWorkflow::resetAll);
    registerKeyCallback(KeyContainer::Key_Patient, &SheepWorkflow::setup);

    Settings::monitor(Cfg_Settings::ULTRASOUND_SCALE, this, SLOT(changedUltrasoundScaling(QString)), true);
    Settings::monitor(Cfg_Settings::SHEEP_AGING_INDICATORS, this, SLOT(handleAgingIndicatorsChanged(QString)), true);
    Settings::monitor(Cfg_Settings::CARCASS_SCAN_SESSION, this, SLOT(handleSessionChange(QString)), false);
}

SheepWorkflow::~SheepWorkflow() = default;

void SheepWorkflow::addSideBarRows()
{
    const QStringList names = getCounterLabels(nullptr);
    for (int i = 0; i < SheepSessionFile::kCounterCount; ++i) {
        // "Four" to "Nine" take room only once counted; "Unclear" always shows.
        const QVariant threshold = i >= 4 && i <= 9 ? QVariant(1) : QVariant();
        addLabel(
            names.at(i), new WorkflowStatusLabel(m_counters[i], this, SIGNAL(updateCounter(int, int)), i, threshold));
    }
    // The column names list the counters first, then lambs at 11 and total at 12; a changed column
    // order in SheepSessionFile has to be followed here.
    addLabel(names.at(11), new WorkflowStatusLabel(m_lambs, this, SIGNAL(updateLambs(int)), QVariant()));
    addLabel(names.at(12), new WorkflowStatusLabel(m_total, this, SIGNAL(updateTotal(int)), QVariant()));
}

QStringList SheepWorkflow::getCounterLabels(QStringList *hide)
{
    // Callers that need only the names pass null. The names to hide are added to what the list
    // already holds.
    if (hide)
        *hide << SheepSessionFile::hiddenWhileZero();
    return SheepSessionFile::columnNames();
}

// Key 2 with 5 lambs and 3 animals so far gives 7 lambs and 4 animals, and counter 2 goes up by
// one. U and * raise the unclear counter and leave the lambs at 5.
bool SheepWorkflow::incrementCounter()
{
    // Without a key event the value matches no branch, and the method returns false with nothing
    // changed.
    const int key = getCurrentKeyEvent() ? getCurrentKeyEvent()->key() : -1;
    int index;
    if (key == Qt::Key_U || key == Qt::Key_Asterisk)
        index = kUnclear;
    else if (key >= Qt::Key_0 && key <= Qt::Key_9)
        index = key - Qt::Key_0;
    else
        return false;
    m_lambs += index == kUnclear ? 0 : index;
    Q_EMIT updateCounter(index, ++m_counters[index]);
    m_lastCounter = index;
    Q_EMIT updateTotal(++m_total);
    Q_EMIT updateLambs(m_lambs);
    // Without a valid session only the file is skipped; the count stays in memory and goes out
    // with the next save that succeeds.
    saveSession(false);
    updateAgingIndicators();
    return true;
}

// Takes back one count only: the index is set to -1 afterwards, so a second Backspace finds
// nothing to revert until another animal is counted.
bool SheepWorkflow::revertLast()
{
    if (m_lastCounter == -1) {
        VeltrinApplication::setAudio(AUDIO_ERROR);
        return true;
    }
    Q_EMIT updateCounter(m_lastCounter, --m_counters[m_lastCounter]);
    Q_EMIT updateTotal(--m_total);
    // Counters 0 and 10 added no lambs, so they take none away. Reverting a 3 with 9 lambs gives
    // 6.
    if (m_lastCounter >= 1 && m_lastCounter <= 9) {
        m_lambs -= m_lastCounter;
        Q_EMIT updateLambs(m_lambs);
    }
    m_lastCounter = -1;
    // The file must not keep a count the operator took back.
    saveSession(false);
    return true;
}

// Clears the counts in memory and in the side bar. The session file is not written here and keeps
// its numbers until the next save.
bool SheepWorkflow::resetAll()
{
    for (int i = 0; i < SheepSessionFile::kCounterCount; ++i) {
        m_counters[i] = 0;
        Q_EMIT updateCounter(i, 0);
    }
    m_total = 0;
    Q_EMIT updateTotal(0);
    m_lambs = 0;
    Q_EMIT updateLambs(0);
    m_lastCounter = -1;
    if (WorkflowWidget *panel = getSideBarWidget())
        panel->resetFontSize();
    return true;
}

bool SheepWorkflow::setup()
{
    if (SheepWorkflowDialog *dialog = showDialog<SheepWorkflowDialog>(true)) {
        connect(dialog, &SheepWorkflowDialog::initCounters, this, &SheepWorkflow::setCounters);
        connect(dialog, &SheepWorkflowDialog::startSession, this, &SheepWorkflow::startSession);
    }
    return true;
}

// Takes over the counts of a stored session. Total and lambs are worked out anew from the
// counters: four animals with one lamb and three with two give 7 animals and 10 lambs. A name
// missing from the map counts as 0.
void SheepWorkflow::setCounters(QMap<QString, int> counts, QString file)
{
    m_sessionFile = file;
    const QStringList names = getCounterLabels(nullptr);
    m_total = 0;
    m_lambs = 0;
    for (int i = 0; i < SheepSessionFile::kCounterCount; ++i) {
        m_counters[i] = counts.value(names.at(i), 0);
        m_total += m_counters[i];
        if (i >= 1 && i <= 9)
            m_lambs += i * m_counters[i];
    }
    // The loaded counts were not made by a key press here, so Backspace must not take one of them
    // back.
    m_lastCounter = -1;
    for (int i = 0; i < SheepSessionFile::kCounterCount; ++i)
        Q_EMIT updateCounter(i, m_counters[i]);
    Q_EMIT updateTotal(m_total);
    Q_EMIT updateLambs(m_lambs);
}

void SheepWorkflow::startSession(bool save)
{
    // Forgetting the path makes the next save derive it from the session now set. With save on,
    // the present counts are carried into that file; otherwise counting begins at zero.
    m_sessionFile.clear();
    if (save)
        saveSession(true);
    else
        resetAll();
}

void SheepWorkflow::saveSession()
{
    saveSession(true);
}

void SheepWorkflow::saveSession(bool beep)
{
    if (!isScanSessionValid(beep))
        return;
    // The path is fixed at the first save and kept until startSession, setCounters or the end of
    // the session changes it.
    if (m_sessionFile.isEmpty())
        m_sessionFile = getAbsoluteFilePath(QStringLiteral("Sheep.csv"), QString());
    // The session dialog's deletes take a folder with its last file, the
    // session being counted included: its counts go into it anew.
    MakeDir(QDir(QFileInfo(m_sessionFile).path()));
    // The whole file is composed from the counters each time, not appended to, so a reverted count
    // disappears from it as well.
    SheepSessionFile::Counts counts;
    counts.counters = m_counters;
    counts.lambs = m_lambs;
    counts.total = m_total;
    const QByteArray bytes = SheepSessionFile::compose(Settings::value(Cfg_Settings::CLINIC_NAME).toString(),
        Settings::value(Cfg_Settings::SYSTEM_START_TIME).toString(), getScanSession(), counts);
    // Written beside and renamed over the old file: a crash or a full store
    // leaves the last whole file, and the next count tries again.
    QString reason;
    if (!SheepSessionFile::write(DeviceRoot::path(m_sessionFile), bytes, &reason)) {
        cpf_log("Failed to open '%s' in write mode!", qPrintable(m_sessionFile));
        CPF_LOG(DEBUG, "SheepWorkflow") << reason;
    }
}

void SheepWorkflow::handleSessionChange(QString session)
{
    // Only the end of a session is handled here; a change from one name to another passes by. With
    // no file chosen there is no session to close, and the counts stay.
    if (!session.isEmpty() || m_sessionFile.isEmpty())
        return;
    m_sessionFile.clear();
    resetAll();
}

void SheepWorkflow::closeDialogs()
{
    // Through the one door: a message over the dialog stays, and what the
    // vet typed into it is named.
    GiveWay(QStringLiteral("Closed with the sheep workflow")).forDialog([](const MenuButtonHandler &h) {
        return dynamic_cast<const SheepWorkflowDialog *>(&h) != nullptr;
    });
}

void SheepWorkflow::changedUltrasoundScaling(QString value)
{
    // Whole nanometres per pixel; a text that is no number counts as none.
    bool isNumber = false;
    const double scale = value.toDouble(&isNumber);
    // "250000.7" becomes 250000, "0.4" becomes 0. The upper bound is there because converting a
    // double beyond the range of int is undefined in C++. Zero stands for no usable scale, and
    // updateAgingIndicators then draws nothing.
    m_scale = isNumber && std::isfinite(scale) && scale >= 1.0 && scale < 2147483647.0 ? int(scale) : 0;
    // Only whether the text is a whole number matters here; the value itself is not used.
    const QString y2 = Settings::value(Cfg_Settings::ULTRASOUND_Y2).toString();
    bool y2IsInt = false;
    y2.toInt(&y2IsInt);
    if (!y2IsInt) {
        CPF_LOG(ERROR, "SheepWorkflow") << "Failed to get "
                                        << "ULTRASOUND_Y2"
                                        << " not an int value " << y2;
        removeAgingIndicators();
        return;
    }
    // The setting can change while the workflow is off; the new scale is kept, and activated draws
    // with it later.
    if (m_active)
        updateAgingIndicators();
}

void SheepWorkflow::handleAgingIndicatorsChanged(QString)
{
    if (m_active)
        updateAgingIndicators();
}

void SheepWorkflow::activated()
{
    m_active = true;
    updateAgingIndicators();
}

void SheepWorkflow::deactivated()
{
    m_active = false;
    removeAgingIndicators();
}

// Brings the circles in line with the option and the scale. It can be called at any time, since it
// first removes or erases what was drawn before.
void SheepWorkflow::updateAgingIndicators()
{
    if (Settings::value(Cfg_Settings::SHEEP_AGING_INDICATORS).toString().compare(u"on", Qt::CaseInsensitive) != 0) {
        removeAgingIndicators();
        return;
    }
    // A scale of none would divide by zero: nothing to draw to.
    if (m_scale <= 0) {
        CPF_LOG(ERROR, "SheepWorkflow") << "No aging circles for the scale "
                                        << Settings::value(Cfg_Settings::ULTRASOUND_SCALE).toString();
        removeAgingIndicators();
        return;
    }
    if (m_circles.isEmpty()) {
        const Table *table = Tables::GetTable(kSpecies, kTable);
        if (!table) {
            CPF_LOG(ERROR, "SheepWorkflow") << "No table for " << kSpecies << " " << kTable;
            return;
        }
        // Built once and then reused until removeAgingIndicators empties the list. A table without
        // points is passed with a count of 0.
        m_circles = AgingCircles::build(kCircleDefs, table->points, table->hasPoints() ? table->pointCount : 0);
    } else {
        // Must come before scaleAndPlace, which changes the circles in place: afterwards the old
        // positions are lost and the old circles could no longer be erased.
        for (const AgingCircle &circle : std::as_const(m_circles))
            sendCircle(circle, kErase);
    }
    AgingCircles::scaleAndPlace(
        m_circles, m_scale, Veltrin::UltraSoundWidth(), Veltrin::UltraSoundY(), Veltrin::UltraSoundHeight());
    for (const AgingCircle &circle : std::as_const(m_circles))
        sendCircle(circle, kDraw);
}

void SheepWorkflow::removeAgingIndicators()
{
    // Each circle leaves the list as it is erased. The empty list tells the next update to build
    // anew, and a repeated call sends nothing.
    while (!m_circles.isEmpty())
        sendCircle(m_circles.takeFirst(), kErase);
}

void SheepWorkflow::sendCircle(const AgingCircle &circle, unsigned char level)
{
    // A failed circle is only logged, so the remaining ones are still sent.
    if (Ctl_MgrIf::Instance()->drawCircleInDSP(circle.x, circle.y, circle.radius, level, circle.style) != 0)
        CPF_LOG(ERROR, "SheepWorkflow") << "Failed to draw circle";
}
