#include "SettingsStore.h"

#include "Ctl_MsgLayouts.h"
#include "Ilc_MetaData.h"
#include "OemConfig.h"

#include <QDateTime>
#include <QLocale>
#include <QMetaEnum>

#include <algorithm>
#include <span>

namespace sim {

namespace {
using T = Ctl_MsgTypes;
namespace A = Ctl_Args;

struct SeedValue {
    const char *name;
    const char *value;
};
constexpr SeedValue kScanningValues[] = {
    {"PROBE_TYPE", "C5-2"},
    {"PROBE_SERIAL_NUMBER", "SIM0001"},
    {"REGISTERED_PROBES", "C5-2=1,L7-3=2,P4-1=3"},
    {"SERIAL_NUMBER", "VS-000123"},
    {"FIRMWARE_VERSION", "1.0.0-sim"},
    {"SYSTEM_INITIALIZED", "true"},
    {"UPDATE_YUVA_BUFFERS", "true"},
    {"LID_OPEN", "1"},
    {"SCAN_MODE", "B"},
    // Option lists in the units the unit reports them: frequencies in whole
    // kHz, pulse repetition frequencies in Hz, sweep times in whole seconds.
    {"FREQUENCY_OPTIONS", "2500,3500,5000"},
    {"FREQUENCY_INDEX", "1"},
    {"DEPTH_OPTIONS", "40,60,80,100,120,140,160,180,200,240"}, // millimetres
    {"DEPTH_INDEX", "3"},
    {"EXAM_TYPE_OPTIONS", "Abdomen,Repro,Cardiac,Tendon"},
    {"EXAM_TYPE_INDEX", "0"},
    {"M_MODE_SPEED_OPTIONS", "2,4,8"},
    {"M_MODE_SPEED_INDEX", "1"},
    {"PWD_FREQ_OPTIONS", "2500,3500"},
    {"PWD_FREQ_INDEX", "0"},
    {"PWD_FFTSIZE_OPTIONS", "128,256,512"},
    {"PWD_FFTSIZE_INDEX", "1"},
    {"PWD_PRF_OPTIONS", "1000,2000,3000,4000,5000"},
    {"PWD_PRF_INDEX", "1"},
    {"CFM_FREQ_OPTIONS", "2500,3500"},
    {"CFM_FREQ_INDEX", "0"},
    {"CFM_PRF_OPTIONS", "500,1000,1500,2000,3000,4000"},
    {"CFM_PRF_INDEX", "2"},
    {"LINE_DENSITY_OPTIONS", "Low,Medium,High"},
    {"CFM_LINE_DENSITY_OPTIONS", "Low,Medium,High"},
    {"MIN_FRATE_OPTIONS", "5,10,15,20"}, // Hz
    {"MIN_FRATE_INDEX", "1"},
    {"RX_DYN_AP_WIN_OPTIONS", "Rect,Hann,Hamming,Gaussian"},
    {"RX_DYN_AP_WIN_INDEX", "1"},
    {"FRAME_RATE", "24"},
    // The frame on screen, counted from 1: a save records it as its frame
    // number (whole numbers only, the export's instance number).
    {"FRAME_NUMBER", "1"},
    {"ULTRASOUND_SCREEN_LOCATION", "2"},
    {"VIDEO_SCREEN_LOCATION", "3"}, // no clip plays
    {"VIEW_MODE", "0"},
    {"FULLSCREEN", "0"},
    {"SCANNING_FROZEN", "0"},
    {"VIDEO_FROZEN", "0"},
    {"GAIN", "27"},
    // The scan options on the grid of their live ranges below; the line
    // density as the unit keeps it at first, a position in its option list.
    {"NOF_BEAMS", "100"},
    {"FPGA_PERSISTENCE", "0"},
    {"SHIFT_1ST", "0"},
    {"BEAM_SYNTH", "0"},
    {"LINE_DENSITY", "1"},
    {"ACOMP_PMODE", "Off"},
    {"ACOMP_ANGLE", "10"},
    {"ACOMP_ACOUNT", "3"},
    {"ASYM_TXAPP", "0"},
    {"LATERAL_FILTER", "0"},
    {"GAUSSIAN_WIN_SIGMA", "4"},
};

// Live ranges of the imaging controls while a probe scans.
struct SeedLimits {
    const char *name;
    int minimum, maximum, step;
};
constexpr SeedLimits kScanningLimits[] = {
    {"GAIN", 0, 54, 1},
    {"NEAR_GAIN", 0, 54, 1},
    {"FAR_GAIN", 0, 54, 1},
    {"TGC1", -27, 27, 1},
    {"TGC2", -27, 27, 1},
    {"TGC3", -27, 27, 1},
    {"TGC4", -27, 27, 1},
    {"TGC5", -27, 27, 1},
    {"TGC6", -27, 27, 1},
    {"TGC7", -27, 27, 1},
    {"TGC8", -27, 27, 1},
    {"CONTRAST", 0, 10, 1},
    {"ENHANCE", 0, 10, 1},
    {"GAMMA", 0, 10, 1},
    {"SOUND_VELOCITY", 1000, 2000, 100},
    {"TX_FOCUS", 0, 950, 50},
    // Scan options: image width in per cent of the probe's beams, steering
    // in steps of two, a probe with two harmonic levels (a slider, not a
    // switch), compounding over an odd number of angles.
    {"NOF_BEAMS", 40, 100, 10},
    {"FPGA_PERSISTENCE", 0, 7, 1},
    {"SHIFT_1ST", -10, 10, 2},
    {"TISSUE_HARMONIC_IMAGING", 0, 2, 1},
    {"BEAM_SYNTH", 0, 3, 1},
    {"LINE_DENSITY", 0, 2, 1}, // over LINE_DENSITY_OPTIONS
    {"ACOMP_PMODE", 0, 1, 1},
    {"ACOMP_ANGLE", 0, 20, 5}, // degrees
    {"ACOMP_ACOUNT", 1, 9, 2},
    {"ASYM_TXAPP", 0, 10, 1},
    {"LATERAL_FILTER", 0, 4, 1},
    {"GAUSSIAN_WIN_SIGMA", 1, 10, 1},
};

// The Doppler controls of a probe that offers colour, power and pulsed-wave
// Doppler: every slider of the Doppler scan dialogs moves over a real range,
// and each value starts on the grid of its range. The switches and choices
// the dialogs show hold option texts.
constexpr SeedLimits kDopplerLimits[] = {
    {"SCAN_SIZE", 50, 100, 10}, // per cent of the image width
    {"CFM_NOFTX", 1, 8, 1}, {"PWD_NOFTX", 1, 16, 1}, {"CFM_TXFOCUS", 0, 950, 50}, {"CPD_TXFOCUS", 0, 950, 50},
    {"PWD_TXFOCUS", 0, 950, 50}, {"CFM_TXAP", 0, 10, 1}, {"PWD_TXAP", 0, 10, 1}, {"CFM_LATFILT", 0, 4, 1},
    {"CPD_LATFILT", 0, 4, 1}, {"CFM_RADFILT", 0, 4, 1}, {"CPD_RADFILT", 0, 4, 1}, {"CFM_TEMPFILT", 0, 7, 1},
    {"CPD_TEMPFILT", 0, 7, 1}, {"CFM_MAP", 0, 7, 1}, {"CFM_TH_SHIGH", 0, 100, 5}, {"CPD_TH_SHIGH", 0, 100, 5},
    {"CFM_TH_SLOW", 0, 100, 5}, {"CPD_TH_SLOW", 0, 100, 5}, {"CFM_TH_L", 0, 100, 5}, {"CPD_TH_L", 0, 100, 5},
    {"CFM_TH_Q", 0, 100, 5}, {"CPD_TH_Q", 0, 100, 5}, {"CFM_QL_LUT", 0, 7, 1}, {"CPD_QL_LUT", 0, 7, 1},
    {"CFM_TIMEVECSIZE", 8, 16, 2}, // packet size in pulses
    {"CPD_TIMEVECSIZE", 8, 16, 2}, {"CFM_SYNTH", 0, 3, 1}, {"PWD_SYNTH", 0, 3, 1}, {"CPD_FLOW", 0, 48, 1}, // dB
};
constexpr SeedValue kDopplerValues[] = {
    {"SCAN_SIZE", "100"}, {"CFM_NOFTX", "4"}, {"PWD_NOFTX", "8"}, {"CFM_TXFOCUS", "400"}, {"CPD_TXFOCUS", "400"},
    {"PWD_TXFOCUS", "400"}, {"CFM_TXAP", "5"}, {"PWD_TXAP", "5"}, {"CFM_LATFILT", "1"}, {"CPD_LATFILT", "1"},
    {"CFM_RADFILT", "1"}, {"CPD_RADFILT", "1"}, {"CFM_TEMPFILT", "3"}, {"CPD_TEMPFILT", "3"}, {"CFM_MAP", "2"},
    {"CFM_TH_SHIGH", "80"}, {"CPD_TH_SHIGH", "80"}, {"CFM_TH_SLOW", "10"}, {"CPD_TH_SLOW", "10"}, {"CFM_TH_L", "50"},
    {"CPD_TH_L", "50"}, {"CFM_TH_Q", "20"}, {"CPD_TH_Q", "20"}, {"CFM_QL_LUT", "0"}, {"CPD_QL_LUT", "0"},
    {"CFM_TIMEVECSIZE", "12"}, {"CPD_TIMEVECSIZE", "12"}, {"CFM_SYNTH", "1"}, {"PWD_SYNTH", "1"}, {"CFM_FLOW", "1"},
    {"CPD_FLOW", "24"}, {"CFM_WALL", "1"}, {"CPD_WALL", "3"}, {"PWD_WALL", "3"}, {"CFM_DUAL", "Off"},
    {"CFM_SPECKLE", "On"}, {"CPD_SPECKLE", "On"}, {"PWD_SPECKLE", "Off"}, {"DOPPLER_INVERT", "Off"},
    {"PWD_DUPLEX", "On"}, {"CFM_LINE_DENSITY", "Medium"}, // over CFM_LINE_DENSITY_OPTIONS
};

// The per-image settings each screen location keeps on its own. 100000 nm
// per pixel: 10 pixels to the millimetre, a calibrated image; no adjustment.
constexpr SeedValue kLocationValues[] = {
    {"ULTRASOUND_SCALE", "100000"},
    {"ULTRASOUND_ADJUSTED_SCALE", "0"},
    {"AREA_DRAWINGS", ""},
};
constexpr int kScreenLocations = 3;

// The Doppler display of a linear probe scanning straight down: no steering,
// no angle correction, a spectrum from -30 to 30 cm/s labelled every 10 cm/s
// (FLOW_MIN and FLOW_MAX in tenths of a cm/s agree with it).
constexpr SeedValue kDopplerDisplayValues[] = {
    {"PROBE_SHAPE", "0"},
    {"SCAN_DIRECTION", "0"},
    {"STEER", "0"},
    {"GATE_ANGLE", "0"},
    {"BASELINE", "-30:30"},
    {"FLOW_SPACING", "10"},
    {"FLOW_MIN", "-300"},
    {"FLOW_MAX", "300"},
    // The colour map, top (flow towards the probe) to bottom.
    {"DOPPLER_COLOR_LIST", "FFFF00,FF0000,000000,0000FF,00FFFF"},
};
constexpr SeedLimits kDopplerDisplayLimits[] = {
    {"STEER", -20, 20, 5}, // degrees
    {"GATE_ANGLE", -60, 60, 5}, // degrees
    {"FLOW_SPACING", 5, 50, 5}, // cm/s
    {"FLOW_MIN", -1000, 0, 10}, // tenths of a cm/s
    {"FLOW_MAX", 0, 1000, 10},
};
// A sector probe's image inside the image area (ULTRASOUND_X1 to Y2): the
// apex on the area's vertical centre line, kApexDrop pixels below its top;
// the outer radius ends kSectorMargin pixels above its bottom; a 60-degree
// opening stays well inside its width. Radii and opening are floats.
constexpr SeedValue kSectorProbeValues[] = {
    {"PROBE_SHAPE", "1"},
    {"ULTRASOUND_R1", "20.5"},
    {"ULTRASOUND_ALPHA_SEC", "60.0"},
};
constexpr int kApexDrop = 40;
constexpr int kSectorMargin = 40;

Ctl_Msg message(int kind)
{
    Ctl_Msg msg;
    msg.type = kind;
    return msg;
}

// A seeded range, switched on.
void applySeed(Cfg_Settings::SettingLimits &l, const SeedLimits &seed)
{
    l.setMinimum(seed.minimum);
    l.setMaximum(seed.maximum);
    l.setStep(seed.step);
    l.setEnabled(true);
}
} // namespace

SettingsStore::SettingsStore(Pusher pusher) : m_pusher(std::move(pusher))
{
    seedScanningUnit();
    m_delivered = m_values;
    m_runtimeClock.start();
}

int SettingsStore::idOf(const char *name)
{
    static const QMetaEnum meta = QMetaEnum::fromType<Cfg_Settings::SettingId>();
    bool ok = false;
    const int id = meta.keyToValue(name, &ok);
    return ok ? id : -1;
}

void SettingsStore::seedScanningUnit()
{
    for (int id = 0; id < Cfg_Settings::LAST_SETTING; ++id) {
        const Cfg_Settings::SettingLimits catalogue = Cfg_Settings::limits(static_cast<Cfg_Settings::SettingId>(id));
        const QVariant def = catalogue.defaultValue();
        m_values.insert(id, def.isValid() ? def.toByteArray() : QByteArray());
        m_limits.insert(id, catalogue);
    }
    using Values = std::span<const SeedValue>;
    for (const Values table : {Values(kScanningValues), Values(kDopplerValues)})
        for (const SeedValue &seed : table)
            if (const int id = idOf(seed.name); id >= 0)
                m_values.insert(id, seed.value);
    // The model the unit runs, as the front end chooses it: the one the boot
    // environment's "modelId" names (ZOL3 where it names none the unit
    // knows). What it saves is stamped with it.
    m_values.insert(Cfg_Settings::MODEL_ID, OemConfig::Instance()->getOemName().toLatin1());
    // The start of this system's run names the folder its saves go to;
    // month names in English whatever the machine's locale.
    m_values.insert(Cfg_Settings::SYSTEM_START_TIME,
        QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("yyyyMMMdd_hh.mm")).toLatin1());
    using Limits = std::span<const SeedLimits>;
    for (const Limits table : {Limits(kScanningLimits), Limits(kDopplerLimits)}) {
        for (const SeedLimits &seed : table)
            if (const int id = idOf(seed.name); id >= 0)
                applySeed(m_limits[id], seed);
    }
    for (int location = 0; location < kScreenLocations; ++location)
        for (const SeedValue &seed : kLocationValues)
            if (const int id = idOf(seed.name); id >= 0)
                m_metadata[location].insert(id, seed.value);
    // Every selection ranges over its option list.
    for (int id = 0; id < Cfg_Settings::LAST_SETTING; ++id) {
        const QByteArray name = Cfg_Settings::settingName(id);
        if (!name.endsWith("_INDEX"))
            continue;
        const int options = idOf((name.chopped(6) + "_OPTIONS").constData());
        if (options < 0)
            continue;
        const QByteArray list = m_values.value(options);
        const int count = list.isEmpty() ? 0 : int(list.count(',')) + 1;
        Cfg_Settings::SettingLimits &l = m_limits[id];
        l.setMinimum(0);
        l.setMaximum(count - 1);
        l.setStep(1);
        l.setEnabled(count > 0);
    }
    seedProbeDisplay();
}

