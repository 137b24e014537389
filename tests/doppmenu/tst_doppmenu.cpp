// The Doppler menus' common base: the colour box shaped after the probe, the
// page count per soft-key row count without a Back key, the drawings it owns
// (removed with the menu, or handed on and kept), the taking-over constructor
// that touches nothing; and the colour Doppler menu's entry of its mode.

#include "FrontEndTest.h"

#include "ButtonBar.h"
#include "ColorDopplerMenu.h"
#include "Ctl_MsgLayouts.h"
#include "Ctl_MsgTypes.h"
#include "DeviceRoot.h"
#include "GateDrawing.h"
#include "GenericDopplerMenu.h"
#include "HelpDialog.h"
#include "HelpPages.h"
#include "RoiDrawing.h"
#include "Settings.h"
#include "Veltrin.h"
#include "VideoPane.h"
#include "mainwindow.h"

#include <QPainter>
#include <QPointer>
#include <QTest>

namespace {
using S = Cfg_Settings;
using T = Ctl_MsgTypes;
namespace A = Ctl_Args;

ButtonBar *bar()
{
    return ButtonBar::Instance();
}

VideoPane *pane()
{
    return VideoPane::Instance();
}

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool twoRows()
{
    return Veltrin::SoftKeyRows() == 2;
}

const S::SettingId kEdgeIds[] = {S::P1_ROI, S::P2_ROI, S::R1_ROI, S::R2_ROI};
} // namespace

