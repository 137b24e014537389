// The training-clip menus: which keys a level gets and how they are named,
// what each level shows, the level below shown again on closing, and the
// control manager's refusals.

#include "DeviceFiles.h"
#include "FrontEndTest.h"
#include "MainWindowStart.h"

#include "ButtonBar.h"
#include "Ctl_MgrIf.h"
#include "Ctl_MsgLayouts.h"
#include "Ctl_MsgTypes.h"
#include "MessageDialog.h"
#include "Qdm_Types.h"
#include "TrainingScreen.h"
#include "Veltrin.h"
#include "mainwindow.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTest>

namespace {
using T = Ctl_MsgTypes;
namespace A = Ctl_Args;

const QString kTraining = QStringLiteral("/usr/local/veltrin/training");

QStringList keyNames(SoftKeyBar *menu)
{
    QStringList names;
    for (int i = 0; i < menu->count(); ++i)
        names << menu->getButtonName(i);
    return names;
}
} // namespace

class TestTrainingScreen : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;

    // The show requests since the last clear: "live" or the file's device
    // path, each for the whole image area.
    QStringList shown()
    {
        m_unit.sync();
        QStringList requests;
        for (const Ctl_Msg &message : m_unit.controlManager().received()) {
            if (message.type != T::CTL_MSG_SET_SOURCE)
                continue;
            const A::Source source = A::decode<A::Source>(message);
            const QString what =
                source.source == QDM_SOURCE_LIVE ? QStringLiteral("live") : QString::fromUtf8(source.path);
            requests << (source.location == QDM_SCREEN_LOCATION_WHOLE ? what : what + QStringLiteral(" elsewhere"));
        }
        return requests;
    }

    // The deepest level open.
    static TrainingScreen *top()
    {
        const QList<TrainingScreen *> levels = bar()->FindAll<TrainingScreen>();
        return levels.isEmpty() ? nullptr : levels.constLast();
    }

    TrainingScreen *openRoot()
    {
        auto *menu = new TrainingScreen;
        if (!menu->Install(-1, true))
            return nullptr;
        return menu;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        QVERIFY(startMainWindow());
    }

    void init()
    {
        QDir(host(kTraining)).removeRecursively();
        // Live scanning shows; asking for it again sends nothing.
        QCOMPARE(
            Ctl_MgrIf::Instance()->setSource(QDM_SCREEN_LOCATION_WHOLE, QDM_SOURCE_LIVE, nullptr, true, true, true), 0);
        m_unit.clearReceived();
    }

    void cleanup()
    {
        m_unit.controlManager().setShowFileStatus(0);
        bar()->DeleteHandlers<TrainingScreen>(true);
        drainDeletes();
        bar()->DeleteHandlers<MessageDialog>(true);
        drainDeletes();
    }

    void whetherThereAreTrainingClips_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("folderLink");
        QTest::addColumn<bool>("expected");
        QTest::newRow("no tree") << QStringList() << false << false;
        QTest::newRow("files only") << QStringList{"Kidney.avi", "notes.txt"} << false << false;
        QTest::newRow("a link to a folder") << QStringList{"Kidney.avi"} << true << false;
        QTest::newRow("a folder") << QStringList{"F1/Kidney.avi"} << false << true;
    }
    void whetherThereAreTrainingClips()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, folderLink);
        QFETCH(bool, expected);
        for (const QString &file : files)
            QVERIFY(writeDeviceFile(kTraining + QLatin1Char('/') + file, "x"));
        if (folderLink) {
            QVERIFY(QDir().mkpath(host(QStringLiteral("/tmp/elsewhere"))));
            QVERIFY(QFile::link(host(QStringLiteral("/tmp/elsewhere")), host(kTraining + QStringLiteral("/F1"))));
        }
        QCOMPARE(TrainingScreen::hasTrainingData(), expected);
    }

    // The key in slot i opens "F" + (i + 1) and is named after that folder's
    // clip, however the folders were made; a folder without a clip keeps its
    // own name; the last slot stays Back's.
    void theKeysOfALevel()
    {
        // Made out of order, so that the file system need not list them in
        // name order.
        QVERIFY(writeDeviceFile(kTraining + QStringLiteral("/F3/readme.txt"), "x"));
        QVERIFY(writeDeviceFile(kTraining + QStringLiteral("/F2/Liver.jpg"), "x"));
        QVERIFY(writeDeviceFile(kTraining + QStringLiteral("/F1/a.b.avi"), "x"));
        QVERIFY(QDir().mkpath(host(kTraining + QStringLiteral("/Extra"))));
        for (int i = 4; i <= 12; ++i)
            QVERIFY(writeDeviceFile(kTraining + QStringLiteral("/F%1/Clip%1.jpeg").arg(i), "x"));
        TrainingScreen *root = openRoot();
        QVERIFY(root);
        const QStringList names = keyNames(root);
        const int keySlots = Veltrin::SoftKeyCount();
        QCOMPARE(names.size(), keySlots);
        QStringList expected{"a", "Liver", "F3"};
        for (int i = 4; i < keySlots; ++i)
            expected << QStringLiteral("Clip%1").arg(i);
        expected << QStringLiteral("Back");
        QCOMPARE(names, expected);
        QVERIFY(savePicture(
            screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR), QStringLiteral("training")));
    }

    // Each level shows its own clip (live scanning when it has none); closing
    // a deeper level shows the one below again; closing the root shows
    // nothing anew.
    void eachLevelShowsItsClip()
    {
        QVERIFY(writeDeviceFile(kTraining + QStringLiteral("/F1/Kidney.avi"), "x"));
        QVERIFY(writeDeviceFile(kTraining + QStringLiteral("/F1/F1/Cortex.jpg"), "x"));
        QVERIFY(QDir().mkpath(host(kTraining + QStringLiteral("/F2"))));
        QPointer<TrainingScreen> root(openRoot());
        QVERIFY(root);
        // The root has no clip of its own: live scanning, which already shows.
        QCOMPARE(shown(), QStringList());

        m_unit.clearReceived();
        root->ButtonClicked(0);
        QPointer<TrainingScreen> kidney(top());
        QVERIFY(kidney && kidney != root);
        QCOMPARE(kidney->shownFile(), QStringLiteral("Kidney.avi"));
        QCOMPARE(keyNames(kidney).constFirst(), QStringLiteral("Cortex"));
        QCOMPARE(shown(), QStringList{kTraining + QStringLiteral("/F1/Kidney.avi")});

        m_unit.clearReceived();
        kidney->ButtonClicked(0);
        QCOMPARE(shown(), QStringList{kTraining + QStringLiteral("/F1/F1/Cortex.jpg")});
        m_unit.clearReceived();
        top()->ButtonClicked(top()->count() - 1);
        drainDeletes();
        QCOMPARE(shown(), QStringList{kTraining + QStringLiteral("/F1/Kidney.avi")});

        m_unit.clearReceived();
        kidney->ButtonClicked(kidney->count() - 1);
        drainDeletes();
        QVERIFY(kidney.isNull());
        QCOMPARE(shown(), QStringList{"live"});

        m_unit.clearReceived();
        root->ButtonClicked(root->count() - 1);
        drainDeletes();
        QVERIFY(root.isNull());
        QCOMPARE(shown(), QStringList());
    }

    void aClipTheUnitCannotShow_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("message");
        QTest::newRow("dual view") << 2 << QStringList{"Cannot load this type of file into dual mode."};
        QTest::newRow("decoder busy") << 8
                                      << QStringList{"Unable to load AVI file. Decoder is in use. \n\n Please stop the "
                                                     "currently running video and try again."};
        QTest::newRow("other") << 5 << QStringList{"Ctl_MgrIf::setSource returned status = 5"};
    }
    void aClipTheUnitCannotShow()
    {
        QFETCH(int, status);
        QFETCH(QStringList, message);
        QVERIFY(writeDeviceFile(kTraining + QStringLiteral("/F1/Kidney.avi"), "x"));
        QPointer<TrainingScreen> root(openRoot());
        QVERIFY(root);
        m_unit.controlManager().setShowFileStatus(status);
        root->ButtonClicked(0);
        QCOMPARE(messageTexts(QStringLiteral("ERROR!")), message);
        // The level opens all the same, under the message.
        QCOMPARE(bar()->FindAll<TrainingScreen>().size(), 2);
    }
};

QTEST_MAIN(TestTrainingScreen)
#include "tst_trainingscreen.moc"