void SettingsStore::seedProbeDisplay()
{
    for (const SeedValue &seed : kDopplerDisplayValues)
        if (const int id = idOf(seed.name); id >= 0)
            m_values.insert(id, seed.value);
    for (const SeedLimits &seed : kDopplerDisplayLimits)
        if (const int id = idOf(seed.name); id >= 0)
            applySeed(m_limits[id], seed);
}

void SettingsStore::useSectorProbe(bool sector, bool push)
{
    using S = Cfg_Settings;
    QList<int> changed;
    {
        std::lock_guard lock(m_mutex);
        if (sector) {
            for (const SeedValue &seed : kSectorProbeValues)
                if (const int id = idOf(seed.name); id >= 0) {
                    m_values.insert(id, seed.value);
                    changed << id;
                }
            const int x1 = m_values.value(S::ULTRASOUND_X1).toInt();
            const int y1 = m_values.value(S::ULTRASOUND_Y1).toInt();
            const int x2 = m_values.value(S::ULTRASOUND_X2).toInt();
            const int y2 = m_values.value(S::ULTRASOUND_Y2).toInt();
            const int apexY = y1 + kApexDrop;
            m_values.insert(S::ULTRASOUND_X3, QByteArray::number((x1 + x2) / 2));
            m_values.insert(S::ULTRASOUND_Y3, QByteArray::number(apexY));
            m_values.insert(S::ULTRASOUND_R2, QByteArray::number(double(y2 - kSectorMargin - apexY), 'f', 1));
            changed << S::ULTRASOUND_X3 << S::ULTRASOUND_Y3 << S::ULTRASOUND_R2;
        } else {
            // The linear probe's shape; the sector's figures are the
            // catalogue's again.
            for (const int id : {int(S::ULTRASOUND_X3), int(S::ULTRASOUND_Y3), int(S::ULTRASOUND_R1),
                     int(S::ULTRASOUND_R2), int(S::ULTRASOUND_ALPHA_SEC)}) {
                const QVariant def = Cfg_Settings::limits(static_cast<S::SettingId>(id)).defaultValue();
                m_values.insert(id, def.isValid() ? def.toByteArray() : QByteArray());
                changed << id;
            }
            m_values.insert(S::PROBE_SHAPE, "0");
            changed << S::PROBE_SHAPE;
        }
    }
    if (push)
        for (const int id : changed)
            pushValue(id);
}

