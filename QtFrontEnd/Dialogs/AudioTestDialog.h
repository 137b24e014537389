#pragma once

#include "SmartDialog.h"

#include <QProcess>

class ButtonField;
class EnumField;

// The codec's mixer, recording and playback checks: sliders and choices set
// the codec's gains and routes straight through the mixer, the buttons have
// the control manager record the microphone, play the recording back and
// play two long test recordings. Nothing is kept in settings; the mixer
// keeps what was set last.
class AudioTestDialog : public SmartDialog
{
    Q_OBJECT

public:
    AudioTestDialog();
    // Stops a recording this dialog started: left running it would fill
    // "/tmp", which is memory on many units, until the unit fails.
    ~AudioTestDialog() override;

    ButtonField *recordButton() const { return m_record; }
    ButtonField *playbackButton() const { return m_playback; }
    ButtonField *testButton() const { return m_test; }
    ButtonField *qualityButton() const { return m_quality; }
    EnumField *micRow() const { return m_micEnabled; }

    // A service or test screen: it works on no exam.
    Closing closesWithExam() const override { return Closing::Stays; }

public Q_SLOTS:
    void newAttenuation(int value);
    void newSpkDriver(int value);
    void newMicGain(int value);
    void newADCGain(int value);
    void newADCFineGain(int value);
    void newDACFineGain(int value);
    void newMic(int value);
    void passthruEnabled(QString choice);
    void micEnabled(QString choice);
    void startRecord();
    void startPlayback();
    void playbackComplete(int exitCode, QProcess::ExitStatus status);
    void startTestPlayback();
    void startTestPlaybackQuality();

private:
    ButtonField *addButton(const QString &text, void (AudioTestDialog::*slot)());
    void togglePlayback(ButtonField *row, const QString &idle, const char *path);

    ButtonField *m_record = nullptr;
    ButtonField *m_playback = nullptr;
    ButtonField *m_test = nullptr;
    ButtonField *m_quality = nullptr;
    int m_micLevel = 0;
    EnumField *m_micEnabled = nullptr;
};
