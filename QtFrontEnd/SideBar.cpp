/*
 * Builds the status column and keeps it current, and drives video recording from a timer. The
 * constructor makes the widgets and then binds slots to settings, so a changed setting reaches its
 * slot, which stores what it needs and rewrites a label. Values that arrive in two parts, an
 * option list and an index into it, are stored separately and the text is rebuilt when either one
 * changes. The play mode decides which of the freeze, playback and frame rate displays are
 * visible. Recording is a cycle of startRecording(), recordTick() and stopRecording() around one
 * signed counter, whose sign tells a fixed length from an open-ended one.
 */
#include "SideBar.h"

#include "AlarmStatus.h"
#include "AutoRecordingRestart.h"
#include "BaseStackedWidget.h"
#include "BaseWorkflow.h"
#include "BatteryWidget.h"
#include "BluetoothStatus.h"
#include "ColorScaleWidget.h"
#include "CpfLog.h"
#include "Ctl_MgrIf.h"
#include "ElidedLabel.h"
#include "FittedLabels.h"
#include "GrayScaleWidget.h"
#include "MessageDialog.h"
#include "SaveFileDialog.h"
#include "Settings.h"
#include "UsbStatus.h"
#include "WifiStatus.h"
#include "Workflows.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

SideBar *SideBar::s_instance = nullptr;

namespace {
// Recording lengths are whole seconds, so a fixed countdown in steps of 500 meets 0 exactly.
// recordTick() also relies on this step to tell half seconds from full ones with a remainder by
// 1000, and the blinking dot changes colour at this pace.
constexpr int kRecordTickMs = 500;
// An open-ended recording counts from here downwards.
constexpr int kOpenEnded = -1000;
// The longest open-ended recording without splitting, in seconds.
constexpr int kMaximumRecording = 1800;
const QString kInchSign = QStringLiteral("\"");

// How each scan mode shows the colour scale, the Doppler gains and the
// transmit frequencies. Rows are tried in order; a mode that matches none
// changes only the mode label.
enum ColourScale { SCALE_OFF, SCALE_WITH_LABELS, SCALE_WITHOUT_LABELS };
// One row of the mode table. The flags after scale are the visibility of the three Doppler gain
// labels and the three frequency labels, in the order setMode() applies them. The test is a plain
// function pointer, so a row's lambda cannot capture anything.
struct ModeRow {
    bool (*matches)(const QString &mode);
    ColourScale scale;
    bool colourFlow, powerFlow, pwFlow, bFrequency, pwFrequency, colourFrequency;
};
// The first row looks for a B anywhere in the name while the others compare the whole name, so a
// combined name that holds a B gets the B row's layout.
const ModeRow kModes[] = {
    {[](const QString &m) { return m.contains(QLatin1Char('B')); }, SCALE_OFF, false, false, false, true, false, false},
    {[](const QString &m) { return m == u"CD"; }, SCALE_WITH_LABELS, true, false, false, false, false, true},
    {[](const QString &m) { return m == u"PD"; }, SCALE_WITHOUT_LABELS, false, true, false, false, false, true},
    {[](const QString &m) { return m == u"PW"; }, SCALE_OFF, false, false, true, false, true, false},
};

// Direction arrows by SCAN_DIRECTION; any other value shows the first.
const QString kDirections[] = {QStringLiteral("↖"), QStringLiteral("↗"), QStringLiteral("↘"), QStringLiteral("↙")};

// "inches", "mm" or (otherwise) "cm", as DISTANCE_UNITS names it.
QString unitSign(const QString &units)
{
    if (units.contains(QLatin1String("inches")))
        return kInchSign;
    return units.contains(QLatin1String("mm")) ? QStringLiteral("mm") : QStringLiteral("cm");
}
} // namespace

// Parent counts only when the bar does not exist yet; on later calls it is ignored. Once the bar
// is destroyed the pointer is null again, and the next call would make a new one.
SideBar *SideBar::Instance(QWidget *parent)
{
    if (!s_instance)
        s_instance = new SideBar(parent);
    return s_instance;
}

// The label is made without a parent; the layout it is added to hands it to the bar, which then
// owns it. The object name lets the label be found by name from outside.
ElidedLabel *SideBar::label(const QString &text, const char *name)
{
    // The bar is 80 pixels wide, and several texts come from elsewhere (the
    // probe's and the options' names, the user's name): one that is longer
    // shows what fits of it rather than its middle.
    auto *l = new ElidedLabel(text);
    l->setObjectName(QLatin1String(name));
    l->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    l->setStyleSheet(QStringLiteral("QLabel { color : white; }"));
    return l;
}

