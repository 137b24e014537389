// The side panel's Teichholz page as the vet sees it: filled by a real
// calculation overlay over six distances on the main window's own screen.
#include "MeasurementsTest.h"

#include "CalcDrawing.h"
#include "DistanceDrawing.h"
#include "LumoSideBar.h"
#include "MainWindowStart.h"
#include "OemConfig.h"
#include "VideoPane.h"
#include "mainwindow.h"

#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QTest>

class TestCalculationPanel : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    MainWindow *m_window = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        if (!OemConfig::Instance()->hasLumoSideBar())
            QSKIP("no measurement panel on this model");
        m_window = startMainWindow();
        QVERIFY(m_window);
    }

    void teichholzPageShowsTheOverlaysResult()
    {
        VideoPane *pane = VideoPane::Instance();
        QVERIFY(pane->isVisible());
        LumoSideBar *panel = LumoSideBar::Instance(nullptr);
        // As the caliper and calculations menus leave it.
        panel->setStackedVisible(true);
        panel->changeStackedIndex(LumoSideBar::TeichholzPage);

        auto *calculation = beginAt<CalcDrawing>(pane, QPoint(5, 5));
        calculation->setMode(CalcDrawing::Teichholz);
        const int mm[] = {8, 38, 8, 12, 24, 12};
        for (int i = 0; i < 6; ++i) {
            const QPoint start(180, 240 + 30 * i);
            beginAt<DistanceDrawing>(pane, start);
            movePointer(pane, start + QPoint(10 * mm[i], 0));
            pane->drawing.commitDrawing();
            // Painted, as the unit paints between key presses: its letter
            // is taken, the next distance takes the next.
            QCoreApplication::processEvents();
        }
        // The overlay tells the panel when it paints.
        screenPicture(m_window);
        QCoreApplication::processEvents();
        QCOMPARE(panel->label(LumoSideBar::TeichholzPage)->text(),
            QStringLiteral("lVSd: 8mm\nLVIDd: 38mm\nLVPWd: 8mm\nlVSs: 12mm\nLVIDs: 24mm\nLVPWs: 12mm\n"
                           "----------\nEDV: 61ml\nEDS: 20ml\nSV: 41ml\nEF: 67.5%\nFS: 36.8%"));
        // The image shows the distances' letters, not the result.
        QCOMPARE(calculation->text(), QString());

        // The screen with the image area's drawings over the scan.
        QImage shown = screenPicture(m_window);
        QPainter painter(&shown);
        pane->render(&painter, pane->mapTo(m_window, QPoint(0, 0)), QRegion(), QWidget::DrawChildren);
        painter.end();
        QCOMPARE(shown.size(), m_window->size());
        QLabel *result = panel->label(LumoSideBar::TeichholzPage);
        QVERIFY(result->isVisible());
        const QRect area(result->mapTo(m_window, QPoint(0, 0)), result->size());
        int white = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x)
                white += qGray(shown.pixel(x, y)) > 200;
        }
        QVERIFY2(white > 200, qPrintable(QString::number(white)));
        QVERIFY(savePicture(shown, QStringLiteral(RENDER_DIR), QStringLiteral("sidepanel_teichholz_calculation")));
    }
};

QTEST_MAIN(TestCalculationPanel)
#include "tst_calculationpanel.moc"
