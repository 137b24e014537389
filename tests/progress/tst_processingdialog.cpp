// The progress dialog on a started main window, in this process on the
// offscreen platform, against the control-manager stand-in: its three modes,
// how each ends (its own tick, its creator, the home key), the confirmation
// sound every end sends to the control manager, the key filter that leaves
// only the home key, and pictures of the modes. Ticks are driven by hand
// (the timer is stopped once its interval is checked), so nothing waits for
// real time.

#include "Catchup.h"
#include "FrontEndTest.h"
#include "ShellDialogTest.h"

#include "ButtonBar.h"
#include "HomeMenu.h"
#include "KeyContainer.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "ProcessingDialog.h"
#include "ProgressField.h"
#include "Settings.h"
#include "Veltrin.h"
#include "VeltrinApplication.h"
#include "VideoPane.h"
#include "mainwindow.h"

#include <QDir>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QTest>
#include <QThread>
#include <QTimer>

namespace {
using S = Cfg_Settings;
using K = KeyContainer;

enum Mode { TimeOut, Processing, Poll, Range };
enum End { OwnTick, CreatorDeletes, CreatorCloses, HomeKey };

// The poll function's script: the percentage it writes at each call (none
// left: it writes nothing), the status it returns, and what it was handed.
struct PollScript {
    QList<int> percents;
    Cpf_Status status = CPF_OK;
    QList<int> handed;
};
PollScript s_poll;

Cpf_Status scriptedPoll(int &percent)
{
    s_poll.handed << percent;
    if (!s_poll.percents.isEmpty())
        percent = s_poll.percents.takeFirst();
    return s_poll.status;
}

// The key events of widgets that got past every application filter
// installed after this one (the last installed sees events first).
class KeyRecorder : public QObject
{
public:
    struct Key {
        QEvent::Type type;
        int key;
        bool operator==(const Key &) const = default;
    };
    QList<Key> keys;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && watched->isWidgetType())
            keys << Key{event->type(), static_cast<QKeyEvent *>(event)->key()};
        return false;
    }
};

ProcessingDialog *make(
    Mode mode, int length, const QString &errorText = QString(), bool bottom = false, int minimum = 0)
{
    switch (mode) {
    case TimeOut: return new ProcessingDialog("Scanning for Remotes ...", unsigned(length), nullptr, bottom, errorText);
    case Processing: return new ProcessingDialog(unsigned(length), bottom);
    case Poll: return new ProcessingDialog("Saving Image file ...", unsigned(length), &scriptedPoll, bottom, errorText);
    case Range: return new ProcessingDialog(unsigned(minimum), unsigned(length), "Moving files...", bottom);
    }
    return nullptr;
}

QProgressBar *progressBar(ProcessingDialog *dialog)
{
    return dialog->progressField()->progressBar();
}

} // namespace

// A worker thread's progress reports.
class Worker : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    void progress(int value);
};

Q_DECLARE_METATYPE(Mode)
Q_DECLARE_METATYPE(End)

