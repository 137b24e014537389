// The settings branch of the menu tree: which keys the super, setup, option
// and system menus show where, how their menus stack and unstack, and the
// export of the system folder to a USB stick.

#include "Catchup.h"
#include "FrontEndTest.h"
#include "MainWindowStart.h"

#include "BootEnvironment.h"
#include "ButtonBar.h"
#include "DeviceRoot.h"
#include "FileFaults.h"
#include "HelpDialog.h"
#include "HelpPages.h"
#include "HomeMenu.h"
#include "KeyContainer.h"
#include "MessageDialog.h"
#include "OemConfig.h"
#include "OptionMenu.h"
#include "ProcessingDialog.h"
#include "SetupMenu.h"
#include "ShellTools.h"
#include "StdoutCapture.h"
#include "StubTool.h"
#include "SuperMenu.h"
#include "SystemMenu.h"
#include "SystemUpgradeDialog.h"
#include "TrainingScreen.h"
#include "UsbStatus.h"
#include "UsbStickSim.h"
#include "Veltrin.h"
#include "VeltrinApplication.h"
#include "VideoOptionsDialog.h"
#include "WelcomeDialog.h"
#include "mainwindow.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <cerrno>
#include <memory>

namespace {
const char *const kTrainingRoot = "/usr/local/veltrin/training";
const char *const kSystemFolder = "/home/root/veltrin_data/.local_system";
const char *const kStick = "/dev/sda1";
const char *const kNoStick = "No usb drive detected. No files being exported.";

// Looked up afresh on each use rather than kept, because a key press can put another handler on
// top or delete the current one.
MenuButtonHandler *top()
{
    return bar()->ActiveHandler();
}

// The cast also accepts a class derived from H, and a null handler simply gives false, so this can
// be used when nothing is active.
template <class H>
bool onTop()
{
    return dynamic_cast<H *>(top()) != nullptr;
}

// The names of the top handler's keys, slot by slot.
QStringList keyNames()
{
    // The list has one entry per slot, with an empty string where a key is unused, so its length
    // and gaps can be compared directly with layout(). A handler must be active: top() is
    // dereferenced unchecked.
    QStringList names;
    for (int slot = 0; slot < Veltrin::SoftKeyCount(); ++slot)
        names << top()->getButtonName(slot);
    return names;
}

// Qt numbers its function keys consecutively, so slot 0 is F1 and slot 6 is F7. Pending deletions
// are drained before returning, so that callers see the handler stack as it stands after the key
// has done its work.
void press(int slot)
{
    bar()->functionKeyPressed(Qt::Key_F1 + slot);
    drainDeletes();
}

// Presses the top menu's key labelled name; false when it shows none.
bool pressNamed(const QString &name)
{
    // The label must match in full. With "Setup" on a one-row super menu the index is 1, so
    // press() sends F2; an absent label gives -1 and no key is sent.
    const int slot = keyNames().indexOf(name);
    if (slot < 0)
        return false;
    press(slot);
    return true;
}

// Relies on Back sitting in the last slot, as the layout tables below demand: slot 6 (F7) of 7
// keys, or slot 11 (F12) of 12.
void pressBack()
{
    press(Veltrin::SoftKeyCount() - 1);
}

// The expected keys of a layout, given as label and slot.
QStringList layout(const QList<QPair<QString, int>> &keys, int count)
{
    // Starts with count empty strings, so slots that are not listed are expected to be blank.
    // {"Options", 0} and {"Back", 6} with a count of 7 give Options, five blanks, Back. Each slot
    // must be below count, and a slot given twice keeps the later label.
    QStringList names(count);
    for (const auto &key : keys)
        names[key.second] = key.first;
    return names;
}

// Takes a path as the device sees it and maps it below DeviceRoot. Parent folders are created as
// needed and an existing file is replaced; a folder that cannot be made shows up as a failed open.
bool writeFile(const QString &devicePath, const QByteArray &content)
{
    const QString path = DeviceRoot::path(devicePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A stick that takes no more data.
int stickRunsFull(FileFaults::Step step, int, const char *)
{
    // The result is an errno value: ENOSPC for a write step, 0 for the other steps, which
    // therefore go ahead. An export can thus get as far as its first write before it fails.
    return step == FileFaults::Step::Write ? ENOSPC : 0;
}

// A file that cannot be opened reads as empty, so comparing the result with non-empty content also
// proves that the file exists.
QByteArray readFile(const QString &devicePath)
{
    QFile file(DeviceRoot::path(devicePath));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// initTestCase() builds the simulated unit and the main window once; all tests share them. init()
// puts boot variable, training data, stick and fault hook back to a known state before each test
// or data row, and cleanup() takes the menus and dialogs down afterwards, leaving the home menu on
// top. A new test that changes other shared state has to restore it itself.
class TestSystemMenus : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    // Created in initTestCase(), after m_unit has started. Being declared after m_unit, they are
    // also destroyed before it.
    std::unique_ptr<sim::UsbStickSim> m_sticks;
    std::unique_ptr<sim::BootEnvironment> m_boot;

    // The key layout depends on the unit under test, so the data tables carry an expectation for
    // both forms and the tests pick one with this.
    static bool isTwoRows() { return Veltrin::SoftKeyRows() == 2; }

    template <class T>
    T *open()
    {
        // Deleted here only if Install() refuses it. An installed handler is left in place for
        // cleanup() to remove, so callers must not delete the returned pointer; on refusal they
        // get null.
        auto *handler = new T;
        if (!handler->Install(-1, true)) {
            delete handler;
            return nullptr;
        }
        return handler;
    }

    void setTrainingData(bool present)
    {
        // The whole tree goes first, so that files, links or folders of an earlier row cannot
        // count as data. One subfolder is then made because an empty root does not count, as
        // trainingNeedsAFolder() shows. A failed QVERIFY in a helper like this marks the test as
        // failed but returns from the helper alone.
        QDir(DeviceRoot::path(QString::fromLatin1(kTrainingRoot))).removeRecursively();
        if (present)
            QVERIFY(QDir().mkpath(DeviceRoot::path(QString::fromLatin1(kTrainingRoot) + "/Cattle")));
    }

    // "Not supported" is set up by clearing the variable rather than by storing another word;
    // upgradeNeedsExactlyYes() covers the other values.
    void setUpgrade(bool supported)
    {
        if (supported)
            QVERIFY(m_boot->set(QStringLiteral("canUpgrade"), QStringLiteral("yes")));
        else
            QVERIFY(m_boot->clear(QStringLiteral("canUpgrade")));
    }

    // Plugging the stick is not enough: the program notices it some time later. Waiting until
    // usbDir() names a folder keeps a following export from taking the path for no stick. False
    // means that either the plugging or the wait failed.
    bool plugStick()
    {
        if (!m_sticks->plug(QString::fromLatin1(kStick), QStringLiteral("KINGSTON"), QStringLiteral("1234-ABCD")))
            return false;
        return waitForDrives([] { return !UsbStatus::usbDir(QString()).isEmpty(); });
    }

    // Waits until the progress dialog has run its time (a timer of its own)
    // and gone; the bound only stops a hang.
    static bool waitForProgressGone()
    {
        // qWaitFor() keeps processing events while it polls, which lets the dialog's timer fire.
        // It returns early once the dialog is gone, and false after 120000 ms.
        return QTest::qWaitFor([] { return !bar()->AlreadyThere<ProcessingDialog>(); }, 120000);
    }

    QList<QStringList> copies() const { return sim::StubTool::calls(DeviceRoot::root(), sim::ShellTools::kCp); }

    void picture(const QString &name)
    {
        QVERIFY(savePicture(screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR), name));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The order matters: the simulated sticks, file tools and boot variables are installed
        // before startMainWindow(), so the window already finds them while it starts.
        QVERIFY(m_unit.start());
        m_sticks = std::make_unique<sim::UsbStickSim>(DeviceRoot::root());
        QVERIFY(m_sticks->install());
        QVERIFY(sim::ShellTools::installFileTools(DeviceRoot::root()));
        m_boot = std::make_unique<sim::BootEnvironment>(DeviceRoot::root());
        QVERIFY(startMainWindow());
        QVERIFY(sim::HelpPages::install(DeviceRoot::root()));
    }

    // Qt Test calls this before each test function and each data row. The resetting is done here
    // and not at the end of the tests, because a failed check returns from a test at once and
    // would skip it.
    void init()
    {
        setUpgrade(false);
        setTrainingData(false);
        if (!m_sticks->sticks().isEmpty()) {
            QVERIFY(m_sticks->unplug(QString::fromLatin1(kStick)));
            // Waits until the program itself has seen the stick go. Otherwise
            // exportWithoutAStickOnlyShowsTheError() could still be handed the folder of the
            // previous test's stick.
            QTRY_VERIFY_WITH_TIMEOUT(UsbStatus::usbDir(QString()).isEmpty(), 60000);
        }
        FileFaults::setHook(nullptr);
    }

    // Runs after failed tests too. Dialogs go first, then the menus from the innermost outwards,
    // the reverse of the order in which they are opened. Types that a test never opened are listed
    // as well, so deleting none has to be harmless.
    void cleanup()
    {
        bar()->DeleteHandlers<MessageDialog>();
        bar()->DeleteHandlers<ProcessingDialog>();
        bar()->DeleteHandlers<VideoOptionsDialog>();
        bar()->DeleteHandlers<SystemMenu>();
        bar()->DeleteHandlers<OptionMenu>();
        bar()->DeleteHandlers<SetupMenu>();
        bar()->DeleteHandlers<SuperMenu>();
        drainDeletes();
    }

    void superMenuPlacesUpgradeAndTraining_data()
    {
        QTest::addColumn<bool>("upgrade");
        QTest::addColumn<bool>("training");
        QTest::addColumn<QStringList>("oneRow");
        QTest::addColumn<QStringList>("twoRows");
        using K = QList<QPair<QString, int>>;
        // On one row the keys keep fixed slots. On two rows of six, entries fill the slots in the
        // order 0, 6, 1, 7, 2, so a key's slot depends on how many come before it: Training is the
        // fourth entry without Upgrade (slot 7) and the fifth with it (slot 2).
        const K fixed{{"Options", 0}, {"Setup", 1}, {"Guide", 2}, {"Back", 6}};
        const K fixedTwo{{"Options", 0}, {"Setup", 6}, {"Guide", 1}, {"Back", 11}};
        QTest::newRow("neither") << false << false << layout(fixed, 7) << layout(fixedTwo, 12);
        QTest::newRow("upgrade") << true << false << layout(fixed + K{{"Upgrade", 3}}, 7)
                                 << layout(fixedTwo + K{{"Upgrade", 7}}, 12);
        // Training keeps slot 5 on one row; on two rows it follows the others.
        QTest::newRow("training") << false << true << layout(fixed + K{{"Training", 5}}, 7)
                                  << layout(fixedTwo + K{{"Training", 7}}, 12);
        QTest::newRow("both") << true << true << layout(fixed + K{{"Upgrade", 3}, {"Training", 5}}, 7)
                              << layout(fixedTwo + K{{"Upgrade", 7}, {"Training", 2}}, 12);
    }
    void superMenuPlacesUpgradeAndTraining()
    {
        QFETCH(bool, upgrade);
        QFETCH(bool, training);
        QFETCH(QStringList, oneRow);
        QFETCH(QStringList, twoRows);
        // Both conditions are set before the menu is opened, as the test reads the keys of a
        // freshly built menu.
        setUpgrade(upgrade);
        setTrainingData(training);
        QVERIFY(open<SuperMenu>());
        QCOMPARE(keyNames(), isTwoRows() ? twoRows : oneRow);
        if (upgrade && training)
            picture(QStringLiteral("super-menu"));
    }

    void upgradeNeedsExactlyYes_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("supported");
        QTest::newRow("yes") << "yes" << true;
        QTest::newRow("capital") << "Yes" << false;
        QTest::newRow("no") << "no" << false;
        QTest::newRow("more text") << "yes please" << false;
        // A null string stands for a cleared variable here, which the test tells apart from a
        // stored value with isNull().
        QTest::newRow("unset") << QString() << false;
    }
    void upgradeNeedsExactlyYes()
    {
        QFETCH(QString, value);
        QFETCH(bool, supported);
        if (value.isNull())
            QVERIFY(m_boot->clear(QStringLiteral("canUpgrade")));
        else
            QVERIFY(m_boot->set(QStringLiteral("canUpgrade"), value));
        // The rows change the variable while the window keeps running, so isSupported() has to go
        // by the current value and not by one remembered from an earlier call.
        QCOMPARE(SystemUpgradeDialog::isSupported(), supported);
    }

    void trainingNeedsAFolder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("present");
        QTest::newRow("no root") << "" << false;
        QTest::newRow("empty root") << "empty" << false;
        QTest::newRow("files only") << "file" << false;
        // The link leads to a real folder, so this row shows that links are left out as such, not
        // merely that a dangling one is.
        QTest::newRow("link to a folder") << "link" << false;
        QTest::newRow("a folder") << "folder" << true;
    }
    void trainingNeedsAFolder()
    {
        QFETCH(QString, kind);
        QFETCH(bool, present);
        const QString root = DeviceRoot::path(QString::fromLatin1(kTrainingRoot));
        // The empty kind relies on init() having removed the root. The other kinds start from an
        // existing root and add at most one thing to it, so a differing result can be put down to
        // that one entry.
        if (!kind.isEmpty())
            QVERIFY(QDir().mkpath(root));
        if (kind == "file")
            QVERIFY(writeFile(QString::fromLatin1(kTrainingRoot) + "/clip.avi", "x"));
        if (kind == "link") {
            QVERIFY(QDir().mkpath(DeviceRoot::path(QStringLiteral("/tmp/elsewhere"))));
            QVERIFY(QFile::link(DeviceRoot::path(QStringLiteral("/tmp/elsewhere")), root + "/Linked"));
        }
        if (kind == "folder")
            QVERIFY(QDir().mkpath(root + "/Equine"));
        QCOMPARE(TrainingScreen::hasTrainingData(), present);
    }

