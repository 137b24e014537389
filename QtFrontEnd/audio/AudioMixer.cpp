/*
 * Sets controls of a sound device through libasound, which is loaded at run time. apply() gets the
 * table of functions from alsa(), opens and loads a mixer, finds the control of each step and then
 * sets those it found, in the order of the steps. The table is shared by all callers and stays for
 * the life of the process; a mixer lives only for one apply() call. Failures are not thrown but
 * end in a lower count, 0 when there is no library or no device.
 */
#include "AudioMixer.h"

#include "CpfLog.h"

// Only the declarations: libasound itself is opened on the first apply().
#include <alsa/asoundlib.h>

#include <memory>
#include <vector>

#include <dlfcn.h>

namespace {

// The few functions of libasound the mixer calls. libasound costs some
// 300 KB from the moment it is mapped, and only the audio test dialog ever
// needs it: it is opened on the first apply(), not with the program, and
// kept to the process's end.
struct Alsa {
    // decltype takes each signature from the ALSA header without using the function itself, so the
    // program needs no link to libasound.
    decltype(&::snd_mixer_open) mixer_open = nullptr;
    decltype(&::snd_mixer_close) mixer_close = nullptr;
    decltype(&::snd_mixer_attach) mixer_attach = nullptr;
    decltype(&::snd_mixer_selem_register) selem_register = nullptr;
    decltype(&::snd_mixer_load) mixer_load = nullptr;
    decltype(&::snd_mixer_selem_id_malloc) id_malloc = nullptr;
    decltype(&::snd_mixer_selem_id_free) id_free = nullptr;
    decltype(&::snd_mixer_selem_id_set_index) id_set_index = nullptr;
    decltype(&::snd_mixer_selem_id_set_name) id_set_name = nullptr;
    decltype(&::snd_mixer_find_selem) find_selem = nullptr;
    decltype(&::snd_mixer_selem_set_playback_volume_all) set_playback_volume_all = nullptr;
    decltype(&::snd_mixer_selem_set_capture_volume_all) set_capture_volume_all = nullptr;
    decltype(&::snd_mixer_selem_set_playback_switch) set_playback_switch = nullptr;
    decltype(&::snd_mixer_selem_set_capture_switch) set_capture_switch = nullptr;
    decltype(&::snd_mixer_selem_set_enum_item) set_enum_item = nullptr;
};

// F is deduced from the field that is passed. The compiler cannot check the name against it, so
// each name must be the function the field was declared from.
template <typename F>
bool resolve(void *library, const char *name, F &function)
{
    function = reinterpret_cast<F>(::dlsym(library, name));
    return function != nullptr;
}

// libasound's functions, looked up once (the first caller's thread does it,
// any other waits); null when the library or one of them is missing, which
// is logged once.
const Alsa *alsa()
{
    // The static also keeps a null result: after one failed load, later calls return null at once
    // and do not try again.
    static const std::unique_ptr<const Alsa> loaded = []() -> std::unique_ptr<const Alsa> {
        // RTLD_NOW makes unresolved symbols of the library fail here and not at a later call;
        // RTLD_LOCAL keeps its symbols out of the lookup of libraries loaded afterwards.
        void *library = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            CPF_LOG(WARN, "AudioMixer") << "libasound could not be loaded: " << ::dlerror();
            return nullptr;
        }
        auto a = std::make_unique<Alsa>();
        // The chain stops at the first missing name, so the error text read below belongs to that
        // one.
        const bool complete = resolve(library, "snd_mixer_open", a->mixer_open)
            && resolve(library, "snd_mixer_close", a->mixer_close)
            && resolve(library, "snd_mixer_attach", a->mixer_attach)
            && resolve(library, "snd_mixer_selem_register", a->selem_register)
            && resolve(library, "snd_mixer_load", a->mixer_load)
            && resolve(library, "snd_mixer_selem_id_malloc", a->id_malloc)
            && resolve(library, "snd_mixer_selem_id_free", a->id_free)
            && resolve(library, "snd_mixer_selem_id_set_index", a->id_set_index)
            && resolve(library, "snd_mixer_selem_id_set_name", a->id_set_name)
            && resolve(library, "snd_mixer_find_selem", a->find_selem)
            && resolve(library, "snd_mixer_selem_set_playback_volume_all", a->set_playback_volume_all)
            && resolve(library, "snd_mixer_selem_set_capture_volume_all", a->set_capture_volume_all)
            && resolve(library, "snd_mixer_selem_set_playback_switch", a->set_playback_switch)
            && resolve(library, "snd_mixer_selem_set_capture_switch", a->set_capture_switch)
            && resolve(library, "snd_mixer_selem_set_enum_item", a->set_enum_item);
        if (!complete) {
            // Read before dlclose(), which can replace the message. It may be null, and a null
            // text must not go to the log stream.
            const char *why = ::dlerror();
            CPF_LOG(WARN, "AudioMixer") << "libasound lacks a mixer function: " << (why ? why : "");
            ::dlclose(library);
            return nullptr;
        }
        // The library handle is dropped without dlclose(), because the pointers in the table are
        // valid only while the library stays mapped.
        return a;
    }();
    // The static keeps ownership; callers must not delete the table.
    return loaded.get();
}

