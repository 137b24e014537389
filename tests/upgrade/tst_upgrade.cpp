// The "Choose Upgrade" dialog opened from the super menu's Upgrade key: the
// packages of both sticks newest first, the empty dialog, the confirmation,
// and the boot variable and reboot it leads to, against the boot-environment
// stand-in and a recording telinit under the test's device root.

#include "FrontEndTest.h"

#include "BootEnvironment.h"
#include "ButtonBar.h"
#include "ButtonField.h"
#include "DeviceFiles.h"
#include "DeviceRoot.h"
#include "DialogBackKey.h"
#include "HelpPages.h"
#include "MessageDialog.h"
#include "Settings.h"
#include "StaticTextField.h"
#include "StubTool.h"
#include "SuperMenu.h"
#include "SystemUpgradeButtonField.h"
#include "SystemUpgradeDialog.h"
#include "VeltrinApplication.h"
#include "mainwindow.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {
using S = Cfg_Settings;
// Path inside the test's device root, not the host's own telinit. The stub is installed there, and
// its recorded calls show whether a reboot was asked for.
const char *const kTelinit = "/sbin/telinit";
// Every folder hideSetenv searches for fw_setenv. A copy left in a folder missing from this list
// would stay startable, and the failure test would then see the upgrade succeed.
const char *const kFolders[] = {"/usr/local/veltrin/bin", "/usr/local/bin", "/usr/sbin", "/usr/bin", "/sbin", "/bin"};

// A package file; age in minutes before now sets its modification time.
struct Package {
    // Folder name below /media, such as "sda1".
    QString stick;
    QString name;
    // A larger age means an older file: 20 is listed below 10 on the same stick.
    int age;
};

// Keeps the dialog's field order and skips fields of other types, so an index into the result
// counts packages only. The empty dialog gives an empty list.
QList<SystemUpgradeButtonField *> rows(SmartDialog *dialog)
{
    QList<SystemUpgradeButtonField *> found;
    for (int i = 0; i < dialog->fieldCount(); ++i)
        if (auto *row = qobject_cast<SystemUpgradeButtonField *>(dialog->field(i)))
            found << row;
    return found;
}

} // namespace

