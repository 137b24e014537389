#pragma once

#include <QList>
#include <QString>

// The codec's gains and routes through ALSA's simple mixer. Each apply()
// opens the mixer of the device anew, looks every named control up, sets
// them in the given order and closes the mixer again, so that nothing is
// held open between two moves of a slider. A device that cannot be opened,
// or a control it does not have, skips that work with one log line: the
// test dialog must stay usable on a unit (or a desk) without the codec.
class AudioMixer
{
public:
    enum class Kind {
        PlaybackVolume, // every channel
        CaptureVolume, // every channel
        PlaybackSwitch, // channel 0
        CaptureSwitch, // channel 0
        EnumItem, // channel 0
    };
    struct Step {
        QString control; // simple element name, index 0
        Kind kind;
        int value; // raw step, item index, or 0/1 for a switch
    };

    explicit AudioMixer(const QString &device = QStringLiteral("default"));

    // How many steps reached a control.
    int apply(const QList<Step> &steps) const;

    QString device() const { return m_device; }

private:
    QString m_device;
};
