/*
 * Drives the codec in two ways: sliders and choices send named mixer steps through mix(), while
 * the buttons ask the control manager to record and play files. The constructor first sends a
 * fixed set of routes and gains, then lets the sliders put their own first values over some of
 * them, and adds the choices and buttons last. No flag tells whether a button's recording or
 * playback was started: the button's text is the state, and the handlers compare it to decide
 * between start and stop.
 */
#include "AudioTestDialog.h"

#include "ButtonField.h"
#include "Ctl_MgrIf.h"
#include "EnumField.h"
#include "SliderField.h"
#include "audio/AudioMixer.h"

#include <QPushButton>

namespace {

using Kind = AudioMixer::Kind;

// These texts are compared as well as shown: a button's text must be set from these constants, or
// its handler takes the wrong branch.
const QString kStartRecording = QStringLiteral("Start Recording");
const QString kStopRecording = QStringLiteral("Stop Recording");
const QString kStartPlayback = QStringLiteral("Start Playback");
const QString kPlaying = QStringLiteral("Playing (click to stop)");
const QString kTest = QStringLiteral("Start Long Test File Playback (14100)");
const QString kQuality = QStringLiteral("Start Long Test File Playback (48000)");
const QString kHeadphone = QStringLiteral("Headphone");
const QString kPassthru = QStringLiteral("Passthru");
// The recording is written to this path and "Start Playback" reads the same one.
constexpr const char kRecording[] = "/tmp/audiofile";
constexpr const char kTestFile[] = "/usr/local/veltrin/sounds/audiobook_14100.wav";
constexpr const char kQualityFile[] = "/usr/local/veltrin/sounds/audiobook_48000.wav";

Ctl_MgrIf *controlManager()
{
    return Ctl_MgrIf::Instance(CPF_LOOPBACK_HOST);
}

// Steps that belong together go in one list, through a mixer object that lives for this call only.
void mix(const QList<AudioMixer::Step> &steps)
{
    AudioMixer().apply(steps);
}

// The member pointer lets the table name each slider's handler, so one loop can build and connect
// them all.
struct SliderRow {
    const char *label;
    int minimum;
    int maximum;
    int initial;
    void (AudioTestDialog::*slot)(int);
};

// Each slider's first value goes through its slot, so it reaches the mixer.
const SliderRow kSliders[] = {
    {"Speaker Attenuation", 0, 127, 127, &AudioTestDialog::newAttenuation},
    {"Speaker Driver", 0, 3, 3, &AudioTestDialog::newSpkDriver},
    {"Mic PGA", 0, 127, 114, &AudioTestDialog::newMicGain},
    {"ADC Gain (-12 - 20db)", 0, 40, 0, &AudioTestDialog::newADCGain},
    {"Mic (0,10,20,40Ohm)", 0, 3, 2, &AudioTestDialog::newMic},
    {"ADC Fine Gain", 0, 4, 0, &AudioTestDialog::newADCFineGain},
    {"DAC Gain", 0, 50, 0, &AudioTestDialog::newDACFineGain},
};

} // namespace

AudioTestDialog::AudioTestDialog() : SmartDialog(QStringLiteral("Audio Testing"), DialogField::OPAQUE, false, true)
{
    // Some of these gains hold only until the sliders below send their first values: "Mic PGA"
    // goes from 0 to 114 and "ADC" from 127 to 0. The routes stay until a choice or the microphone
    // level is changed.
    mix({
        {QStringLiteral("Speaker Analog"), Kind::PlaybackVolume, 100},
        {QStringLiteral("Speaker Driver"), Kind::PlaybackVolume, 3},
        {QStringLiteral("Mic PGA"), Kind::CaptureVolume, 0},
        {QStringLiteral("Output Left From Left DAC"), Kind::PlaybackSwitch, 1},
        {QStringLiteral("Output Left From MIC1RP"), Kind::PlaybackSwitch, 0},
        {QStringLiteral("MIC1LM P-Terminal"), Kind::EnumItem, 3},
        {QStringLiteral("MIC1RP P-Terminal"), Kind::EnumItem, 0},
        {QStringLiteral("ADC"), Kind::CaptureSwitch, 1},
        {QStringLiteral("ADC"), Kind::CaptureVolume, 127},
        {QStringLiteral("ADC Fine"), Kind::CaptureVolume, 4},
    });

    for (const SliderRow &row : kSliders) {
        auto *slider = new SliderField(QString::fromLatin1(row.label), QString(), row.minimum, row.maximum, 1);
        // Connected before newValue() is called, or the first value would not reach the slot. The
        // range and the first value both come from the table row.
        connect(slider, &SliderField::valueChanged, this, row.slot);
        if (SliderField *added = AddField(slider))
            added->newValue(row.initial);
    }

    // Connected only once added: the first option the row starts on is not
    // sent to the mixer, which keeps the routes set above.
    auto *passthru = AddField(new EnumField(Cfg_Settings::INVALID,
        QStringLiteral("Passthru Enabled: (non functional on rev2)"), {QStringLiteral("Playback/Capture"), kPassthru}));
    if (passthru)
        connect(passthru, &EnumField::valueChanged, this, &AudioTestDialog::passthruEnabled);
    // This row is made after the sliders, so m_micEnabled is still null while they send their
    // first values; newMic relies on that test.
    m_micEnabled = AddField(new EnumField(
        Cfg_Settings::INVALID, QStringLiteral("Mic Enabled: "), {QStringLiteral("Internal"), kHeadphone}));
    if (m_micEnabled)
        connect(m_micEnabled, &EnumField::valueChanged, this, &AudioTestDialog::micEnabled);

    m_record = addButton(kStartRecording, &AudioTestDialog::startRecord);
    m_playback = addButton(kStartPlayback, &AudioTestDialog::startPlayback);
    m_test = addButton(kTest, &AudioTestDialog::startTestPlayback);
    m_quality = addButton(kQuality, &AudioTestDialog::startTestPlaybackQuality);
}

