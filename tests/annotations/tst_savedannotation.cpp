// A saved picture shows its annotation as the vet wrote it, on the front
// end's own screen at both models, keys as the keypad delivers them: the
// overlay goes to the video pipeline's buffers as on the unit, and the
// control manager's capture takes the display the pipeline composes from it,
// so the stored JPEG holds what was on screen. An annotation still being
// typed when Save is pressed is stored as a finished one is, and is still
// there to type on once the save is over.

#include "Catchup.h"
#include "FrontEndTest.h"
#include "MainWindowStart.h"
#include "ModelScreenMain.h"

#include "AnnotateMenu.h"
#include "ButtonBar.h"
#include "CineMenu.h"
#include "DeviceRoot.h"
#include "Drawing.h"
#include "KeyContainer.h"
#include "SaveFileDialog.h"
#include "Settings.h"
#include "TextDrawing.h"
#include "Veltrin.h"
#include "VeltrinApplication.h"
#include "VeltrinFbScreen.h"
#include "VideoPane.h"
#include "VideoPipelineSim.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <QtPlugin>

#include <memory>

Q_IMPORT_PLUGIN(VeltrinPlatformPlugin)

namespace {
using S = Cfg_Settings;
using K = KeyContainer;

// Only stops a hang: a loaded machine runs the event loop late.
constexpr int kWaitMs = 20000;
const QString kFinding = QStringLiteral("scanfirst");

// Whether two colours are one within the noise of JPEG and of the overlay's
// way through YUV.
bool alike(QRgb p, QRgb q)
{
    constexpr int kNoise = 40;
    return qAbs(qRed(p) - qRed(q)) <= kNoise && qAbs(qGreen(p) - qGreen(q)) <= kNoise
        && qAbs(qBlue(p) - qBlue(q)) <= kNoise;
}

// How many pixels of rect differ between a and b.
int differingPixels(const QImage &a, const QImage &b, const QRect &rect)
{
    int differing = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x)
            differing += alike(a.pixel(x, y), b.pixel(x, y)) ? 0 : 1;
    }
    return differing;
}

// How many pixels of rect show colour.
int pixelsOf(const QImage &image, const QRect &rect, QRgb colour)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += alike(image.pixel(x, y), colour) ? 1 : 0;
    }
    return count;
}
} // namespace

