// The review key on the front end's own screen at both models, keys as the
// keypad delivers them, with measurements that do not stay after freeze
// ("Calipers stay visible" Off): one press over a frozen picture drawn on
// opens the review browser, on top, and the picture goes live without its
// drawings and their menus, which close with its unfreeze.

#include "Catchup.h"
#include "FrontEndTest.h"
#include "FrozenPicture.h"
#include "MainWindowStart.h"
#include "ModelScreenMain.h"

#include "ButtonBar.h"
#include "DeviceRoot.h"
#include "KeyContainer.h"
#include "LoadFileDialog.h"
#include "MyDialog.h"
#include "SaveFileDialog.h"
#include "Settings.h"
#include "VeltrinApplication.h"
#include "VeltrinFbScreen.h"
#include "VideoPane.h"
#include "mainwindow.h"

#include <QDir>
#include <QGuiApplication>
#include <QTest>
#include <QWindow>
#include <QtPlugin>

Q_IMPORT_PLUGIN(VeltrinPlatformPlugin)

namespace {
using S = Cfg_Settings;
using K = KeyContainer;

// Only stops a hang: a loaded machine runs the event loop late.
constexpr int kWaitMs = 20000;
} // namespace

class TestReviewKey : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;

    bool push(S::SettingId id, const QByteArray &value) { return m_unit.pushChange(id, value); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        QVERIFY(VeltrinFbScreen::primary());
        QVERIFY(QDir().mkpath(DeviceRoot::path(SaveFileDialog::rootDir() + QStringLiteral("/Unassigned"))));
        QVERIFY(push(S::ANNOTATION_ROWS_ENABLED, "1"));
        QVERIFY(push(S::QUICK_MEASURE, "Dist"));
        QVERIFY(push(S::CALIPER_AFTER_FREEZE_ENABLED, "Off"));
        QVERIFY(startMainWindow());
    }

    void init()
    {
        backToHomeMenu();
        QVERIFY(push(S::SCANNING_FROZEN, "0"));
        QVERIFY(push(S::FREEZE_BUTTON, "0"));
        VideoPane::Instance()->drawing.clearAllDrawings();
    }

    void cleanup()
    {
        QVERIFY(awaitPushes(m_unit));
        backToHomeMenu();
    }

    // Live, or frozen with an annotation or a distance: one press opens the
    // browser on top of the screen, with the keys, over live scanning with
    // nothing of the picture left; the next press closes it.
    void onePressOpensTheBrowser_data()
    {
        QTest::addColumn<QString>("drawn"); // empty: live, nothing frozen
        QTest::newRow("live") << QString();
        QTest::newRow("annotation") << QStringLiteral("annotation");
        QTest::newRow("distance") << QStringLiteral("distance");
    }
    void onePressOpensTheBrowser()
    {
        QFETCH(QString, drawn);
        if (!drawn.isEmpty()) {
            freezeAndDraw(m_unit, drawn == QLatin1String("distance"), QStringLiteral("test"));
            if (QTest::currentTestFailed())
                return;
        }

        keypadKey(K::Key_Review);
        auto *browser = bar()->Find<LoadFileDialog>();
        QVERIFY(browser);
        QCOMPARE(bar()->ActiveHandler(), static_cast<MenuButtonHandler *>(browser));
        QWindow *window = browser->dialogWindow()->windowHandle();
        QVERIFY(window && window->isVisible());
        QCOMPARE(VeltrinFbScreen::primary()->topLevelAt(window->geometry().center()), window);
        // The platform hands the focus on through the event loop.
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), window, kWaitMs);
        QVERIFY(!frozenOnTheUnit(m_unit));
        QVERIFY(!Settings::ultrasoundFrozen());
        QVERIFY(!Settings::value(S::FREEZE_BUTTON).toBool());
        QCOMPARE(drawnOnTheImage(), QStringList());
        QCOMPARE(menusOfThePicture(), QStringList());

        keypadKey(K::Key_Review);
        QVERIFY(!bar()->AlreadyThere<LoadFileDialog>());
        QVERIFY(!frozenOnTheUnit(m_unit));
    }
};

VELTRIN_MODEL_SCREEN_TEST_MAIN(TestReviewKey, VeltrinApplication)

#include "tst_reviewkey.moc"