class TestDopplerMenu : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    MainWindow *m_window = nullptr;

    sim::ControlManagerSim &cm() { return m_unit.controlManager(); }

    // Pushes only a change: the facade already has an equal value.
    bool setValue(S::SettingId id, const QByteArray &value)
    {
        return Settings::value(id).toByteArray() == value || m_unit.pushValue(id, value);
    }

    // What reached the control manager since the last clearReceived(): each
    // write as "NAME=value/format", each region request as "roi".
    QStringList requests()
    {
        m_unit.sync();
        QStringList seen;
        for (const Ctl_Msg &message : cm().received()) {
            if (message.type == T::CFG_MSG_SET) {
                const A::SettingWrite write = A::decode<A::SettingWrite>(message);
                seen << QStringLiteral("%1=%2/%3")
                            .arg(QString::fromLatin1(S::settingName(S::SettingId(write.id))),
                                QString::fromUtf8(write.value.value_or(QByteArray())))
                            .arg(write.format);
            } else if (message.type == T::CTL_MSG_SET_ROI) {
                seen << QStringLiteral("roi");
            }
        }
        return seen;
    }

    QList<Drawing *> overlays() const { return pane()->drawing.persistentDrawings(); }

    // The screen with the image area's drawings over the stand-in scan.
    QImage picture()
    {
        QImage image = screenPicture(m_window);
        QPainter painter(&image);
        pane()->render(&painter, pane()->mapTo(m_window, QPoint(0, 0)), QRegion(), QWidget::DrawChildren);
        return image;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        m_window = MainWindow::Instance();
        QVERIFY(m_window->start());
        placeOnModelScreen(m_window);
        QVERIFY(showActive(m_window));
        // The image the box is laid on.
        QVERIFY(setValue(S::ULTRASOUND_X1, "100"));
        QVERIFY(setValue(S::ULTRASOUND_Y1, "60"));
        QVERIFY(setValue(S::ULTRASOUND_X2, "500"));
        QVERIFY(setValue(S::ULTRASOUND_Y2, "360"));
    }

    void cleanup()
    {
        bar()->DeleteHandlers<GenericDopplerMenu>();
        settle();
        QVERIFY(setValue(S::PROBE_SHAPE, "0"));
    }

    void boxShapeFollowsTheProbe_data()
    {
        QTest::addColumn<QByteArray>("probeShape");
        QTest::addColumn<int>("boxShape");
        QTest::newRow("0: parallelogram") << QByteArray("0") << int(RoiDrawing::Parallelogram);
        QTest::newRow("1: sector") << QByteArray("1") << int(RoiDrawing::Sector);
        QTest::newRow("2: rectangle") << QByteArray("2") << int(RoiDrawing::Rectangle);
        QTest::newRow("3: left as made") << QByteArray("3") << int(RoiDrawing::Rectangle);
        QTest::newRow("-1: left as made") << QByteArray("-1") << int(RoiDrawing::Rectangle);
        QTest::newRow("not a number") << QByteArray("curved") << int(RoiDrawing::Rectangle);
    }
    void boxShapeFollowsTheProbe()
    {
        QFETCH(QByteArray, probeShape);
        QFETCH(int, boxShape);
        QVERIFY(setValue(S::PROBE_SHAPE, probeShape));
        const qsizetype before = overlays().size();
        GenericDopplerMenu menu(GenericDopplerMenu::COLOR_FLOW, GenericDopplerMenu::modelPages());
        RoiDrawing *box = menu.roiDrawing();
        QVERIFY(box);
        QCOMPARE(int(box->shape()), boxShape);
        // A persistent overlay, selected, without a gate.
        QCOMPARE(overlays().size(), before + 1);
        QCOMPARE(overlays().last(), static_cast<Drawing *>(box));
        QCOMPARE(pane()->drawing.selectedDrawing(), static_cast<Drawing *>(box));
        QVERIFY(!menu.gateDrawing());
    }

    // Two pages on two rows, three on one, each ending with the page key;
    // no Back key anywhere.
    void pagesPerRowCountWithoutBack()
    {
        QPointer<ColorDopplerMenu> menu = new ColorDopplerMenu;
        QVERIFY(menu->Install(-1, true));
        QCOMPARE(menu->pages(), twoRows() ? 2 : 3);
        const int last = Veltrin::SoftKeyCount() - 1;
        const QString next = twoRows() ? SoftKey::DKeyName(QStringLiteral("Menu")) : QStringLiteral("Menu");
        for (int page = 0; page < menu->pages(); ++page) {
            QVERIFY(dynamic_cast<MultiPageSoftKeyBar::NextMenuPageKey *>(menu->getKey(page, last)));
            for (int slot = 0; slot <= last; ++slot)
                QVERIFY(menu->getKey(page, slot)->getName().compare(u"back", Qt::CaseInsensitive) != 0);
        }
        QVERIFY(menu->getButtonName(last).startsWith(next));
        // The page key turns round after the last page.
        for (int page = 1; page <= menu->pages(); ++page) {
            bar()->functionKeyPressed(Qt::Key_F1 + last);
            QCOMPARE(menu->currentPage(), page % menu->pages());
        }
    }

    // The help key keeps its help mode on the menu (it lies where the home
    // menu lay); the soft keys of the first page lead to the menu's page.
    void helpModeFindsThePageOfTheMenusKeys()
    {
        QVERIFY(sim::HelpPages::install(DeviceRoot::root()));
        QPointer<ColorDopplerMenu> menu = new ColorDopplerMenu;
        QVERIFY(menu->Install(-1, true));
        QString topic;
        QString anchor;
        QVERIFY(!menu->helpPage(topic, anchor));
        int named = 0;
        for (int slot = 0; slot < Veltrin::SoftKeyCount(); ++slot) {
            const QString name = menu->getButtonName(slot);
            if (name.isEmpty())
                continue;
            ++named;
            const QString page = menu->className() + QLatin1Char('_') + name;
            QVERIFY2(HelpDialog::FileExists(page), qPrintable(page));
        }
        QCOMPARE(named, twoRows() ? 2 : 1);
    }

    // A plain entry stages the mode and lets the box's region request apply
    // it; the pulsed-wave menu's rebuild applies PWD_UPDATE at once and sends
    // no box.
    void colourEntryStagesTheModeThenCommitsTheBox_data()
    {
        QTest::addColumn<bool>("update");
        QTest::addColumn<QStringList>("tail");
        QTest::newRow("plain") << false
                               << QStringList{"PWD_UPDATE=0/0", "P1_ROI", "P2_ROI", "R1_ROI", "R2_ROI", "roi"};
        QTest::newRow("update") << true << QStringList{"PWD_UPDATE=1/1"};
    }
    void colourEntryStagesTheModeThenCommitsTheBox()
    {
        QFETCH(bool, update);
        QFETCH(QStringList, tail);
        // Away from colour Doppler, and edges off the step grid, so that
        // every write is a change.
        QVERIFY(setValue(S::DOPPLER_AUDIO, "false"));
        QVERIFY(setValue(S::SCAN_MODE, "B"));
        QVERIFY(setValue(S::M_MODE, "1"));
        QVERIFY(setValue(S::PWD, "1"));
        QVERIFY(setValue(S::CFM, "0"));
        QVERIFY(setValue(S::CFM_CPD, "1"));
        QVERIFY(setValue(S::PWD_UPDATE, update ? "0" : "1"));
        for (int i = 0; i < 4; ++i) {
            const S::SettingLimits live = Settings::limits(kEdgeIds[i]);
            QVERIFY(live.step() > 2);
            QVERIFY(setValue(kEdgeIds[i], QByteArray::number(live.minimum() + (3 + i) * live.step() + live.step() / 3)));
        }
        m_unit.clearReceived();

        QPointer<ColorDopplerMenu> menu = new ColorDopplerMenu(update);
        QVERIFY(menu->Install(-1, true));
        QCOMPARE(menu->dopplerType(), GenericDopplerMenu::COLOR_FLOW);
        QStringList seen = requests();
        const QStringList mode = {"DOPPLER_AUDIO=true/0", "SCAN_MODE=CD/0", "M_MODE=0/0", "PWD=0/0", "CFM=1/0",
            "CFM_CPD=0/0"};
        QCOMPARE(seen.mid(0, mode.size()), mode);
        seen = seen.mid(mode.size());
        // The edges as the box holds them, staged.
        QStringList expected;
        const RoiEdges edges = menu->roiDrawing()->edges();
        const int values[] = {edges.left, edges.right, edges.top, edges.bottom};
        for (const QString &step : std::as_const(tail)) {
            const int edge = QStringList{"P1_ROI", "P2_ROI", "R1_ROI", "R2_ROI"}.indexOf(step);
            expected << (edge < 0 ? step : QStringLiteral("%1=%2/0").arg(step).arg(values[edge]));
        }
        QCOMPARE(seen, expected);
        if (!update) {
            const auto roi = cm().roiRequests();
            QCOMPARE(roi.size(), 1);
            QCOMPARE(roi.first(), (std::array<int32_t, 4>{edges.left, edges.right, edges.top, edges.bottom}));
        } else {
            QVERIFY(cm().roiRequests().isEmpty());
        }
    }

    // Handing the drawings on: the menu goes, box and gate stay on the pane;
    // the menu that takes them over makes nothing, reads nothing, and its
    // deletion removes them.
    void handedOnDrawingsOutliveTheMenu()
    {
        const qsizetype before = overlays().size();
        QPointer<GenericDopplerMenu> menu =
            new GenericDopplerMenu(GenericDopplerMenu::COLOR_FLOW, GenericDopplerMenu::modelPages());
        QVERIFY(menu->Install(-1, true));
        menu->initGate();
        QPointer<RoiDrawing> box = menu->roiDrawing();
        QPointer<GateDrawing> gate = menu->gateDrawing();
        QVERIFY(box && gate);
        QVERIFY(gate->stealMousePointer());
        QCOMPARE(pane()->drawing.selectedDrawing(), static_cast<Drawing *>(gate.data()));
        QCOMPARE(overlays().size(), before + 2);

        menu->deleteKeepDrawings();
        QVERIFY(!menu->roiDrawing() && !menu->gateDrawing());
        settle();
        QVERIFY(!menu);
        QVERIFY(box && gate);
        QCOMPARE(overlays().size(), before + 2);
        QVERIFY(overlays().contains(box.data()) && overlays().contains(gate.data()));

        // A probe change meanwhile must not reshape the box handed on.
        const RoiDrawing::RoiShape shape = box->shape();
        QVERIFY(setValue(S::PROBE_SHAPE, shape == RoiDrawing::Sector ? "2" : "1"));
        m_unit.clearReceived();
        QPointer<GenericDopplerMenu> next = new GenericDopplerMenu(
            gate, box, GenericDopplerMenu::PULSE_WAVE, GenericDopplerMenu::modelPages());
        m_unit.sync();
        QCOMPARE(cm().receivedKinds(), QList<int>{T::CFG_MSG_GET_USER}); // sync()'s own
        QCOMPARE(overlays().size(), before + 2);
        QCOMPARE(box->shape(), shape);
        QCOMPARE(next->roiDrawing(), box.data());
        QCOMPARE(next->gateDrawing(), gate.data());
        QCOMPARE(next->dopplerType(), GenericDopplerMenu::PULSE_WAVE);

        delete next;
        QVERIFY(!box && !gate);
        QCOMPARE(overlays().size(), before);
    }

    // The destructor removes what the menu still holds and nothing else:
    // the other overlays stay, a drawing removed meanwhile is not touched
    // again.
    void destructorRemovesOnlyWhatItHolds_data()
    {
        QTest::addColumn<bool>("gate");
        QTest::addColumn<bool>("boxRemovedBefore");
        QTest::newRow("box") << false << false;
        QTest::newRow("box and gate") << true << false;
        QTest::newRow("gate, box already removed") << true << true;
    }
    void destructorRemovesOnlyWhatItHolds()
    {
        QFETCH(bool, gate);
        QFETCH(bool, boxRemovedBefore);
        const QList<Drawing *> others = overlays();
        QPointer<GenericDopplerMenu> menu =
            new GenericDopplerMenu(GenericDopplerMenu::POWER, GenericDopplerMenu::modelPages());
        if (gate)
            menu->initGate();
        QPointer<RoiDrawing> box = menu->roiDrawing();
        QPointer<GateDrawing> gateDrawing = menu->gateDrawing();
        if (boxRemovedBefore) {
            pane()->drawing.removeDrawing(box);
            QVERIFY(!box);
        }
        delete menu;
        QVERIFY(!box && !gateDrawing);
        QCOMPARE(overlays(), others);
    }

    // Hiding and showing both overlays; before the gate only the box. A gate
    // placed again replaces the first one instead of leaving it behind.
    void drawingVisibility()
    {
        GenericDopplerMenu menu(GenericDopplerMenu::COLOR_FLOW, GenericDopplerMenu::modelPages());
        menu.setDrawingVisible(false);
        QVERIFY(!menu.roiDrawing()->visible());
        menu.initGate();
        QPointer<GateDrawing> first = menu.gateDrawing();
        menu.initGate();
        QVERIFY(!first);
        QCOMPARE(pane()->drawing.findDrawings<GateDrawing>().size(), 1);
        QVERIFY(menu.gateDrawing()->visible());
        menu.setDrawingVisible(false);
        QVERIFY(!menu.roiDrawing()->visible() && !menu.gateDrawing()->visible());
        menu.setDrawingVisible(true);
        QVERIFY(menu.roiDrawing()->visible() && menu.gateDrawing()->visible());
    }

    // The colour menu on the screen with its box, for each probe shape the
    // stand-in has (linear: parallelogram, sector: between two radii).
    void pictureOfTheMenuWithItsBox_data()
    {
        QTest::addColumn<bool>("sector");
        QTest::newRow("linear") << false;
        QTest::newRow("sector") << true;
    }
    void pictureOfTheMenuWithItsBox()
    {
        QFETCH(bool, sector);
        cm().useSectorProbe(sector);
        QTRY_COMPARE(Settings::value(S::PROBE_SHAPE).toByteArray(), sector ? QByteArray("1") : QByteArray("0"));
        // A box over the middle of the image.
        const QByteArray edges[] = {"300000", "700000", "250000", "650000"};
        for (int i = 0; i < 4; ++i)
            QVERIFY(setValue(kEdgeIds[i], edges[i]));
        QPointer<ColorDopplerMenu> menu = new ColorDopplerMenu;
        QVERIFY(menu->Install(-1, true));
        QTRY_VERIFY(menu->roiDrawing()->hasGeometry());
        const QImage shot = picture();
        const QRect box = menu->roiDrawing()->boundingRect().translated(pane()->mapTo(m_window, QPoint(0, 0)));
        QVERIFY(!box.isEmpty());
        QVERIFY(savePicture(shot, QStringLiteral(SCREENS_DIR),
            sector ? QStringLiteral("colour_doppler_menu_sector") : QStringLiteral("colour_doppler_menu_linear")));
        cm().useSectorProbe(false);
        QTRY_COMPARE(Settings::value(S::PROBE_SHAPE).toByteArray(), QByteArray("0"));
    }
};

QTEST_MAIN(TestDopplerMenu)
#include "tst_doppmenu.moc"
