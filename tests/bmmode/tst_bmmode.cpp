// The B+M mode menu: its speed keys per soft-key row count and their help
// pages, the staged-then-applied entry of the mode, the speed pop-up read
// from the option list, the pane redrawn after every press (also at a limit),
// the line it owns (hidden and shown, removed with the menu, which writes
// nothing on its way out).

#include "Catchup.h"
#include "FrontEndTest.h"
#include "MainWindowStart.h"

#include "BMModeMenu.h"
#include "ButtonBar.h"
#include "Ctl_MsgLayouts.h"
#include "Ctl_MsgTypes.h"
#include "DeviceRoot.h"
#include "HelpDialog.h"
#include "HelpPages.h"
#include "MModeLineDrawing.h"
#include "PopupDisplay.h"
#include "Qdm_Types.h"
#include "Settings.h"
#include "Veltrin.h"
#include "VeltrinApplication.h"
#include "VideoPane.h"
#include "mainwindow.h"

#include <QPainter>
#include <QPointer>
#include <QTest>

namespace {
using S = Cfg_Settings;
using T = Ctl_MsgTypes;
namespace A = Ctl_Args;

VideoPane *pane()
{
    return VideoPane::Instance();
}

bool twoRows()
{
    return Veltrin::SoftKeyRows() == 2;
}

// Counts the paint events of a widget.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

struct SpeedKeys {
    QString faster;
    QString slower;
};

// The labels of the increasing and decreasing key of this model.
SpeedKeys speedKeys()
{
    if (twoRows())
        return {SoftKey::UKeyName(QStringLiteral("Speed")), SoftKey::DKeyName(QStringLiteral("Speed"))};
    return {QStringLiteral("Faster"), QStringLiteral("Slower")};
}
} // namespace

