// The save dialog on the image area: the folders a save goes to, the name and
// extension it proposes, its keys and annotation rows on both soft-key
// layouts, quick store, the overwrite question, the disk rule's warnings and
// refusals, and saves the control manager refuses or never finishes.

#include "Catchup.h"
#include "FrontEndTest.h"
#include "InternalStoreSim.h"
#include "MainWindowStart.h"
#include "MeasurementsTest.h"

#include "AreaDrawing.h"
#include "ButtonBar.h"
#include "Ctl_MsgLayouts.h"
#include "DeviceRoot.h"
#include "HomeMenu.h"
#include "KeyContainer.h"
#include "LineEditField.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "ProcessingDialog.h"
#include "SaveCompletion.h"
#include "SaveFileDialog.h"
#include "Settings.h"
#include "Veltrin.h"
#include "VideoPane.h"
#include "mainwindow.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {
using S = Cfg_Settings;
using T = Ctl_MsgTypes;
namespace A = Ctl_Args;

// A device path without a trailing slash. It is compared as it stands with what the dialog returns
// or sends, and goes through DeviceRoot::path() only where a check touches the real file system.
const QString kRoot = QStringLiteral("/home/root/veltrin_data");
// Pushed as SYSTEM_START_TIME in initTestCase(), so it is the name of the start folder that the
// expected save paths below end in.
const QString kStart = QStringLiteral("2026Dec12_09.30");

// Takes the path as the device knows it and maps it below the test's device root before looking. A
// missing path and a plain file both give false.
bool isDir(const QString &devicePath)
{
    return QFileInfo(DeviceRoot::path(devicePath)).isDir();
}

// One entry per slot, in slot order, so an index into the list is a slot number. Slots without a
// label stay in the list as empty strings, which lets a test count them.
QStringList keyNames(SoftKeyBar *keys)
{
    QStringList names;
    for (int slot = 0; slot < keys->count(); ++slot)
        names << keys->getKey(slot)->getName();
    return names;
}

// The screen as the user sees it, under this area's screens/ folder.
void picture(const QString &name)
{
    QVERIFY(savePicture(screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR), name));
}

// Gives the dialog itself, for tests that need its answers or its response signal. Returns the
// first one whose title matches exactly, or null when none does, so callers verify the pointer
// before use.
MessageDialog *findMessage(const QString &title)
{
    for (MessageDialog *dialog : bar()->FindAll<MessageDialog>())
        if (dialog->title() == title)
            return dialog;
    return nullptr;
}

// Text of the first message with this title. value(0) yields an empty string when there is none,
// so a missing message fails a comparison rather than reading past the end of the list.
QString messageText(const QString &title)
{
    return messageTexts(title).value(0);
}

int messagesTitled(const QString &title)
{
    return int(messageTexts(title).size());
}

// The disk, name, path, refusal and stall messages checked below all share this one title, so
// tests tell them apart by count or by text.
QStringList errorTexts()
{
    return messageTexts(QStringLiteral("ERROR!"));
}
} // namespace

// One front end, main window and simulated store serve the whole class. Qt Test runs the slots in
// the order they are declared, with init() and cleanup() around each, so a test may rely on the
// defaults cleanup() restores but must not leave anything else changed.
class TestSaveFileDialog : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    // Set in initTestCase() once the main window has started; init() and cleanup() use it without
    // a null check.
    VideoPane *m_pane = nullptr;
    std::unique_ptr<sim::InternalStoreSim> m_store;

    sim::ControlManagerSim &cm() { return m_unit.controlManager(); }

    // The paths of the save requests of kind the control manager received.
    QStringList requested(int kind)
    {
        // Lets the front end and the control manager catch up first, so that a request just sent
        // is in the log before it is read. Without it a check for "nothing sent" could pass too
        // early.
        m_unit.sync();
        QStringList paths;
        for (const Ctl_Msg &msg : cm().received())
            if (msg.type == kind)
                paths << QString::fromUtf8(A::decode<A::Path>(msg).path);
        return paths;
    }

    // Builds a dialog and installs it, giving null when Install() refuses. The quick store tests
    // don't use this helper: there the dialog may go as soon as it has saved, so they need a
    // QPointer on it before Install() runs.
    SaveFileDialog *open(SaveFileDialog::SaveFileType type)
    {
        auto *dialog = new SaveFileDialog(type);
        if (!dialog->Install(-1, true))
            return nullptr;
        return dialog;
    }

    // The progress dialog a save started, run to its end by hand.
    bool finishProgress()
    {
        // Anything but exactly one progress dialog counts as failure, so a save that started none,
        // or two, is caught here.
        QList<ProcessingDialog *> progress = bar()->FindAll<ProcessingDialog>();
        if (progress.size() != 1)
            return false;
        // The dialog is deleted while the loop below still runs. The QPointer turns null at that
        // moment, so Tick() is not called on a dead object, and its being null is also what ends
        // the wait.
        QPointer<ProcessingDialog> dialog = progress.first();
        // Ticks by hand and drains deferred deletes on each pass, instead of waiting for the
        // dialog's own timer. qWaitFor() gives up after its default timeout and returns false, so
        // a dialog that never closes fails the test rather than hanging it.
        return QTest::qWaitFor([&dialog] {
            if (dialog)
                dialog->Tick();
            drainDeletes();
            return dialog.isNull();
        });
    }

    // An empty file at the device path path, its folder made when missing.
    static bool makeEmptyFile(const QString &path)
    {
        // The folder is made before the open, as && evaluates left to right; opening for writing
        // would fail in a missing folder. The file is closed when the QFile goes out of scope, and
        // a file already there is emptied.
        QFile file(DeviceRoot::path(path));
        return QDir().mkpath(QFileInfo(file).absolutePath()) && file.open(QIODevice::WriteOnly);
    }