class TestProcessingDialog : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    MainWindow *m_window = nullptr;
    KeyRecorder m_recorder;

    // Installs dialog as its creator does, on top of the home menu, with the
    // timer stopped so that the test drives the ticks.
    bool install(ProcessingDialog *dialog)
    {
        if (QTimer *timer = dialog->timer())
            timer->stop();
        if (!dialog->Install(-1, true))
            return false;
        return QTest::qWaitFor([dialog] { return dialog->dialogWindow()->isActiveWindow(); });
    }

    int confirmSounds() { return int(m_unit.sounds().count(AUDIO_CONFIRM)); }

    static bool onStack(ProcessingDialog *dialog)
    {
        return dialog && bar()->FindAll<ProcessingDialog>().contains(dialog);
    }

    // Once the dialog has gone, keys reach the shell again.
    void checkKeysPassAgain()
    {
        QVERIFY(showActive(m_window));
        m_recorder.keys.clear();
        pressKey(Qt::Key_Launch0);
        QVERIFY(m_recorder.keys.contains(KeyRecorder::Key{QEvent::KeyPress, Qt::Key_Launch0}));
        QVERIFY(VeltrinApplication::audio() != AUDIO_ERROR);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        m_window = MainWindow::Instance();
        QVERIFY(m_window->start());
        // Full screen on the offscreen platform is its own 800 x 800 screen,
        // not the model's. (The platform's report of the window's first
        // state comes through the event loop: take it first.)
        QCoreApplication::processEvents();
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowFullScreen);
        m_window->setGeometry(0, 0, Veltrin::getScreenWidth(), Veltrin::getScreenHeight());
        qApp->installEventFilter(&m_recorder);
    }

    // The home menu alone on the stack, the main window active.
    void init()
    {
        bar()->DeleteAllMenuHandlers();
        bar()->setMode(ButtonBar::BUTTON_MODE);
        (new HomeMenu)->Install(-1, false);
        drainDeletes();
        QVERIFY(showActive(m_window));
        s_poll = PollScript();
        m_recorder.keys.clear();
        m_unit.clearReceived();
    }

    void cleanup()
    {
        bar()->DeleteAllMenuHandlers();
        drainDeletes();
    }

    void constructorsSetModeTitleTimerAndBar_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("interval"); // -1: no timer
        QTest::addColumn<int>("barMinimum");
        QTest::addColumn<int>("barMaximum");

        QTest::newRow("time-out: 50 ms steps over the length")
            << TimeOut << 15000 << 0 << "Scanning for Remotes ..." << 50 << 0 << 15000;
        QTest::newRow("processing: 50 ms steps over the length")
            << Processing << 250 << 0 << "Processing ..." << 50 << 0 << 250;
        QTest::newRow("poll: every length ms, 0 to 100")
            << Poll << 200 << 0 << "Saving Image file ..." << 200 << 0 << 100;
        QTest::newRow("range: no timer, at the minimum") << Range << 80 << 20 << "Moving files..." << -1 << 20 << 80;
    }

    void constructorsSetModeTitleTimerAndBar()
    {
        QFETCH(Mode, mode);
        QFETCH(int, length);
        QFETCH(int, minimum);
        QFETCH(QString, title);
        QFETCH(int, interval);
        QFETCH(int, barMinimum);
        QFETCH(int, barMaximum);

        QPointer<ProcessingDialog> dialog = make(mode, length, QString(), false, minimum);
        // The count starts before the creator installs the dialog.
        if (interval < 0) {
            QVERIFY(!dialog->timer());
        } else {
            QVERIFY(dialog->timer()->isActive());
            QCOMPARE(dialog->timer()->interval(), interval);
        }
        QCOMPARE(dialog->title(), title);
        QCOMPARE(dialog->dialogWindow()->windowModality(), Qt::WindowModal);
        QCOMPARE(dialog->fieldCount(), 1);
        QCOMPARE(dialog->field(0), static_cast<DialogField *>(dialog->progressField()));
        QCOMPARE(progressBar(dialog)->minimum(), barMinimum);
        QCOMPARE(progressBar(dialog)->maximum(), barMaximum);
        QCOMPARE(progressBar(dialog)->value(), barMinimum);

        QVERIFY(install(dialog));
        QCOMPARE(bar()->ActiveHandler(), static_cast<MenuButtonHandler *>(dialog.data()));
        QVERIFY(!dialog->dialogWindow()->isBottom());
        QVERIFY(m_unit.sounds().isEmpty());
    }

    void endsOnItsOwnTick_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("errorText");
        QTest::addColumn<QList<int>>("percents"); // written by the poll function, one per tick
        QTest::addColumn<int>("status"); // returned by the poll function
        QTest::addColumn<int>("ticks");
        QTest::addColumn<int>("closesAt"); // 0: stays open
        QTest::addColumn<int>("lastBar"); // the bar before the closing tick, or after the last

        const QList<int> none;
        QTest::newRow("2000 ms closes on the 40th tick with its error")
            << TimeOut << 2000 << "Failed to initialize Bluetooth" << none << 0 << 40 << 40 << 1950;
        QTest::newRow("Processing 2000 ms closes on the 40th tick silently")
            << Processing << 2000 << QString() << none << 0 << 40 << 40 << 1950;
        QTest::newRow("a time-out of 0 ends at the first tick with its error")
            << TimeOut << 0 << "No remotes found" << none << 0 << 1 << 1 << 0;
        QTest::newRow("49 ms ends at the first tick") << Processing << 49 << QString() << none << 0 << 1 << 1 << 0;
        QTest::newRow("50 ms ends at the first tick") << Processing << 50 << QString() << none << 0 << 1 << 1 << 0;
        QTest::newRow("51 ms takes a second tick") << Processing << 51 << QString() << none << 0 << 2 << 2 << 50;
        QTest::newRow("poll closes at the first 100")
            << Poll << 10 << QString() << QList<int>{5, 40, 100, 100} << int(CPF_OK) << 3 << 3 << 40;
        QTest::newRow("poll closes at 100 whatever its status")
            << Poll << 10 << QString() << QList<int>{30, 100} << int(CPF_COM_ERROR) << 2 << 2 << 30;
        QTest::newRow("poll closes above 100")
            << Poll << 10 << QString() << QList<int>{120} << int(CPF_OK) << 1 << 1 << 0;
        QTest::newRow("a failing poll below 100 keeps it open")
            << Poll << 10 << QString() << QList<int>{20, 20, 99, 99, 99} << int(CPF_COM_ERROR) << 5 << 0 << 99;
        QTest::newRow("a poll that writes nothing keeps the last percentage")
            << Poll << 10 << QString() << QList<int>{60} << int(CPF_OK) << 3 << 0 << 60;
        QTest::newRow("a polled end shows the error text whatever the poll said")
            << Poll << 10 << "Save timed out" << QList<int>{100} << int(CPF_OK) << 1 << 1 << 0;
        QTest::newRow("range never closes by a tick") << Range << 100 << QString() << none << 0 << 50 << 0 << 0;
    }

    void endsOnItsOwnTick()
    {
        QFETCH(Mode, mode);
        QFETCH(int, length);
        QFETCH(QString, errorText);
        QFETCH(QList<int>, percents);
        QFETCH(int, status);
        QFETCH(int, ticks);
        QFETCH(int, closesAt);
        QFETCH(int, lastBar);

        s_poll.percents = percents;
        s_poll.status = Cpf_Status(status);
        QPointer<ProcessingDialog> dialog = make(mode, length, errorText);
        QVERIFY(install(dialog));
        m_unit.clearReceived();

        for (int tick = 1; tick <= ticks; ++tick) {
            QVERIFY2(dialog, qPrintable(QStringLiteral("gone before tick %1").arg(tick)));
            if (tick == closesAt)
                QCOMPARE(progressBar(dialog)->value(), lastBar);
            dialog->Tick();
            drainDeletes();
            if (tick == closesAt)
                break;
            QVERIFY2(dialog, qPrintable(QStringLiteral("closed at tick %1").arg(tick)));
            QVERIFY(!findMessage(QStringLiteral("ERROR!")));
        }

        if (closesAt == 0) {
            QVERIFY(onStack(dialog));
            QCOMPARE(progressBar(dialog)->value(), lastBar);
            QVERIFY(m_unit.sounds().isEmpty());
        } else {
            QVERIFY(!dialog);
            QVERIFY(bar()->FindAll<ProcessingDialog>().isEmpty());
            QCOMPARE(messageText(QStringLiteral("ERROR!")), errorText);
            QCOMPARE(m_unit.sounds(), QList<int>{AUDIO_CONFIRM});
        }
        if (mode == Poll) {
            // Each poll is handed the percentage the one before wrote.
            QList<int> handed{0};
            for (int i = 0; i + 1 < s_poll.handed.size(); ++i)
                handed << (i < percents.size() ? percents.at(i) : handed.constLast());
            QCOMPARE(s_poll.handed, handed);
        }
    }

    void theTimerRunsFromConstruction_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<int>("length");
        QTest::newRow("time-out") << Processing << 100;
        QTest::newRow("poll") << Poll << 10;
    }

    // The one check of the real timer: the dialog ends without driven ticks.
    void theTimerRunsFromConstruction()
    {
        QFETCH(Mode, mode);
        QFETCH(int, length);
        s_poll.percents = {50, 100};
        QPointer<ProcessingDialog> dialog = make(mode, length);
        QVERIFY(dialog->Install(-1, true));
        QTRY_VERIFY(!dialog);
        QCOMPARE(confirmSounds(), 1);
    }

    void rangeModeHandsEveryValueToTheBar()
    {
        QPointer<ProcessingDialog> dialog = make(Range, 100);
        QVERIFY(install(dialog));
        QCOMPARE(dialog->updateProcessing(40), CPF_OK);
        QCOMPARE(progressBar(dialog)->value(), 40);
        QCOMPARE(dialog->updateProcessing(100), CPF_OK);
        QCOMPARE(progressBar(dialog)->value(), 100);
        // Outside the range the bar itself keeps what it shows.
        QCOMPARE(dialog->updateProcessing(150), CPF_OK);
        QCOMPARE(dialog->updateProcessing(-5), CPF_OK);
        QCOMPARE(progressBar(dialog)->value(), 100);
        drainDeletes();
        QVERIFY(onStack(dialog));

        // A worker thread reaches the slot through a queued connection.
        QThread thread;
        Worker worker;
        worker.moveToThread(&thread);
        QVERIFY(connect(&worker, SIGNAL(progress(int)), dialog, SLOT(updateProcessing(int)), Qt::QueuedConnection));
        thread.start();
        QMetaObject::invokeMethod(
            &worker, [&worker] { emit worker.progress(70); }, Qt::BlockingQueuedConnection);
        thread.quit();
        QVERIFY(thread.wait());
        QTRY_COMPARE(progressBar(dialog)->value(), 70);
        QVERIFY(onStack(dialog));
    }

    void keyPressesOnlyBeep_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("freeze") << int(K::Key_Freeze) << QString();
        QTest::newRow("soft key 1") << int(Qt::Key_F1) << QString();
        QTest::newRow("return") << int(Qt::Key_Return) << QStringLiteral("\r");
        QTest::newRow("down") << int(Qt::Key_Down) << QString();
        QTest::newRow("letter") << int(Qt::Key_A) << QStringLiteral("a");
        QTest::newRow("escape") << int(Qt::Key_Escape) << QString();
    }

    void keyPressesOnlyBeep()
    {
        QFETCH(int, key);
        QFETCH(QString, text);
        QPointer<ProcessingDialog> dialog = make(Range, 100);
        QVERIFY(install(dialog));
        const int handlers = bar()->handlerCount();
        m_unit.clearReceived();
        m_recorder.keys.clear();

        pressKey(key, text);
        drainDeletes();
        QCOMPARE(m_unit.sounds(), QList<int>{AUDIO_ERROR});
        // The press went nowhere; the release passed (as the model's key
        // translation made it).
        QCOMPARE(m_recorder.keys.size(), 1);
        QCOMPARE(m_recorder.keys.constFirst().type, QEvent::KeyRelease);
        QVERIFY(dialog);
        QCOMPARE(bar()->ActiveHandler(), static_cast<MenuButtonHandler *>(dialog.data()));
        QCOMPARE(bar()->handlerCount(), handlers);
        QVERIFY(dialog->dialogWindow()->isVisible());
        QCOMPARE(m_unit.writesOf(S::FREEZE_BUTTON), 0);
    }

    void everyEndPlaysTheConfirmSound_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<End>("end");
        QTest::newRow("time-out, its own tick") << Processing << OwnTick;
        QTest::newRow("poll, its own tick") << Poll << OwnTick;
        QTest::newRow("range, its creator deletes it") << Range << CreatorDeletes;
        QTest::newRow("time-out, its creator deletes it early") << TimeOut << CreatorDeletes;
        QTest::newRow("range, its creator closes it") << Range << CreatorCloses;
        QTest::newRow("poll, the home key clears the stack") << Poll << HomeKey;
        QTest::newRow("range, the home key clears the stack") << Range << HomeKey;
    }

    void everyEndPlaysTheConfirmSound()
    {
        QFETCH(Mode, mode);
        QFETCH(End, end);
        s_poll.percents = {100};
        // One tick ends a time-out of 0.
        QPointer<ProcessingDialog> dialog = make(mode, mode == Range ? 100 : 0);
        QVERIFY(install(dialog));
        m_unit.clearReceived();
        m_recorder.keys.clear();

        switch (end) {
        case OwnTick: dialog->Tick(); break;
        case CreatorDeletes: delete dialog; break;
        case CreatorCloses: dialog->close(); break;
        case HomeKey:
            pressKey(K::Key_Super);
            // The home key passed the dialog's filter on to the shell.
            QCOMPARE(m_recorder.keys.value(0), (KeyRecorder::Key{QEvent::KeyPress, K::Key_Super}));
            QVERIFY(dynamic_cast<HomeMenu *>(bar()->ActiveHandler()));
            QCOMPARE(bar()->handlerCount(), 1);
            break;
        }
        drainDeletes();
        QVERIFY(!dialog);
        QVERIFY(bar()->FindAll<ProcessingDialog>().isEmpty());
        QCOMPARE(confirmSounds(), 1);
        QVERIFY(!m_unit.sounds().contains(AUDIO_ERROR));
        checkKeysPassAgain();
    }

    // The modes as the user sees them, one placed at the bottom, for people
    // to look at.
    void pictures()
    {
        struct Shot {
            const char *name;
            Mode mode;
            int length;
            bool bottom;
            int ticks;
            QList<int> percents;
        };
        const Shot shots[] = {
            {"processing-timeout", TimeOut, 5000, false, 40, {}},
            {"processing-poll-bottom", Poll, 10, true, 1, {60}},
            {"processing-range", Range, 100, false, 0, {}},
        };
        for (const Shot &shot : shots) {
            s_poll.percents = shot.percents;
            QPointer<ProcessingDialog> dialog = make(shot.mode, shot.length, QString(), shot.bottom);
            QVERIFY(install(dialog));
            for (int i = 0; i < shot.ticks; ++i)
                dialog->Tick();
            if (shot.mode == Range)
                dialog->updateProcessing(30);
            MyDialog *window = dialog->dialogWindow();
            QCOMPARE(window->isBottom(), shot.bottom);
            if (shot.bottom) {
                // Just above the soft-key bar.
                const int barTop = bar()->mapToGlobal(QPoint(0, 0)).y();
                QVERIFY(window->frameGeometry().bottom() < barTop);
                QVERIFY(window->frameGeometry().bottom() >= barTop - 4);
            }
            QVERIFY(savePicture(screenPicture(m_window), QStringLiteral(RENDER_DIR), QString::fromLatin1(shot.name)));
            delete dialog;
        }
    }
};

int main(int argc, char **argv)
{
    VeltrinApplication app(argc, argv);
    TestProcessingDialog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_processingdialog.moc"