QByteArray SettingsStore::value(int id) const
{
    std::lock_guard lock(m_mutex);
    return m_values.value(id);
}

void SettingsStore::setValue(int id, const QByteArray &text, bool push)
{
    {
        std::lock_guard lock(m_mutex);
        m_values.insert(id, text);
        if (id == Cfg_Settings::TOTAL_RUNTIME)
            m_runtimeClock.restart();
    }
    if (push)
        pushValue(id);
}

QByteArray SettingsStore::metadata(int location, int id) const
{
    std::lock_guard lock(m_mutex);
    const auto recorded = m_metadata.constFind(location);
    if (recorded != m_metadata.cend() && recorded->contains(id))
        return recorded->value(id);
    return m_values.value(id);
}

void SettingsStore::setMetadata(int location, int id, const QByteArray &text)
{
    std::lock_guard lock(m_mutex);
    m_metadata[location].insert(id, text);
}

Cfg_Settings::SettingLimits SettingsStore::limits(int id) const
{
    std::lock_guard lock(m_mutex);
    return m_limits.value(id);
}

void SettingsStore::setLimits(int id, const Cfg_Settings::SettingLimits &limits, bool push)
{
    {
        std::lock_guard lock(m_mutex);
        m_limits.insert(id, limits);
    }
    if (push)
        pushLimits(id);
}

