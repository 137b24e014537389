// The menus over an image that is not live scanning: the review menu over a
// stored file (its keys per file, path, view and memo; what closing it asks
// of the control manager; the mode overlays it hides), the cine menu over
// frozen scanning (play and pause, and a cine save that fails, stalls or
// leads on to the save dialog) and the clip-stepping menu.

#include "Catchup.h"
#include "ShortReplyWait.h"
#include "FrontEndTest.h"
#include "MainWindowStart.h"
#include "PictureChecks.h"
#include "RequestLog.h"

#include "AviFreezeMenu.h"
#include "BMModeMenu.h"
#include "ButtonBar.h"
#include "CineMenu.h"
#include "ColorDopplerMenu.h"
#include "Ctl_MgrIf.h"
#include "Ctl_MsgLayouts.h"
#include "Ctl_MsgTypes.h"
#include "DeviceRoot.h"
#include "Drawing.h"
#include "HelpDialog.h"
#include "HelpPages.h"
#include "MModeLineDrawing.h"
#include "ProcessingDialog.h"
#include "QuickSelectPatientDialog.h"
#include "ReviewMenu.h"
#include "RoiDrawing.h"
#include "SaveFileDialog.h"
#include "Settings.h"
#include "Veltrin.h"
#include "VeltrinApplication.h"
#include "VideoPane.h"
#include "mainwindow.h"

#include <optional>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>

using S = Cfg_Settings;
using T = Ctl_MsgTypes;
namespace A = Ctl_Args;
using Fault = sim::ControlManagerSim::SaveFault;

namespace {

VideoPane *pane()
{
    return VideoPane::Instance();
}

// Presses soft key slot of the menu on top, as its function key does.
void press(int slot)
{
    bar()->functionKeyPressed(Qt::Key_F1 + slot);
    drainDeletes();
}

// Where the n-th key a menu adds lands: one row fills slots left to right,
// two rows fill column by column, the top row first.
int addedSlot(int n)
{
    return Veltrin::SoftKeyRows() > 1 ? (n % 2) * Veltrin::SoftKeyColumns() + n / 2 : n;
}

// The labels a menu that added keys in this order shows, slot by slot, with
// Back in the last slot.
QStringList layoutOf(const QStringList &added)
{
    QStringList layout(Veltrin::SoftKeyCount());
    for (int n = 0; n < added.size(); ++n)
        layout[addedSlot(n)] = added[n];
    layout[Veltrin::SoftKeyCount() - 1] = QStringLiteral("Back");
    return layout;
}

QStringList labelsOf(const MenuButtonHandler *menu)
{
    QStringList labels;
    for (int slot = 0; slot < Veltrin::SoftKeyCount(); ++slot)
        labels << menu->getButtonName(slot);
    return labels;
}

const QString kImage = QStringLiteral("/home/root/veltrin_data/Unassigned/scan.jpg");
const QString kOther = QStringLiteral("/home/root/veltrin_data/Unassigned/other.jpg");
} // namespace