class TestSavedAnnotation : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    std::unique_ptr<sim::VideoPipelineSim> m_pipeline;

    sim::ControlManagerSim &cm() { return m_unit.controlManager(); }
    bool push(S::SettingId id, const QByteArray &value) { return m_unit.pushChange(id, value); }

    // The annotation being typed, null when there is none.
    static TextDrawing *annotationInProgress()
    {
        return dynamic_cast<TextDrawing *>(VideoPane::Instance()->drawing.selectedDrawing());
    }

    // Freeze, the Annotate key and the finding typed; then Select commits it
    // (and begins the next annotation where the pointer is) when committed.
    void annotate(bool committed)
    {
        keypadKey(K::Key_Freeze);
        QTRY_VERIFY_WITH_TIMEOUT(bar()->AlreadyThere<CineMenu>(), kWaitMs);
        keypadKey(K::Key_Annotate);
        QVERIFY(bar()->AlreadyThere<AnnotateMenu>());
        typeOnKeypad(kFinding);
        drainEvents();
        QVERIFY(annotationInProgress());
        QCOMPARE(annotationInProgress()->text(), kFinding);
        if (committed) {
            keypadKey(K::Key_Select);
            QVERIFY(annotationInProgress());
            QCOMPARE(annotationInProgress()->text(), QString());
        }
    }

    // Where the finding stands on the screen; empty when it does not.
    static QRect findingOnScreen()
    {
        VideoPane *pane = VideoPane::Instance();
        for (TextDrawing *text : pane->drawing.findDrawings<TextDrawing>()) {
            if (text->text() == kFinding)
                return text->boundingRect().translated(pane->mapTo(pane->window(), QPoint(0, 0)));
        }
        return QRect();
    }

    // The picture the Save key and the dialog's Save stored; null, with the
    // reason, when none was.
    QImage savedPicture()
    {
        const QString saved = saveOnKeypad(m_unit);
        if (!saved.startsWith(QLatin1Char('/'))) {
            qWarning("%s", qPrintable(saved));
            return QImage();
        }
        const QImage picture(DeviceRoot::path(saved));
        // Gone again, so that a save in the same second is asked no question
        // about the name.
        QFile::remove(DeviceRoot::path(saved));
        return picture;
    }

    // Back to live scanning without drawings or menus.
    void backToLive()
    {
        backToHomeMenu();
        VideoPane::Instance()->drawing.clearAllDrawings();
        QVERIFY(push(S::SCANNING_FROZEN, "0"));
        QVERIFY(push(S::FREEZE_BUTTON, "0"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        QVERIFY(VeltrinFbScreen::primary());
        const QSize screen(Veltrin::getScreenWidth(), Veltrin::getScreenHeight());
        // The pipeline's buffers are there before the main window looks for
        // them, as on the unit.
        m_pipeline = std::make_unique<sim::VideoPipelineSim>(screen.width(), screen.height());
        QVERIFY(m_pipeline->createBuffers());
        sim::VideoPipelineSim *pipeline = m_pipeline.get();
        cm().setScreen(screen, [pipeline] { return pipeline->compose(); });
        QVERIFY(QDir().mkpath(DeviceRoot::path(SaveFileDialog::rootDir() + QStringLiteral("/Unassigned"))));
        QVERIFY(push(S::ANNOTATION_ROWS_ENABLED, "1"));
        QVERIFY(push(S::IMAGE_FORMAT, "JPEG"));
        QVERIFY(push(S::QUICK_STORE, "Off"));
        QVERIFY(startMainWindow());
    }

    void init() { backToLive(); }

    void cleanup()
    {
        QVERIFY(awaitPushes(m_unit));
        backToLive();
    }

    void cleanupTestCase() { m_pipeline.reset(); }

    // The finding saved while the annotation menu still types, on it or on
    // the next annotation begun over it, looks in the stored JPEG as the
    // same finding saved once the menu is closed; after the save the vet
    // sees the typing as before and types on.
    void anAnnotationBeingTypedIsStoredFinished_data()
    {
        QTest::addColumn<bool>("committed");
        QTest::newRow("the finding being typed") << false;
        QTest::newRow("the finding committed, the next begun") << true;
    }
    void anAnnotationBeingTypedIsStoredFinished()
    {
        QFETCH(bool, committed);
        annotate(true);
        if (QTest::currentTestFailed())
            return;
        keypadKey(K::Key_Annotate); // the menu's last page: it closes
        QVERIFY(!bar()->AlreadyThere<AnnotateMenu>());
        QVERIFY(!annotationInProgress());
        const QRect place = findingOnScreen();
        QVERIFY(!place.isEmpty());
        const QImage finished = savedPicture();
        QVERIFY(!finished.isNull());
        backToLive();

        annotate(committed);
        if (QTest::currentTestFailed())
            return;
        QPointer<TextDrawing> typing = annotationInProgress();
        QCOMPARE(findingOnScreen(), place);
        const QImage stored = savedPicture();
        QVERIFY(!stored.isNull());
        QCOMPARE(stored.size(), finished.size());
        QCOMPARE(differingPixels(stored, finished, place.intersected(stored.rect())), 0);

        // The typing goes on where it was, shown as before.
        QVERIFY(bar()->AlreadyThere<AnnotateMenu>());
        QVERIFY(typing);
        QCOMPARE(annotationInProgress(), typing.data());
        const QString before = typing->text();
        const QRect typingAt = typing->boundingRect().translated(
            VideoPane::Instance()->mapTo(VideoPane::Instance()->window(), QPoint(0, 0)));
        const QRgb selected = Drawing::SelectedColor().rgb();
        QTRY_VERIFY_WITH_TIMEOUT(
            pixelsOf(m_pipeline->compose(), typingAt.intersected(finished.rect()), selected) > 0, kWaitMs);
        typeOnKeypad(QStringLiteral("s"));
        QCOMPARE(typing->text(), before + QStringLiteral("s"));
    }
};

VELTRIN_MODEL_SCREEN_TEST_MAIN(TestSavedAnnotation, VeltrinApplication)

#include "tst_savedannotation.moc"