void SettingsStore::pushValue(int id)
{
    m_pusher(valueMessage(T::CFG_MSG_PUSH_NEW_VALUE, id));
}

void SettingsStore::pushLimits(int id)
{
    m_pusher(limitsMessage(T::CFG_MSG_PUSH_NEW_LIMITS, id));
}

bool SettingsStore::pushAfterSet() const
{
    std::lock_guard lock(m_mutex);
    return m_pushAfterSet;
}

void SettingsStore::setPushAfterSet(bool push)
{
    std::lock_guard lock(m_mutex);
    m_pushAfterSet = push;
}

void SettingsStore::setRuntimeCounting(bool counting)
{
    std::lock_guard lock(m_mutex);
    if (counting && !m_runtimeCounting)
        m_runtimeClock.restart();
    m_runtimeCounting = counting;
}

Ctl_Msg SettingsStore::valueMessage(int kind, int id) const
{
    Ctl_Msg msg = message(kind);
    std::lock_guard lock(m_mutex);
    QByteArray text = m_values.value(id);
    if (id == Cfg_Settings::TOTAL_RUNTIME && m_runtimeCounting)
        text = QByteArray::number(text.toLongLong() + m_runtimeClock.elapsed() / 1000);
    A::encode(A::Setting{id, text}, msg);
    return msg;
}