SideBar::SideBar(QWidget *parent) : QWidget(parent)
{
    // Set before anything else is built, so that code run during construction which asks for
    // Instance() gets this object instead of making a second bar.
    s_instance = this;
    m_distanceUnits = Settings::value(Cfg_Settings::DISTANCE_UNITS).toString().toLower();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    auto *first = new QHBoxLayout;
    first->setContentsMargins(0, 0, 0, 0);
    first->setSpacing(0);
    m_mode = label(QStringLiteral(" "), "mode");
    m_probe = label(QStringLiteral(" "), "probe");
    first->addWidget(m_mode);
    first->addWidget(m_probe);
    column->addLayout(first);

    m_bFrequency.label = label(QStringLiteral("MHz"), "bFrequency");
    m_pwFrequency.label = label(QStringLiteral("MHz"), "pwFrequency");
    m_colourFrequency.label = label(QStringLiteral("MHz"), "colourFrequency");
    column->addWidget(m_bFrequency.label);
    column->addWidget(m_pwFrequency.label);
    column->addWidget(m_colourFrequency.label);

    auto *depthRow = new QHBoxLayout;
    depthRow->setContentsMargins(0, 0, 0, 0);
    depthRow->setSpacing(0);
    m_direction = label(QStringLiteral("dir"), "direction");
    m_depth = label(unitSign(m_distanceUnits), "depth");
    depthRow->addWidget(m_direction);
    depthRow->addWidget(m_depth);
    column->addLayout(depthRow);

    m_examType = label(QString(), "examType");
    // Qt reports a pixel size of -1 for a font set in points, in which case the number of points
    // is taken. The size is kept from before any shrinking, because setExamTypeIndex() scales from
    // it each time.
    m_examTypeFontSize =
        m_examType->font().pixelSize() > 0 ? m_examType->font().pixelSize() : m_examType->font().pointSize();
    column->addWidget(m_examType);
    column->addStretch();

    m_auto = label(QStringLiteral("AUTO"), "auto");
    column->addWidget(m_auto);
    // The order of the rows is the order of the labels from top to bottom. The three Doppler gains
    // start hidden and appear when setMode() matches a mode that uses them. The kind is the index
    // into m_gains, and the pattern stays with the gain for showGain().
    const struct {
        GainKind kind;
        const char *name;
        const char *pattern;
        bool hidden;
    } gains[] = {
        {CFM_FLOW, "colourFlow", "DG %1dB", true},
        {CPD_FLOW, "powerFlow", "DG %1dB", true},
        {PWD_FLOW, "pwFlow", "DG %1dB", true},
        {GAIN, "gain", "G %1dB", false},
        {NEAR_GAIN, "nearGain", "N %1dB", false},
        {FAR_GAIN, "farGain", "F %1dB", false},
    };
    for (const auto &g : gains) {
        m_gains[g.kind].label = label(QString(), g.name);
        m_gains[g.kind].pattern = g.pattern;
        m_gains[g.kind].label->setHidden(g.hidden);
        column->addWidget(m_gains[g.kind].label);
    }

    auto *frames = new QVBoxLayout;
    frames->setContentsMargins(0, 0, 0, 0);
    frames->setSpacing(0);
    auto *frameRow = new QHBoxLayout;
    m_freezeMarker = label(QStringLiteral("FRZ"), "freezeMarker");
    m_frameNumber = label(QString(), "frameNumber");
    m_frameRate = label(QString(), "frameRate");
    m_frameRate->hide();
    frameRow->addWidget(m_freezeMarker);
    frameRow->addWidget(m_frameNumber);
    frameRow->addWidget(m_frameRate);
    frames->addLayout(frameRow);
    m_playback = new QProgressBar;
    m_playback->setObjectName(QStringLiteral("playback"));
    m_playback->setRange(0, 100);
    m_playback->setTextVisible(false);
    m_playback->setStyleSheet(
        QStringLiteral("QProgressBar { border: 0px; max-height: 10px; background-color: black; color: white } "
                       "QProgressBar::chunk { background-color: blue; width: 1px; }"));
    frames->addWidget(m_playback, 0, Qt::AlignHCenter);
    column->addLayout(frames);

    m_playModeLabel = label(QString(), "playMode");
    m_ilcFrameRate = label(QString(), "ilcFrameRate");
    column->addWidget(m_playModeLabel);
    column->addWidget(m_ilcFrameRate);
    column->addStretch();

    m_workflowStack = new BaseStackedWidget(nullptr);
    // Page 0 is a permanent empty page, shown while no workflow is current. It is why workflow id
    // sits on page id + 1.
    m_workflowStack->addWidget(new QWidget);
    // The filter watches the stack's layout requests, the moment when a panel's need for room may
    // have changed.
    m_workflowStack->installEventFilter(this);
    column->addWidget(m_workflowStack);

    auto *alarms = new QHBoxLayout;
    m_fanAlarm = new AlarmStatus(nullptr, QStringLiteral(":/icons/fan-alarm-32.png"), QStringLiteral("Fan is stuck!"));
    m_tempAlarm = new AlarmStatus(
        nullptr, QStringLiteral(":/icons/temp-alarm-32.png"), QStringLiteral("Temperature is too high!"));
    m_ltcAlarm = new AlarmStatus(
        nullptr, QStringLiteral(":/icons/ltc-alarm-32.png"), QStringLiteral("LTC Chip is not communicating"));
    alarms->addWidget(m_fanAlarm);
    alarms->addWidget(m_tempAlarm);
    alarms->addWidget(m_ltcAlarm);
    column->addLayout(alarms);
    column->addStretch();

    m_scales = new QWidget;
    auto *scales = new QHBoxLayout(m_scales);
    scales->setContentsMargins(0, 0, 0, 0);
    scales->setSpacing(0);
    m_grayScale = new GrayScaleWidget;
    m_colorScale = new ColorScaleWidget;
    scales->addWidget(m_grayScale);
    scales->addWidget(m_colorScale);
    column->addWidget(m_scales);

    ElidedLabel *user = label(QString(), "userName");
    // As typed: a name is no markup.
    user->setTextFormat(Qt::PlainText);
    // The vet picks the user among the presets by their names: one too long
    // for the bar keeps what tells it from the other presets' names, not
    // only a beginning two presets may share.
    user->setShortening([](const QString &text, const QFontMetrics &metrics, int room) {
        const auto fits = [&](const QString &shown) { return metrics.horizontalAdvance(shown) <= room; };
        QStringList presets;
        // Relies on the ids from PRESET_0 to PRESET_5 being consecutive. The names are read again
        // at each call, so a renamed preset counts the next time the label shortens its text.
        for (int preset = Cfg_Settings::PRESET_0; preset <= Cfg_Settings::PRESET_5; ++preset)
            presets << Settings::value(Cfg_Settings::SettingId(preset)).toString();
        const QString shown = FittedLabels::fitAmong(text, presets, fits);
        // The distinguishing form may still be too wide; then the name is cut in the middle, which
        // keeps its beginning and its end.
        return fits(shown) ? shown : metrics.elidedText(text, Qt::ElideMiddle, room);
    });
    m_userName = user;
    column->addWidget(m_userName);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(UsbStatus::Instance(this));
    buttons->addWidget(BluetoothStatus::Instance(this));
    buttons->addWidget(WifiStatus::Instance(this));
    column->addLayout(buttons);

    m_battery = new BatteryWidget;
    column->addWidget(m_battery);

    m_recordTimer = new QTimer(this);
    connect(m_recordTimer, &QTimer::timeout, this, &SideBar::recordTick);

    // The slots are matched by their text at run time, so a renamed slot or a changed parameter
    // type still compiles but no longer connects. Keep these entries in step with the header.
    const struct {
        Cfg_Settings::SettingId id;
        const char *slot;
    } bindings[] = {
        {Cfg_Settings::GAIN, SLOT(setGain(int))},
        {Cfg_Settings::NEAR_GAIN, SLOT(setNearGain(int))},
        {Cfg_Settings::FAR_GAIN, SLOT(setFarGain(int))},
        {Cfg_Settings::CFM_FLOW, SLOT(setDopplerCfmFlow(int))},
        {Cfg_Settings::CPD_FLOW, SLOT(setDopplerCpdFlow(int))},
        {Cfg_Settings::PWD_FLOW, SLOT(setDopplerPwdFlow(int))},
        {Cfg_Settings::RECORDING_LENGTH, SLOT(setRecordLength(QString))},
        {Cfg_Settings::RECORDING_SPLIT, SLOT(setSplitLength(QString))},
        {Cfg_Settings::SCAN_DIRECTION, SLOT(newScanDir(int))},
        {Cfg_Settings::SCAN_MODE, SLOT(setMode(QString))},
        {Cfg_Settings::FREQUENCY_INDEX, SLOT(setFrequencyIndex(int))},
        {Cfg_Settings::FREQUENCY_OPTIONS, SLOT(setFrequencyOptions(QString))},
        {Cfg_Settings::EXAM_TYPE_INDEX, SLOT(setExamTypeIndex(int))},
        {Cfg_Settings::EXAM_TYPE_OPTIONS, SLOT(setExamTypeOptions(QString))},
        {Cfg_Settings::DEPTH_INDEX, SLOT(setDepthIndex(int))},
        {Cfg_Settings::DEPTH_OPTIONS, SLOT(setDepthOptions(QString))},
        {Cfg_Settings::DISTANCE_UNITS, SLOT(setDepthUnit(QString))},
        {Cfg_Settings::AUTO, SLOT(setGainModeAuto(int))},
        {Cfg_Settings::FRAME_NUMBER, SLOT(setFrameNumber(QString))},
        {Cfg_Settings::PLAYBACK_STATUS, SLOT(setPlaybackPercentage(int))},
        {Cfg_Settings::PROBE_TYPE, SLOT(setProbe(QString))},
        {Cfg_Settings::SCANNING_FROZEN, SLOT(setSBFreezeFromSlot(int))},
        {Cfg_Settings::FRAME_RATE, SLOT(setFrameRate(int))},
        {Cfg_Settings::PWD_FREQ_INDEX, SLOT(setPWDFrequencyIndex(int))},
        {Cfg_Settings::PWD_FREQ_OPTIONS, SLOT(setPWDFrequencyOptions(QString))},
        {Cfg_Settings::CFM_FREQ_INDEX, SLOT(setCFMFrequencyIndex(int))},
        {Cfg_Settings::CFM_FREQ_OPTIONS, SLOT(setCFMFrequencyOptions(QString))},
        {Cfg_Settings::ILC_FRAME_RATE, SLOT(updateIlcFrameRate(QString))},
    };
    // Registered after the widgets are made, because the slots write to labels, scales and the
    // progress bar without checking for null.
    for (const auto &binding : bindings)
        Settings::monitor(binding.id, this, binding.slot, true);
}

