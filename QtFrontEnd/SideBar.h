#pragma once

#include <QList>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

class AlarmStatus;
class BaseStackedWidget;
class BatteryWidget;
class ColorScaleWidget;
class ElidedLabel;
class GrayScaleWidget;
class QLabel;
class QProgressBar;
class QTimer;
class Workflows;

// The status column at the right edge of the screen: scan mode, probe,
// transmit frequencies, scan direction, depth, exam type, gains, frame number
// and playback, play mode with the recording timer, frame rates, the
// workflows' side panels, the alarm icons, the grey and colour scales, the
// user name, the USB, Bluetooth and WiFi buttons and the battery gauge. The
// scan values follow their settings.
//
// It also runs video recording: it starts and stops recordings at the
// control manager, counts the time, enforces the length limits and the
// free-space check, opens the save dialog when a recording ends and restarts
// split recordings (AutoRecordingRestart).
class SideBar : public QWidget
{
    Q_OBJECT

public:
    enum PlayMode : int { LIVE = 0, FROZEN = 1, RECORDING = 2, REVIEW = 3, FROZEN_HELD = 4 };
    Q_ENUM(PlayMode)

    // The single side bar; the first call makes it with parent.
    static SideBar *Instance(QWidget *parent = nullptr);
    ~SideBar() override;

    SideBar::PlayMode playMode() const { return m_playMode; }
    BatteryWidget *getBattery() const { return m_battery; }
    void setLtcAlarm(bool on);
    void setTempAlarm(bool on);
    void setFanAlarm(bool on);
    void addWorkflows(Workflows *workflows);

    bool eventFilter(QObject *watched, QEvent *event) override;

    // The recording state, for the ones who show or test it.
    bool isRecording() const;
    int timeCounter() const { return m_timeCounter; }
    int recordLength() const { return m_recordLength; }
    int splitLength() const { return m_splitLength; }
    int maximumLength() const { return m_maximumLength; }
    bool autoRestart() const { return m_autoRestart; }

public Q_SLOTS:
    void setProbe(QString probe);
    void setFrequencyIndex(int index);
    void setPWDFrequencyIndex(int index);
    void setCFMFrequencyIndex(int index);
    void setFrequencyOptions(QString options);
    void setPWDFrequencyOptions(QString options);
    void setCFMFrequencyOptions(QString options);
    void setExamTypeIndex(int index);
    void setExamTypeOptions(QString options);
    void setDepthIndex(int index);
    void setDepthOptions(QString options);
    void setDepthUnit(QString unit);
    void setSBFreezeFromSlot(int frozen);
    void setPlayMode(SideBar::PlayMode mode);
    void startRecording(int maxSeconds);
    void startRecording();
    void stopRecording();
    // Stops the running recording without saving it: its clip is not
    // kept (its exam ended). False when nothing was recording.
    bool discardRecording();
    void setGainModeAuto(int automatic);
    void setFrameNumber(QString frame);
    void updateFreqString();
    void updatePWDFreqString();
    void updateCFMFreqString();
    void updateDepthString();
    void setPlaybackPercentage(int percent);
    void setUsername(const QString &name);
    void setMode(QString mode);
    void newScanDir(int direction);
    void recordTick();
    void setRecordLength(QString text);
    void setSplitLength(QString text);

private Q_SLOTS:
    void setGain(int gain);
    void setNearGain(int gain);
    void setFarGain(int gain);
    void setDopplerCfmFlow(int gain);
    void setDopplerCpdFlow(int gain);
    void setDopplerPwdFlow(int gain);
    void setFrameRate(int rate);
    void setCurrentWorkflow(const int &id);
    void updateIlcFrameRate(QString rate);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    explicit SideBar(QWidget *parent);

    // A transmit frequency: its label, option texts and index.
    struct Frequency {
        QLabel *label = nullptr;
        QStringList options;
        int index = 0;
    };
    // A gain label and the value it shows.
    struct Gain {
        QLabel *label = nullptr;
        int last = 0;
        const char *pattern = nullptr;
    };
    enum GainKind { GAIN, NEAR_GAIN, FAR_GAIN, CFM_FLOW, CPD_FLOW, PWD_FLOW, GAIN_KINDS };

    ElidedLabel *label(const QString &text, const char *name);
    void showGain(GainKind kind, int value);
    static void setFrequencyOptions(Frequency &frequency, const QString &options);
    static void showFrequency(Frequency &frequency);

    static SideBar *s_instance;

    QLabel *m_mode = nullptr;
    QLabel *m_probe = nullptr;
    Frequency m_bFrequency;
    Frequency m_pwFrequency;
    Frequency m_colourFrequency;
    QLabel *m_direction = nullptr;
    QLabel *m_depth = nullptr;
    QLabel *m_examType = nullptr;
    int m_examTypeFontSize = 0;
    QLabel *m_ilcFrameRate = nullptr;
    QStringList m_examTypes;
    QList<int> m_depthOptions;
    int m_depthIndex = 0;
    QLabel *m_auto = nullptr;
    Gain m_gains[GAIN_KINDS];
    QLabel *m_freezeMarker = nullptr;
    QLabel *m_frameNumber = nullptr;
    QLabel *m_frameRate = nullptr;
    QProgressBar *m_playback = nullptr;
    QLabel *m_playModeLabel = nullptr;
    QLabel *m_userName = nullptr;
    BaseStackedWidget *m_workflowStack = nullptr;
    // Page id + 1 holds an empty stand-in until workflow id is first made
    // current; then its panel (made then) takes the stand-in's place.
    QPointer<Workflows> m_workflows;
    QSet<int> m_placedPanels;
    AlarmStatus *m_fanAlarm = nullptr;
    AlarmStatus *m_ltcAlarm = nullptr;
    AlarmStatus *m_tempAlarm = nullptr;
    QWidget *m_scales = nullptr;
    GrayScaleWidget *m_grayScale = nullptr;
    ColorScaleWidget *m_colorScale = nullptr;
    BatteryWidget *m_battery = nullptr;
    QString m_distanceUnits;
    QTimer *m_recordTimer = nullptr;
    int m_timeCounter = 0;
    int m_recordLength = 0;
    int m_splitLength = -1;
    int m_maximumLength = 0;
    bool m_autoRestart = false;
    bool m_freezeHold = false;
    int m_lastFrameRate = -1;
    PlayMode m_playMode = LIVE;
};
