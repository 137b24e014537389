// The audio test dialog against the stand-in codec (an ALSA control plugin
// that records every write) and the control-manager stand-in's recording and
// playback: the mixer sequence on opening, the routes, the toggle buttons,
// the recording a closed dialog must not leave running, and a desk without
// any ALSA device.
#include "Catchup.h"
#include "FrontEndTest.h"
#include "MainWindowStart.h"
#include "RequestLog.h"

#include "AudioTestDialog.h"
#include "ButtonBar.h"
#include "ButtonField.h"
#include "Ctl_MsgLayouts.h"
#include "DeviceRoot.h"
#include "EnumField.h"
#include "SliderField.h"
#include "mainwindow.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPushButton>
#include <QTest>

using T = Ctl_MsgTypes;
namespace A = Ctl_Args;

namespace {

// A codec state unlike anything the dialog sets, so that every write of the
// dialog shows in the record.
const QByteArray kUnlikeState = "Speaker Analog Playback Volume=1\n"
                                "Speaker Driver Playback Switch=0\n"
                                "Speaker Driver Playback Volume=1\n"
                                "Mic PGA Capture Volume=1\n"
                                "Output Left From Left DAC Playback Switch=0\n"
                                "Output Left From MIC1RP Playback Switch=1\n"
                                "MIC1LM P-Terminal=1\n"
                                "MIC1RP P-Terminal=1\n"
                                "ADC Capture Switch=0\n"
                                "ADC Capture Volume=1\n"
                                "ADC Fine Capture Volume=1\n"
                                "DAC Playback Volume=1\n";

} // namespace