    void setupAndOptionMenusLayOutTheirKeys_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QStringList>("oneRow");
        QTest::addColumn<QStringList>("twoRows");
        using K = QList<QPair<QString, int>>;
        // Two rows follow the same filling order as in the super menu: the six entries take slots
        // 0, 6, 1, 7, 2 and 8, and Back stays last in slot 11.
        QTest::newRow("setup") << "setup"
                               << layout(K{{"USB", 0}, {"Bluetooth", 1}, {"Wifi", 2}, {"System", 3}, {"User", 4},
                                             {"Annotations", 5}, {"Back", 6}},
                                      7)
                               << layout(K{{"USB", 0}, {"Bluetooth", 6}, {"Wifi", 1}, {"System", 7}, {"User", 2},
                                             {"Annotations", 8}, {"Back", 11}},
                                      12);
        QTest::newRow("option")
            << "option"
            << layout(K{{"Display", 0}, {"Audio", 1}, {"Measure", 2}, {"Image/Vid", 3}, {"Misc", 4}, {"Back", 6}}, 7)
            << layout(K{{"Display", 0}, {"Audio", 6}, {"Measure", 1}, {"Image/Vid", 7}, {"Misc", 2}, {"Back", 11}}, 12);
        QTest::newRow("system")
            << "system"
            << layout(K{{"Clock", 0}, {"Reset", 1}, {"Info", 2}, {"Setup", 3}, {"Export Logs", 4}, {"Back", 6}}, 7)
            << layout(K{{"Clock", 0}, {"Reset", 6}, {"Info", 1}, {"Setup", 7}, {"Export Logs", 2}, {"Back", 11}}, 12);
    }
    void setupAndOptionMenusLayOutTheirKeys()
    {
        QFETCH(QString, menu);
        QFETCH(QStringList, oneRow);
        QFETCH(QStringList, twoRows);
        if (menu == "setup")
            QVERIFY(open<SetupMenu>());
        else if (menu == "option")
            QVERIFY(open<OptionMenu>());
        else
            QVERIFY(open<SystemMenu>());
        QCOMPARE(keyNames(), isTwoRows() ? twoRows : oneRow);
        picture(menu + QStringLiteral("-menu"));
    }

    void everyKeyHasAHelpPage()
    {
        // Both optional keys are switched on so that Upgrade and Training are among the labels
        // checked.
        setUpgrade(true);
        setTrainingData(true);
        QStringList pages;
        // Works on the menu passed in instead of top(), since the four menus are opened above one
        // another. A page is named by the menu's class name, an underscore and the label.
        const auto collect = [&pages](MenuButtonHandler *menu) {
            QString topic;
            QString anchor;
            // No page of its own: the help key waits for the key to explain.
            QVERIFY(!menu->helpPage(topic, anchor));
            for (int slot = 0; slot < Veltrin::SoftKeyCount(); ++slot) {
                const QString label = menu->getButtonName(slot);
                // A file name cannot hold the slash of "Image/Vid".
                if (!label.isEmpty() && label != QLatin1String("Back") && !label.contains(QLatin1Char('/')))
                    pages << menu->className() + QLatin1Char('_') + label;
            }
        };
        collect(open<SuperMenu>());
        collect(open<SetupMenu>());
        collect(open<OptionMenu>());
        collect(open<SystemMenu>());
        // Super menu 5, setup 6, option 4 (five keys less "Image/Vid") and system 5, 20 in all.
        // Without this count the loop below would also pass on a list that came out too short.
        QCOMPARE(pages.size(), 5 + 6 + 4 + 5);
        for (const QString &page : std::as_const(pages))
            QVERIFY2(HelpDialog::FileExists(page), qPrintable(page));
    }

    void backWalksFromSystemToHome()
    {
        // Holds only if the preceding test left no menu behind, so this also checks the work of
        // cleanup().
        QVERIFY(onTop<HomeMenu>());
        pressKey(KeyContainer::Key_Super);
        drainDeletes();
        QVERIFY(onTop<SuperMenu>());
        QVERIFY(pressNamed(QStringLiteral("Setup")));
        QVERIFY(onTop<SetupMenu>());
        QVERIFY(pressNamed(QStringLiteral("System")));
        QVERIFY(onTop<SystemMenu>());
        // Each level stays below the one opened from it.
        QVERIFY(bar()->AlreadyThere<SetupMenu>());
        QVERIFY(bar()->AlreadyThere<SuperMenu>());

        pressBack();
        QVERIFY(onTop<SetupMenu>());
        // Back must remove the menu it leaves, not just uncover the one below; a leftover would
        // still be found in the stack.
        QVERIFY(!bar()->AlreadyThere<SystemMenu>());
        pressBack();
        QVERIFY(onTop<SuperMenu>());
        pressBack();
        QVERIFY(onTop<HomeMenu>());
        QVERIFY(!bar()->AlreadyThere<SuperMenu>());
    }

    void displayOpensAboveTheOptionMenu()
    {
        QVERIFY(open<SuperMenu>());
        QVERIFY(pressNamed(QStringLiteral("Options")));
        QVERIFY(onTop<OptionMenu>());
        // Kept from before the dialog opens, to show that the option menu comes back with the same
        // keys after the dialog has had the key bar.
        const QStringList keys = keyNames();
        QVERIFY(pressNamed(QStringLiteral("Display")));
        QVERIFY(onTop<VideoOptionsDialog>());
        QVERIFY(bar()->AlreadyThere<OptionMenu>());
        bar()->DeleteHandlers<VideoOptionsDialog>();
        drainDeletes();
        QVERIFY(onTop<OptionMenu>());
        QCOMPARE(keyNames(), keys);
    }

    void setupOpensTheLaterFormOfTheUnitDialog()
    {
        QVERIFY(open<SystemMenu>());
        QVERIFY(pressNamed(QStringLiteral("Setup")));
        // The first-run form asks for the date; the later one does not.
        auto *dialog = dynamic_cast<WelcomeDialog *>(top());
        QVERIFY(dialog);
        QCOMPARE(dialog->title(), OemConfig::Instance()->getSetupTitle());
        // cleanup() does not list WelcomeDialog, so the test takes it down itself.
        bar()->DeleteHandlers<WelcomeDialog>();
        drainDeletes();
    }

    // Without a model id the dialog has no rows: it says why, and the key
    // beeps instead of opening it.
    void upgradeKeyBeepsWhileItsDialogIsEmpty()
    {
        setUpgrade(true);
        QVERIFY(open<SuperMenu>());
        // Cleared after the menu is open, so the Upgrade key is on show and the lack of a model id
        // is met when the key is pressed.
        QVERIFY(m_boot->clear(QStringLiteral("modelId")));
        // The result is kept and checked later. A failing QVERIFY here would return before modelId
        // is put back, and init() does not restore that variable, so later tests would run without
        // it.
        const bool pressed = pressNamed(QStringLiteral("Upgrade"));
        QVERIFY(m_boot->set(QStringLiteral("modelId"), modelName().toUpper()));
        QVERIFY(pressed);
        QCOMPARE(VeltrinApplication::audio(), AUDIO_ERROR);
        QCOMPARE(messageTexts(QStringLiteral("ERROR!")), QStringList{"Model ID is not set!\n"});
        QVERIFY(!bar()->AlreadyThere<SystemUpgradeDialog>());
    }

    void logFolderIsDatedWithZeroPadding_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("name");
        QTest::newRow("5 March") << QDate(2024, 3, 5) << "system_logs_2024_03_05";
        QTest::newRow("31 December") << QDate(2023, 12, 31) << "system_logs_2023_12_31";
        QTest::newRow("1 October") << QDate(2025, 10, 1) << "system_logs_2025_10_01";
        // Year 987 becomes 0987: the year is padded to four digits just as month and day are to
        // two, so names of equal length sort by date.
        QTest::newRow("short year") << QDate(987, 1, 9) << "system_logs_0987_01_09";
    }
    void logFolderIsDatedWithZeroPadding()
    {
        QFETCH(QDate, date);
        QFETCH(QString, name);
        QCOMPARE(SystemMenu::logFolderName(date), name);
    }

    void exportCopiesTheSystemFolderToTheStick()
    {
        QVERIFY(writeFile(QString::fromLatin1(kSystemFolder) + "/crash/core.txt", "crash record"));
        QVERIFY(writeFile(QString::fromLatin1(kSystemFolder) + "/power.log", "power log"));
        QVERIFY(plugStick());
        const QString stick = UsbStatus::usbDir(QString());
        QCOMPARE(stick, QStringLiteral("/media/sda1"));
        // Taken before the export, as the record may already hold calls from earlier in the run.
        const qsizetype before = copies().size();

        QVERIFY(open<SystemMenu>());
        // Capturing starts after the menu has opened and is read right after the key, so the text
        // comes from the export step.
        StdoutCapture capture;
        const QDate today = QDate::currentDate();
        QVERIFY(pressNamed(QStringLiteral("Export Logs")));
        const QByteArray captured = capture.text();

        const QString target = stick + "/" + SystemMenu::logFolderName(today);
        // Checks the shape of the name independently. The target is built with logFolderName()
        // itself, so comparing paths alone would not notice a wrong format.
        QVERIFY(QRegularExpression("/system_logs_\\d{4}_\\d{2}_\\d{2}$").match(target).hasMatch());
        // The contents of the system folder land directly in the day's folder:
        // .local_system/crash/core.txt becomes crash/core.txt, with no .local_system level
        // between.
        QCOMPARE(readFile(target + "/crash/core.txt"), QByteArray("crash record"));
        QCOMPARE(readFile(target + "/power.log"), QByteArray("power log"));
        // No outside program writes onto a stick.
        QCOMPARE(copies().size(), before);
        // The trace names both folders by their device paths, without the DeviceRoot prefix. The
        // two-argument arg() fills both places in one pass, so a percent sign in a path would not
        // be taken for a placeholder.
        const QString trace = QStringLiteral("TRACE: Copying %1 to %2").arg(QString::fromLatin1(kSystemFolder), target);
        QVERIFY2(captured.contains(trace.toUtf8()), captured.constData());

        // The progress dialog runs its time and ends without a message.
        QVERIFY(onTop<ProcessingDialog>());
        picture(QStringLiteral("system-menu-export"));
        QVERIFY(waitForProgressGone());
        QVERIFY(messageTexts(QStringLiteral("ERROR!")).isEmpty());
        QVERIFY(onTop<SystemMenu>());
    }

    // A stick is outside input: a link where the export writes (here in the
    // folder an earlier export of the day left) never leads it to a file of
    // the unit. The day's folder ends up holding the system folder's files,
    // whole, and nothing else.
    void exportNeverWritesThroughALinkOnTheStick()
    {
        const QString unitFile = QStringLiteral("/home/root/unit.cfg");
        const QByteArray unitBytes("the unit's own settings\n");
        QVERIFY(writeFile(unitFile, unitBytes));
        QVERIFY(writeFile(QString::fromLatin1(kSystemFolder) + "/crash/core.txt", "crash record"));
        QVERIFY(writeFile(QString::fromLatin1(kSystemFolder) + "/power.log", "power log"));
        QVERIFY(plugStick());
        const QString target = UsbStatus::usbDir(QString()) + "/" + SystemMenu::logFolderName(QDate::currentDate());
        // Lays out the leftover: a .local_system folder inside the day's folder, whose power.log
        // is a link to unit.cfg. A copy that put the folder itself into the existing target and
        // followed the link would overwrite unit.cfg with "power log".
        QVERIFY(QDir().mkpath(DeviceRoot::path(target + "/.local_system")));
        QVERIFY(QFile::link(DeviceRoot::path(unitFile), DeviceRoot::path(target + "/.local_system/power.log")));

        QVERIFY(open<SystemMenu>());
        QVERIFY(pressNamed(QStringLiteral("Export Logs")));
        QVERIFY(waitForProgressGone());
        QCOMPARE(readFile(unitFile), unitBytes);
        QVERIFY(messageTexts(QStringLiteral("ERROR!")).isEmpty());
        QCOMPARE(readFile(target + "/crash/core.txt"), QByteArray("crash record"));
        QCOMPARE(readFile(target + "/power.log"), QByteArray("power log"));
        // Hidden is needed for a leftover .local_system to be listed, and System for a dangling
        // link. The expected list is in name order, the default of entryList().
        QCOMPARE(QDir(DeviceRoot::path(target)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            (QStringList{"crash", "power.log"}));
    }

    void exportWithoutAStickOnlyShowsTheError()
    {
        QVERIFY(open<SystemMenu>());
        QVERIFY(pressNamed(QStringLiteral("Export Logs")));
        QCOMPARE(messageTexts(QStringLiteral("ERROR!")), QStringList{QString::fromLatin1(kNoStick)});
        QVERIFY(!bar()->AlreadyThere<ProcessingDialog>());
        // The export must not create the mount folder on its own; without a stick the logs would
        // end up in the unit's own storage.
        QVERIFY(!QFileInfo::exists(DeviceRoot::path(QStringLiteral("/media/sda1"))));
    }

    void aFailingCopyIsReported()
    {
        QVERIFY(writeFile(QString::fromLatin1(kSystemFolder) + "/power.log", "power log"));
        QVERIFY(plugStick());
        // Set after the source file is written and the stick is in, so that the simulated fault
        // meets the export and not the preparation. init() removes it again.
        FileFaults::setHook(&stickRunsFull);
        QVERIFY(open<SystemMenu>());
        QVERIFY(pressNamed(QStringLiteral("Export Logs")));
        // Nothing of the copy is left under the day's name, or beside it.
        QCOMPARE(QDir(DeviceRoot::path(QStringLiteral("/media/sda1")))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList());
        // Not over the progress dialog, which would swallow the keys that
        // close it: once that has run its time.
        QVERIFY(bar()->AlreadyThere<ProcessingDialog>());
        QVERIFY(messageTexts(QStringLiteral("ERROR!")).isEmpty());
        QVERIFY(waitForProgressGone());
        // Retried instead of compared once, because the message may arrive through an event
        // handled after the dialog has gone.
        QTRY_COMPARE(messageTexts(QStringLiteral("ERROR!")),
            QStringList{QStringLiteral("Log export failed. Not all files were exported.")});
        QVERIFY(onTop<MessageDialog>());
    }

    void aFailureIsStillReportedWhenHomeEndsTheProgress()
    {
        QVERIFY(writeFile(QString::fromLatin1(kSystemFolder) + "/power.log", "power log"));
        QVERIFY(plugStick());
        FileFaults::setHook(&stickRunsFull);
        QVERIFY(open<SystemMenu>());
        QVERIFY(pressNamed(QStringLiteral("Export Logs")));
        QVERIFY(onTop<ProcessingDialog>());
        // What the home key does, the only key the progress dialog lets by.
        MainWindow::Instance()->resetView();
        drainDeletes();
        QVERIFY(!bar()->AlreadyThere<ProcessingDialog>());
        // Here the dialog is ended early, not by its timer, so the report must not depend on the
        // full time having run. The size of 1 also rules out a second message for the same
        // failure.
        QTRY_COMPARE(messageTexts(QStringLiteral("ERROR!")).size(), 1);
        QVERIFY(onTop<MessageDialog>());
    }
};

// QTEST_MAIN sets up the application object that the widgets need. The .moc include after it is
// required because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestSystemMenus)
#include "tst_systemmenus.moc"
