/*
 * Puts all the areas behind one mailbox and gives tests a single object to script and inspect
 * them. A request from the peer goes to answer(), which tries a test's handler first, then the
 * area the router names, then a plain CPF_OK for kinds that await an answer. Areas reach back
 * through this object, their ControlContext, for the settings and for replies out of turn. Most
 * other methods forward to an area or to the settings store; m_mutex here guards only the
 * handlers.
 */
#include "ControlManagerSim.h"

#include "DeviceRoot.h"

#include <QtGlobal>

#include <chrono>

namespace sim {

// The settings' callback touches m_peer only when a push happens, so nothing may push before the
// peer is built. The audio area is given the device root as it stands now, so the root must be set
// before this object is created.
ControlManagerSim::ControlManagerSim(uint16_t port, uint32_t bindHost)
    : m_settings([this](const Ctl_Msg &push) { m_peer.push(push); }),
      m_settingsArea(*this),
      m_sources(*this),
      m_view(*this),
      m_saves(*this),
      m_cine(*this, m_saves),
      m_audio(DeviceRoot::root()),
      m_scriptTests(*this),
      m_peer(port, bindHost)
{
    // Every area is added before start(), because the router has no lock and is read from the
    // mailbox's thread once requests arrive.
    for (ControlArea *area : std::initializer_list<ControlArea *>{&m_settingsArea, &m_sources, &m_view, &m_saves,
             &m_cine, &m_imageChains, &m_probeRecord, &m_audio, &m_scriptTests, &m_unitReadings, &m_metadataExtract})
        addArea(*area);
    m_peer.setResponder([this](const Ctl_Msg &request) { return answer(request); });
}

ControlManagerSim::~ControlManagerSim()
{
    // Ends the mailbox before the areas and settings its requests reach are destroyed.
    stop();
}

void ControlManagerSim::addArea(ControlArea &area)
{
    int clash = -1;
    // qFatal() ends the program, so a kind claimed twice shows at construction and not later as an
    // answer from the wrong area.
    if (!m_router.add(area, &clash))
        qFatal("ControlManagerSim: request kind %d is answered by two areas", clash);
}

Cpf_Status ControlManagerSim::start()
{
    return m_peer.start();
}

void ControlManagerSim::stop()
{
    m_peer.stop();
}

std::optional<Ctl_Msg> ControlManagerSim::answer(const Ctl_Msg &request)
{
    Handler handler;
    {
        std::lock_guard lock(m_mutex);
        // Copied so that the handler runs without the lock and may itself call setHandler(). A
        // kind with no entry gives an empty handler.
        handler = m_handlers.value(request.type);
    }
    if (handler)
        return handler(request);
    // The area's result is final: its nullopt means no answer and does not fall through to the
    // default below.
    if (ControlArea *area = m_router.area(request.type))
        return area->answer(request);
    if (!Ctl_MsgAwaitsReply(request.type))
        return std::nullopt;
    // Every other awaited kind: done, status 0.
    Ctl_Msg reply = request;
    reply.status = CPF_OK;
    return reply;
}

void ControlManagerSim::reply(const Ctl_Msg &answer)
{
    // Sends at once; an area that has used this returns nullopt from its own answer, so that the
    // request is not answered twice.
    m_peer.reply(answer);
}

// ---- The master copy ----

QByteArray ControlManagerSim::value(int id) const
{
    return m_settings.value(id);
}

void ControlManagerSim::setValue(int id, const QByteArray &text, bool push)
{
    // A push leaves through the callback given to m_settings in the constructor, and so through
    // m_peer.
    m_settings.setValue(id, text, push);
}

Cfg_Settings::SettingLimits ControlManagerSim::limits(int id) const
{
    return m_settings.limits(id);
}

void ControlManagerSim::setLimits(int id, const Cfg_Settings::SettingLimits &limits, bool push)
{
    m_settings.setLimits(id, limits, push);
}

void ControlManagerSim::pushValue(int id)
{
    m_settings.pushValue(id);
}

void ControlManagerSim::pushLimits(int id)
{
    m_settings.pushLimits(id);
}

QByteArray ControlManagerSim::metadata(int location, int id) const
{
    return m_settings.metadata(location, id);
}

void ControlManagerSim::setMetadata(int location, int id, const QByteArray &text)
{
    m_settings.setMetadata(location, id, text);
}

void ControlManagerSim::setPushAfterSet(bool push)
{
    m_settings.setPushAfterSet(push);
}

void ControlManagerSim::useSectorProbe(bool sector, bool push)
{
    m_settings.useSectorProbe(sector, push);
}

void ControlManagerSim::changeProbe(const QByteArray &name)
{
    // Changes and pushes this one setting only; limits are left to setLimits() and
    // useSectorProbe().
    m_settings.setValue(SettingsStore::idOf("PROBE_TYPE"), name, true);
}

void ControlManagerSim::setRuntimeCounting(bool counting)
{
    m_settings.setRuntimeCounting(counting);
}

int ControlManagerSim::user() const
{
    return m_settingsArea.user();
}

void ControlManagerSim::setResetsRefused(bool refused)
{
    m_settingsArea.setResetsRefused(refused);
}

// ---- What it received; silence and scripted answers ----

void ControlManagerSim::setSilent(bool silent)
{
    m_peer.setSilent(silent);
}

void ControlManagerSim::setHandler(int kind, Handler handler)
{
    std::lock_guard lock(m_mutex);
    // Replaces an earlier handler for the kind. An empty one hands the kind back to its area or
    // the default answer.
    m_handlers.insert(kind, std::move(handler));
}

// Builds a copy from the peer's record. arrivals() and receivedKinds() walk the same record, so an
// index means the same request in all three if nothing arrives or is cleared between the calls.
QList<Ctl_Msg> ControlManagerSim::received() const
{
    QList<Ctl_Msg> list;
    for (const auto &r : m_peer.received())
        list << r.msg.payload();
    return list;
}

QList<std::chrono::steady_clock::time_point> ControlManagerSim::arrivals() const
{
    QList<std::chrono::steady_clock::time_point> times;
    for (const auto &r : m_peer.received())
        times << r.arrived;
    return times;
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
    // The view keeps its own list of ROI requests, which would otherwise still hold those from
    // before the clear.
    m_view.clearRoiRequests();
}

bool ControlManagerSim::waitForReceived(int count, int timeoutMs)
{
    // The count must not be negative, as the conversion would turn it into a huge number.
    return m_peer.waitForReceived(std::size_t(count), std::chrono::milliseconds(timeoutMs));
}

// ---- Views, sources, saves and cine ----

QRect ControlManagerSim::zoomArea() const
{
    return m_view.zoomArea();
}

QList<std::array<int32_t, 4>> ControlManagerSim::roiRequests() const
{
    return m_view.roiRequests();
}

QList<Ctl_Args::Circle> ControlManagerSim::drawnCircles() const
{
    return m_view.drawnCircles();
}

void ControlManagerSim::setCircleStatus(int status)
{
    m_view.setCircleStatus(status);
}

void ControlManagerSim::setShowFileStatus(int status)
{
    m_sources.setShowFileStatus(status);
}

void ControlManagerSim::setAudioTag(const QByteArray &devicePath, bool memo)
{
    m_sources.setAudioTag(devicePath, memo);
}

void ControlManagerSim::setScreen(const QSize &size, std::function<QImage()> source)
{
    m_saves.setScreen(size, std::move(source));
}

QImage ControlManagerSim::capturedPicture() const
{
    return m_saves.capturedPicture();
}

void ControlManagerSim::setSaveFault(SaveFault fault, int saves)
{
    // Cine-loop saves check their own fault, set with setCineloopSaveFault().
    m_saves.setSaveFault(fault, saves);
}

QList<QByteArray> ControlManagerSim::savePaths() const
{
    return m_saves.savePaths();
}

QByteArray ControlManagerSim::lastSavePath() const
{
    return m_saves.lastSavePath();
}

void ControlManagerSim::waitForSave()
{
    // The cine area uses this writer too, so the wait also covers a cine-loop clip.
    m_saves.writer().wait();
}

Cpf_Status ControlManagerSim::lastSaveResult() const
{
    // A cine-loop save refused by its fault never reaches the writer and leaves this result as it
    // was.
    return m_saves.writer().lastResult();
}

int ControlManagerSim::completionsAnswered() const
{
    return m_saves.writer().completionsAnswered();
}

bool ControlManagerSim::recording() const
{
    return m_cine.recording();
}

int ControlManagerSim::recordArgument() const
{
    return m_cine.recordArgument();
}

void ControlManagerSim::setCineloopSaveFault(SaveFault fault)
{
    m_cine.setCineloopSaveFault(fault);
}

} // namespace sim