// One simulated unit and one main window serve the whole run, while the codec record and the
// request log are reset before each test. The tests judge the dialog from two sides: the record
// file shows what its mixer wrote, the control manager's messages show what it asked for.
class TestAudioTest : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    MainWindow *m_window = nullptr;
    // Path of the working ALSA configuration, kept so that init() can restore it after
    // worksWithoutASoundDevice() has pointed the variable elsewhere.
    QByteArray m_config;

    sim::ControlManagerSim &cm() { return m_unit.controlManager(); }
    QString recordPath() { return cm().audio().mixerRecordPath(); }
    // One "control=value" line per write, oldest first, including the lines setState() put there.
    // A file that cannot be opened gives an empty list, the same answer as a record without
    // writes.
    QStringList record()
    {
        QFile file(recordPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The writes that changed a control, after the state set before: the
    // simple mixer writes a switch and a volume of one element together.
    QStringList changes()
    {
        // Replays the record from its start, holding the latest value of each control.
        QHash<QString, QString> state;
        QStringList changed;
        const QStringList lines = record();
        for (int i = 0; i < lines.size(); ++i) {
            const QString control = lines.at(i).section(QLatin1Char('='), 0, 0);
            const QString value = lines.at(i).section(QLatin1Char('='), 1);
            // The 12 lines of kUnlikeState only fill the map. From index 12 on, a line counts if
            // its value differs from the control's previous one: after a seeded 1, the writes 127,
            // 127, 0 give two changes, 127 and 0. This needs the record to begin with exactly the
            // lines init() set.
            if (i >= kUnlikeState.count('\n') && state.value(control) != value)
                changed << lines.at(i);
            state.insert(control, value);
        }
        return changed;
    }
    // The codec's value of a control as a fresh mixer open would read it.
    int codecValue(const QString &control)
    {
        // The last matching line wins, since a later write replaces an earlier one. -1 is left
        // when the control is not in the record, a value no test here expects.
        int value = -1;
        for (const QString &line : record()) {
            if (line.section(QLatin1Char('='), 0, 0) == control)
                value = line.section(QLatin1Char('='), 1).toInt();
        }
        return value;
    }
    // Truncating makes the seeded lines the first ones of the record, which changes() relies on.
    // The file is flushed and closed when it goes out of scope, so the lines are on disk before a
    // dialog opens.
    void setState(const QByteArray &state)
    {
        QFile file(recordPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(state);
    }
    // A dialog that was not installed is deleted here and null is returned, so callers check the
    // pointer first. An installed one is removed by cleanup() through the ButtonBar.
    AudioTestDialog *open()
    {
        auto *dialog = new AudioTestDialog;
        if (!dialog->Install(-1, true)) {
            delete dialog;
            return nullptr;
        }
        return dialog;
    }
    // The row must have a button: constFirst() on an empty list is undefined.
    static QPushButton *button(ButtonField *row) { return row->buttons().constFirst(); }
    QStringList audioRequestTexts()
    {
        m_unit.sync();
        using namespace RequestLog;
        // Makes the formatter for a start request: path "/tmp/audiofile" with argument 0 becomes
        // "record /tmp/audiofile 0". The inner lambda copies the pointer, which stays valid after
        // this call because it points to a string literal.
        const auto start = [](const char *what) {
            return [what](const Ctl_Msg &message) {
                const A::Path path = A::decode<A::Path>(message);
                return QStringLiteral("%1 %2 %3")
                    .arg(QString::fromLatin1(what), QString::fromUtf8(path.path))
                    .arg(path.argument);
            };
        };
        return read(cm().received(),
            {{T::CTL_MSG_START_AUDIO_RECORDING, start("record")}, {T::CTL_MSG_START_AUDIO_PLAYBACK, start("play")},
                {T::CTL_MSG_STOP_AUDIO_RECORDING, fixed(QStringLiteral("stop recording"))},
                {T::CTL_MSG_STOP_AUDIO_PLAYBACK, fixed(QStringLiteral("stop playback"))}});
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        QVERIFY(cm().audio().install());
        m_config = cm().audio().configPath().toUtf8();
        // ALSA looks at this variable when it loads its configuration, so it is set before the
        // main window or a dialog can open a mixer.
        qputenv("ALSA_CONFIG_PATH", m_config);
        m_window = startMainWindow();
        QVERIFY(m_window);
    }

    void init()
    {
        qputenv("ALSA_CONFIG_PATH", m_config);
        setState(kUnlikeState);
        // Requests sent while the previous test's dialog was being removed must not count for the
        // next test.
        m_unit.clearReceived();
    }

    void cleanup()
    {
        ButtonBar::Instance()->DeleteHandlers<AudioTestDialog>();
        drainDeletes();
        cm().audio().stopAll();
    }

    // The defaults in their order, then each slider's first value through
    // its slot; the option rows send nothing, so the microphone route keeps
    // its default 3 although the slider shows 2.
    void openingSetsDefaultsThenSliderValues()
    {
        QVERIFY(open());
        // Ten defaults, then six writes from the sliders, compared in order. A control can appear
        // in both parts: ADC Capture Volume goes from the seeded 1 to 127 and then to 0. Speaker
        // Driver Playback Volume appears once, as its 3 does not change again.
        QCOMPARE(changes(),
            (QStringList{"Speaker Analog Playback Volume=100", "Speaker Driver Playback Volume=3",
                "Mic PGA Capture Volume=0", "Output Left From Left DAC Playback Switch=1",
                "Output Left From MIC1RP Playback Switch=0", "MIC1LM P-Terminal=3", "MIC1RP P-Terminal=0",
                "ADC Capture Switch=1", "ADC Capture Volume=127", "ADC Fine Capture Volume=4",
                "Speaker Analog Playback Volume=127", "Speaker Driver Playback Switch=1",
                "Mic PGA Capture Volume=114", "ADC Capture Volume=0", "ADC Fine Capture Volume=0",
                "DAC Playback Volume=0"}));
        QVERIFY(audioRequestTexts().isEmpty());
        QVERIFY(savePicture(screenPicture(m_window), QStringLiteral(SCREENS_DIR), QStringLiteral("audiotest")));
    }

    // left and right are the values expected in MIC1LM and MIC1RP: the chosen input takes the
    // slider's 1, the other one is set to 0.
    void microphoneLevelFollowsTheChosenInput_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("right");
        QTest::newRow("headphone") << QStringLiteral("Headphone") << 0 << 1;
        QTest::newRow("internal") << QStringLiteral("Internal") << 1 << 0;
    }
    void microphoneLevelFollowsTheChosenInput()
    {
        QFETCH(QString, input);
        QFETCH(int, left);
        QFETCH(int, right);
        AudioTestDialog *dialog = open();
        QVERIFY(dialog);
        // Off the first option and back, so that either choice is a change.
        dialog->micRow()->setValue(input == QLatin1String("Internal") ? QStringLiteral("Headphone")
                                                                        : QStringLiteral("Internal"));
        dialog->micRow()->setValue(input);
        auto *mic = qobject_cast<SliderField *>(dialog->field(QStringLiteral("Mic (0,10,20,40Ohm)")));
        QVERIFY(mic);
        mic->setValue(QStringLiteral("1"));
        // Opening leaves MIC1LM at 3 and MIC1RP at 0, so "Headphone" has to change both terminals,
        // not just the chosen one.
        QCOMPARE(codecValue(QStringLiteral("MIC1LM P-Terminal")), left);
        QCOMPARE(codecValue(QStringLiteral("MIC1RP P-Terminal")), right);
    }

    void passthruSwapsTheOutputSource()
    {
        AudioTestDialog *dialog = open();
        QVERIFY(dialog);
        auto *passthru = qobject_cast<EnumField *>(dialog->field(QStringLiteral("Passthru Enabled: (non functional on rev2)")));
        QVERIFY(passthru);
        // Opening already selects the DAC, so passthru is chosen first; only then does going back
        // to "Playback/Capture" have to change anything.
        passthru->setValue(QStringLiteral("Passthru"));
        QCOMPARE(codecValue(QStringLiteral("Output Left From Left DAC Playback Switch")), 0);
        QCOMPARE(codecValue(QStringLiteral("Output Left From MIC1RP Playback Switch")), 1);
        passthru->setValue(QStringLiteral("Playback/Capture"));
        QCOMPARE(codecValue(QStringLiteral("Output Left From Left DAC Playback Switch")), 1);
        QCOMPARE(codecValue(QStringLiteral("Output Left From MIC1RP Playback Switch")), 0);
    }

    // Each button toggles on its own text; one stop serves every playback.
    void buttonsToggleRecordingAndPlayback()
    {
        AudioTestDialog *dialog = open();
        QVERIFY(dialog);
        button(dialog->recordButton())->click();
        QCOMPARE(button(dialog->recordButton())->text(), QStringLiteral("Stop Recording"));
        QVERIFY(cm().audio().recording());
        // The stand-in's recording is a real file under the device root.
        QTRY_VERIFY(QFileInfo(DeviceRoot::path(QStringLiteral("/tmp/audiofile"))).size() > 44);
        button(dialog->recordButton())->click();
        QCOMPARE(button(dialog->recordButton())->text(), QStringLiteral("Start Recording"));
        QVERIFY(!cm().audio().recording());
        QFile recorded(DeviceRoot::path(QStringLiteral("/tmp/audiofile")));
        QVERIFY2(recorded.open(QIODevice::ReadOnly), qPrintable(recorded.fileName()));
        // "RIFF" is how a WAV file begins. With a size above 44 bytes, the length of the usual
        // header, it shows that samples were written too.
        QCOMPARE(recorded.read(4), QByteArray("RIFF"));

        button(dialog->playbackButton())->click();
        QCOMPARE(button(dialog->playbackButton())->text(), QStringLiteral("Playing (click to stop)"));
        // The three playback buttons are not tied to each other: the long test files start while
        // the first button still reads "Playing (click to stop)".
        button(dialog->testButton())->click();
        button(dialog->qualityButton())->click();
        button(dialog->testButton())->click();
        QCOMPARE(button(dialog->testButton())->text(), QStringLiteral("Start Long Test File Playback (14100)"));
        button(dialog->qualityButton())->click();
        QCOMPARE(button(dialog->qualityButton())->text(), QStringLiteral("Start Long Test File Playback (48000)"));
        // The second clicks on the test and quality buttons send one stop each, although the later
        // playback had taken over. The playback button is clicked only once, hence two stops for
        // three starts.
        QCOMPARE(audioRequestTexts(),
            (QStringList{"record /tmp/audiofile 0", "stop recording", "play /tmp/audiofile 0",
                "play /usr/local/veltrin/sounds/audiobook_14100.wav 0",
                "play /usr/local/veltrin/sounds/audiobook_48000.wav 0", "stop playback", "stop playback"}));
    }

    // The idle row checks that closing sends no stop when this dialog has started no recording.
    void closingStopsARecordingItStarted_data()
    {
        QTest::addColumn<bool>("recordingWhenClosed");
        QTest::newRow("recording") << true;
        QTest::newRow("idle") << false;
    }
    void closingStopsARecordingItStarted()
    {
        QFETCH(bool, recordingWhenClosed);
        AudioTestDialog *dialog = open();
        QVERIFY(dialog);
        if (recordingWhenClosed)
            button(dialog->recordButton())->click();
        QVERIFY(dialog->close(true));
        drainDeletes();
        QVERIFY(!ButtonBar::Instance()->Find<AudioTestDialog>());
        const QStringList expected = recordingWhenClosed
            ? QStringList{"record /tmp/audiofile 0", "stop recording"}
            : QStringList{};
        QCOMPARE(audioRequestTexts(), expected);
        QVERIFY(!cm().audio().recording());
    }

    // No "default" control anywhere: the dialog opens all the same and its
    // buttons still reach the control manager.
    void worksWithoutASoundDevice()
    {
        const QString empty = DeviceRoot::path(QStringLiteral("/etc/asound-none.conf"));
        QFile file(empty);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("# no devices\n");
        // Closed now rather than at the end of the scope, so that the text is on disk before ALSA
        // reads the file.
        file.close();
        qputenv("ALSA_CONFIG_PATH", empty.toUtf8());
        AudioTestDialog *dialog = open();
        QVERIFY(dialog);
        QCOMPARE(dialog->fieldCount(), 13);
        // Still just the 12 seeded lines: no write reached the codec.
        QCOMPARE(record().size(), int(kUnlikeState.count('\n')));
        button(dialog->playbackButton())->click();
        QCOMPARE(audioRequestTexts(), QStringList{"play /tmp/audiofile 0"});
    }
};

// The dialogs are widgets and need the QApplication this macro creates; the guiless variant would
// provide only a QCoreApplication.
QTEST_MAIN(TestAudioTest)
#include "tst_audiotest.moc"
