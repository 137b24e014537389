// The colour scale of the Doppler modes: the gradient over the pushed colour
// list, the velocity labels from the flow range and the baseline (the one
// delivered last), the values it has from the moment it is made, its size
// policy; and the side bar painting it with labels in colour flow, without
// in power, not at all in B.

#include "FrontEndTest.h"
#include "MainWindowStart.h"

#include "ColorScaleWidget.h"
#include "GrayScaleWidget.h"
#include "Settings.h"
#include "SideBar.h"
#include "mainwindow.h"

#include <QPointer>
#include <QTest>

#include <cstdlib>
#include <memory>

namespace {
using S = Cfg_Settings;

// Where the gradient samples: its start, middle and end along the bar's
// diagonal, the pixel corners of the bar (10, 10, width - 20, height - 20).
struct BarPoints {
    QPoint start, middle, end, topRight, bottomLeft;
};
BarPoints barPoints(const QSize &size)
{
    const QRect bar(10, 10, size.width() - 20, size.height() - 20);
    return {bar.topLeft(), QPoint((bar.left() + bar.right()) / 2, (bar.top() + bar.bottom()) / 2),
        bar.bottomRight(), bar.topRight(), bar.bottomLeft()};
}

bool near(QRgb a, QColor b)
{
    const int tolerance = 6;
    return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance
        && std::abs(qBlue(a) - b.blue()) <= tolerance;
}

QString describe(QRgb pixel)
{
    return QStringLiteral("#%1").arg(pixel, 8, 16, QLatin1Char('0'));
}

// Whether a strip of rows holds anything but the background (taken beside
// the bar at mid-height, where no label reaches): label text.
bool hasText(const QImage &image, int top, int bottom)
{
    const QRgb background = image.pixel(image.width() - 1, image.height() / 2);
    for (int y = qMax(0, top); y < qMin(image.height(), bottom); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != background)
                return true;
        }
    }
    return false;
}

bool uniform(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != image.pixel(0, 0))
                return false;
        }
    }
    return true;
}
} // namespace

