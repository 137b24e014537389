/*
 * Checks the scale derived for each screen location and pane side, the metadata requests that
 * deriving it costs, and the label texts built from it. The tests plant scales as text in the
 * simulated control manager, call MeasurementScale or the string functions, and compare the
 * result, in places together with the log of received requests. Scales are nanometres per pixel,
 * so 100000 means ten pixels to the millimetre. The handler, the scales and the log are reset
 * before each test, but pushed settings persist, so a test that changes the scan mode or the units
 * has to put them back.
 */
#include "FrontEndTest.h"
#include "MeasurementScale.h"
#include "MeasurementString.h"
#include "Qdm_Types.h"
#include "VideoPane.h"

#include <QApplication>
#include <QScopeGuard>
#include <QTest>

using S = Cfg_Settings;
using T = Ctl_MsgTypes;
namespace A = Ctl_Args;

// The scale of each screen location as the control manager reports it, and
// the labels' texts made from it, in this process against the stand-in.
class TestMeasurementScale : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;

    sim::ControlManagerSim &cm() { return m_unit.controlManager(); }

    // The metadata reads the stand-in received, as (location, id).
    QList<QPair<int, int>> metadataReads()
    {
        // Order and duplicates are kept, because aPaintAsksEachLocationOnce compares the whole
        // sequence and others count its size.
        QList<QPair<int, int>> reads;
        for (const Ctl_Msg &m : cm().received()) {
            // Requests of other kinds are skipped, so unrelated traffic cannot disturb the counts.
            if (m.type == T::CFG_MSG_GET_METADATA) {
                const A::MetadataRead read = A::decode<A::MetadataRead>(m);
                reads << qMakePair(int(read.location), int(read.id));
            }
        }
        return reads;
    }

    // The values are raw text, which lets a row plant "nan", an empty text or a number too large
    // for a float.
    void setScales(int location, const QByteArray &scale, const QByteArray &adjusted)
    {
        cm().setMetadata(location, S::ULTRASOUND_SCALE, scale);
        cm().setMetadata(location, S::ULTRASOUND_ADJUSTED_SCALE, adjusted);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The settings can be pushed only once the unit runs. A failure here makes Qt Test skip
        // all the tests.
        QVERIFY(m_unit.start());
        QVERIFY(m_unit.pushValue(S::SCAN_MODE, "B"));
        QVERIFY(m_unit.pushValue(S::DISTANCE_UNITS, "mm"));
    }
    // Qt Test calls this before each test function and again before each data row.
    void init()
    {
        // Removes the failing handler that aFailedReadGivesZero leaves installed; otherwise later
        // tests would get no scales.
        cm().setHandler(T::CFG_MSG_GET_METADATA, {});
        for (int location = 0; location < 3; ++location)
            setScales(location, "100000", "0");
        // Cleared last, so the log holds just the requests of the test itself.
        m_unit.clearReceived();
    }

    void scaleOfALocation_data()
    {
        QTest::addColumn<int>("location");
        QTest::addColumn<QByteArray>("scale");
        QTest::addColumn<QByteArray>("adjusted");
        QTest::addColumn<float>("expected");
        // Whether the adjusted scale is requested at all, independent of whether its value is then
        // used.
        QTest::addColumn<bool>("readsAdjusted");
        // Both values are usable here, and the adjusted one wins.
        QTest::newRow("right half, adjusted") << 1 << QByteArray("100000") << QByteArray("250000") << 250000.f << true;
        QTest::newRow("left half, adjusted just above 1")
            << 0 << QByteArray("100000") << QByteArray("1.5") << 1.5f << true;
        // The limit is strict: 1.5 above is taken, 1.0 falls back to the plain scale. The request
        // is still made, hence true.
        QTest::newRow("adjusted of exactly 1 is ignored")
            << 0 << QByteArray("100000") << QByteArray("1.0") << 100000.f << true;
        QTest::newRow("unadjusted") << 1 << QByteArray("120000") << QByteArray("0") << 120000.f << true;
        // NaN and infinity are refused as adjusted values, and the plain scale takes over as it
        // does for 0.
        QTest::newRow("adjusted no number") << 1 << QByteArray("120000") << QByteArray("nan") << 120000.f << true;
        QTest::newRow("adjusted infinite") << 0 << QByteArray("120000") << QByteArray("inf") << 120000.f << true;
        // Location 2 has no adjusted scale: 250000 is planted but must be neither requested nor
        // used.
        QTest::newRow("whole image never reads the adjusted one")
            << 2 << QByteArray("100000") << QByteArray("250000") << 100000.f << false;
        // An unusable plain scale has nothing to fall back on and gives 0, the value the labels
        // treat as uncalibrated.
        QTest::newRow("scale no number") << 2 << QByteArray("nan") << QByteArray("0") << 0.f << false;
        QTest::newRow("scale infinite") << 1 << QByteArray("inf") << QByteArray("0") << 0.f << true;
        // 1e39 is a valid double but lies above the largest float, about 3.4e38, so it must not
        // come out as infinity.
        QTest::newRow("scale past the float") << 2 << QByteArray("1e39") << QByteArray("0") << 0.f << false;
        QTest::newRow("scale not a number") << 2 << QByteArray("calibrated") << QByteArray("0") << 0.f << false;
        QTest::newRow("scale empty") << 0 << QByteArray("") << QByteArray("0") << 0.f << true;
    }
    void scaleOfALocation()
    {
        QFETCH(int, location);
        QFETCH(QByteArray, scale);
        QFETCH(QByteArray, adjusted);
        QFETCH(float, expected);
        QFETCH(bool, readsAdjusted);
        setScales(location, scale, adjusted);
        QCOMPARE(MeasurementScale::forLocation(location), expected);
        const bool adjustedRead = metadataReads().contains(qMakePair(location, int(S::ULTRASOUND_ADJUSTED_SCALE)));
        QCOMPARE(adjustedRead, readsAdjusted);
        // The log must hold no request for another location, whatever the row.
        for (const auto &read : metadataReads())
            QCOMPARE(read.first, location);
    }

    void aFailedReadGivesZero()
    {
        setScales(1, "100000", "250000");
        // The adjusted scale fails, the plain one is read.
        cm().setHandler(T::CFG_MSG_GET_METADATA, [this](const Ctl_Msg &request) {
            // The reply starts as a copy of the request, then gets its own status and, on success,
            // the encoded setting.
            Ctl_Msg reply = request;
            reply.status = CPF_OK;
            const A::MetadataRead read = A::decode<A::MetadataRead>(request);
            if (read.id == S::ULTRASOUND_ADJUSTED_SCALE) {
                reply.status = CPF_INV_VAL;
                return std::optional<Ctl_Msg>(reply);
            }
            // Answers from the planted metadata, so the plain scale still succeeds while the
            // adjusted one fails.
            A::encode(A::Setting{read.id, cm().metadata(read.location, read.id)}, reply);
            return std::optional<Ctl_Msg>(reply);
        });
        // A failed adjusted read acts like a missing one: the result is the plain 100000, not the
        // planted 250000.
        QCOMPARE(MeasurementScale::forLocation(1), 100000.f);
        // Every read fails.
        cm().setHandler(T::CFG_MSG_GET_METADATA, [](const Ctl_Msg &request) {
            Ctl_Msg reply = request;
            reply.status = CPF_INV_VAL;
            return std::optional<Ctl_Msg>(reply);
        });
        // Location 1 loses both its reads and location 2 its single one; either way the result is
        // 0.
        QCOMPARE(MeasurementScale::forLocation(1), 0.f);
        QCOMPARE(MeasurementScale::forLocation(2), 0.f);
    }

    void sidesTakeTheirLocation_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("location");
        // The halves have locations of their own; whole pane, upper image and lower strip share
        // location 2.
        QTest::newRow("left half") << 0 << 0;
        QTest::newRow("right half") << 1 << 1;
        QTest::newRow("whole pane") << 2 << 2;
        QTest::newRow("upper image") << 3 << 2;
        QTest::newRow("lower strip") << 4 << 2;
    }
    void sidesTakeTheirLocation()
    {
        QFETCH(int, side);
        QFETCH(int, location);
        // Differs from the 100000 that init gives the other locations, so a side mapped to the
        // wrong one is noticed.
        setScales(location, "123456", "0");
        QCOMPARE(MeasurementScale::forSide(side), 123456.f);
    }

    void aPaintAsksEachLocationOnce()
    {
        {
            // The scales read while this object lives are remembered until the block ends.
            MeasurementScale::PaintScope paint;
            for (int i = 0; i < 3; ++i) {
                QCOMPARE(MeasurementScale::forLocation(0), 100000.f);
                QCOMPARE(MeasurementScale::forLocation(1), 100000.f);
                QCOMPARE(MeasurementScale::forLocation(2), 100000.f);
            }
            // Changed in mid-paint: the remembered 100000 must still be returned, so that one
            // paint does not mix two scales.
            setScales(2, "200000", "0");
            MeasurementScale::PaintScope nested;
            // Remembered for the whole paint, also in a nested scope.
            QCOMPARE(MeasurementScale::forLocation(2), 100000.f);
        }
        // Ten calls cost five requests: adjusted, then plain, for each half, and the plain one
        // alone for the whole image.
        const QList<QPair<int, int>> once{{0, S::ULTRASOUND_ADJUSTED_SCALE}, {0, S::ULTRASOUND_SCALE},
            {1, S::ULTRASOUND_ADJUSTED_SCALE}, {1, S::ULTRASOUND_SCALE}, {2, S::ULTRASOUND_SCALE}};
        QCOMPARE(metadataReads(), once);
        // The next paint reads afresh.
        m_unit.clearReceived();
        {
            // The outer scope has ended, so the new value 200000 is fetched, once for both calls.
            MeasurementScale::PaintScope paint;
            QCOMPARE(MeasurementScale::forLocation(2), 200000.f);
            QCOMPARE(MeasurementScale::forLocation(2), 200000.f);
        }
        QCOMPARE(metadataReads().size(), 1);
        // Outside a paint every call asks.
        m_unit.clearReceived();
        MeasurementScale::forLocation(2);
        MeasurementScale::forLocation(2);
        QCOMPARE(metadataReads().size(), 2);
    }

    void labelsUseTheScaleOfTheirSide_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<bool>("area");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("location");
        QTest::addColumn<QByteArray>("scanMode");
        // Location 0: 10 pixels to the mm, 1: 5, 2: 20.
        QTest::newRow("distance on the right half") << 1 << false << "25.2mm" << 1 << QByteArray("B");
        QTest::newRow("distance on the left half") << 0 << false << "12.6mm" << 0 << QByteArray("B");
        QTest::newRow("distance on the whole pane") << 2 << false << "6.3mm" << 2 << QByteArray("B");
        // The area is 1000 square pixels, and the scale counts squared: 1000 / 100 = 10.0, 1000 /
        // 25 = 40.0 and 1000 / 400 = 2.5.
        QTest::newRow("area on the left half") << 0 << true << "10.0mm^2" << 0 << QByteArray("B");
        QTest::newRow("area on the right half") << 1 << true << "40.0mm^2" << 1 << QByteArray("B");
        QTest::newRow("area on the whole pane") << 2 << true << "2.5mm^2" << 2 << QByteArray("B");
        // An area in a strip is still an area: square millimetres of the
        // whole image's scale, never a time or a velocity.
        QTest::newRow("area in the upper image of B+M") << 3 << true << "2.5mm^2" << 2 << QByteArray("B+M");
        QTest::newRow("area in the M-mode strip") << 4 << true << "2.5mm^2" << 2 << QByteArray("B+M");
        QTest::newRow("area in the Doppler strip") << 4 << true << "2.5mm^2" << 2 << QByteArray("PW");
    }
    void labelsUseTheScaleOfTheirSide()
    {
        QFETCH(int, side);
        QFETCH(bool, area);
        QFETCH(QString, expected);
        QFETCH(int, location);
        QFETCH(QByteArray, scanMode);
        QVERIFY(m_unit.pushValue(S::SCAN_MODE, scanMode));
        // A failed check returns early, so the mode is restored by a guard rather than by a last
        // statement.
        const auto modeBack = qScopeGuard([this] { QVERIFY(m_unit.pushValue(S::SCAN_MODE, "B")); });
        setScales(0, "100000", "0");
        // The plain scale equals that of the left half, so 25.2mm and 40.0mm^2 come out only if
        // the adjusted one is used.
        setScales(1, "100000", "200000");
        setScales(2, "50000", "0");
        const QString text =
            area ? areaString(1000, side) : measurementString(QLineF(0, 0, 126, 0), 0, false, side, 0, nullptr);
        QCOMPARE(text, expected);
        for (const auto &read : metadataReads())
            QCOMPARE(read.first, location);
    }

    // Without a side, location 2 applies; the 100000 that init gives the halves would make it
    // 10.0mm^2.
    void areaOfTheWholePaneByDefault()
    {
        setScales(2, "50000", "0");
        QCOMPARE(areaString(1000), QStringLiteral("2.5mm^2"));
    }

    void uncalibratedImageShowsPixels()
    {
        setScales(2, "0", "0");
        // A scale of 0 cannot be turned into millimetres, so the label shows the length in pixels.
        QCOMPARE(measurementString(QLineF(0, 0, 123, 0), 0, false, 2, 0, nullptr), QStringLiteral("123pixels"));
    }

    void labelsFollowTheSettings()
    {
        QVERIFY(m_unit.pushValue(S::DISTANCE_UNITS, "cm"));
        // 123 pixels at ten to the mm are 12.3 mm, which is 1.23 cm.
        QCOMPARE(measurementString(QLineF(0, 0, 123, 0), 0, false, 2, 0, nullptr), QStringLiteral("1.23cm"));
        QVERIFY(m_unit.pushValue(S::DISTANCE_UNITS, "mm"));

        // Strip times cross the video pane's width in the sweep time.
        VideoPane::Instance()->resize(800, 400);
        QVERIFY(m_unit.pushValue(S::SCAN_MODE, "PW"));
        // A sweep of 4 seconds crosses 800 pixels, so 200 pixels take 1.0 s, and 60 / 1.0 gives
        // 60bpm.
        QVERIFY(m_unit.pushValue(S::PWD_SPEED, "4"));
        QCOMPARE(measurementString(QLineF(0, 0, 200, 0), 0, false, 4, 0, nullptr), QStringLiteral("1.0s\n60bpm"));
        // The range spans 60 cm/s; 30cm/s for 135 pixels means that a strip height of 0 is taken
        // as 270.
        QVERIFY(m_unit.pushValue(S::BASELINE, "-10:50"));
        QCOMPARE(measurementString(QLineF(0, 0, 0, 135), 0, false, 4, 0, nullptr), QStringLiteral("30cm/s"));
        float lower = 0;
        float upper = 0;
        QVERIFY(getBaseline(lower, upper));
        QCOMPARE(lower, -10.f);
        QCOMPARE(upper, 50.f);

        QVERIFY(m_unit.pushValue(S::SCAN_MODE, "B+M"));
        QVERIFY(m_unit.pushValue(S::M_MODE_SPEED_OPTIONS, "2,4,8"));
        // The index counts from 0, so 2 picks the 8 second sweep: 200 / 800 of it is 2.0 s, or
        // 30bpm.
        QVERIFY(m_unit.pushValue(S::M_MODE_SPEED_INDEX, "2"));
        QCOMPARE(measurementString(QLineF(0, 0, 200, 0), 0, false, 4, 0, nullptr), QStringLiteral("2.0s\n30bpm"));
        QVERIFY(m_unit.pushValue(S::SCAN_MODE, "B"));
    }
};

QTEST_MAIN(TestMeasurementScale)
#include "tst_measurementscale.moc"
