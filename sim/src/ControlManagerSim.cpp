#include "ControlManagerSim.h"

#include "CpfLog.h"
#include "DeviceRoot.h"
#include "Ilc_MetaData.h"
#include "ImageChainSim.h"
#include "SavedMedia.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <QMetaEnum>

#include <algorithm>
#include <chrono>
#include <span>

namespace sim {

namespace {
using T = Ctl_MsgTypes;
namespace A = Ctl_Args;

int idOf(const char *name)
{
    static const QMetaEnum meta = QMetaEnum::fromType<Cfg_Settings::SettingId>();
    bool ok = false;
    const int id = meta.keyToValue(name, &ok);
    return ok ? id : -1;
}

// What a unit scanning with a probe attached reports beyond the catalogue's
// defaults. Option lists are the ones a convex abdominal probe offers.
struct SeedValue {
    const char *name;
    const char *value;
};
constexpr SeedValue kScanningValues[] = {
    {"PROBE_TYPE", "C5-2"},
    {"PROBE_SERIAL_NUMBER", "SIM0001"},
    {"REGISTERED_PROBES", "C5-2=1,L7-3=2,P4-1=3"},
    {"MODEL_ID", "ZOL3"},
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
    {"CFM_NOFTX", 1, 8, 1},
    {"PWD_NOFTX", 1, 16, 1},
    {"CFM_TXFOCUS", 0, 950, 50},
    {"CPD_TXFOCUS", 0, 950, 50},
    {"PWD_TXFOCUS", 0, 950, 50},
    {"CFM_TXAP", 0, 10, 1},
    {"PWD_TXAP", 0, 10, 1},
    {"CFM_LATFILT", 0, 4, 1},
    {"CPD_LATFILT", 0, 4, 1},
    {"CFM_RADFILT", 0, 4, 1},
    {"CPD_RADFILT", 0, 4, 1},
    {"CFM_TEMPFILT", 0, 7, 1},
    {"CPD_TEMPFILT", 0, 7, 1},
    {"CFM_MAP", 0, 7, 1},
    {"CFM_TH_SHIGH", 0, 100, 5},
    {"CPD_TH_SHIGH", 0, 100, 5},
    {"CFM_TH_SLOW", 0, 100, 5},
    {"CPD_TH_SLOW", 0, 100, 5},
    {"CFM_TH_L", 0, 100, 5},
    {"CPD_TH_L", 0, 100, 5},
    {"CFM_TH_Q", 0, 100, 5},
    {"CPD_TH_Q", 0, 100, 5},
    {"CFM_QL_LUT", 0, 7, 1},
    {"CPD_QL_LUT", 0, 7, 1},
    {"CFM_TIMEVECSIZE", 8, 16, 2}, // packet size in pulses
    {"CPD_TIMEVECSIZE", 8, 16, 2},
    {"CFM_SYNTH", 0, 3, 1},
    {"PWD_SYNTH", 0, 3, 1},
    {"CPD_FLOW", 0, 48, 1}, // dB
};
constexpr SeedValue kDopplerValues[] = {
    {"SCAN_SIZE", "100"},
    {"CFM_NOFTX", "4"},
    {"PWD_NOFTX", "8"},
    {"CFM_TXFOCUS", "400"},
    {"CPD_TXFOCUS", "400"},
    {"PWD_TXFOCUS", "400"},
    {"CFM_TXAP", "5"},
    {"PWD_TXAP", "5"},
    {"CFM_LATFILT", "1"},
    {"CPD_LATFILT", "1"},
    {"CFM_RADFILT", "1"},
    {"CPD_RADFILT", "1"},
    {"CFM_TEMPFILT", "3"},
    {"CPD_TEMPFILT", "3"},
    {"CFM_MAP", "2"},
    {"CFM_TH_SHIGH", "80"},
    {"CPD_TH_SHIGH", "80"},
    {"CFM_TH_SLOW", "10"},
    {"CPD_TH_SLOW", "10"},
    {"CFM_TH_L", "50"},
    {"CPD_TH_L", "50"},
    {"CFM_TH_Q", "20"},
    {"CPD_TH_Q", "20"},
    {"CFM_QL_LUT", "0"},
    {"CPD_QL_LUT", "0"},
    {"CFM_TIMEVECSIZE", "12"},
    {"CPD_TIMEVECSIZE", "12"},
    {"CFM_SYNTH", "1"},
    {"PWD_SYNTH", "1"},
    {"CFM_FLOW", "1"},
    {"CPD_FLOW", "24"},
    {"CFM_WALL", "1"},
    {"CPD_WALL", "3"},
    {"PWD_WALL", "3"},
    {"CFM_DUAL", "Off"},
    {"CFM_SPECKLE", "On"},
    {"CPD_SPECKLE", "On"},
    {"PWD_SPECKLE", "Off"},
    {"DOPPLER_INVERT", "Off"},
    {"PWD_DUPLEX", "On"},
    {"CFM_LINE_DENSITY", "Medium"}, // over CFM_LINE_DENSITY_OPTIONS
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
} // namespace

ControlManagerSim::ControlManagerSim(uint16_t port, uint32_t bindHost)
    : m_peer(port, bindHost), m_audio(DeviceRoot::root())
{
    seedScanningUnit();
    m_delivered = m_values;
    m_runtimeClock.start();
    m_peer.setResponder([this](const Ctl_Msg &request) { return answer(request); });
}

ControlManagerSim::~ControlManagerSim()
{
    stop();
}

Cpf_Status ControlManagerSim::start()
{
    return m_peer.start();
}

void ControlManagerSim::stop()
{
    m_peer.stop();
}

void ControlManagerSim::seedScanningUnit()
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
    // The start of this system's run names the folder its saves go to;
    // month names in English whatever the machine's locale.
    m_values.insert(Cfg_Settings::SYSTEM_START_TIME,
        QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("yyyyMMMdd_hh.mm")).toLatin1());
    using Limits = std::span<const SeedLimits>;
    for (const Limits table : {Limits(kScanningLimits), Limits(kDopplerLimits)}) {
        for (const SeedLimits &seed : table) {
            if (const int id = idOf(seed.name); id >= 0) {
                Cfg_Settings::SettingLimits &l = m_limits[id];
                l.setMinimum(seed.minimum);
                l.setMaximum(seed.maximum);
                l.setStep(seed.step);
                l.setEnabled(true);
            }
        }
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

void ControlManagerSim::seedProbeDisplay()
{
    for (const SeedValue &seed : kDopplerDisplayValues)
        if (const int id = idOf(seed.name); id >= 0)
            m_values.insert(id, seed.value);
    for (const SeedLimits &seed : kDopplerDisplayLimits) {
        if (const int id = idOf(seed.name); id >= 0) {
            Cfg_Settings::SettingLimits &l = m_limits[id];
            l.setMinimum(seed.minimum);
            l.setMaximum(seed.maximum);
            l.setStep(seed.step);
            l.setEnabled(true);
        }
    }
}

void ControlManagerSim::useSectorProbe(bool sector, bool push)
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
            for (const int id : {int(S::ULTRASOUND_X3), int(S::ULTRASOUND_Y3),
                     int(S::ULTRASOUND_R1), int(S::ULTRASOUND_R2), int(S::ULTRASOUND_ALPHA_SEC)}) {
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

QByteArray ControlManagerSim::value(int id) const
{
    std::lock_guard lock(m_mutex);
    return m_values.value(id);
}

void ControlManagerSim::setValue(int id, const QByteArray &text, bool push)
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

QByteArray ControlManagerSim::metadata(int location, int id) const
{
    std::lock_guard lock(m_mutex);
    const auto recorded = m_metadata.constFind(location);
    if (recorded != m_metadata.cend() && recorded->contains(id))
        return recorded->value(id);
    return m_values.value(id);
}

void ControlManagerSim::setMetadata(int location, int id, const QByteArray &text)
{
    std::lock_guard lock(m_mutex);
    m_metadata[location].insert(id, text);
}

Cfg_Settings::SettingLimits ControlManagerSim::limits(int id) const
{
    std::lock_guard lock(m_mutex);
    return m_limits.value(id);
}

void ControlManagerSim::setLimits(int id, const Cfg_Settings::SettingLimits &limits, bool push)
{
    {
        std::lock_guard lock(m_mutex);
        m_limits.insert(id, limits);
    }
    if (push)
        pushLimits(id);
}

void ControlManagerSim::pushValue(int id)
{
    m_peer.push(valueMessage(T::CFG_MSG_PUSH_NEW_VALUE, id));
}

void ControlManagerSim::pushLimits(int id)
{
    m_peer.push(limitsMessage(T::CFG_MSG_PUSH_NEW_LIMITS, id));
}

void ControlManagerSim::setPushAfterSet(bool push)
{
    std::lock_guard lock(m_mutex);
    m_pushAfterSet = push;
}

void ControlManagerSim::setSilent(bool silent)
{
    m_peer.setSilent(silent);
}

void ControlManagerSim::setHandler(int kind, Handler handler)
{
    std::lock_guard lock(m_mutex);
    m_handlers.insert(kind, std::move(handler));
}

QList<Ctl_Msg> ControlManagerSim::received() const
{
    QList<Ctl_Msg> list;
    for (const auto &r : m_peer.received())
        list << r.msg.payload();
    return list;
}

QList<int> ControlManagerSim::receivedKinds() const
{
    QList<int> kinds;
    for (const auto &r : m_peer.received())
        kinds << r.msg.payload().type;
    return kinds;
}

void ControlManagerSim::clearReceived()
{
    m_peer.clearReceived();
    std::lock_guard lock(m_mutex);
    m_roiRequests.clear();
}

bool ControlManagerSim::waitForReceived(int count, int timeoutMs)
{
    return m_peer.waitForReceived(std::size_t(count), std::chrono::milliseconds(timeoutMs));
}

int ControlManagerSim::user() const
{
    std::lock_guard lock(m_mutex);
    return m_user;
}

bool ControlManagerSim::recording() const
{
    std::lock_guard lock(m_mutex);
    return m_recording;
}

int ControlManagerSim::recordArgument() const
{
    std::lock_guard lock(m_mutex);
    return m_recordArgument;
}

QRect ControlManagerSim::zoomArea() const
{
    std::lock_guard lock(m_mutex);
    return m_zoomArea;
}

QList<std::array<int32_t, 4>> ControlManagerSim::roiRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_roiRequests;
}

void ControlManagerSim::changeProbe(const QByteArray &name)
{
    setValue(idOf("PROBE_TYPE"), name, true);
}

Ctl_Msg ControlManagerSim::valueMessage(int kind, int id) const
{
    Ctl_Msg msg = message(kind);
    std::lock_guard lock(m_mutex);
    QByteArray text = m_values.value(id);
    if (id == Cfg_Settings::TOTAL_RUNTIME && m_runtimeCounting)
        text = QByteArray::number(text.toLongLong() + m_runtimeClock.elapsed() / 1000);
    A::encode(A::Setting{id, text}, msg);
    return msg;
}

Ctl_Msg ControlManagerSim::metadataMessage(int kind, int id, int location) const
{
    Ctl_Msg msg = message(kind);
    A::encode(A::Setting{id, metadata(location, id)}, msg);
    return msg;
}

Ctl_Msg ControlManagerSim::limitsMessage(int kind, int id) const
{
    Ctl_Msg msg = message(kind);
    std::lock_guard lock(m_mutex);
    A::encode(A::Limits::from(id, m_limits.value(id)), msg);
    return msg;
}

std::optional<Ctl_Msg> ControlManagerSim::answer(const Ctl_Msg &request)
{
    Handler handler;
    bool pushAfterSet;
    {
        std::lock_guard lock(m_mutex);
        handler = m_handlers.value(request.type);
        pushAfterSet = m_pushAfterSet;
    }
    if (handler)
        return handler(request);
    if (ImageChainSim::handles(request.type))
        return m_imageChains.answer(request);

    const int id = A::decode<A::Setting>(request).id;
    const bool known = id >= 0 && id < Cfg_Settings::LAST_SETTING;
    Ctl_Msg reply = request;
    reply.status = CPF_OK;

    switch (request.type) {
    case T::CFG_MSG_SET: {
        const A::SettingWrite write = A::decode<A::SettingWrite>(request);
        if (known && write.value) {
            setValue(id, *write.value);
            if (pushAfterSet) {
                pushValue(id);
                pushLimits(id);
            }
        }
        return std::nullopt;
    }
    case T::CFG_MSG_GET:
        if (!known) {
            reply.status = CPF_INV_VAL;
            return reply;
        }
        reply = valueMessage(request.type, id);
        return reply;
    case T::CFG_MSG_GET_METADATA:
        if (!known) {
            reply.status = CPF_INV_VAL;
            return reply;
        }
        return metadataMessage(request.type, id, A::decode<A::MetadataRead>(request).location);
    case T::CFG_MSG_GET_LIMITS:
        if (!known) {
            reply.status = CPF_INV_VAL;
            return reply;
        }
        return limitsMessage(request.type, id);
    case T::CFG_MSG_CLEAR_SETTING:
        if (known) {
            const QVariant def = Cfg_Settings::limits(static_cast<Cfg_Settings::SettingId>(id)).defaultValue();
            setValue(id, def.isValid() ? def.toByteArray() : QByteArray(), pushAfterSet);
        }
        return reply;
    case T::CFG_MSG_SET_USER: {
        std::lock_guard lock(m_mutex);
        m_user = A::decode<A::User>(request).user;
        return reply;
    }
    case T::CFG_MSG_GET_USER: {
        std::lock_guard lock(m_mutex);
        A::encode(A::User{m_user}, reply);
        return reply;
    }
    case T::CTL_MSG_RECORD_START:
    case T::CTL_MSG_RECORD_STOP: {
        std::lock_guard lock(m_mutex);
        m_recording = request.type == T::CTL_MSG_RECORD_START;
        if (m_recording)
            m_recordArgument = A::decode<A::RecordStart>(request).length;
        return reply;
    }
    case T::CTL_MSG_RECORD_STATUS: {
        std::lock_guard lock(m_mutex);
        A::encode(A::RecordStatus{m_recording, m_recording ? 48u : 0u}, reply);
        return reply;
    }
    case T::CTL_MSG_VIEW_MODE_SET: {
        const A::ViewMode view = A::decode<A::ViewMode>(request);
        setValue(idOf("VIEW_MODE"), QByteArray::number(view.mode), pushAfterSet);
        setValue(idOf("FULLSCREEN"), view.fullscreen ? "1" : "0", pushAfterSet);
        return Ctl_MsgAwaitsReply(request.type) ? std::optional<Ctl_Msg>(reply) : std::nullopt;
    }
    case T::CTL_MSG_SET_ROI: {
        std::lock_guard lock(m_mutex);
        m_roiRequests << A::decode<A::Roi>(request).words;
        return Ctl_MsgAwaitsReply(request.type) ? std::optional<Ctl_Msg>(reply) : std::nullopt;
    }
    case T::CTL_MSG_SET_ZOOM: {
        std::lock_guard lock(m_mutex);
        m_zoomArea = A::decode<A::Area>(request).rect();
        return Ctl_MsgAwaitsReply(request.type) ? std::optional<Ctl_Msg>(reply) : std::nullopt;
    }
    case T::CTL_MSG_SCREENSHOT_TAKE: {
        const QImage picture = capture();
        std::lock_guard lock(m_mutex);
        m_captured = picture;
        return reply;
    }
    case T::CTL_MSG_SCREENSHOT_SAVE:
    case T::CTL_MSG_VIDEO_SAVE: return save(request);
    // 100 once the file is in place or its write failed (the log says
    // which): the question is only whether a save is still running.
    case T::CTL_MSG_SAVE_COMPLETION_PERCENTAGE: A::encode(A::SaveProgress{m_saveWriter.nextAnswer()}, reply); return reply;
    case T::CTL_MSG_CINELOOP_SAVE: return saveCineloop(request);
    case T::CTL_MSG_POWER_MONITOR:
        // Plausible readings of a unit on battery.
        A::encode(A::PowerReadings{11800, 850, 76, 31, 5000, 3300}, reply);
        return reply;
    case T::CTL_MSG_GET_PROBE_CONFIG:
    case T::CTL_MSG_SET_PROBE_CONFIG: return m_probeRecord.answer(request);
    case T::CTL_MSG_START_AUDIO_RECORDING:
    case T::CTL_MSG_STOP_AUDIO_RECORDING:
    case T::CTL_MSG_START_AUDIO_PLAYBACK:
    case T::CTL_MSG_STOP_AUDIO_PLAYBACK: return m_audio.answer(request);
    case T::CTL_MSG_GET_FPGA_DNA: A::encode(A::FpgaDna{{0x1A2B, 0x1A2C, 0x1A2D, 0x1A2E}}, reply); return reply;
    case T::CTL_MSG_GET_LUA_TESTS: A::encode(A::Text{m_scriptTests.names().toUtf8()}, reply); return reply;
    case T::CTL_MSG_RUN_LUA_TEST: {
        // A test runs in the FPGA test mode; test 0 leaves it.
        A::LuaTest test = A::decode<A::LuaTest>(request);
        test.result = m_scriptTests.run(test.test).toUtf8();
        setValue(idOf("FPGA_TEST_MODE"), test.test > 0 ? "1" : "0", true);
        A::encode(test, reply);
        return reply;
    }
    // Nothing tagged, no probe interrupt, not streaming.
    case T::CTL_MSG_HAS_AUDIO_TAG: return audioTagAnswer(request);
    case T::CTL_MSG_HAS_PREVIEW_TAG: A::encode(A::Tag{false, 0}, reply); return reply;
    case T::CTL_MSG_CHECK_PROBE_REGISTER: A::encode(A::ProbeInterrupts{0, 0}, reply); return reply;
    case T::CTL_MSG_STREAMING_GET: A::encode(A::Switch{false}, reply); return reply;
    case T::CTL_MSG_SET_SOURCE: reply.status = showSource(request); return reply;
    case T::CTL_MSG_RESET_USER_SETTINGS:
    case T::CTL_MSG_RESET_ALL_SETTINGS: return resetSettings(request);
    case T::CTL_MSG_DSP_DRAW_CIRCLE: return drawCircle(request);
    case T::CTL_MSG_EXTRACT_METADATA:
        reply.status = writeMetadataExtract(QString::fromUtf8(A::decode<A::Path>(request).path));
        return reply;
    default:
        if (!Ctl_MsgAwaitsReply(request.type))
            return std::nullopt;
        return reply; // every other awaited kind: done, status 0
    }
}

void ControlManagerSim::setResetsRefused(bool refused)
{
    std::lock_guard lock(m_mutex);
    m_resetsRefused = refused;
}

void ControlManagerSim::setRuntimeCounting(bool counting)
{
    std::lock_guard lock(m_mutex);
    if (counting && !m_runtimeCounting)
        m_runtimeClock.restart();
    m_runtimeCounting = counting;
}

std::optional<Ctl_Msg> ControlManagerSim::resetSettings(const Ctl_Msg &request)
{
    // Only the user reset is answered; the all-settings reset never is.
    const bool all = request.type == Ctl_MsgTypes::CTL_MSG_RESET_ALL_SETTINGS;
    Ctl_Msg reply = request;
    QList<int> changed;
    {
        std::lock_guard lock(m_mutex);
        if (m_resetsRefused) {
            reply.status = CPF_UNKNOWN_ERROR;
            return all ? std::nullopt : std::optional(reply);
        }
        for (auto it = m_delivered.cbegin(); it != m_delivered.cend(); ++it) {
            // Stored settings only: the user's own (and, resetting all, the
            // unit's too), never the state of the moment. The unit's hours
            // are counted, not set, and the user who is working stays chosen.
            const auto type = Cfg_Settings::settingType(static_cast<Cfg_Settings::SettingId>(it.key()));
            if (type == Cfg_Settings::MEMORY_ONLY || (type == Cfg_Settings::GLOBAL && !all)
                || it.key() == Cfg_Settings::TOTAL_RUNTIME || it.key() == Cfg_Settings::CURRENT_USER)
                continue;
            if (m_values.value(it.key()) != it.value()) {
                m_values.insert(it.key(), it.value());
                changed << it.key();
            }
        }
    }
    // The answer first, then every value the reset changed, as the unit tells
    // them: the requester is not kept waiting behind the pushes.
    reply.status = CPF_OK;
    if (!all)
        m_peer.reply(reply);
    std::sort(changed.begin(), changed.end());
    for (const int id : std::as_const(changed))
        pushValue(id);
    return std::nullopt;
}

void ControlManagerSim::fillRecord(Ilc_MetaData &record) const
{
    // The record of what is on screen: every metadata setting's value.
    std::lock_guard lock(m_mutex);
    for (int id = 0; id < Cfg_Settings::LAST_SETTING; ++id)
        if (Cfg_Settings::isMetadata(static_cast<Cfg_Settings::SettingId>(id)))
            record.setStringForCfgSetting(id, m_values.value(id).constData());
}

void ControlManagerSim::setShowFileStatus(int status)
{
    std::lock_guard lock(m_mutex);
    m_showFileStatus = status;
}

int ControlManagerSim::showSource(const Ctl_Msg &request)
{
    const A::Source source = A::decode<A::Source>(request);
    bool push;
    int refusal;
    {
        std::lock_guard lock(m_mutex);
        push = m_pushAfterSet;
        refusal = m_showFileStatus;
    }
    const int video = idOf("VIDEO_SCREEN_LOCATION");
    const int ultrasound = idOf("ULTRASOUND_SCREEN_LOCATION");
    constexpr int kNowhere = 3;
    const bool half = source.location == QDM_SCREEN_LOCATION_LEFT || source.location == QDM_SCREEN_LOCATION_RIGHT;
    if (source.source != QDM_SOURCE_FILE && half) {
        // Live scanning takes that half of the dual view; a clip playing there
        // gives way, one on the other half plays on.
        bool replacesClip;
        {
            std::lock_guard lock(m_mutex);
            replacesClip = m_values.value(video).toInt() == source.location;
        }
        if (replacesClip)
            setValue(video, QByteArray::number(kNowhere), push);
        setValue(ultrasound, QByteArray::number(source.location), push);
        noteShown(source.location, QByteArray());
        return CPF_OK;
    }
    if (source.source != QDM_SOURCE_FILE) {
        // Live again: no clip plays, the scan fills the screen.
        setValue(video, QByteArray::number(kNowhere), push);
        setValue(ultrasound, QByteArray::number(QDM_SCREEN_LOCATION_WHOLE), push);
        noteShown(QDM_SCREEN_LOCATION_WHOLE, QByteArray());
        return CPF_OK;
    }
    if (refusal != 0)
        return refusal;
    const QString path = QString::fromUtf8(source.path);
    if (!QFileInfo(DeviceRoot::path(path)).isFile()) {
        CPF_LOG(ERROR, "ControlManagerSim") << "cannot show " << path << ": no such file";
        return CPF_FILE_ERROR;
    }
    const QString lower = path.toLower();
    const bool clip = lower.endsWith(QLatin1String(".mp4")) || lower.endsWith(QLatin1String(".avi"));
    setValue(video, QByteArray::number(clip ? source.location : kNowhere), push);
    // The stored file takes its location; live scanning keeps the other half
    // of a dual view, and shows nowhere when the file fills the screen.
    const int live = source.location == QDM_SCREEN_LOCATION_WHOLE ? kNowhere
        : source.location == QDM_SCREEN_LOCATION_LEFT             ? QDM_SCREEN_LOCATION_RIGHT
                                                                  : QDM_SCREEN_LOCATION_LEFT;
    setValue(ultrasound, QByteArray::number(live), push);
    noteShown(source.location, source.path);
    return CPF_OK;
}

Cpf_Status ControlManagerSim::writeMetadataExtract(const QString &devicePath) const
{
    // The record the stored file carries, not what is on screen: a file
    // without one (or no file) gives no extract.
    const QByteArray block = SavedMedia::readMetadataBlock(DeviceRoot::path(devicePath));
    Ilc_MetaData record(Ilc_MetaData::DefaultCapacity);
    if (block.isEmpty()
        || record.loadBlock(reinterpret_cast<const unsigned char *>(block.constData()), size_t(block.size()))
            != CPF_OK) {
        CPF_LOG(ERROR, "ControlManagerSim") << "no metadata record in " << devicePath;
        return CPF_FILE_ERROR;
    }
    // A fresh device root may have no /tmp yet; the device always has one.
    QDir().mkpath(QFileInfo(Ilc_MetaData::extractPath()).absolutePath());
    return record.saveExtract();
}

void ControlManagerSim::setScreen(const QSize &size, std::function<QImage()> source)
{
    std::lock_guard lock(m_mutex);
    m_screenSize = size;
    m_screenSource = std::move(source);
}

QImage ControlManagerSim::capturedPicture() const
{
    std::lock_guard lock(m_mutex);
    return m_captured;
}

QImage ControlManagerSim::capture() const
{
    QSize size;
    std::function<QImage()> source;
    {
        std::lock_guard lock(m_mutex);
        size = m_screenSize;
        source = m_screenSource;
    }
    if (source)
        if (QImage picture = source(); !picture.isNull())
            return picture;
    return SavedMedia::syntheticScan(size);
}

void ControlManagerSim::setSaveFault(SaveFault fault, int saves)
{
    std::lock_guard lock(m_mutex);
    m_saveFault = fault;
    m_faultySaves = saves;
}

QList<QByteArray> ControlManagerSim::savePaths() const
{
    std::lock_guard lock(m_mutex);
    return m_savePaths;
}

QByteArray ControlManagerSim::lastSavePath() const
{
    std::lock_guard lock(m_mutex);
    return m_savePaths.isEmpty() ? QByteArray() : m_savePaths.constLast();
}

void ControlManagerSim::waitForSave()
{
    m_saveWriter.wait();
}

Cpf_Status ControlManagerSim::lastSaveResult() const
{
    return m_saveWriter.lastResult();
}

int ControlManagerSim::completionsAnswered() const
{
    return m_saveWriter.completionsAnswered();
}

std::optional<Ctl_Msg> ControlManagerSim::save(const Ctl_Msg &request)
{
    const QByteArray path = A::decode<A::Path>(request).path;
    SaveFault fault = SaveFault::None;
    QImage picture;
    {
        std::lock_guard lock(m_mutex);
        m_savePaths << path;
        if (m_faultySaves != 0) {
            fault = m_saveFault;
            if (m_faultySaves > 0 && --m_faultySaves == 0)
                m_saveFault = SaveFault::None;
        }
        picture = m_captured;
    }
    Ctl_Msg reply = request;
    reply.status = CPF_OK;
    switch (fault) {
    case SaveFault::Unanswered: return std::nullopt;
    case SaveFault::Refuse: reply.status = CPF_UNKNOWN_ERROR; return reply;
    case SaveFault::Stall: m_saveWriter.stall(kStalledPercent); return reply;
    case SaveFault::None: break;
    }
    const bool image = request.type == T::CTL_MSG_SCREENSHOT_SAVE;
    // An image is the screen as captured before the dialog showed; a clip
    // (and an image saved without a capture) shows the screen now.
    if (!image || picture.isNull())
        picture = capture();
    Ilc_MetaData record(Ilc_MetaData::DefaultCapacity);
    fillRecord(record);
    const SaveWriter::Request job{
        image ? SaveWriter::Kind::Image : SaveWriter::Kind::Clip, QString::fromUtf8(path), picture, record.block()};
    reply.status = m_saveWriter.start(job);
    return reply;
}

void ControlManagerSim::setCineloopSaveFault(SaveFault fault)
{
    std::lock_guard lock(m_mutex);
    m_cineloopFault = fault;
}

void ControlManagerSim::setAudioTag(const QByteArray &devicePath, bool memo)
{
    std::lock_guard lock(m_mutex);
    if (memo)
        m_memoFiles.insert(devicePath);
    else
        m_memoFiles.remove(devicePath);
}

void ControlManagerSim::noteShown(int location, const QByteArray &devicePath)
{
    std::lock_guard lock(m_mutex);
    // The whole area covers both halves, and either half ends a file shown
    // over the whole area.
    if (location == QDM_SCREEN_LOCATION_WHOLE)
        m_shownFiles.clear();
    else
        m_shownFiles.remove(QDM_SCREEN_LOCATION_WHOLE);
    if (devicePath.isEmpty())
        m_shownFiles.remove(location);
    else
        m_shownFiles.insert(location, devicePath);
}

Ctl_Msg ControlManagerSim::audioTagAnswer(const Ctl_Msg &request) const
{
    const int location = A::decode<A::Tag>(request).location;
    Ctl_Msg reply = request;
    reply.status = CPF_OK;
    std::lock_guard lock(m_mutex);
    const QByteArray shown = m_shownFiles.value(location);
    A::encode(A::Tag{!shown.isEmpty() && m_memoFiles.contains(shown), location}, reply);
    return reply;
}

std::optional<Ctl_Msg> ControlManagerSim::saveCineloop(const Ctl_Msg &request)
{
    // The unit flushes the loop to its own file; the save dialog then stores
    // it as the user's clip.
    static const QByteArray kLoopPath = "/tmp/cineloop.mp4";
    SaveFault fault;
    {
        std::lock_guard lock(m_mutex);
        fault = m_cineloopFault;
    }
    Ctl_Msg reply = request;
    reply.status = CPF_OK;
    switch (fault) {
    case SaveFault::Unanswered: return std::nullopt;
    case SaveFault::Refuse: A::encode(A::CineloopSaved{CPF_INV_STATE, QByteArray()}, reply); return reply;
    case SaveFault::Stall:
        m_saveWriter.stall(kStalledPercent);
        A::encode(A::CineloopSaved{0, kLoopPath}, reply);
        return reply;
    case SaveFault::None: break;
    }
    QDir().mkpath(QFileInfo(DeviceRoot::path(QString::fromUtf8(kLoopPath))).absolutePath());
    Ilc_MetaData record(Ilc_MetaData::DefaultCapacity);
    fillRecord(record);
    const SaveWriter::Request job{SaveWriter::Kind::Clip, QString::fromUtf8(kLoopPath), capture(), record.block()};
    const Cpf_Status started = m_saveWriter.start(job);
    A::encode(A::CineloopSaved{started, started == CPF_OK ? kLoopPath : QByteArray()}, reply);
    return reply;
}

Ctl_Msg ControlManagerSim::drawCircle(const Ctl_Msg &request)
{
    const A::Circle circle = A::decode<A::Circle>(request);
    Ctl_Msg reply = request;
    std::lock_guard lock(m_mutex);
    reply.status = m_circleStatus;
    if (m_circleStatus != 0)
        return reply;
    const auto samePlace = [&circle](const A::Circle &drawn) {
        return drawn.a == circle.a && drawn.b == circle.b && drawn.c == circle.c;
    };
    m_circles.removeIf(samePlace);
    if (circle.d != 0)
        m_circles << circle;
    return reply;
}

QList<Ctl_Args::Circle> ControlManagerSim::drawnCircles() const
{
    std::lock_guard lock(m_mutex);
    return m_circles;
}

void ControlManagerSim::setCircleStatus(int status)
{
    std::lock_guard lock(m_mutex);
    m_circleStatus = status;
}

} // namespace sim