class TestColorScale : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    MainWindow *m_window = nullptr;
    std::unique_ptr<ColorScaleWidget> m_scale;

    bool setValue(S::SettingId id, const QByteArray &value) { return m_unit.pushChange(id, value); }

    static QImage grab(QWidget *widget) { return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        m_window = startMainWindow();
        QVERIFY(m_window);
    }

    // Values apart from every row below, so that each row's pushes are
    // changes the widget is told of.
    void init()
    {
        QVERIFY(setValue(S::CFM_SYMM, "75"));
        QVERIFY(setValue(S::PWD_SYMM, "75"));
        QVERIFY(setValue(S::FLOW_MAX, "1000"));
        QVERIFY(setValue(S::FLOW_MIN, "-1000"));
        QVERIFY(setValue(S::DOPPLER_COLOR_LIST, "FFFFFF"));
        m_scale = std::make_unique<ColorScaleWidget>();
        m_scale->resize(40, 200);
        // The bottom label would lie over the bar's last row.
        m_scale->enableLabels(false);
        m_scale->enable();
    }

    void cleanup() { m_scale.reset(); }

    // n colours are stops at i / (n - 1), first at the top-left corner of
    // the bar, last at the bottom-right; one colour fills the bar; an empty
    // or unreadable part is a black stop.
    void gradientOverThePushedColours_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QColor>("start");
        QTest::addColumn<QColor>("middle");
        QTest::addColumn<QColor>("end");
        const QColor red(255, 0, 0);
        const QColor green(0, 255, 0);
        const QColor blue(0, 0, 255);
        QTest::newRow("three stops") << QByteArray("FF0000,00FF00,0000FF") << red << green << blue;
        QTest::newRow("one colour fills the bar") << QByteArray("00FF00") << green << green << green;
        QTest::newRow("two commas add black") << QByteArray("FF0000,,0000FF") << red << QColor(Qt::black) << blue;
        QTest::newRow("a word is black") << QByteArray("FF0000,cyan,0000FF") << red << QColor(Qt::black) << blue;
    }
    void gradientOverThePushedColours()
    {
        QFETCH(QByteArray, list);
        QFETCH(QColor, start);
        QFETCH(QColor, middle);
        QFETCH(QColor, end);
        QVERIFY(setValue(S::DOPPLER_COLOR_LIST, list));
        QCOMPARE(m_scale->colours().size(), list.count(',') + 1);
        const QImage image = grab(m_scale.get());
        const BarPoints at = barPoints(image.size());
        QVERIFY2(near(image.pixel(at.start), start), qPrintable(describe(image.pixel(at.start))));
        QVERIFY2(near(image.pixel(at.middle), middle), qPrintable(describe(image.pixel(at.middle))));
        QVERIFY2(near(image.pixel(at.end), end), qPrintable(describe(image.pixel(at.end))));
        if (start == end) {
            // One colour: the other corners too.
            QVERIFY(near(image.pixel(at.topRight), start));
            QVERIFY(near(image.pixel(at.bottomLeft), start));
        }
        // Beside the bar the background stays.
        QCOMPARE(image.pixel(image.width() - 1, image.height() / 2), image.pixel(0, 0));
    }

    // FLOW_MAX and FLOW_MIN in tenths of a cm/s; the baseline narrows the
    // top and widens the bottom. Whether the baseline comes before the
    // flows or after them, the labels agree.
    void labelsFromFlowAndBaseline_data()
    {
        QTest::addColumn<QByteArray>("symmetry");
        QTest::addColumn<QByteArray>("flowMax");
        QTest::addColumn<QByteArray>("flowMin");
        QTest::addColumn<bool>("baselineLast");
        QTest::addColumn<QString>("top");
        QTest::addColumn<QString>("bottom");
        for (const bool last : {false, true}) {
            const char *order = last ? ", baseline last" : ", baseline first";
            QTest::addRow("centred%s", order) << QByteArray("0") << QByteArray("500") << QByteArray("-500") << last
                                              << "50 cm/s" << "-50 cm/s";
            QTest::addRow("baseline 20%s", order) << QByteArray("20") << QByteArray("500") << QByteArray("-500")
                                                  << last << "40 cm/s" << "-60 cm/s";
            QTest::addRow("baseline -25%s", order) << QByteArray("-25") << QByteArray("300") << QByteArray("-300")
                                                   << last << "37 cm/s" << "-22 cm/s";
        }
    }
    void labelsFromFlowAndBaseline()
    {
        QFETCH(QByteArray, symmetry);
        QFETCH(QByteArray, flowMax);
        QFETCH(QByteArray, flowMin);
        QFETCH(bool, baselineLast);
        QFETCH(QString, top);
        QFETCH(QString, bottom);
        if (!baselineLast)
            QVERIFY(setValue(S::CFM_SYMM, symmetry));
        QVERIFY(setValue(S::FLOW_MAX, flowMax));
        QVERIFY(setValue(S::FLOW_MIN, flowMin));
        if (baselineLast)
            QVERIFY(setValue(S::CFM_SYMM, symmetry));
        QCOMPARE(m_scale->topLabel(), top);
        QCOMPARE(m_scale->bottomLabel(), bottom);
    }

    // Colour flow and pulsed wave share the labels: the baseline delivered
    // last sets them.
    void lastDeliveredBaselineWins()
    {
        QVERIFY(setValue(S::FLOW_MAX, "500"));
        QVERIFY(setValue(S::FLOW_MIN, "-500"));
        QVERIFY(setValue(S::CFM_SYMM, "20"));
        QCOMPARE(m_scale->topLabel(), QStringLiteral("40 cm/s"));
        QVERIFY(setValue(S::PWD_SYMM, "-50"));
        QCOMPARE(m_scale->topLabel(), QStringLiteral("75 cm/s"));
        QCOMPARE(m_scale->bottomLabel(), QStringLiteral("-25 cm/s"));
        QVERIFY(setValue(S::CFM_SYMM, "0"));
        QCOMPARE(m_scale->topLabel(), QStringLiteral("50 cm/s"));
        QCOMPARE(m_scale->bottomLabel(), QStringLiteral("-50 cm/s"));
    }

    // A scale made later has the current values at once, colour flow's
    // baseline (delivered after pulsed wave's) on its labels.
    void madeWithTheCurrentValues()
    {
        QVERIFY(setValue(S::FLOW_MAX, "500"));
        QVERIFY(setValue(S::FLOW_MIN, "-500"));
        QVERIFY(setValue(S::PWD_SYMM, "50"));
        QVERIFY(setValue(S::CFM_SYMM, "20"));
        QVERIFY(setValue(S::DOPPLER_COLOR_LIST, "FF0000,00FF00"));
        const ColorScaleWidget scale;
        QCOMPARE(scale.topLabel(), QStringLiteral("40 cm/s"));
        QCOMPARE(scale.bottomLabel(), QStringLiteral("-60 cm/s"));
        QCOMPARE(scale.colours(), (QList<QColor>{QColor(255, 0, 0), QColor(0, 255, 0)}));
        // Off until the side bar switches it on; labels on.
        QVERIFY(!scale.isScaleEnabled());
        QVERIFY(scale.labelsEnabled());
    }

    // Both bars: five times as high as wide; 15 wide asks 75 high.
    void heightFollowsWidth()
    {
        const GrayScaleWidget gray;
        for (const GrayScaleWidget *bar : {&gray, static_cast<const GrayScaleWidget *>(m_scale.get())}) {
            QVERIFY(bar->sizePolicy().hasHeightForWidth());
            QCOMPARE(bar->heightForWidth(15), 75);
            QCOMPARE(bar->minimumSizeHint(), QSize(15, 75));
            QCOMPARE(bar->sizeHint(), QSize(40, 200));
        }
    }

    // The side bar's scale by scan mode: with its labels in colour flow,
    // without in power, nothing at all in B; a picture of the screen for
    // each.
    void sideBarPaintsTheScaleByMode_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<bool>("painted");
        QTest::addColumn<bool>("labels");
        QTest::addColumn<QString>("picture");
        QTest::newRow("B") << QByteArray("B") << false << false << "sidebar_b";
        QTest::newRow("colour flow") << QByteArray("CD") << true << true << "sidebar_colour";
        QTest::newRow("power") << QByteArray("PD") << true << false << "sidebar_power";
    }
    void sideBarPaintsTheScaleByMode()
    {
        QFETCH(QByteArray, mode);
        QFETCH(bool, painted);
        QFETCH(bool, labels);
        QFETCH(QString, picture);
        QVERIFY(setValue(S::DOPPLER_COLOR_LIST, "FFFF00,FF0000,000000,0000FF,00FFFF"));
        QVERIFY(setValue(S::FLOW_MAX, "300"));
        QVERIFY(setValue(S::FLOW_MIN, "-300"));
        QVERIFY(setValue(S::CFM_SYMM, "0"));
        // From another mode, so that the side bar is told.
        QVERIFY(setValue(S::SCAN_MODE, mode == "B" ? "CD" : "B"));
        QVERIFY(setValue(S::SCAN_MODE, mode));
        auto *scale = SideBar::Instance()->findChild<ColorScaleWidget *>();
        QVERIFY(scale);
        QVERIFY(scale->isVisible());
        const QImage image = grab(scale);
        const BarPoints at = barPoints(image.size());
        QCOMPARE(uniform(image), !painted);
        if (painted) {
            QVERIFY2(near(image.pixel(at.start), QColor(255, 255, 0)), qPrintable(describe(image.pixel(at.start))));
            QVERIFY2(near(image.pixel(at.middle), QColor(Qt::black)), qPrintable(describe(image.pixel(at.middle))));
            QCOMPARE(hasText(image, 0, at.start.y()), labels);
            QCOMPARE(hasText(image, at.end.y() + 1, image.height()), labels);
        }
        QVERIFY(savePicture(screenPicture(m_window), QStringLiteral(SCREENS_DIR), picture));
    }
};

QTEST_MAIN(TestColorScale)
#include "tst_colorscale.moc"
