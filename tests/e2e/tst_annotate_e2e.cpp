// The annotation menu of the built QtFrontEnd, driven from outside: keys come
// from the hardware monitor on port 5678, the control manager's stand-in
// holds ANNOTATION_ROWS_ENABLED and records the sounds, and what the front
// end draws is read back from its screen and the video pipeline's overlay
// buffers.
#include "EndToEndTest.h"

#include <QDir>
#include <QImage>
#include <QTest>

#include <memory>

namespace {
using namespace e2e;
using S = Cfg_Settings;

// The ZOL3 model's image area under the top bar, and the soft-key bar under
// it.
const QRect kSoftKeys(0, 572, kWidth, 28);
// The keypad's codes of the keys used here.
constexpr int kCaliper = ']';
constexpr int kAnnotate = Qt::Key_Delete;
constexpr int kSelect = Qt::Key_Return;

// The bounding rectangle of the opaque overlay pixels inside the image area.
QRect opaqueBounds(const QByteArray &alpha)
{
    QRect bounds;
    if (alpha.isEmpty())
        return bounds;
    for (int y = kImageArea.top(); y <= kImageArea.bottom(); ++y) {
        for (int x = kImageArea.left(); x <= kImageArea.right(); ++x) {
            if (uchar(alpha.at(y * kWidth + x)) == 255)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

int pixelsOf(const QImage &image, const QRect &rect, QRgb colour)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += (image.pixel(x, y) & 0xffffffu) == (colour & 0xffffffu) && qAlpha(image.pixel(x, y)) == 255;
    }
    return count;
}
} // namespace

class TestAnnotateEndToEnd : public EndToEndTest
{
    Q_OBJECT

    QImage m_homeKeys;
    QImage m_caliperKeys;

    QImage softKeys() const { return m_run->unit.screen().copy(kSoftKeys); }

    QList<int> sounds() const { return m_run->unit.sounds(); }

private Q_SLOTS:
    void initTestCase()
    {
        QDir().mkpath(QStringLiteral(RENDER_DIR));
        qputenv(
            "VELTRIN_SHM_PREFIX", "tst_annotate_e2e_" + QByteArray::number(QCoreApplication::applicationPid()) + '_');
        m_run = std::make_unique<FrontEndOnUnit>();
        QVERIFY(m_run->startUnit());
        m_run->unit.seedImageArea();
        QVERIFY2(m_run->start(), m_run->why());
        // The screen is up once the overlay shows the soft-key bar.
        QTRY_VERIFY_WITH_TIMEOUT(m_run->unit.overlayAlpha(5, kHeight - 5) == 255, 20000);
        QVERIFY(m_run->unit.waitQuiet());
        m_homeKeys = softKeys();
        // The soft keys of the caliper menu alone, opened and closed by its
        // key.
        QVERIFY(press(kCaliper));
        m_caliperKeys = softKeys();
        QVERIFY(m_caliperKeys != m_homeKeys);
        QVERIFY(press(kCaliper));
        // The home keys as they stand after a closed menu: the first paint of
        // the bar places a label a few pixels apart from every later one.
        QVERIFY(softKeys() != m_caliperKeys);
        m_homeKeys = softKeys();
        QVERIFY(press(kCaliper));
        QCOMPARE(softKeys(), m_caliperKeys);
        QVERIFY(press(kCaliper));
        QCOMPARE(softKeys(), m_homeKeys);
    }

    void cleanupTestCase()
    {
        if (m_run)
            QCOMPARE(m_run->end(), 0);
    }

    void withoutAnEnabledRowTheAnnotateKeyBeepsAndOnlyTheCalipersStay()
    {
        cm().setValue(S::ANNOTATION_ROWS_ENABLED, "0", true);
        QVERIFY(m_run->frontEndHas(S::ANNOTATION_ROWS_ENABLED, "0"));
        cm().clearReceived();
        QVERIFY(press(kAnnotate));
        QVERIFY2(sounds().contains(AUDIO_ERROR), qPrintable(QString::number(sounds().size())));
        QCOMPARE(softKeys(), m_caliperKeys);
        // The text the menu had begun went with it.
        QVERIFY(!opaqueBounds(m_run->unit.overlayAlpha()).isValid());

        QVERIFY(press(kCaliper));
        QCOMPARE(softKeys(), m_homeKeys);
    }

    void typedLettersAndSelectLeaveALabelledBox()
    {
        // One page: the annotate key closes the menu at once.
        cm().setValue(S::ANNOTATION_ROWS_ENABLED, "1", true);
        QVERIFY(m_run->frontEndHas(S::ANNOTATION_ROWS_ENABLED, "1"));
        QVERIFY(!opaqueBounds(m_run->unit.overlayAlpha()).isValid());
        QVERIFY(press(kAnnotate));
        // The text in progress shows as an empty box at the pointer.
        QRect blank;
        QTRY_VERIFY_WITH_TIMEOUT((blank = opaqueBounds(m_run->unit.overlayAlpha())).isValid(), 10000);

        QVERIFY(press('o'));
        QVERIFY(press('k'));
        QTRY_VERIFY_WITH_TIMEOUT(opaqueBounds(m_run->unit.overlayAlpha()).width() > blank.width(), 10000);
        QVERIFY(press(kSelect));
        QVERIFY(press(kAnnotate));

        // The menu is closed and its new, empty text gone; the kept text
        // stays: a black box with white letters, wider than an empty one.
        QRect box;
        QTRY_VERIFY_WITH_TIMEOUT((box = opaqueBounds(m_run->unit.overlayAlpha())).width() > blank.width(), 10000);
        const QImage screen = m_run->unit.screen();
        // What the display shows: the overlay over the stand-in's scan.
        m_run->unit.videoPipeline().setImageArea(kImageArea);
        QVERIFY(m_run->unit.videoPipeline().writePng(QStringLiteral(RENDER_DIR "/annotation_zol3.png")));
        QVERIFY(pixelsOf(screen, box, qRgb(0, 0, 0)) > box.width());
        QVERIFY(pixelsOf(screen, box, qRgb(255, 255, 255)) > 10);
        QVERIFY(pixelsOf(screen, box, qRgb(0, 0, 255)) == 0); // nothing selected is left
        // The caliper menu under it is on top again.
        QCOMPARE(softKeys(), m_caliperKeys);
        QVERIFY(press(kCaliper));
    }
};

QTEST_GUILESS_MAIN(TestAnnotateEndToEnd)
#include "tst_annotate_e2e.moc"