private Q_SLOTS:
    // The order counts: settings can be pushed only once the unit runs, and both the store and the
    // start time are in place before the main window starts. QUICK_STORE goes to "Off" because
    // with "On" Install() would save at once instead of showing a dialog.
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        m_store = std::make_unique<sim::InternalStoreSim>(DeviceRoot::root());
        QVERIFY(m_store->install());
        QVERIFY(m_unit.pushValue(S::SYSTEM_START_TIME, kStart.toUtf8()));
        QVERIFY(m_unit.pushValue(S::QUICK_STORE, "Off"));
        // The whole screen, as the pictures show it: image area and soft keys.
        QVERIFY(startMainWindow());
        m_pane = VideoPane::Instance();
    }

    void init() { QVERIFY(showActive(m_pane->window())); }

    void cleanup()
    {
        // The stand-in writes one file at a time: the next test's save must
        // not meet this test's file still being synced.
        cm().waitForSave();
        // Closes whatever dialogs the test left open. Deletion is deferred, so drainDeletes() has
        // to follow before the drawings are cleared and the home menu is put back.
        bar()->DeleteAllMenuHandlers();
        drainDeletes();
        m_pane->drawing.clearAllDrawings();
        (new HomeMenu)->Install(-1, false);
        drainDeletes();
        // Tests fill the store, unmount it or take away its file slots without undoing it.
        // Installing it again is the step that gives the next test a usable store.
        QVERIFY(m_store->install());
        QVERIFY(m_unit.pushValue(S::PATIENT_DIRECTORY, ""));
        QVERIFY(m_unit.pushValue(S::QUICK_STORE, "Off"));
        // Level 1 is the state in which no warning has been given. A higher level left behind
        // would keep a later test from seeing a warning it expects.
        QVERIFY(m_unit.pushValue(S::LAST_DISK_THRESHOLD, "1"));
        // A null handler removes the test's own one, so that the refusal and stall replies set up
        // below don't reach into later tests.
        for (int kind : {T::CTL_MSG_SCREENSHOT_SAVE, T::CTL_MSG_VIDEO_SAVE, T::CTL_MSG_SAVE_COMPLETION_PERCENTAGE})
            cm().setHandler(kind, nullptr);
        // Comes last, so that messages caused by the clean-up itself are dropped too and
        // requested() starts from an empty log.
        m_unit.clearReceived();
    }

    // Runs first: nothing has been saved in this process yet.
    void foldersFollowThePatientAndTheFirstSave()
    {
        // The flag is static and no test sets it back. Any slot that saves, placed before this
        // one, would make this check fail.
        QVERIFY(!SaveFileDialog::s_everSavedAFile);
        // The two results differ in form: saveDir() ends in a slash, so a file name can be
        // appended directly, while patientDir() has none. The second argument asks for the folders
        // to be made; with false, and nothing saved yet, no Unassigned or start folder is named
        // either.
        QCOMPARE(SaveFileDialog::saveDir(QString(), false), kRoot + QStringLiteral("/"));
        QCOMPARE(SaveFileDialog::patientDir(QString(), false), kRoot);
        QVERIFY(!isDir(kRoot + QStringLiteral("/Unassigned")));
        QCOMPARE(SaveFileDialog::saveDir(QString(), true), kRoot + QStringLiteral("/Unassigned/") + kStart + "/");
        QVERIFY(isDir(kRoot + QStringLiteral("/Unassigned")));

        // A USB drive's folder replaces the root in every rule.
        QCOMPARE(
            SaveFileDialog::patientDir(QStringLiteral("/media/sda1"), true), QStringLiteral("/media/sda1/Unassigned"));
        QVERIFY(isDir(QStringLiteral("/media/sda1/Unassigned")));

        // A patient: "/Patients/" is made, the patient's own folder is not;
        // a name that would climb out of it gets a folder of its own.
        QVERIFY(m_unit.pushValue(S::PATIENT_DIRECTORY, "../x"));
        // The slash is replaced, so "../x" becomes the single folder name ".._x" and can't step up
        // a level. Asking for creation makes only the parent, which the two checks below confirm.
        QCOMPARE(SaveFileDialog::patientDir(QString(), true), kRoot + QStringLiteral("/Patients/.._x"));
        QVERIFY(isDir(kRoot + QStringLiteral("/Patients")));
        QVERIFY(!isDir(kRoot + QStringLiteral("/Patients/.._x")));
        QCOMPARE(SaveFileDialog::saveDir(QString(), false), kRoot + QStringLiteral("/Patients/.._x/"));

        // The first save: afterwards every caller gets the start folder.
        QVERIFY(m_unit.pushValue(S::PATIENT_DIRECTORY, ""));
        SaveFileDialog *dialog = open(SaveFileDialog::SAVE_IMAGE);
        QVERIFY(dialog);
        // A name passed here is used instead of the one in the name field.
        dialog->save(0, QStringLiteral("first"));
        QVERIFY(SaveFileDialog::s_everSavedAFile);
        QVERIFY(finishProgress());
        const QStringList paths = requested(T::CTL_MSG_SCREENSHOT_SAVE);
        QCOMPARE(paths.size(), 1);
        QVERIFY2(
            paths.first().startsWith(kRoot + QStringLiteral("/Unassigned/") + kStart + "/"), qPrintable(paths.first()));
        // The same call with the same arguments gave the bare root at the top of this test. Only
        // the save in between has changed the answer.
        QCOMPARE(SaveFileDialog::saveDir(QString(), false), kRoot + QStringLiteral("/Unassigned/") + kStart + "/");
    }

    // Image formats are matched with case: "yuv" gives .yuv, but "YUV" and the bitmap entry in
    // lower case match nothing and fall back to .jpg. For video both spellings of MP4 give .mp4.
    void extensionFollowsTheFormatSettings_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QString>("extension");
        QTest::newRow("JPEG") << int(SaveFileDialog::SAVE_IMAGE) << QByteArray("JPEG") << ".jpg";
        QTest::newRow("yuv") << int(SaveFileDialog::SAVE_IMAGE) << QByteArray("yuv") << ".yuv";
        QTest::newRow("YUV is no yuv") << int(SaveFileDialog::SAVE_IMAGE) << QByteArray("YUV") << ".jpg";
        QTest::newRow("bitmap") << int(SaveFileDialog::SAVE_IMAGE) << QByteArray("Bitmap (no metadata)") << ".bmp";
        QTest::newRow("bitmap other case")
            << int(SaveFileDialog::SAVE_IMAGE) << QByteArray("bitmap (no metadata)") << ".jpg";
        QTest::newRow("MP4") << int(SaveFileDialog::SAVE_VIDEO) << QByteArray("MP4") << ".mp4";
        QTest::newRow("mp4") << int(SaveFileDialog::SAVE_VIDEO) << QByteArray("mp4") << ".mp4";
        QTest::newRow("AVI") << int(SaveFileDialog::SAVE_VIDEO) << QByteArray("AVI") << ".avi";
    }
    void extensionFollowsTheFormatSettings()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, format);
        QFETCH(QString, extension);
        const auto kind = SaveFileDialog::SaveFileType(type);
        QVERIFY(m_unit.pushValue(kind == SaveFileDialog::SAVE_IMAGE ? S::IMAGE_FORMAT : S::VIDEO_FORMAT, format));
        QCOMPARE(SaveFileDialog::extension(kind), extension);
        // Puts both formats back here, since cleanup() doesn't touch them and later tests expect
        // names such as heart.jpg and loop.mp4.
        QVERIFY(m_unit.pushValue(S::IMAGE_FORMAT, "JPEG"));
        QVERIFY(m_unit.pushValue(S::VIDEO_FORMAT, "MP4"));
    }

    void proposesTheDateAndTimeInEnglish()
    {
        // Day, hour, minute and second are padded to two digits, so 5 March 2024, 14:03:07 becomes
        // 2024Mar05-14.03.07. Dots stand where a clock time has colons.
        QCOMPARE(SaveFileDialog::proposedName(QDateTime(QDate(2024, 3, 5), QTime(14, 3, 7))),
            QStringLiteral("2024Mar05-14.03.07"));
        SaveFileDialog *dialog = open(SaveFileDialog::SAVE_IMAGE);
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Save Image"));
        QCOMPARE(dialog->nameField()->label(), QStringLiteral("File name"));
        QVERIFY(dialog->nameField()->value().contains(
            QRegularExpression("^\\d{4}[A-Z][a-z]{2}\\d\\d-\\d\\d\\.\\d\\d\\.\\d\\d$")));
        // Selected whole, so that typing replaces it.
        QCOMPARE(dialog->nameField()->lineEdit()->selectedText(), dialog->nameField()->value());
        // The screen is captured before the dialog covers it.
        m_unit.sync();
        // Opening the dialog is enough to send the capture request; no save has been asked for at
        // this point.
        QVERIFY(cm().receivedKinds().contains(T::CTL_MSG_SCREENSHOT_TAKE));
    }

    // Every name the dialog can propose shows whole, on this model's screen:
    // a name that scrolls hides its start or its end from the vet.
    void theNameFieldShowsEveryProposedNameWhole()
    {
        SaveFileDialog *dialog = open(SaveFileDialog::SAVE_IMAGE);
        QVERIFY(dialog);
        QLineEdit *edit = dialog->nameField()->lineEdit();
        QVERIFY(QTest::qWaitForWindowExposed(edit->window()));
        // Gives the cursor's x position within the field for a place in the text. The repaint has
        // to come between moving the cursor and asking for its rectangle, or the answer would
        // still belong to the earlier scroll position.
        const auto cursorAt = [edit](int position) {
            edit->setCursorPosition(position);
            // The line edit scrolls its text when it paints.
            edit->repaint();
            return edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
        };
        // Only the month's letters change the width from one round to the next, so all twelve are
        // tried. The other parts are fixed at two-digit values, as in 2088Dec28-20.58.58.
        for (int month = 1; month <= 12; ++month) {
            const QString name = SaveFileDialog::proposedName(QDateTime(QDate(2088, month, 28), QTime(20, 58, 58)));
            dialog->nameField()->setValue(name);
            // Scrolled text puts its end nearer its start than it is wide.
            const int start = cursorAt(0);
            const int end = cursorAt(int(name.size()));
            // If a name is 200 pixels wide but the field shows only 150, the cursor moves about
            // 150 pixels between start and end, well short of 199, and the check fails. The one
            // pixel of slack allows for rounding.
            QVERIFY2(end - start >= edit->fontMetrics().horizontalAdvance(name) - 1,
                qPrintable(QStringLiteral("%1: %2 of %3 pixels shown")
                               .arg(name)
                               .arg(end - start)
                               .arg(edit->fontMetrics().horizontalAdvance(name))));
            QVERIFY(edit->geometry().right() < edit->window()->width());
        }
        picture(QStringLiteral("save-dialog-name"));
    }

    void savesTheImageIntoThePatientsStartFolder()
    {
        // With a patient set, the path is built from the root, "Patients", the patient's folder,
        // the start folder and the typed name with its extension: here
        // Patients/Rex/2026Dec12_09.30/heart.jpg.
        QVERIFY(m_unit.pushValue(S::PATIENT_DIRECTORY, "Rex"));
        SaveFileDialog *dialog = open(SaveFileDialog::SAVE_IMAGE);
        QVERIFY(dialog);
        dialog->nameField()->setValue(QStringLiteral("heart"));
        // Turns null once the dialog is deleted. Since deletion is deferred, it says something
        // only after drainDeletes(); tests further down use the same pattern to show that a dialog
        // stayed.
        QPointer<SaveFileDialog> watch(dialog);
        dialog->save();
        const QString path = kRoot + QStringLiteral("/Patients/Rex/") + kStart + QStringLiteral("/heart.jpg");
        QCOMPARE(requested(T::CTL_MSG_SCREENSHOT_SAVE), QStringList{path});
        QVERIFY(isDir(kRoot + QStringLiteral("/Patients/Rex/") + kStart));
        QList<ProcessingDialog *> progress = bar()->FindAll<ProcessingDialog>();
        QCOMPARE(progress.size(), 1);
        QCOMPARE(progress.first()->title(), QStringLiteral("Saving Image file ..."));
        QCOMPARE(progress.first()->timer()->interval(), 10);
        picture(QStringLiteral("save-progress"));
        drainDeletes();
        QVERIFY(watch.isNull());
        // The file and the completion flag are checked only after the progress dialog has ended,
        // as the save request alone doesn't mean that the file is written.
        QVERIFY(finishProgress());
        QVERIFY(QFileInfo::exists(DeviceRoot::path(path)));
        QVERIFY(SaveCompletion::completed());
    }

    // A full store doesn't stop a video: the request goes out and the conversion starts, although
    // the error text says the file will not be saved. Images are treated differently, as the next
    // test shows.
    void aClipIsSavedEvenOnAFullStore()
    {
        m_store->setUsedPercent(100);
        SaveFileDialog *dialog = open(SaveFileDialog::SAVE_VIDEO);
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), QStringLiteral("Save Video"));
        dialog->nameField()->setValue(QStringLiteral("loop"));
        dialog->save();
        QCOMPARE(requested(T::CTL_MSG_VIDEO_SAVE).size(), 1);
        QVERIFY(requested(T::CTL_MSG_VIDEO_SAVE).first().endsWith(QLatin1String("/loop.mp4")));
        const QList<ProcessingDialog *> progress = bar()->FindAll<ProcessingDialog>();
        QCOMPARE(progress.size(), 1);
        QCOMPARE(progress.first()->title(), QStringLiteral("Converting video file ..."));
        QVERIFY(errorTexts().last().endsWith(QLatin1String("Disk space is not available. File will not be saved!")));
    }

    // At 100 percent an image save ends before any request is sent or progress shown. The dialog
    // stays open with its name, and exactly one error is expected.
    void anImageOnAFullStoreIsRefusedAndTheDialogStays()
    {
        m_store->setUsedPercent(100);
        SaveFileDialog *dialog = open(SaveFileDialog::SAVE_IMAGE);
        QVERIFY(dialog);
        QPointer<SaveFileDialog> watch(dialog);
        dialog->save();
        drainDeletes();
        QVERIFY(!watch.isNull());
        QVERIFY(requested(T::CTL_MSG_SCREENSHOT_SAVE).isEmpty());
        QVERIFY(bar()->FindAll<ProcessingDialog>().isEmpty());
        QCOMPARE(errorTexts(),
            QStringList{QStringLiteral("Disk Space Warning\nThe Internal Drive is using above 100 percent of available "
                                       "storage.\n\nDisk space is not available. File will not be saved!")});
        picture(QStringLiteral("save-disk-full"));
    }

    // The warnings of a walk up and down the store's usage, as the shell's
    // start and each save check it.
    void diskWarningsFollowTheLevelOfTheLastWarning()
    {
        struct Step {
            int percent;
            bool warns;
            int stored;
        };
        // A warning comes when usage reaches a higher level than the stored one: 70 lifts it from
        // 1 to 2 and warns, 80 is still level 2 and stays quiet, 91 goes to 3, 98 straight to 5.
        // Level 5 warns at each check, hence the second 98. Falling to 50 stores 1 again without a
        // message, so the next 70 warns anew.
        const QList<Step> walk{{69, false, 1}, {70, true, 2}, {80, false, 2}, {91, true, 3}, {98, true, 5},
            {98, true, 5}, {50, false, 1}, {70, true, 2}};
        for (const Step &step : walk) {
            m_store->setUsedPercent(step.percent);
            // Messages from earlier steps are still open, so each step compares with the count
            // just before its own check.
            const int before = messagesTitled(QStringLiteral("ERROR!"));
            QCOMPARE(SaveFileDialog::checkFileSystemSize(kRoot, true), step.percent);
            QCOMPARE(messagesTitled(QStringLiteral("ERROR!")), before + (step.warns ? 1 : 0));
            QCOMPARE(Settings::value(S::LAST_DISK_THRESHOLD).toInt(), step.stored);
        }
        // Without warn: the figure only.
        m_store->setUsedPercent(99);
        const int before = messagesTitled(QStringLiteral("ERROR!"));
        QCOMPARE(SaveFileDialog::checkFileSystemSize(kRoot, false), 99);
        QCOMPARE(messagesTitled(QStringLiteral("ERROR!")), before);
        // Free blocks but no free file slot: full.
        m_store->setUsedPercent(10);
        // Only 10 percent of the blocks are used, yet no new file could be created. The check
        // therefore reports 100 percent and zero available bytes, so callers need no separate rule
        // for this case.
        m_store->setNoFreeFileSlot(true);
        QCOMPARE(SaveFileDialog::checkFileSystemSize(kRoot, false), 100);
        QCOMPARE(SaveFileDialog::checkFileSystemAvailableSpace(kRoot), quint64(0));
    }

    void aMissingInternalStoreIsAnErrorAtEveryCheck()
    {
        m_store->setMounted(false);
        // Unlike the usage warnings, this error ignores the warn argument: both passes add one
        // message. The returned 100 makes a missing store look full to callers that only read the
        // figure.
        for (bool warn : {false, true}) {
            const int before = messagesTitled(QStringLiteral("ERROR!"));
            QCOMPARE(SaveFileDialog::checkFileSystemSize(kRoot, warn), 100);
            QCOMPARE(messagesTitled(QStringLiteral("ERROR!")), before + 1);
            QCOMPARE(errorTexts().last(),
                QStringLiteral("There is an issue with the internal memory on this system.\n\nYou will be unable to "
                               "save images and recordings until this is fixed."));
        }
    }

    void keysStandInTheirSlotsOnBothLayouts()
    {
        SaveFileDialog *dialog = open(SaveFileDialog::SAVE_IMAGE);
        QVERIFY(dialog);
        const QStringList names = keyNames(dialog);
        // Back takes the last slot on either layout: 11 with twelve keys, 6 with seven.
        const int last = Veltrin::SoftKeyCount() - 1;
        // Top right on two rows of six, before Back on one row of seven.
        const int save = 5;
        QCOMPARE(names.at(0), QStringLiteral("Annotate"));
        QCOMPARE(names.at(save), QStringLiteral("Save"));
        QCOMPARE(names.at(last), QStringLiteral("Back"));
        // Annotate, Save and Back are the only labelled keys, so 9 of 12 slots or 4 of 7 must be
        // empty. A stray extra key would change this count.
        QCOMPARE(names.count(QString()), Veltrin::SoftKeyCount() - 3);
        picture(QStringLiteral("save-dialog"));
    }

    // Mask 5 offers rows 0 and 2; the third press brings the keys back.
    void theAnnotateKeyPagesTheEnabledRows()
    {
        // Fills thirty texts, T1 to T30, which make three rows of ten or five rows of six. Index 2
        // is left empty to see how a key without a text behaves.
        for (int i = 0; i < 30; ++i)
            QVERIFY(m_unit.pushValue(S::SettingId(S::ANNOTATION1 + i), i == 2 ? "" : "T" + QByteArray::number(i + 1)));
        // The setting is a bit mask in decimal: 5 is binary 101, so bits 0 and 2 are set and row 1
        // is skipped.
        QVERIFY(m_unit.pushValue(S::ANNOTATION_ROWS_ENABLED, "5"));
        SaveFileDialog *dialog = open(SaveFileDialog::SAVE_IMAGE);
        QVERIFY(dialog);
        const QStringList before = keyNames(dialog);
        const bool twoRows = Veltrin::SoftKeyRows() == 2;
        const int perRow = twoRows ? 10 : 6;
        // On two rows the annotations run column by column: the first in slot 0, the second below
        // it in slot 6, the third in slot 1. Slots 5 and 11 are left out, the latter being Back.
        // On one row they simply fill slots 0 to 5.
        const QList<int> keySlots = twoRows ? QList<int>{0, 6, 1, 7, 2, 8, 3, 9, 4, 10} : QList<int>{0, 1, 2, 3, 4, 5};

        for (int row : {0, 2}) {
            QVERIFY(dialog->keyPress(KeyContainer::Key_Annotate, 1));
            QCOMPARE(dialog->currentAnnotationRow(), row);
            const QStringList names = keyNames(dialog);
            for (int j = 0; j < perRow; ++j) {
                // The index runs over all rows, including disabled ones. For row 2 and j = 3 it is
                // 23 with ten per row, so the key reads T24; with six per row it is 15 and reads
                // T16.
                const int index = row * perRow + j;
                auto *key = dynamic_cast<SDAnnoKey *>(dialog->getKey(keySlots.at(j)));
                QVERIFY2(key, qPrintable(QString::number(keySlots.at(j))));
                QCOMPARE(key->annotationIndex(), index);
                QCOMPARE(names.at(keySlots.at(j)), index == 2 ? QString() : QStringLiteral("T%1").arg(index + 1));
                QCOMPARE(key->isEnabled(), index != 2);
            }
            QCOMPARE(names.last(), QStringLiteral("Back"));
            if (row == 0)
                picture(QStringLiteral("save-annotation-row"));
        }
        QVERIFY(dialog->keyPress(KeyContainer::Key_Annotate, 1));
        // -1 means that no annotation row is shown. It is both the state before the first press
        // and the one after the last enabled row.
        QCOMPARE(dialog->currentAnnotationRow(), -1);
        QCOMPARE(keyNames(dialog), before);

        // A key saves at once under its annotation's text.
        dialog->nextAnnotate();
        auto *key = dynamic_cast<SDAnnoKey *>(dialog->getKey(keySlots.at(1)));
        QVERIFY(key);
        dialog->ButtonClicked(keySlots.at(1));
        const QStringList paths = requested(T::CTL_MSG_SCREENSHOT_SAVE);
        QCOMPARE(paths.size(), 1);
        QVERIFY2(paths.first().endsWith(QLatin1String("/T2.jpg")), qPrintable(paths.first()));
    }

    void noEnabledRowLeavesTheKeysInPlace()
    {
        QVERIFY(m_unit.pushValue(S::ANNOTATION_ROWS_ENABLED, "0"));
        SaveFileDialog *dialog = open(SaveFileDialog::SAVE_IMAGE);
        QVERIFY(dialog);
        const QStringList before = keyNames(dialog);
        // With no bit set in the mask there is no row to go to, so the row stays at -1 and the
        // labels must be exactly those from before.
        dialog->nextAnnotate();
        QCOMPARE(dialog->currentAnnotationRow(), -1);
        QCOMPARE(keyNames(dialog), before);
    }

    void quickStoreSavesWithoutADialog()
    {
        QVERIFY(m_unit.pushValue(S::QUICK_STORE, "On"));
        QVERIFY(m_unit.pushValue(S::PATIENT_DIRECTORY, "Quick"));
        auto *dialog = new SaveFileDialog(SaveFileDialog::SAVE_IMAGE);
        QPointer<SaveFileDialog> watch(dialog);
        // Install() does the save itself here and still returns true, although the dialog never
        // joins the bar. Its result therefore can't be read as "a dialog is now showing".
        QVERIFY(dialog->Install(-1, true));
        QVERIFY(!bar()->AlreadyThere<SaveFileDialog>());
        QCOMPARE(requested(T::CTL_MSG_SCREENSHOT_SAVE).size(), 1);
        drainDeletes();
        QVERIFY(watch.isNull());
    }

    // Quick store, a name in use, and the question closed with Back: no
    // answer comes, and the unshown dialog must still go (it was kept for
    // good, about 90 KB a time, on a unit saving all day).
    void quickStoreQuestionClosedWithoutAnAnswerLeavesNothing()
    {
        QVERIFY(m_unit.pushValue(S::QUICK_STORE, "On"));
        QVERIFY(m_unit.pushValue(S::PATIENT_DIRECTORY, "Twice"));
        const QString name = QStringLiteral("twice");
        // Asks the dialog's own rule for the folder, so the existing file lies exactly where the
        // save will go. The patient and extension must be the same as when the save runs.
        const QString path = SaveFileDialog::saveDir(QString(), true) + name + QStringLiteral(".jpg");
        QVERIFY(makeEmptyFile(path));

        auto *dialog = new SaveFileDialog(SaveFileDialog::SAVE_IMAGE);
        QPointer<SaveFileDialog> watch(dialog);
        // The name has to be set before Install(), because quick store saves from within that call
        // and would otherwise use the proposed date and time.
        dialog->nameField()->setValue(name);
        QVERIFY(dialog->Install(-1, true));
        MessageDialog *question = findMessage(QStringLiteral("File 'twice.jpg'' Exists"));
        QVERIFY(question);
        // Removes the question without emitting response(), so the save dialog hears neither
        // Rename nor Overwrite. It must then notice the question's end by itself and be deleted,
        // with nothing sent.
        bar()->DeleteHandlers<MessageDialog>(true);
        drainDeletes();
        QVERIFY(watch.isNull());
        QVERIFY(requested(T::CTL_MSG_SCREENSHOT_SAVE).isEmpty());
    }

    void aNameInUseAsksBeforeOverwriting()
    {
        const QString name = QStringLiteral("twice");
        const QString path = SaveFileDialog::saveDir(QString(), true) + name + QStringLiteral(".jpg");
        QVERIFY(makeEmptyFile(path));

        SaveFileDialog *dialog = open(SaveFileDialog::SAVE_IMAGE);
        QVERIFY(dialog);
        dialog->nameField()->setValue(name);
        dialog->save();
        const QString title = QStringLiteral("File 'twice.jpg'' Exists");
        MessageDialog *question = findMessage(title);
        QVERIFY(question);
        // The order of the answers is a contract: response() carries the index, so 0 means Rename
        // and 1 means Overwrite in the steps below.
        QCOMPARE(question->answers(), (QStringList{QStringLiteral("Rename"), QStringLiteral("Overwrite")}));
        QCOMPARE(messageText(title), QStringLiteral("Overwrite file 'twice.jpg'?"));
        picture(QStringLiteral("save-overwrite-question"));
        QVERIFY(requested(T::CTL_MSG_SCREENSHOT_SAVE).isEmpty());

        // Rename: the name is the user's again, nothing is written.
        QPointer<SaveFileDialog> watch(dialog);
        Q_EMIT question->response(0);
        drainDeletes();
        QVERIFY(!watch.isNull());
        QVERIFY(requested(T::CTL_MSG_SCREENSHOT_SAVE).isEmpty());

        // Overwrite: written under the same name.
        dialog->save();
        question = findMessage(title);
        QVERIFY(question);
        Q_EMIT question->response(1);
        // requested() lists all requests since the test began, so one single path also proves that
        // the first attempt and the Rename sent nothing.
        QCOMPARE(requested(T::CTL_MSG_SCREENSHOT_SAVE), QStringList{path});
    }

    // Each row would name no file, name a folder, leave the patient's folder or put a line break
    // into the name. All are passed straight to save(), past anything the name field might filter.
    void namesThatAreNoPlainFileNameAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "";
        QTest::newRow("dot") << ".";
        QTest::newRow("dot dot") << "..";
        QTest::newRow("slash") << "../../etc/x";
        QTest::newRow("control character") << "a\nb";
    }
    void namesThatAreNoPlainFileNameAreRefused()
    {
        QFETCH(QString, name);
        SaveFileDialog *dialog = open(SaveFileDialog::SAVE_IMAGE);
        QVERIFY(dialog);
        QPointer<SaveFileDialog> watch(dialog);
        dialog->save(0, name);
        drainDeletes();
        QVERIFY(!watch.isNull());
        QCOMPARE(messagesTitled(QStringLiteral("ERROR!")), 1);
        QVERIFY(requested(T::CTL_MSG_SCREENSHOT_SAVE).isEmpty());
    }

    // The name field holds 64 characters; a patient's folder can still make
    // the path too long for the request, which would be cut otherwise.
    void aPathTooLongForTheRequestIsRefused()
    {
        // The folder name alone has 1000 characters, while the proposed file name is short, so it
        // is the whole path that has to be measured, not the name.
        QVERIFY(m_unit.pushValue(S::PATIENT_DIRECTORY, QByteArray(1000, 'p')));
        SaveFileDialog *dialog = open(SaveFileDialog::SAVE_IMAGE);
        QVERIFY(dialog);
        QPointer<SaveFileDialog> watch(dialog);
        dialog->save();
        drainDeletes();
        QVERIFY(!watch.isNull());
        QCOMPARE(messagesTitled(QStringLiteral("ERROR!")), 1);
        QVERIFY(messageText(QStringLiteral("ERROR!")).contains(QLatin1String("too long")));
        QVERIFY(requested(T::CTL_MSG_SCREENSHOT_SAVE).isEmpty());
    }

    void aRefusedSaveStartsNoProgress()
    {
        cm().setHandler(T::CTL_MSG_SCREENSHOT_SAVE, [](const Ctl_Msg &request) {
            // The reply starts as a copy of the request, so that only the status differs from it.
            Ctl_Msg reply = request;
            reply.status = CPF_INV_VAL;
            return std::optional<Ctl_Msg>(reply);
        });
        SaveFileDialog *dialog = open(SaveFileDialog::SAVE_IMAGE);
        QVERIFY(dialog);
        QPointer<SaveFileDialog> watch(dialog);
        dialog->save(0, QStringLiteral("refused"));
        drainDeletes();
        QVERIFY(!watch.isNull());
        QVERIFY(bar()->FindAll<ProcessingDialog>().isEmpty());
        QCOMPARE(messagesTitled(QStringLiteral("ERROR!")), 1);

        // Quick store (its own folder: its date-time name is new there): the unshown dialog goes with the refusal.
        bar()->DeleteAllMenuHandlers();
        drainDeletes();
        QVERIFY(m_unit.pushValue(S::QUICK_STORE, "On"));
        QVERIFY(m_unit.pushValue(S::PATIENT_DIRECTORY, "Refused"));
        auto *quick = new SaveFileDialog(SaveFileDialog::SAVE_IMAGE);
        QPointer<SaveFileDialog> quickWatch(quick);
        quick->Install(-1, true);
        drainDeletes();
        QVERIFY(quickWatch.isNull());
        QVERIFY(bar()->FindAll<ProcessingDialog>().isEmpty());
    }

    void aStalledSaveIsReportedAndItsProgressEnds()
    {
        // Shortens the time without progress that counts as a stall to 200 ms, so that
        // finishProgress() sees the end within its own wait. It is unset again after the save so
        // that later tests run with the normal limit.
        qputenv("VELTRIN_SAVE_STALL_MS", "200");
        cm().setHandler(T::CTL_MSG_SAVE_COMPLETION_PERCENTAGE, [](const Ctl_Msg &request) {
            Ctl_Msg reply = request;
            reply.status = CPF_OK;
            // Answers 40 percent to every query. The save was accepted and the replies are valid,
            // so only the lack of change between them can show that it is stuck.
            A::encode(A::SaveProgress{40}, reply);
            return std::optional<Ctl_Msg>(reply);
        });
        SaveFileDialog *dialog = open(SaveFileDialog::SAVE_IMAGE);
        QVERIFY(dialog);
        dialog->save(0, QStringLiteral("stalled"));
        QVERIFY2(finishProgress(), qPrintable(errorTexts().join(QLatin1Char('|'))));
        qunsetenv("VELTRIN_SAVE_STALL_MS");
        // The progress dialog has closed, but that alone doesn't mean success. completed() tells
        // the two endings apart, here false, and true after the normal save above.
        QVERIFY(!SaveCompletion::completed());
        QCOMPARE(messagesTitled(QStringLiteral("ERROR!")), 1);
        QVERIFY(errorTexts().first().contains(QLatin1String("made no progress")));
    }

    void areaDrawingsAreStoredForTheCalculations()
    {
        auto *first = beginAt<AreaDrawing>(m_pane, QPoint(100, 100));
        // Traces a rectangle of 100 by 50 pixels and returns to its first point, so the outline is
        // closed before it is committed and encloses an area above zero.
        for (const QPoint &p : {QPoint(200, 100), QPoint(200, 150), QPoint(100, 150), QPoint(100, 100)})
            movePointer(m_pane, p);
        m_pane->drawing.commitDrawing();
        QVERIFY(first->areaEnclosed() > 0);
        QVERIFY(open(SaveFileDialog::SAVE_IMAGE));
        // Opening the dialog is what writes the setting; no save is needed. The area is stored as
        // text with six significant digits, so the expected value has to be formatted in the same
        // way.
        QCOMPARE(Settings::value(S::AREA_DRAWINGS).toString(), QString::number(double(first->areaEnclosed()), 'g', 6));
        bar()->DeleteAllMenuHandlers();
        drainDeletes();
        m_pane->drawing.clearAllDrawings();
        QVERIFY(open(SaveFileDialog::SAVE_IMAGE));
        // With the drawings gone, opening the dialog must overwrite the earlier area, or
        // calculations would go on using a drawing that no longer exists.
        QCOMPARE(Settings::value(S::AREA_DRAWINGS).toString(), QString());
    }
};

// The moc output is included after this line because the Q_OBJECT class is declared in a source
// file and not in a header.
QTEST_MAIN(TestSaveFileDialog)
#include "tst_savefiledialog.moc"