// The unit, main window and help pages are set up once. Everything a test changes, such as boot
// variables, packages and open dialogs, is reset around each test function and data row by init()
// and cleanup().
class TestUpgrade : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    // Created in initTestCase() rather than with the object, because it takes the device root's
    // path after m_unit has started.
    std::unique_ptr<sim::BootEnvironment> m_boot;

    // Number of telinit calls recorded before the current test. telinitCalls() skips that many:
    // with 1 recorded earlier, the list starts at the second call.
    qsizetype m_telinitSeen = 0;

    // The calls of the telinit stub since this test function began.
    QList<QStringList> telinitCalls() const
    {
        return sim::StubTool::calls(DeviceRoot::root(), QString::fromLatin1(kTelinit)).mid(m_telinitSeen);
    }

    // A failed check in here marks the test as failed but leaves only this helper; the calling
    // test function carries on.
    void put(const QList<Package> &packages)
    {
        // Taken once for all packages, so equal ages give equal times and the order does not
        // depend on how long the writing takes.
        const QDateTime now = QDateTime::currentDateTime();
        for (const Package &p : packages) {
            const QString path = QStringLiteral("/media/%1/%2").arg(p.stick, p.name);
            QVERIFY(writeDeviceFile(path, "tar"));
            QFile file(host(path));
            // setFileTime() needs an open file, and ReadWrite opens it without truncating the
            // content just written.
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Minutes become seconds in the past: age 20 gives now minus 1200 seconds.
            QVERIFY(file.setFileTime(now.addSecs(-60 * p.age), QFileDevice::FileModificationTime));
        }
    }

    // Presses the super menu's Upgrade key; the dialog when it opened.
    SystemUpgradeDialog *openFromSuperMenu()
    {
        auto *menu = new SuperMenu;
        // Only a menu that failed to install is deleted here. Once installed it is left to
        // cleanup(), also when the Upgrade key is not found.
        if (!menu->Install(-1, true)) {
            delete menu;
            return nullptr;
        }
        const int slot = slotOf(menu, QStringLiteral("Upgrade"));
        if (slot < 0)
            return nullptr;
        menu->ButtonClicked(slot);
        // Carries out pending deletions first, so that the lookup sees the handlers that remain
        // after the key press. The result is null when no dialog opened.
        drainDeletes();
        return bar()->Find<SystemUpgradeDialog>();
    }

    // Moves the boot-environment writer away, so it cannot be started.
    QStringList hideSetenv()
    {
        // Holds the original paths, without ".away", of the files really moved; renaming fails for
        // folders without the tool. The caller has to rename them back.
        QStringList moved;
        for (const char *folder : kFolders) {
            const QString path = host(QString::fromLatin1(folder) + QStringLiteral("/fw_setenv"));
            if (QFile::rename(path, path + QStringLiteral(".away")))
                moved << path;
        }
        return moved;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        m_boot = std::make_unique<sim::BootEnvironment>(DeviceRoot::root());
        MainWindow *window = MainWindow::Instance();
        QVERIFY(window->start());
        placeOnModelScreen(window);
        QVERIFY(showActive(window));
        QVERIFY(sim::HelpPages::install(DeviceRoot::root()));
    }

    void init()
    {
        QVERIFY(m_boot->set(QStringLiteral("canUpgrade"), QStringLiteral("yes")));
        // The package names in the tests start with this model, so it decides which files count as
        // upgrades.
        QVERIFY(m_boot->set(QStringLiteral("modelId"), QStringLiteral("ABC")));
        // Without this, a version written by an earlier test could pass for one written by the
        // current test, or break the checks that nothing was written.
        QVERIFY(m_boot->clear(QStringLiteral("upgrade")));
        QVERIFY(sim::StubTool::install(DeviceRoot::root(), QString::fromLatin1(kTelinit)));
        // Counted after the stub is installed, so the baseline is right whatever installing does
        // to the record.
        m_telinitSeen = sim::StubTool::calls(DeviceRoot::root(), QString::fromLatin1(kTelinit)).size();
        // Packages of the previous test or data row would otherwise show up as extra rows.
        QDir(host(QStringLiteral("/media"))).removeRecursively();
        // Lets withoutModelIdNoDialogOpens() tie the error sound to its own run.
        VeltrinApplication::clearAudio(AUDIO_INVALID);
    }

    void cleanup()
    {
        // Installs the tools afresh, as a test may have put in the variant that parses no options
        // or moved fw_setenv away.
        QVERIFY(m_boot->install());
        bar()->DeleteHandlers<MessageDialog>();
        bar()->DeleteHandlers<SystemUpgradeDialog>();
        bar()->DeleteHandlers<SuperMenu>();
        drainDeletes();
        // Tests run with "ABC" or with no model at all; this puts back the unit's own model name
        // in capitals.
        QVERIFY(m_boot->set(QStringLiteral("modelId"), modelName().toUpper()));
    }

    void supportedOnlyForYes_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("supported");
        QTest::newRow("yes") << "yes" << true;
        // The comparison is case-sensitive, unlike the model prefix of a package name.
        QTest::newRow("capitals") << "Yes" << false;
        // The tool's value is trimmed.
        QTest::newRow("blanks around") << "  yes " << true;
    }
    void supportedOnlyForYes()
    {
        QFETCH(QString, value);
        QFETCH(bool, supported);
        QVERIFY(m_boot->set(QStringLiteral("canUpgrade"), value));
        QCOMPARE(SystemUpgradeDialog::isSupported(), supported);
    }

    void packagesAreListedNewestFirst_data()
    {
        QTest::addColumn<QList<Package>>("packages");
        QTest::addColumn<QStringList>("versions");
        QTest::newRow("newer package in another case above")
            << QList<Package>{{"sda1", "ABC-2.1.tar", 20}, {"sda1", "abc-2.2.tar", 10}} << QStringList{"2.2", "2.1"};
        // Only the exact ".tar" is cut off.
        QTest::newRow("upper-case suffix") << QList<Package>{{"sda1", "ABC-2.1.TAR", 5}} << QStringList{"2.1.TAR"};
        // Cutting "ABC-" and ".tar" leaves nothing, yet the package still gets its row.
        QTest::newRow("empty version") << QList<Package>{{"sda1", "ABC-.tar", 5}} << QStringList{""};
        // Sticks are ordered before ages: 1.0 on sda1 is 50 minutes old and still precedes 3.0 on
        // sdb1, which is 1 minute old.
        QTest::newRow("first stick first")
            << QList<Package>{{"sdb1", "ABC-3.0.tar", 1}, {"sda1", "ABC-1.0.tar", 50}} << QStringList{"1.0", "3.0"};
        // Equal packages are not merged; each stick contributes its own row.
        QTest::newRow("same package on both sticks")
            << QList<Package>{{"sda1", "ABC-2.0.tar", 5}, {"sdb1", "ABC-2.0.tar", 5}} << QStringList{"2.0", "2.0"};
        // The prefix includes the hyphen, so "ABCD-9.0.tar" does not match model ABC. The files
        // left out are newer than 1.5, so a wrong match would come first.
        QTest::newRow("other models and files left out") << QList<Package>{{"sda1", "XYZ-9.0.tar", 1},
            {"sda1", "ABC-9.0.zip", 1}, {"sda1", "ABCD-9.0.tar", 1}, {"sda1", "ABC-1.5.tar", 9}}
                                                         << QStringList{"1.5"};
        // A version ends in the boot environment: only plain names count.
        QTest::newRow("names with blanks or shell text left out")
            << QList<Package>{{"sda1", "ABC-1 2.tar", 1}, {"sda1", "ABC-$(reboot).tar", 1}, {"sda1", "ABC-4.0.tar", 3}}
            << QStringList{"4.0"};
    }
    void packagesAreListedNewestFirst()
    {
        QFETCH(QList<Package>, packages);
        QFETCH(QStringList, versions);
        put(packages);
        SystemUpgradeDialog *dialog = openFromSuperMenu();
        QVERIFY(dialog);
        QStringList shown;
        QStringList labels;
        for (SystemUpgradeButtonField *row : rows(dialog)) {
            shown << row->getVersion();
            labels << row->buttons().constFirst()->text();
        }
        QCOMPARE(shown, versions);
        QCOMPARE(labels, versions);
        // With packages present the rows are the only fields: no text and no Close button.
        QCOMPARE(dialog->fieldCount(), versions.size());
        QCOMPARE(dialog->title(), QStringLiteral("Choose Upgrade"));
        QCOMPARE(dialog->backKey()->getName(), QStringLiteral("Cancel"));
        // One data row takes the picture, so the others do not overwrite it.
        if (QTest::currentDataTag() == QLatin1String("newer package in another case above"))
            QVERIFY(savePicture(
                screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR), QStringLiteral("upgrade-list")));
    }

    void withoutPackagesOnlyCloseIsOffered()
    {
        SystemUpgradeDialog *dialog = openFromSuperMenu();
        QVERIFY(dialog);
        QCOMPARE(dialog->fieldCount(), 2);
        auto *text = qobject_cast<StaticTextField *>(dialog->field(0));
        QVERIFY(text);
        QCOMPARE(text->label(), QStringLiteral("No Upgrades Available"));
        QCOMPARE(text->value(), QStringLiteral("Please insert USB Key with upgrades and restart this dialog."));
        auto *close = qobject_cast<ButtonField *>(dialog->field(1));
        QVERIFY(close);
        QCOMPARE(close->buttons().size(), 1);
        QCOMPARE(close->buttons().constFirst()->text(), QStringLiteral("Close"));
        // Focus may arrive only after events are processed, hence the retrying check.
        QTRY_VERIFY(close->buttons().constFirst()->hasFocus());
        QCOMPARE(dialog->backKey()->getName(), QStringLiteral("Cancel"));
        QVERIFY(savePicture(
            screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR), QStringLiteral("upgrade-empty")));

        // Becomes null when the dialog is destroyed, which proves deletion and not mere hiding.
        // The deferred deletion has to be drained before the check.
        QPointer<SystemUpgradeDialog> guard(dialog);
        close->buttons().constFirst()->click();
        drainDeletes();
        QVERIFY(!guard);
        QVERIFY(!bar()->AlreadyThere<SystemUpgradeDialog>());
    }

    void withoutModelIdNoDialogOpens()
    {
        QVERIFY(m_boot->clear(QStringLiteral("modelId")));
        // A matching package is present, so only the missing model ID can keep the dialog from
        // opening.
        put({{"sda1", "ABC-2.1.tar", 1}});
        QVERIFY(!openFromSuperMenu());
        QCOMPARE(messageTexts(QStringLiteral("ERROR!")), QStringList{"Model ID is not set!\n"});
        QCOMPARE(VeltrinApplication::audio(), AUDIO_ERROR);
    }

    // Older boot-environment tools parse no options: the version reaches
    // them as well.
    void yesWritesTheVersionAndReboots_data()
    {
        QTest::addColumn<int>("tools");
        QTest::newRow("tools that parse options") << int(sim::BootEnvironment::Tools::ParseOptions);
        QTest::newRow("older tools that parse none") << int(sim::BootEnvironment::Tools::NoOptions);
    }
    void yesWritesTheVersionAndReboots()
    {
        QFETCH(int, tools);
        QVERIFY(m_boot->install(sim::BootEnvironment::Tools(tools)));
        // Supplies the "from" version in the question below.
        QVERIFY(m_unit.pushChange(S::FIRMWARE_VERSION, "2.0.7"));
        put({{"sda1", "ABC-2.1.tar", 20}, {"sdb1", "ABC-2.2.tar", 10}});
        QPointer<SystemUpgradeDialog> dialog = openFromSuperMenu();
        QVERIFY(dialog);
        // Row 0 is 2.1 on sda1, so row 1 is 2.2 on sdb1. Choosing the second row shows that the
        // clicked version is used, not simply the first.
        rows(dialog).at(1)->buttons().constFirst()->click();
        QCOMPARE(messageTexts(QStringLiteral("Are you sure!")),
            QStringList{"Do you want to upgrade the system from version '2.0.7' to version '2.2'?"});
        QVERIFY(savePicture(
            screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR), QStringLiteral("upgrade-question")));
        // The click alone must not reboot; only the answer "Yes" may.
        QVERIFY(telinitCalls().isEmpty());
        QVERIFY(answerQuestion(QStringLiteral("Yes")));

        // Compared as an optional, so an unset variable differs from an empty one.
        QCOMPARE(m_boot->value(QStringLiteral("upgrade")), std::optional<QString>(QStringLiteral("2.2")));
        QCOMPARE(messageTexts(QStringLiteral("Information")), QStringList{"rebooting system..."});
        // Exactly one call with the single argument 6, the runlevel for reboot.
        QCOMPARE(telinitCalls(), QList<QStringList>{{"6"}});
        QVERIFY(!dialog);
    }

    void noLeavesTheDialogOpen()
    {
        put({{"sda1", "ABC-2.1.tar", 20}});
        QPointer<SystemUpgradeDialog> dialog = openFromSuperMenu();
        QVERIFY(dialog);
        rows(dialog).at(0)->buttons().constFirst()->click();
        // The choice is stored at the click, before the question is answered.
        QCOMPARE(dialog->chosenVersion(), QStringLiteral("2.1"));
        QVERIFY(answerQuestion(QStringLiteral("No")));
        QVERIFY(dialog);
        QVERIFY(!m_boot->value(QStringLiteral("upgrade")));
        QVERIFY(telinitCalls().isEmpty());
    }

    void failingSetenvShowsAnErrorAndDoesNotReboot()
    {
        put({{"sda1", "ABC-2.1.tar", 20}});
        QPointer<SystemUpgradeDialog> dialog = openFromSuperMenu();
        QVERIFY(dialog);
        rows(dialog).at(0)->buttons().constFirst()->click();
        // Hidden only once the question is up, so the dialog opens normally and just the write
        // after "Yes" fails.
        const QStringList moved = hideSetenv();
        QVERIFY(!moved.isEmpty());
        QVERIFY(answerQuestion(QStringLiteral("Yes")));
        // Put back before the result checks, since a failing check leaves the function at once.
        for (const QString &path : moved)
            QVERIFY(QFile::rename(path + QStringLiteral(".away"), path));
        QCOMPARE(messageTexts(QStringLiteral("ERROR!")), QStringList{"Failed to initiate upgrade!\n"});
        QVERIFY(messageTexts(QStringLiteral("Information")).isEmpty());
        QVERIFY(telinitCalls().isEmpty());
        // A failed write closes the dialog too, whereas "No" leaves it open.
        QVERIFY(!dialog);
    }

    void helpPageExists()
    {
        put({{"sda1", "ABC-2.1.tar", 20}});
        SystemUpgradeDialog *dialog = openFromSuperMenu();
        QVERIFY(dialog);
        QString topic;
        QString anchor;
        QVERIFY(dialog->helpPage(topic, anchor));
        // The topic comes without its ".html" suffix, and is printed if the page is not among the
        // installed ones.
        QVERIFY2(sim::HelpPages::files().contains(topic + QStringLiteral(".html")), qPrintable(topic));
    }
};

QTEST_MAIN(TestUpgrade)
#include "tst_upgrade.moc"
