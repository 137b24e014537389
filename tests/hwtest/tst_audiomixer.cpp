// The mixer opens libasound only when it is first used. A libasound without
// the mixer's functions (found first through LD_LIBRARY_PATH, set by the
// test's entry) is no mixer: nothing is applied and the line of a mixer that
// cannot be opened is logged, on every call, as on a unit without the codec.

#include "audio/AudioMixer.h"

#include "StdoutCapture.h"

#include <QTest>

class AudioMixerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unusableLibasoundAppliesNothing()
    {
        const QList<AudioMixer::Step> steps = {
            {QStringLiteral("Master"), AudioMixer::Kind::PlaybackVolume, 10},
            {QStringLiteral("Capture"), AudioMixer::Kind::CaptureSwitch, 1},
        };
        int first = -1;
        int second = -1;
        QByteArray log;
        {
            StdoutCapture capture;
            first = AudioMixer().apply(steps);
            second = AudioMixer(QStringLiteral("hw:0")).apply(steps);
            log = capture.text();
        }
        QCOMPARE(first, 0);
        QCOMPARE(second, 0);
        const QStringList lines = sourceLogLines(log, QStringLiteral("AudioMixer"), false);
        QVERIFY2(lines.count(QStringLiteral("WARN: no mixer could be opened")) == 2, log.constData());
    }
};

QTEST_GUILESS_MAIN(AudioMixerTest)
#include "tst_audiomixer.moc"