AudioTestDialog::~AudioTestDialog()
{
    // The button reads "Stop Recording" only while a recording started here has not been stopped
    // here. The row may be null or without buttons if it could not be added, so both are tested
    // first.
    if (m_record && !m_record->buttons().isEmpty() && m_record->buttons().constFirst()->text() == kStopRecording)
        controlManager()->stopAudioRecording();
}

ButtonField *AudioTestDialog::addButton(const QString &text, void (AudioTestDialog::*slot)())
{
    // The click is connected only if the row was added and has its button, so the handlers can
    // take the first button without testing: they run from that button's click.
    auto *row = AddField(new ButtonField({text}, false));
    if (row && !row->buttons().isEmpty())
        connect(row->buttons().constFirst(), &QPushButton::clicked, this, slot);
    return row;
}

void AudioTestDialog::newAttenuation(int value)
{
    mix({{QStringLiteral("Speaker Analog"), Kind::PlaybackVolume, value}});
}

void AudioTestDialog::newSpkDriver(int value)
{
    // The starting steps set this control's volume but not its switch, so the switch is turned on
    // here along with each new volume.
    mix({{QStringLiteral("Speaker Driver"), Kind::PlaybackSwitch, 1},
        {QStringLiteral("Speaker Driver"), Kind::PlaybackVolume, value}});
}

void AudioTestDialog::newMicGain(int value)
{
    mix({{QStringLiteral("Mic PGA"), Kind::CaptureVolume, value}});
}

void AudioTestDialog::newADCGain(int value)
{
    // The capture switch is sent again with each value, so that the gain applies to a converter
    // that is on.
    mix({{QStringLiteral("ADC"), Kind::CaptureSwitch, 1}, {QStringLiteral("ADC"), Kind::CaptureVolume, value}});
}

void AudioTestDialog::newADCFineGain(int value)
{
    mix({{QStringLiteral("ADC Fine"), Kind::CaptureVolume, value}});
}

void AudioTestDialog::newDACFineGain(int value)
{
    mix({{QStringLiteral("DAC"), Kind::PlaybackVolume, value}});
}

void AudioTestDialog::newMic(int value)
{
    // Stored before the routes are sent, because micEnabled reads it. While the microphone row
    // does not exist yet, the level is only kept, and the next choice or slider move uses it.
    m_micLevel = value;
    if (m_micEnabled)
        micEnabled(m_micEnabled->value());
}

void AudioTestDialog::micEnabled(QString choice)
{
    // One terminal gets the level and the other gets 0. At level 2, "Headphone" sets MIC1LM to 0
    // and MIC1RP to 2; any other choice sets MIC1LM to 2 and MIC1RP to 0.
    const bool headphone = choice == kHeadphone;
    mix({{QStringLiteral("MIC1LM P-Terminal"), Kind::EnumItem, headphone ? 0 : m_micLevel},
        {QStringLiteral("MIC1RP P-Terminal"), Kind::EnumItem, headphone ? m_micLevel : 0}});
}

void AudioTestDialog::passthruEnabled(QString choice)
{
    // The two switches are always set as opposites, so the left output ends up fed by either the
    // DAC or the microphone input, not by both.
    const bool passthru = choice == kPassthru;
    mix({{QStringLiteral("Output Left From Left DAC"), Kind::PlaybackSwitch, passthru ? 0 : 1},
        {QStringLiteral("Output Left From MIC1RP"), Kind::PlaybackSwitch, passthru ? 1 : 0}});
}

void AudioTestDialog::startRecord()
{
    QPushButton *button = m_record->buttons().constFirst();
    // The text is changed in the same step as the request, so the next click takes the other
    // branch and the destructor can tell that a recording is open.
    if (button->text() == kStartRecording) {
        button->setText(kStopRecording);
        controlManager()->startAudioRecording(kRecording, 0);
    } else {
        button->setText(kStartRecording);
        controlManager()->stopAudioRecording();
    }
}

// The idle text does two jobs: finding it on the button means nothing was started from there, and
// it is what a second click puts back. Each row passes its own text, so the three playback buttons
// share this code but keep separate states. The stop request names no file, unlike the start.
void AudioTestDialog::togglePlayback(ButtonField *row, const QString &idle, const char *path)
{
    QPushButton *button = row->buttons().constFirst();
    if (button->text() == idle) {
        button->setText(kPlaying);
        controlManager()->startAudioPlayback(path, false);
    } else {
        button->setText(idle);
        controlManager()->stopAudioPlayback();
    }
}

void AudioTestDialog::startPlayback()
{
    togglePlayback(m_playback, kStartPlayback, kRecording);
}

void AudioTestDialog::playbackComplete(int, QProcess::ExitStatus)
{
}

void AudioTestDialog::startTestPlayback()
{
    togglePlayback(m_test, kTest, kTestFile);
}

void AudioTestDialog::startTestPlaybackQuality()
{
    togglePlayback(m_quality, kQuality, kQualityFile);
}