class TestReviewMenu : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    MainWindow *m_window = nullptr;

    sim::ControlManagerSim &cm() { return m_unit.controlManager(); }

    // What these menus asked of the control manager since the last
    // clearReceived(), in order.
    QStringList requests()
    {
        m_unit.sync();
        using namespace RequestLog;
        const auto tag = [](const char *text) {
            return [text](const Ctl_Msg &message) {
                return QString::fromLatin1(text).arg(A::decode<A::Tag>(message).location);
            };
        };
        return read(cm().received(),
            {{T::CTL_MSG_CINELOOP_PLAY,
                 [](const Ctl_Msg &message) {
                     return QStringLiteral("play %1").arg(int(A::decode<A::Switch>(message).on));
                 }},
                {T::CTL_MSG_CINELOOP_SAVE, fixed(QStringLiteral("save cine"))},
                {T::CTL_MSG_STEP_FRAME,
                    [](const Ctl_Msg &message) {
                        return QStringLiteral("step %1").arg(A::decode<A::StepFrame>(message).frames);
                    }},
                {T::CTL_MSG_HAS_AUDIO_TAG, tag("memo? %1")}, {T::CTL_MSG_PLAY_AUDIO_TAG, tag("memo %1")},
                {T::CTL_MSG_VIEW_MODE_SET, viewMode}, {T::CTL_MSG_SET_SOURCE, source},
                {T::CFG_MSG_SET,
                    namedWrites({{S::SCANNING_FROZEN, QStringLiteral("frozen")},
                        {S::VIDEO_FROZEN, QStringLiteral("clip frozen")}})}});
    }

    // A stored file shown over the whole image area, as the review browser
    // shows it.
    void showFile(const QString &path)
    {
        QVERIFY(QDir().mkpath(QFileInfo(DeviceRoot::path(path)).absolutePath()));
        QFile file(DeviceRoot::path(path));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("jpeg") == 4);
        file.close();
        QCOMPARE(Ctl_MgrIf::Instance()->setSource(
                     QDM_SCREEN_LOCATION_WHOLE, QDM_SOURCE_FILE, path.toUtf8().constData(), true, false, true),
            0);
        Settings::setScanningFreeze(3);
        QVERIFY(awaitPushes(m_unit));
    }

    template <class Menu>
    Menu *install(Menu *menu)
    {
        if (!menu->Install(-1, true)) {
            delete menu;
            return nullptr;
        }
        return menu;
    }

    // The screen with the image area's drawings over the stand-in scan.
    QImage picture()
    {
        bar()->RefreshButtonNames();
        QCoreApplication::processEvents();
        QImage image = screenPicture(m_window);
        QPainter painter(&image);
        pane()->render(&painter, pane()->mapTo(m_window, QPoint(0, 0)), QRegion(), QWidget::DrawChildren);
        return image;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        m_window = startMainWindow();
        QVERIFY(m_window);
        cm().setPushAfterSet(true);
        QVERIFY(sim::HelpPages::install(DeviceRoot::root()));
    }

    void init()
    {
        Ctl_MgrIf::Instance()->setSource(QDM_SCREEN_LOCATION_WHOLE, QDM_SOURCE_LIVE, nullptr, false, true, true);
        Settings::setViewMode(QDM_VIEW_MODE_SINGLE, false, true);
        Settings::setScanningFreeze(0);
        QVERIFY(awaitPushes(m_unit));
        m_unit.clearReceived();
    }

    void cleanup()
    {
        cm().setCineloopSaveFault(Fault::None);
        cm().setAudioTag(kImage.toUtf8(), false);
        bar()->DeleteAllMenuHandlers();
        drainDeletes();
        cm().waitForSave();
    }

    // The keys whose conditions hold, in the order Annotate, Caliper, Move
    // File, Copy File, Memo; the audio tag is asked once, of the shown file.
    void reviewMenuKeysFollowFileViewAndMemo_data()
    {
        QTest::addColumn<bool>("noMeasuring");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("dual");
        QTest::addColumn<QString>("memoOf");
        QTest::addColumn<QStringList>("added");
        QTest::newRow("image with a memo") << false << kImage << false << kImage
                                           << QStringList{"Annotate", "Caliper", "Move File", "Copy File", "Memo"};
        QTest::newRow("clip") << true << kImage << false << QString() << QStringList{"Move File", "Copy File"};
        QTest::newRow("clip with a memo")
            << true << kImage << false << kImage << QStringList{"Move File", "Copy File", "Memo"};
        QTest::newRow("memo of another file")
            << false << kImage << false << kOther << QStringList{"Annotate", "Caliper", "Move File", "Copy File"};
        QTest::newRow("without a path") << false << QString() << false << kImage
                                        << QStringList{"Annotate", "Caliper", "Memo"};
        QTest::newRow("dual view") << false << kImage << true << QString() << QStringList{"Annotate", "Caliper"};
    }
    void reviewMenuKeysFollowFileViewAndMemo()
    {
        QFETCH(bool, noMeasuring);
        QFETCH(QString, path);
        QFETCH(bool, dual);
        QFETCH(QString, memoOf);
        QFETCH(QStringList, added);
        showFile(kImage);
        if (!memoOf.isEmpty())
            cm().setAudioTag(memoOf.toUtf8(), true);
        if (dual) {
            Settings::setViewMode(QDM_VIEW_MODE_DUAL, false, true);
            QVERIFY(awaitPushes(m_unit));
        }
        m_unit.clearReceived();
        ReviewMenu *menu = install(path.isEmpty() ? new ReviewMenu(noMeasuring) : new ReviewMenu(noMeasuring, path));
        QVERIFY(menu);
        QCOMPARE(labelsOf(menu), layoutOf(added));
        QCOMPARE(requests(), QStringList{QStringLiteral("memo? %1").arg(int(pane()->focusLocation()))});
    }

    // Memo plays the memo over the whole area, and no key click with it.
    void memoPlaysWithoutAKeyClick()
    {
        showFile(kImage);
        cm().setAudioTag(kImage.toUtf8(), true);
        ReviewMenu *menu = install(new ReviewMenu(false, kImage));
        QVERIFY(menu);
        const int memo = labelsOf(menu).indexOf(QStringLiteral("Memo"));
        QVERIFY(memo >= 0);
        m_unit.clearReceived();
        VeltrinApplication::clearAudio(AUDIO_KEY_CLICK);
        press(memo);
        QCOMPARE(requests(), QStringList{"memo 2"});
        QCOMPARE(VeltrinApplication::audio(), AUDIO_INVALID);
    }

    // Move File and Copy File open the patient chooser for the shown file
    // above the review menu, which stays.
    void moveAndCopyOpenThePatientChooser_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("move") << "Move File";
        QTest::newRow("copy") << "Copy File";
    }
    void moveAndCopyOpenThePatientChooser()
    {
        QFETCH(QString, action);
        showFile(kImage);
        QPointer<ReviewMenu> menu = install(new ReviewMenu(true, kImage));
        QVERIFY(menu);
        press(labelsOf(menu).indexOf(action));
        auto *chooser = dynamic_cast<QuickSelectPatientDialog *>(bar()->ActiveHandler());
        QVERIFY(chooser);
        QCOMPARE(chooser->action(), action);
        QCOMPARE(chooser->filePath(), kImage);
        QVERIFY(menu);
        QVERIFY(bar()->AlreadyThere<ReviewMenu>());
    }

    // Closing the review menu returns to single-view live scanning and
    // brings back the mode overlays it hid.
    void overlaysHiddenWhileTheReviewMenuStands_data()
    {
        QTest::addColumn<bool>("doppler");
        QTest::newRow("colour Doppler") << true;
        QTest::newRow("B+M") << false;
    }
    void overlaysHiddenWhileTheReviewMenuStands()
    {
        QFETCH(bool, doppler);
        Drawing *overlay = nullptr;
        if (doppler) {
            ColorDopplerMenu *mode = install(new ColorDopplerMenu);
            QVERIFY(mode);
            overlay = mode->roiDrawing();
        } else {
            BMModeMenu *mode = install(new BMModeMenu);
            QVERIFY(mode);
            overlay = mode->lineDrawing();
        }
        QVERIFY(overlay);
        QVERIFY(overlay->visible());
        showFile(kImage);
        QPointer<ReviewMenu> menu = install(new ReviewMenu(false, kImage));
        QVERIFY(menu);
        QVERIFY(!overlay->visible());
        QVERIFY(savePicture(picture(), QStringLiteral(SCREENS_DIR), QStringLiteral("reviewmenu-over-mode")));

        m_unit.clearReceived();
        press(Veltrin::SoftKeyCount() - 1);
        drainDeletes();
        QVERIFY(!menu);
        QVERIFY(overlay->visible());
        QVERIFY(requests().contains(QStringLiteral("live 2")));
        QCOMPARE(Settings::viewMode(), int(QDM_VIEW_MODE_SINGLE));
    }

    // The key reads what a press does; the request's flag means stop.
    void playPauseSendsTheStopFlagAndRelabels()
    {
        CineMenu *menu = install(new CineMenu);
        QVERIFY(menu);
        QCOMPARE(labelsOf(menu), layoutOf({"Play Cine", "Save Cine"}));
        press(0);
        QCOMPARE(menu->getButtonName(0), QStringLiteral("Pause Cine"));
        press(0);
        QCOMPARE(menu->getButtonName(0), QStringLiteral("Play Cine"));
        QCOMPARE(requests(), (QStringList{"play 0", "play 1"}));
    }

    // A save stops playback first; once the loop is on disk, the save
    // dialog for the clip follows.
    void cineSaveStopsPlaybackAndLeadsToTheSaveDialog()
    {
        QPointer<CineMenu> menu = install(new CineMenu);
        QVERIFY(menu);
        press(0);
        QVERIFY(menu->playing());
        m_unit.clearReceived();
        press(addedSlot(1));
        QCOMPARE(menu->getButtonName(0), QStringLiteral("Play Cine"));
        QVERIFY(bar()->AlreadyThere<ProcessingDialog>());
        QVERIFY(savePicture(picture(), QStringLiteral(SCREENS_DIR), QStringLiteral("cinemenu-flushing")));
        QTRY_VERIFY_WITH_TIMEOUT(!bar()->AlreadyThere<ProcessingDialog>(), 20000);
        QCOMPARE(requests(), (QStringList{"play 1", "save cine"}));
        QVERIFY2(messageTexts(QStringLiteral("ERROR!")).isEmpty(),
            qPrintable(messageTexts(QStringLiteral("ERROR!")).join(QLatin1Char('|'))));
        auto *dialog = dynamic_cast<SaveFileDialog *>(bar()->ActiveHandler());
        QVERIFY(dialog);
        QCOMPARE(dialog->type(), SaveFileDialog::SAVE_VIDEO);
        QVERIFY(menu);
    }

    // A refused, lost or stalled cine save is reported, and no save dialog
    // follows; the cine menu stays.
    void failedCineSaveIsReported_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("progress");
        QTest::addColumn<QString>("reason");
        const QString refused = QStringLiteral("The system did not accept the save.");
        QTest::newRow("refused") << int(Fault::Refuse) << false << refused;
        QTest::newRow("unanswered") << int(Fault::Unanswered) << false << refused;
        // The shortened limit, not the unit's 30 s, gave up on it.
        QTest::newRow("stalled") << int(Fault::Stall) << true
                                 << QStringLiteral("The save made no progress for 3 seconds.");
    }
    void failedCineSaveIsReported()
    {
        QFETCH(int, fault);
        QFETCH(bool, progress);
        QFETCH(QString, reason);
        // Only the stalled save waits for the stall limit, shortened here:
        // every other save (a real flush on a loaded machine among them)
        // keeps the unit's own.
        if (Fault(fault) == Fault::Stall)
            qputenv("VELTRIN_SAVE_STALL_MS", "3000");
        const auto unitLimit = qScopeGuard([] { qunsetenv("VELTRIN_SAVE_STALL_MS"); });
        cm().setCineloopSaveFault(Fault(fault));
        std::optional<ShortReplyWait> shortWait;
        if (Fault(fault) == Fault::Unanswered)
            shortWait.emplace();
        QPointer<CineMenu> menu = install(new CineMenu);
        QVERIFY(menu);
        m_unit.clearReceived();
        press(addedSlot(1));
        QCOMPARE(bar()->AlreadyThere<ProcessingDialog>(), progress);
        QTRY_VERIFY_WITH_TIMEOUT(!bar()->AlreadyThere<ProcessingDialog>(), 60000);
        drainDeletes();
        QCOMPARE(requests(), (QStringList{"play 1", "save cine"}));
        QCOMPARE(messageTexts(QStringLiteral("ERROR!")).size(), 1);
        QVERIFY2(messageTexts(QStringLiteral("ERROR!")).constFirst().endsWith(reason),
            qPrintable(messageTexts(QStringLiteral("ERROR!")).constFirst()));
        QVERIFY(!bar()->AlreadyThere<SaveFileDialog>());
        QVERIFY(menu);
    }

    // A cine menu closed while the loop is flushed takes the progress with
    // it; no save dialog follows. Either way scanning is unfrozen.
    void closingTheCineMenuUnfreezes_data()
    {
        QTest::addColumn<bool>("whileSaving");
        QTest::newRow("idle") << false;
        QTest::newRow("while saving") << true;
    }
    void closingTheCineMenuUnfreezes()
    {
        QFETCH(bool, whileSaving);
        Settings::setScanningFreeze(2);
        QVERIFY(awaitPushes(m_unit));
        cm().setCineloopSaveFault(Fault::Stall);
        QPointer<CineMenu> menu = install(new CineMenu);
        QVERIFY(menu);
        QPointer<ProcessingDialog> progress;
        if (whileSaving) {
            press(addedSlot(1));
            progress = dynamic_cast<ProcessingDialog *>(bar()->ActiveHandler());
            QVERIFY(progress);
        }
        m_unit.clearReceived();
        bar()->DeleteHandlers<CineMenu>(!whileSaving);
        drainDeletes();
        QVERIFY(!menu);
        QTRY_VERIFY(!progress);
        QCoreApplication::processEvents();
        QVERIFY(!bar()->AlreadyThere<SaveFileDialog>());
        QVERIFY(requests().contains(QStringLiteral("frozen 0")));
    }

    // Each stepping key's slot per row count and the frames it steps;
    // closing lets the clip play on.
    void steppingKeys_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("oneRowSlot");
        QTest::addColumn<int>("twoRowAdded"); // its place in the order keys are added on two rows
        QTest::addColumn<int>("frames");
        QTest::newRow("back") << QStringLiteral("\u21B6 Back") << 0 << 0 << -1;
        QTest::newRow("next") << QStringLiteral("Next \u21AA") << 1 << 2 << 1;
        QTest::newRow("jump") << QStringLiteral("Jump \u21B7") << 2 << 1 << 29;
    }
    void steppingKeys()
    {
        QFETCH(QString, label);
        QFETCH(int, oneRowSlot);
        QFETCH(int, twoRowAdded);
        QFETCH(int, frames);
        // Frozen, as the shell leaves the clip under the menu.
        Settings::setVideoFreeze(true);
        QVERIFY(awaitPushes(m_unit));
        m_unit.clearReceived();
        QPointer<AviFreezeMenu> menu = install(new AviFreezeMenu);
        QVERIFY(menu);
        const int slot = Veltrin::SoftKeyRows() > 1 ? addedSlot(twoRowAdded) : oneRowSlot;
        QCOMPARE(menu->getButtonName(slot), label);
        press(slot);
        QCOMPARE(requests(), QStringList{QStringLiteral("step %1").arg(frames)});
        m_unit.clearReceived();
        press(Veltrin::SoftKeyCount() - 1);
        QVERIFY(!menu);
        QCOMPARE(requests(), QStringList{"clip frozen false"});
    }

    // The freeze key unfreezes a clip only when the clip reads as frozen:
    // the unit's number and the text of the stepping menu's own write both
    // count.
    void clipFrozenReadsEitherSpelling_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("frozen");
        QTest::newRow("1") << QByteArray("1") << true;
        QTest::newRow("true") << QByteArray("true") << true;
        QTest::newRow("0") << QByteArray("0") << false;
        QTest::newRow("false") << QByteArray("false") << false;
    }
    void clipFrozenReadsEitherSpelling()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, frozen);
        QVERIFY(m_unit.pushValue(S::VIDEO_FROZEN, value));
        QCOMPARE(Settings::videoFrozen(), frozen);
    }

    // Help mode finds a page for every key of the three menus.
    void everyKeyHasItsHelpPage()
    {
        showFile(kImage);
        cm().setAudioTag(kImage.toUtf8(), true);
        QList<MenuButtonHandler *> menus;
        auto *review = install(new ReviewMenu(false, kImage));
        QVERIFY(review);
        menus << review;
        auto *cine = install(new CineMenu);
        QVERIFY(cine);
        menus << cine;
        auto *stepping = install(new AviFreezeMenu);
        QVERIFY(stepping);
        menus << stepping;
        QStringList labels;
        for (MenuButtonHandler *menu : std::as_const(menus)) {
            QString topic;
            QString anchor;
            // The help key keeps its help mode, so the keys' pages are found.
            QVERIFY(!menu->helpPage(topic, anchor));
            for (const QString &label : labelsOf(menu))
                if (!label.isEmpty() && label != QLatin1String("Back"))
                    labels << menu->className() + QLatin1Char('_') + label;
        }
        labels << cine->className() + QStringLiteral("_Pause Cine");
        QCOMPARE(labels.size(), 5 + 3 + 3);
        for (const QString &page : std::as_const(labels))
            QVERIFY2(HelpDialog::FileExists(page), qPrintable(page));
    }

    void pictures()
    {
        showFile(kImage);
        cm().setAudioTag(kImage.toUtf8(), true);
        ReviewMenu *review = install(new ReviewMenu(false, kImage));
        QVERIFY(review);
        QImage shot = picture();
        // Each menu's keys show their labels, the others none; the review
        // menu of a file with a voice memo shows its Memo key.
        QCOMPARE(Picture::softKeysWithText(shot), Picture::softKeysLabelled(review));
        QVERIFY(labelsOf(review).contains(QStringLiteral("Memo")));
        QVERIFY(savePicture(shot, QStringLiteral(SCREENS_DIR), QStringLiteral("reviewmenu")));
        bar()->DeleteAllMenuHandlers();
        drainDeletes();
        CineMenu *cine = install(new CineMenu);
        QVERIFY(cine);
        press(0);
        shot = picture();
        QCOMPARE(Picture::softKeysWithText(shot), Picture::softKeysLabelled(bar()->ActiveHandler()));
        QVERIFY(savePicture(shot, QStringLiteral(SCREENS_DIR), QStringLiteral("cinemenu")));
        bar()->DeleteAllMenuHandlers();
        drainDeletes();
        AviFreezeMenu *stepping = install(new AviFreezeMenu);
        QVERIFY(stepping);
        shot = picture();
        QCOMPARE(Picture::softKeysWithText(shot), Picture::softKeysLabelled(stepping));
        QVERIFY(savePicture(shot, QStringLiteral(SCREENS_DIR), QStringLiteral("avifreezemenu")));
    }
};

QTEST_MAIN(TestReviewMenu)
#include "tst_reviewmenu.moc"