// The element must not be null; apply() leaves out the controls it did not find.
void set(const Alsa &a, snd_mixer_elem_t *element, AudioMixer::Kind kind, int value)
{
    switch (kind) {
    // Volumes are raw steps in the control's own range, not percent, and go to all channels. The
    // switches and the enum item below address the front left channel.
    case AudioMixer::Kind::PlaybackVolume: a.set_playback_volume_all(element, value); break;
    case AudioMixer::Kind::CaptureVolume: a.set_capture_volume_all(element, value); break;
    case AudioMixer::Kind::PlaybackSwitch: a.set_playback_switch(element, SND_MIXER_SCHN_FRONT_LEFT, value); break;
    case AudioMixer::Kind::CaptureSwitch: a.set_capture_switch(element, SND_MIXER_SCHN_FRONT_LEFT, value); break;
    case AudioMixer::Kind::EnumItem: a.set_enum_item(element, SND_MIXER_SCHN_FRONT_LEFT, unsigned(value)); break;
    }
}

} // namespace

// The name is only stored; whether such a device exists shows at apply().
AudioMixer::AudioMixer(const QString &device) : m_device(device)
{
}

int AudioMixer::apply(const QList<Step> &steps) const
{
    // Without libasound no mixer can be opened: the same outcome as a
    // device that is not there.
    const Alsa *a = alsa();
    snd_mixer_t *raw = nullptr;
    // The test of a comes first, since the open call goes through it.
    if (!a || a->mixer_open(&raw, 0) < 0 || !raw) {
        CPF_LOG(WARN, "AudioMixer") << "no mixer could be opened";
        return 0;
    }
    const auto closeMixer = [a](snd_mixer_t *mixer) { a->mixer_close(mixer); };
    // Closes the mixer on each return below.
    const std::unique_ptr<snd_mixer_t, decltype(closeMixer)> mixer(raw, closeMixer);
    const QByteArray device = m_device.toUtf8();
    // The order matters: loading fills the mixer with the elements of the attached device, using
    // the simple element class registered just before. A failing call stops the chain.
    if (a->mixer_attach(raw, device.constData()) < 0 || a->selem_register(raw, nullptr, nullptr) < 0
        || a->mixer_load(raw) < 0) {
        CPF_LOG(WARN, "AudioMixer") << "no mixer on sound device " << m_device;
        return 0;
    }
    snd_mixer_selem_id_t *rawId = nullptr;
    if (a->id_malloc(&rawId) < 0)
        return 0;
    const auto freeId = [a](snd_mixer_selem_id_t *id) { a->id_free(id); };
    // Declared after the mixer and so freed before it is closed.
    const std::unique_ptr<snd_mixer_selem_id_t, decltype(freeId)> id(rawId, freeId);

    // Every control is looked up before the first is set.
    std::vector<snd_mixer_elem_t *> elements;
    elements.reserve(size_t(steps.size()));
    for (const Step &step : steps) {
        const QByteArray name = step.control.toUtf8();
        // One id object serves all steps, so both index and name are set each time. Index 0 picks
        // the first control of that name.
        a->id_set_index(rawId, 0);
        a->id_set_name(rawId, name.constData());
        // The element belongs to the mixer: it is not freed here and must not be used after the
        // mixer is closed.
        snd_mixer_elem_t *element = a->find_selem(raw, rawId);
        if (!element)
            CPF_LOG(WARN, "AudioMixer") << "no control \"" << step.control << "\" on sound device " << m_device;
        // A null is stored as well, so that elements[i] stays the control of steps[i].
        elements.push_back(element);
    }
    int applied = 0;
    for (int i = 0; i < steps.size(); ++i) {
        if (!elements[size_t(i)])
            continue;
        set(*a, elements[size_t(i)], steps.at(i).kind, steps.at(i).value);
        // Counts the controls found and handed to set(), whatever ALSA returned there. Three steps
        // with one unknown control give 2.
        ++applied;
    }
    return applied;
}