SideBar::~SideBar()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void SideBar::paintEvent(QPaintEvent *event)
{
    // The main window is translucent; the bar is not.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRect(event->rect());
}

bool SideBar::eventFilter(QObject *watched, QEvent *event)
{
    // Page 0 brings the scales back. On another page they are hidden when the stack gets less
    // height than its size hint asks for, and they stay hidden until page 0 returns, even if the
    // stack then has enough room. Showing them again by height alone could make the layout flip
    // back and forth. The event is passed on, not consumed.
    if (watched == m_workflowStack && event->type() == QEvent::LayoutRequest) {
        if (m_workflowStack->currentIndex() <= 0) {
            if (m_scales->isHidden())
                m_scales->show();
        } else if (m_scales->isVisible() && m_workflowStack->height() < m_workflowStack->sizeHint().height()) {
            // A workflow panel that needs the room gets it from the scales.
            m_scales->hide();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SideBar::setLtcAlarm(bool on)
{
    m_ltcAlarm->showAlarm(on);
}

void SideBar::setTempAlarm(bool on)
{
    m_tempAlarm->showAlarm(on);
}

void SideBar::setFanAlarm(bool on)
{
    m_fanAlarm->showAlarm(on);
}

// Adds one empty page per workflow behind page 0, so page id + 1 is right only if this runs once
// for the bar. A workflow that is already current is shown by hand, since its activation signal
// came before the connection.
void SideBar::addWorkflows(Workflows *workflows)
{
    m_workflows = workflows;
    for (int id = 0; id < workflows->count(); ++id)
        m_workflowStack->addWidget(new QWidget);
    connect(workflows, &Workflows::workflowActivated, this, &SideBar::setCurrentWorkflow);
    CPF_LOG(DEBUG, "SideBar") << "Workflow stack size is " << m_workflowStack->count();
    if (BaseWorkflow *current = workflows->getCurrentWorkflow())
        setCurrentWorkflow(current->getId());
}

void SideBar::setCurrentWorkflow(const int &id)
{
    CPF_LOG(DEBUG, "SideBar") << "Set current workflow " << id << " of " << m_workflowStack->count();
    if (id < 0) {
        m_workflowStack->setCurrentIndex(0);
        return;
    }
    // The highest valid id is the page count minus 2. With three workflows there are four pages,
    // so id 2 shows page 3 and id 3 is refused, leaving the shown page as it was.
    if (id + 1 >= m_workflowStack->count()) {
        CPF_LOG(ERROR, "SideBar") << "Workflow ID " << id + 1 << " is out of range 0.." << m_workflowStack->count();
        return;
    }
    if (m_workflows && !m_placedPanels.contains(id)) {
        // Marked before the panel is asked for, so a workflow that has none is asked just once and
        // keeps its empty page.
        m_placedPanels.insert(id);
        if (QWidget *panel = m_workflows->getSideBarWidget(id)) {
            QWidget *standIn = m_workflowStack->widget(id + 1);
            m_workflowStack->insertWidget(id + 1, panel);
            m_workflowStack->removeWidget(standIn);
            delete standIn;
        }
    }
    m_workflowStack->setCurrentIndex(id + 1);
}

// Gains -----------------------------------------------------------------------

void SideBar::showGain(GainKind kind, int value)
{
    Gain &gain = m_gains[kind];
    // Skips a repaint when nothing changed. The check for an empty text is needed because last
    // starts at 0: without it a first gain of 0 would leave the label blank.
    if (value == gain.last && !gain.label->text().isEmpty())
        return;
    gain.last = value;
    gain.label->setText(QString::fromLatin1(gain.pattern).arg(value));
}

void SideBar::setGain(int gain)
{
    showGain(GAIN, gain);
}
void SideBar::setNearGain(int gain)
{
    showGain(NEAR_GAIN, gain);
}
void SideBar::setFarGain(int gain)
{
    showGain(FAR_GAIN, gain);
}
void SideBar::setDopplerCfmFlow(int gain)
{
    showGain(CFM_FLOW, gain);
}
void SideBar::setDopplerCpdFlow(int gain)
{
    showGain(CPD_FLOW, gain);
}
void SideBar::setDopplerPwdFlow(int gain)
{
    showGain(PWD_FLOW, gain);
}

void SideBar::setGainModeAuto(int automatic)
{
    m_auto->setText(automatic ? QStringLiteral("AUTO") : QString());
}

// Mode, frequencies, depth, exam type ----------------------------------------

void SideBar::setMode(QString mode)
{
    // The first matching row wins and the loop ends there. The labels for the scale are chosen
    // before the scale is enabled.
    for (const ModeRow &row : kModes) {
        if (!row.matches(mode))
            continue;
        if (row.scale == SCALE_OFF) {
            m_colorScale->disable();
        } else {
            m_colorScale->enableLabels(row.scale == SCALE_WITH_LABELS);
            m_colorScale->enable();
        }
        m_gains[CFM_FLOW].label->setVisible(row.colourFlow);
        m_gains[CPD_FLOW].label->setVisible(row.powerFlow);
        m_gains[PWD_FLOW].label->setVisible(row.pwFlow);
        m_bFrequency.label->setVisible(row.bFrequency);
        m_pwFrequency.label->setVisible(row.pwFrequency);
        m_colourFrequency.label->setVisible(row.colourFrequency);
        break;
    }
    m_mode->setText(mode);
}

void SideBar::setFrequencyOptions(Frequency &frequency, const QString &options)
{
    frequency.options.clear();
    // Entries are taken as whole kHz and shown in MHz with one decimal, so "3500,5000" gives
    // "3.5MHz" and "5.0MHz". An entry that is no whole number is shown as it came. An empty string
    // yields one empty entry and so a blank label.
    for (const QString &part : options.split(QLatin1Char(','))) {
        bool ok = false;
        const int kHz = part.toInt(&ok);
        frequency.options << (ok ? QString::number(kHz / 1000.0, 'f', 1) + QStringLiteral("MHz") : part);
    }
    showFrequency(frequency);
}

void SideBar::showFrequency(Frequency &frequency)
{
    // The list and the index come from separate settings and may briefly disagree. An index
    // outside the list gives an empty text here instead of an access out of range.
    frequency.label->setText(frequency.options.value(frequency.index));
}

void SideBar::setFrequencyOptions(QString options)
{
    setFrequencyOptions(m_bFrequency, options);
}
void SideBar::setPWDFrequencyOptions(QString options)
{
    setFrequencyOptions(m_pwFrequency, options);
}
void SideBar::setCFMFrequencyOptions(QString options)
{
    setFrequencyOptions(m_colourFrequency, options);
}

void SideBar::setFrequencyIndex(int index)
{
    m_bFrequency.index = index;
    updateFreqString();
}

void SideBar::setPWDFrequencyIndex(int index)
{
    m_pwFrequency.index = index;
    updatePWDFreqString();
}

void SideBar::setCFMFrequencyIndex(int index)
{
    m_colourFrequency.index = index;
    updateCFMFreqString();
}

void SideBar::updateFreqString()
{
    showFrequency(m_bFrequency);
}
void SideBar::updatePWDFreqString()
{
    showFrequency(m_pwFrequency);
}
void SideBar::updateCFMFreqString()
{
    showFrequency(m_colourFrequency);
}

void SideBar::setDepthOptions(QString options)
{
    m_depthOptions.clear();
    for (const QString &part : options.split(QLatin1Char(',')))
        m_depthOptions << part.toInt(); // a part that is no number counts as 0 mm
    updateDepthString();
}

void SideBar::setDepthIndex(int index)
{
    m_depthIndex = index;
    updateDepthString();
}

void SideBar::setDepthUnit(QString unit)
{
    // Kept in lower case because the unit tests in updateDepthString() are case-sensitive.
    m_distanceUnits = unit.toLower();
    updateDepthString();
}

void SideBar::updateDepthString()
{
    // Depths are held in millimetres and converted just for display. An index outside the list
    // counts as 0 mm. For 50 mm the label reads "D 1.97" with the inch sign, "D 5.0cm" or "D
    // 50mm".
    const int mm = m_depthOptions.value(m_depthIndex, 0);
    QString number;
    QString unit;
    if (m_distanceUnits.contains(QLatin1String("inches"))) {
        number = QString::number(mm / 25.4, 'f', 2);
        unit = kInchSign;
    } else if (m_distanceUnits.contains(QLatin1String("cm"))) {
        number = QString::number(mm / 10.0, 'f', 1);
        unit = QStringLiteral("cm");
    } else {
        number = QString::number(mm);
        unit = QStringLiteral("mm");
    }
    m_depth->setText(QStringLiteral("D ") + number + unit);
}

void SideBar::setExamTypeOptions(QString options)
{
    m_examTypes = options.split(QLatin1Char(','));
    // The same index can mean another name in the new list, so the current index is read again and
    // the label and its font are worked out afresh.
    setExamTypeIndex(Settings::value(Cfg_Settings::EXAM_TYPE_INDEX).toInt());
}

void SideBar::setExamTypeIndex(int index)
{
    const QString name = m_examTypes.value(index);
    m_examType->setText(name);
    // A long name is drawn smaller so that it fits the bar.
    QFont font = m_examType->font();
    // Starts from the original size each time, so that a short name after a long one is drawn at
    // full size again and shrinking does not add up.
    font.setPixelSize(m_examTypeFontSize);
    const int available = width() - 2;
    const int textWidth = QFontMetrics(font).horizontalAdvance(name);
    // Scales in proportion to the overflow: with size 16, 78 pixels available and a text 104
    // pixels wide, the size becomes 16 * 78 / 104 = 12. Without a usable width the original size
    // stays.
    if (textWidth > available && available > 0)
        font.setPixelSize(m_examTypeFontSize * available / textWidth);
    m_examType->setFont(font);
}

void SideBar::newScanDir(int direction)
{
    m_direction->setText(direction >= 0 && direction < 4 ? kDirections[direction] : kDirections[0]);
}

void SideBar::setProbe(QString probe)
{
    m_probe->setText(probe);
}
void SideBar::setFrameNumber(QString frame)
{
    m_frameNumber->setText(frame);
}
void SideBar::updateIlcFrameRate(QString rate)
{
    m_ilcFrameRate->setText(rate);
}
void SideBar::setUsername(const QString &name)
{
    m_userName->setText(name);
    // Called again when another preset is renamed: what tells this one
    // apart may have changed with it, its text not.
    m_userName->update();
}
void SideBar::setPlaybackPercentage(int percent)
{
    // QProgressBar ignores a value outside its range, here 0 to 100, and keeps the previous one.
    m_playback->setValue(percent);
}

// Play mode and frame rate ----------------------------------------------------

void SideBar::setFrameRate(int rate)
{
    // A negative rate, or one that arrives during a hold, is forgotten along with the rate before
    // it. The label keeps its text, and going live afterwards shows no rate until a new one
    // arrives.
    if (rate < 0 || m_freezeHold) {
        m_lastFrameRate = -1;
        return;
    }
    // The empty text matters when going live: freezing cleared the label but kept the rate, and
    // the same rate must then be written again.
    if (rate == m_lastFrameRate && !m_frameRate->text().isEmpty())
        return;
    m_lastFrameRate = rate;
    m_frameRate->setText(QStringLiteral("%1Hz").arg(rate));
}

void SideBar::setSBFreezeFromSlot(int frozen)
{
    // The hold ends before the new mode is shown: live again, the bar shows
    // the rate it last showed, which a hold still set would drop and blank.
    m_freezeHold = frozen == 1;
    // Values 1 and 2 look the same on the bar; they differ in the hold, which drops frame rates. A
    // value outside 1 to 3 means live.
    switch (frozen) {
    case 1: setPlayMode(FROZEN_HELD); break;
    case 2: setPlayMode(FROZEN); break;
    case 3: setPlayMode(REVIEW); break;
    default: setPlayMode(LIVE); break;
    }
}

void SideBar::setPlayMode(SideBar::PlayMode mode)
{
    m_playMode = mode;
    switch (mode) {
    case LIVE:
        m_playModeLabel->setText(QStringLiteral("LIVE"));
        m_playModeLabel->show();
        m_freezeMarker->clear();
        m_freezeMarker->hide();
        m_frameNumber->clear();
        m_frameNumber->hide();
        m_playback->setValue(0);
        m_playback->hide();
        // Passes the remembered rate through setFrameRate() to refill the label that freezing
        // cleared. With -1 remembered it stays blank.
        setFrameRate(m_lastFrameRate);
        m_frameRate->show();
        break;
    case FROZEN:
    case FROZEN_HELD:
    case REVIEW:
        m_playModeLabel->setText(mode == REVIEW ? QStringLiteral("REVIEW") : QStringLiteral("FROZEN"));
        m_playModeLabel->show();
        m_freezeMarker->clear();
        m_freezeMarker->hide();
        m_frameNumber->clear();
        m_frameNumber->show();
        m_playback->setValue(0);
        m_playback->show();
        m_frameRate->clear();
        m_frameRate->hide();
        break;
    case RECORDING: {
        // The dot blinks: red and black in turn, one step per refresh.
        static bool red = true;
        QString text = QStringLiteral("<font color='%1'>%2</font>")
                           .arg(red ? QStringLiteral("red") : QStringLiteral("black"), QStringLiteral("●"));
        red = !red;
        // The counter's sign selects the display: negative counts up the elapsed time, otherwise
        // the remaining time counts down. The 750 absorbs timer steps so that whole seconds come
        // out: with 3500 ms left it shows 4, with 3000 it shows 3.
        const int t = m_timeCounter;
        if (t < 0) {
            // Counting starts at -1000, so one second in, at -2000, this gives 1250 / 1000 = 1.
            // From 60 on it is shown as minutes and seconds, 65 becoming 1:05.
            const int s = (-750 - t) / 1000;
            if (s < 60)
                text += QStringLiteral(" <font color='red'>%1</font>").arg(s);
            else
                text +=
                    QStringLiteral(" <font color='red'>%1:%2</font>").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
        } else {
            text += QStringLiteral(" <font color='red'>%1</font>").arg((t + 750) / 1000);
        }
        m_playModeLabel->setText(text);
        m_playModeLabel->show();
        break;
    }
    }
}

// Recording ---------------------------------------------------------------------

void SideBar::setRecordLength(QString text)
{
    if (text.toLower().contains(QLatin1String("start"))) {
        // The split length applies to open-ended recordings alone, so it is worked out again now.
        // setSplitLength() reads the length from the settings, not from m_recordLength, so the
        // setting must already hold the new text.
        m_recordLength = kOpenEnded;
        setSplitLength(Settings::value(Cfg_Settings::RECORDING_SPLIT).toString());
        return;
    }
    // "4 sec", "10 sec": the seconds are the first two characters.
    m_recordLength = text.left(2).trimmed().toInt() * 1000;
    m_splitLength = -1;
}

void SideBar::setSplitLength(QString text)
{
    const bool openEnded =
        Settings::value(Cfg_Settings::RECORDING_LENGTH).toString().toLower().contains(QLatin1String("start"));
    // -1 means no splitting. A fixed-length recording never splits, whatever the split setting
    // says.
    if (text.toLower() == u"off" || !openEnded) {
        m_splitLength = -1;
        return;
    }
    // "5 min": minutes to seconds.
    m_splitLength = text.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty).toInt() * 60;
}

bool SideBar::isRecording() const
{
    // The timer is the recording state: it starts only after the control manager accepted the
    // recording and is stopped whenever recording ends.
    return m_recordTimer->isActive();
}

void SideBar::startRecording()
{
    startRecording(-1);
}

// A negative maxSeconds takes the limit from the split setting; otherwise maxSeconds is the limit
// and there is no restart. The limit is compared only in an open-ended recording, because
// recordTick() leaves earlier for a fixed one.
void SideBar::startRecording(int maxSeconds)
{
    // An open-ended length is negative in the counter but is passed to the control manager as 0.
    const int status = Ctl_MgrIf::Instance()->recordStart(m_recordLength > 0 ? m_recordLength : 0);
    if (status != CPF_OK) {
        // Nothing records: the bar must not show a recording.
        CPF_LOG(ERROR, "SideBar") << "recordStart failed: " << status;
        MessageDialog::createError(QStringLiteral("The recording could not be started."), QStringLiteral("ERROR!"));
        return;
    }
    if (maxSeconds < 0) {
        // With a split of "5 min" the limit is 300 seconds, followed by a restart. A split of -1
        // or 0 means the general maximum of 1800 seconds and no restart.
        m_autoRestart = m_splitLength >= 1;
        m_maximumLength = m_autoRestart ? m_splitLength : kMaximumRecording;
    } else {
        m_autoRestart = false;
        m_maximumLength = maxSeconds;
    }
    // Loaded before the mode is set, since setPlayMode() shows the counter at once; otherwise the
    // first display would be the time left over from the previous recording.
    m_timeCounter = m_recordLength;
    setPlayMode(RECORDING);
    m_recordTimer->start(kRecordTickMs);
}

void SideBar::stopRecording()
{
    Ctl_MgrIf::Instance()->recordStop();
    // The timer stops before the bar goes live, so that no later tick switches it back to the
    // recording display.
    m_recordTimer->stop();
    setPlayMode(LIVE);
    auto *opened = new SaveFileDialog(SaveFileDialog::SAVE_VIDEO);
    // A dialog that was not installed would stay behind unused, so it is deleted here through the
    // event loop.
    if (!opened->Install(-1, true))
        opened->deleteLater();
}

bool SideBar::discardRecording()
{
    if (!isRecording())
        return false;
    Ctl_MgrIf::Instance()->recordStop();
    m_recordTimer->stop();
    setPlayMode(LIVE);
    return true;
}

void SideBar::recordTick()
{
    // Taken before the step is subtracted. Afterwards the last tick of a fixed recording, from 500
    // to 0, would look like an open-ended one and not end the recording.
    const bool fixedLength = m_timeCounter > 0;
    m_timeCounter -= kRecordTickMs;
    if (fixedLength) {
        if (m_timeCounter <= 0)
            stopRecording();
        else
            setPlayMode(RECORDING);
        return;
    }
    // Whole elapsed seconds, by the same formula as in setPlayMode(), so the limit is judged by
    // the number the user sees. The first tick, at -1500, gives 0.
    const int s = (-750 - m_timeCounter) / 1000;
    // About every 5 seconds: on the first tick, then every tenth.
    if (s % 5 == 0 && m_timeCounter % 1000 != 0
        && SaveFileDialog::checkFileSystemAvailableSpace(SaveFileDialog::rootDir()) == 0) {
        MessageDialog::createError(
            QStringList{QStringLiteral("Current Recording time exceeds the maximum available disk space. Stopping "
                                       "recording."),
                QString(), QStringLiteral("Free space from the internal drive to allow longer recordings.")},
            QStringLiteral("ERROR!"));
        stopRecording();
        return;
    }
    // With a limit of 300 the counter is at -301000 when this first holds: (-750 + 301000) / 1000
    // = 300, which is 600 ticks after the start.
    if (s >= m_maximumLength) {
        if (m_autoRestart) {
            // The finished part is stopped first, which also opens its save dialog; only then is
            // the restart dialog made, so it finds the bar no longer recording.
            stopRecording();
            auto *opened = new AutoRecordingRestart(*this);
            if (!opened->Install(-1, true))
                opened->deleteLater();
        } else {
            MessageDialog::createError(QStringLiteral("Current Recording time exceeds the maximum allowed recording "
                                                      "length. Recording is being stopped."),
                QStringLiteral("ERROR!"));
            stopRecording();
        }
        return;
    }
    setPlayMode(RECORDING);
}