Ctl_Msg SettingsStore::metadataMessage(int kind, int id, int location) const
{
    Ctl_Msg msg = message(kind);
    A::encode(A::Setting{id, metadata(location, id)}, msg);
    return msg;
}

Ctl_Msg SettingsStore::limitsMessage(int kind, int id) const
{
    Ctl_Msg msg = message(kind);
    std::lock_guard lock(m_mutex);
    A::encode(A::Limits::from(id, m_limits.value(id)), msg);
    return msg;
}

void SettingsStore::fillRecord(Ilc_MetaData &record) const
{
    std::lock_guard lock(m_mutex);
    for (int id = 0; id < Cfg_Settings::LAST_SETTING; ++id)
        if (Cfg_Settings::isMetadata(static_cast<Cfg_Settings::SettingId>(id)))
            record.setStringForCfgSetting(id, m_values.value(id).constData());
    // The moment of the save, which is no setting: the month, day and year,
    // a dash and the time on the 24-hour clock ("3/7/2024-9:05:30").
    const QByteArray now =
        QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("M/d/yyyy-H:mm:ss")).toLatin1();
    record.setStringForKey("CURRENT_TIME", now.constData());
}

QList<int> SettingsStore::restoreDelivered(bool all)
{
    QList<int> changed;
    std::lock_guard lock(m_mutex);
    for (auto it = m_delivered.cbegin(); it != m_delivered.cend(); ++it) {
        // Stored settings only: the user's own (and, resetting all, the
        // unit's too), never the state of the moment. The unit's hours are
        // counted, not set, and the user who is working stays chosen.
        const auto type = Cfg_Settings::settingType(static_cast<Cfg_Settings::SettingId>(it.key()));
        if (type == Cfg_Settings::MEMORY_ONLY || (type == Cfg_Settings::GLOBAL && !all)
            || it.key() == Cfg_Settings::TOTAL_RUNTIME || it.key() == Cfg_Settings::CURRENT_USER)
            continue;
        if (m_values.value(it.key()) != it.value()) {
            m_values.insert(it.key(), it.value());
            changed << it.key();
        }
    }
    std::sort(changed.begin(), changed.end());
    return changed;
}

} // namespace sim