class TestBMModeMenu : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    MainWindow *m_window = nullptr;

    sim::ControlManagerSim &cm() { return m_unit.controlManager(); }

    bool setValue(S::SettingId id, const QByteArray &value) { return m_unit.pushChange(id, value); }

    QStringList writes() { return m_unit.settingWrites(); }

    QList<Drawing *> overlays() const { return pane()->drawing.persistentDrawings(); }

    BMModeMenu *install()
    {
        auto *menu = new BMModeMenu;
        if (!menu->Install(-1, true)) {
            delete menu;
            return nullptr;
        }
        return menu;
    }

    // Presses a soft key as the keypad does and lets the pane's repaint
    // through.
    void press(SoftKey *key)
    {
        pressKey(Qt::Key_F1 + key->getIndex());
        QCoreApplication::processEvents();
    }

    QImage picture() { return screenWithImageArea(m_window); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        m_window = startMainWindow();
        QVERIFY(m_window);
        // The image the line is laid on.
        QVERIFY(setValue(S::ULTRASOUND_X1, "100"));
        QVERIFY(setValue(S::ULTRASOUND_Y1, "60"));
        QVERIFY(setValue(S::ULTRASOUND_X2, "500"));
        QVERIFY(setValue(S::ULTRASOUND_Y2, "360"));
    }

    void init() { QVERIFY(showActive(m_window)); }

    void cleanup()
    {
        bar()->DeleteAllMenuHandlers();
        drainDeletes();
    }

    // Two rows: the increasing key above the decreasing one in the first
    // column; one row: "Slower" then "Faster". No Back key, nothing else;
    // every key has its help page under the name help mode looks up.
    void speedKeysPerRowCount()
    {
        QVERIFY(sim::HelpPages::install(DeviceRoot::root()));
        QPointer<BMModeMenu> menu = install();
        QVERIFY(menu);
        struct Expected {
            int slot;
            QString name;
            CfgSettingsKey::Adjustment adjustment;
        };
        const QList<Expected> keys = twoRows()
            ? QList<Expected>{{0, SoftKey::UKeyName(QStringLiteral("Speed")), CfgSettingsKey::UP},
                  {Veltrin::SoftKeyColumns(), SoftKey::DKeyName(QStringLiteral("Speed")), CfgSettingsKey::DOWN}}
            : QList<Expected>{{0, QStringLiteral("Slower"), CfgSettingsKey::DOWN},
                  {1, QStringLiteral("Faster"), CfgSettingsKey::UP}};
        QStringList named;
        for (int slot = 0; slot < Veltrin::SoftKeyCount(); ++slot) {
            if (!menu->getButtonName(slot).isEmpty())
                named << menu->getButtonName(slot);
        }
        QCOMPARE(named.size(), keys.size());
        for (const Expected &expected : keys) {
            QCOMPARE(menu->getButtonName(expected.slot), expected.name);
            auto *key = dynamic_cast<MKey_Speed *>(menu->getKey(expected.slot));
            QVERIFY(key);
            QCOMPARE(key->adjustment(), expected.adjustment);
            QCOMPARE(key->getCfgSettingId(), S::M_MODE_SPEED_INDEX);
            QVERIFY(key->isEnabled());
            const QString page = menu->className() + QLatin1Char('_') + expected.name;
            QVERIFY2(HelpDialog::FileExists(page), qPrintable(page));
        }
        // The menu keeps the help key's help mode, which finds those pages.
        QString topic;
        QString anchor;
        QVERIFY(!menu->helpPage(topic, anchor));
    }

    // The scan mode is staged, M_MODE applies it; the line is a persistent
    // overlay, selected, so that the arrows move it.
    void entryStagesTheModeThenAppliesIt()
    {
        // Away from B+M, so that both writes are changes.
        QVERIFY(setValue(S::SCAN_MODE, "B"));
        QVERIFY(setValue(S::M_MODE, "0"));
        const QList<Drawing *> before = overlays();
        m_unit.clearReceived();

        QPointer<BMModeMenu> menu = install();
        QVERIFY(menu);
        QCOMPARE(writes(), (QStringList{"SCAN_MODE=B+M/0", "M_MODE=1/1"}));
        MModeLineDrawing *line = menu->lineDrawing();
        QVERIFY(line);
        QCOMPARE(overlays(), before + QList<Drawing *>{line});
        QCOMPARE(pane()->drawing.selectedDrawing(), static_cast<Drawing *>(line));
        QCOMPARE(pane()->drawing.findDrawings<MModeLineDrawing>().size(), 1);
    }

    // One press of each key, at the ends and inside the list: what is
    // written, what the pop-up says (the entry in whole seconds, 0 for a
    // decimal) and the error beep at a limit. The pane is redrawn after
    // every press, also when nothing changed.
    void speedKeyStepsAndShowsTheSweepTime_data()
    {
        QTest::addColumn<bool>("faster");
        QTest::addColumn<QByteArray>("options");
        QTest::addColumn<int>("start");
        QTest::addColumn<QList<QByteArray>>("written");
        QTest::addColumn<QString>("shown");
        using W = QList<QByteArray>;
        const QByteArray three("1,2,4");
        QTest::newRow("faster") << true << three << 1 << W{"2"} << "4 sec";
        QTest::newRow("slower") << false << three << 1 << W{"0"} << "1 sec";
        QTest::newRow("faster at the maximum beeps") << true << three << 2 << W{} << "4 sec";
        QTest::newRow("slower at the minimum beeps") << false << three << 0 << W{} << "1 sec";
        QTest::newRow("decimal entry") << false << QByteArray("1.5,3,6") << 1 << W{"0"} << "0 sec";
        QTest::newRow("word entry") << true << QByteArray("2,fast,8") << 0 << W{"1"} << "0 sec";
    }
    void speedKeyStepsAndShowsTheSweepTime()
    {
        QFETCH(bool, faster);
        QFETCH(QByteArray, options);
        QFETCH(int, start);
        QFETCH(QList<QByteArray>, written);
        QFETCH(QString, shown);
        QVERIFY(setValue(S::M_MODE_SPEED_OPTIONS, options));
        QVERIFY(m_unit.pushLimits(S::M_MODE_SPEED_INDEX, 0, 2, 1));
        QVERIFY(setValue(S::M_MODE_SPEED_INDEX, QByteArray::number(start)));
        QPointer<BMModeMenu> menu = install();
        QVERIFY(menu);
        SoftKey *key = menu->getKeyByName(faster ? speedKeys().faster : speedKeys().slower);
        QVERIFY(!key->isInvalidKey());
        QCoreApplication::processEvents();
        PaintCounter counter;
        pane()->installEventFilter(&counter);
        m_unit.clearReceived();

        press(key);
        QCOMPARE(m_unit.writtenValues(S::M_MODE_SPEED_INDEX), written);
        QTRY_VERIFY(counter.paints > 0);
        if (written.isEmpty()) {
            QCOMPARE(m_unit.sounds(), QList<int>{AUDIO_ERROR});
            QCOMPARE(Settings::value(S::M_MODE_SPEED_INDEX).toInt(), start);
        } else {
            QVERIFY(!m_unit.sounds().contains(AUDIO_ERROR));
        }
        QTRY_COMPARE(menu->popupDisplay()->text(), shown);
        QVERIFY(menu->popupDisplay()->isVisible());
        QCOMPARE(menu->popupDisplay()->currentKey(), key);
    }

    // An index past the list (limits wider than the list) leaves the pop-up
    // as it was; back inside the list it follows again.
    void indexOutsideTheListLeavesThePopup()
    {
        QVERIFY(setValue(S::M_MODE_SPEED_OPTIONS, "1,2,4"));
        QVERIFY(m_unit.pushLimits(S::M_MODE_SPEED_INDEX, 0, 4, 1));
        QVERIFY(setValue(S::M_MODE_SPEED_INDEX, "1"));
        QPointer<BMModeMenu> menu = install();
        QVERIFY(menu);
        SoftKey *faster = menu->getKeyByName(speedKeys().faster);
        SoftKey *slower = menu->getKeyByName(speedKeys().slower);
        PopupDisplay *popup = menu->popupDisplay();

        press(faster);
        QTRY_COMPARE(popup->text(), QStringLiteral("4 sec"));
        press(faster);
        QTRY_COMPARE(Settings::value(S::M_MODE_SPEED_INDEX).toInt(), 3);
        QCoreApplication::processEvents();
        QCOMPARE(popup->text(), QStringLiteral("4 sec"));
        // A list the control manager pushes meanwhile is read at the next
        // value.
        QVERIFY(setValue(S::M_MODE_SPEED_OPTIONS, "1,2,4,16"));
        press(slower);
        QTRY_COMPARE(popup->text(), QStringLiteral("4 sec"));
        press(faster);
        QTRY_COMPARE(popup->text(), QStringLiteral("16 sec"));
        QVERIFY(m_unit.pushLimits(S::M_MODE_SPEED_INDEX, 0, 2, 1));
        QVERIFY(setValue(S::M_MODE_SPEED_INDEX, "1"));
    }

    // The menu removes its line and writes nothing, also when the line was
    // removed before it (a pane that tore its drawings down): the other
    // overlays stay.
    void destructorRemovesTheLineAndWritesNothing_data()
    {
        QTest::addColumn<bool>("lineRemovedBefore");
        QTest::newRow("line on the pane") << false;
        QTest::newRow("line already removed") << true;
    }
    void destructorRemovesTheLineAndWritesNothing()
    {
        QFETCH(bool, lineRemovedBefore);
        const QList<Drawing *> others = overlays();
        QPointer<BMModeMenu> menu = install();
        QVERIFY(menu);
        QPointer<MModeLineDrawing> line = menu->lineDrawing();
        QVERIFY(line);
        if (lineRemovedBefore) {
            pane()->drawing.removeDrawing(line);
            QVERIFY(!line);
        }
        m_unit.clearReceived();
        delete menu;
        QVERIFY(!line);
        QCOMPARE(overlays(), others);
        QCOMPARE(pane()->drawing.findDrawings<MModeLineDrawing>().size(), 0);
        QCOMPARE(writes(), QStringList());
    }

    // Hidden, the line leaves the image as it is without the menu; shown
    // again it is back. Each change redraws the pane.
    void drawingVisibility()
    {
        const QImage without = pane()->grab().toImage();
        QPointer<BMModeMenu> menu = install();
        QVERIFY(menu);
        QVERIFY(menu->lineDrawing()->visible());
        const QImage shown = pane()->grab().toImage();
        QVERIFY(shown != without);
        QCoreApplication::processEvents();
        PaintCounter counter;
        pane()->installEventFilter(&counter);

        menu->setDrawingVisible(false);
        QVERIFY(!menu->lineDrawing()->visible());
        QTRY_COMPARE(counter.paints, 1);
        QCOMPARE(pane()->grab().toImage(), without);

        menu->setDrawingVisible(true);
        QVERIFY(menu->lineDrawing()->visible());
        QTRY_COMPARE(counter.paints, 2);
        QCOMPARE(pane()->grab().toImage(), shown);
    }

    // The menu on the screen with its line and sweep time, the pop-up up.
    void pictureOfTheMenuWithItsLine()
    {
        QVERIFY(setValue(S::M_MODE_SPEED_OPTIONS, "2,4,8"));
        QVERIFY(setValue(S::M_MODE_SPEED_INDEX, "1"));
        QPointer<BMModeMenu> menu = install();
        QVERIFY(menu);
        press(menu->getKeyByName(speedKeys().faster));
        QTRY_COMPARE(menu->popupDisplay()->text(), QStringLiteral("8 sec"));
        QVERIFY(!menu->lineDrawing()->line().isNull());
        QVERIFY(savePicture(picture(), QStringLiteral(SCREENS_DIR), QStringLiteral("bmmode_menu")));
    }
};

// The application object that turns the facade's error beeps into the sound
// of the key press.
int main(int argc, char **argv)
{
    VeltrinApplication app(argc, argv);
    TestBMModeMenu test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_bmmode.moc"
