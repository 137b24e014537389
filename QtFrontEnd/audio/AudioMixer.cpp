#include "AudioMixer.h"

#include "CpfLog.h"

#include <alsa/asoundlib.h>

#include <memory>
#include <vector>

namespace {

struct MixerClose {
    void operator()(snd_mixer_t *mixer) const { snd_mixer_close(mixer); }
};
struct IdFree {
    void operator()(snd_mixer_selem_id_t *id) const { snd_mixer_selem_id_free(id); }
};

void set(snd_mixer_elem_t *element, AudioMixer::Kind kind, int value)
{
    switch (kind) {
    case AudioMixer::Kind::PlaybackVolume: snd_mixer_selem_set_playback_volume_all(element, value); break;
    case AudioMixer::Kind::CaptureVolume: snd_mixer_selem_set_capture_volume_all(element, value); break;
    case AudioMixer::Kind::PlaybackSwitch:
        snd_mixer_selem_set_playback_switch(element, SND_MIXER_SCHN_FRONT_LEFT, value);
        break;
    case AudioMixer::Kind::CaptureSwitch:
        snd_mixer_selem_set_capture_switch(element, SND_MIXER_SCHN_FRONT_LEFT, value);
        break;
    case AudioMixer::Kind::EnumItem:
        snd_mixer_selem_set_enum_item(element, SND_MIXER_SCHN_FRONT_LEFT, unsigned(value));
        break;
    }
}

} // namespace

AudioMixer::AudioMixer(const QString &device) : m_device(device)
{
}

int AudioMixer::apply(const QList<Step> &steps) const
{
    snd_mixer_t *raw = nullptr;
    if (snd_mixer_open(&raw, 0) < 0 || !raw) {
        CPF_LOG(WARN, "AudioMixer") << "no mixer could be opened";
        return 0;
    }
    const std::unique_ptr<snd_mixer_t, MixerClose> mixer(raw);
    const QByteArray device = m_device.toUtf8();
    if (snd_mixer_attach(raw, device.constData()) < 0 || snd_mixer_selem_register(raw, nullptr, nullptr) < 0
        || snd_mixer_load(raw) < 0) {
        CPF_LOG(WARN, "AudioMixer") << "no mixer on sound device " << m_device;
        return 0;
    }
    snd_mixer_selem_id_t *rawId = nullptr;
    if (snd_mixer_selem_id_malloc(&rawId) < 0)
        return 0;
    const std::unique_ptr<snd_mixer_selem_id_t, IdFree> id(rawId);

    // Every control is looked up before the first is set.
    std::vector<snd_mixer_elem_t *> elements;
    elements.reserve(size_t(steps.size()));
    for (const Step &step : steps) {
        const QByteArray name = step.control.toUtf8();
        snd_mixer_selem_id_set_index(rawId, 0);
        snd_mixer_selem_id_set_name(rawId, name.constData());
        snd_mixer_elem_t *element = snd_mixer_find_selem(raw, rawId);
        if (!element)
            CPF_LOG(WARN, "AudioMixer") << "no control \"" << step.control << "\" on sound device " << m_device;
        elements.push_back(element);
    }
    int applied = 0;
    for (int i = 0; i < steps.size(); ++i) {
        if (!elements[size_t(i)])
            continue;
        set(elements[size_t(i)], steps.at(i).kind, steps.at(i).value);
        ++applied;
    }
    return applied;
}
