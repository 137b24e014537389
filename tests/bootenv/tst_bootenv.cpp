// The boot-environment dialog (model list, revision and address checks, what
// Update writes, the boot picture's flashing and its progress) and the reset
// menu with the factory reset, against the boot-environment stand-in and
// recording fw_setenv, flashcp, sync and telinit stubs under the test's
// device root.

#include "FrontEndTest.h"
#include "MainWindowStart.h"

#include "BootEnvTexts.h"
#include "BootEnvironment.h"
#include "ButtonBar.h"
#include "ButtonField.h"
#include "ComboBoxField.h"
#include "DeviceFiles.h"
#include "DeviceRoot.h"
#include "DevelopmentResetMenu.h"
#include "EnumField.h"
#include "LeftRightComboBox.h"
#include "LineEditField.h"
#include "MessageDialog.h"
#include "ProcessingDialog.h"
#include "SplashFlashSim.h"
#include "StubTool.h"
#include "UBootEnvSetupDialog.h"
#include "mainwindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <memory>

namespace {
// Both constants are paths as the device sees them. The stub installers take them with the root as
// a separate argument, so they are never joined to it here.
const char *const kSetenv = "/usr/local/veltrin/bin/fw_setenv";
const char *const kTelinit = "/sbin/telinit";

using Vars = QMap<QString, QString>;

// Reads the texts in list order, so a comparison checks the order of the models as well as which
// ones are offered.
QStringList comboItems(UBootEnvSetupDialog *dialog)
{
    QStringList items;
    QComboBox *combo = dialog->modelField()->comboBox();
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// findText gives -1 for a name that is not listed, and setCurrentIndex(-1) then clears the
// selection. A model of the other keypad therefore needs All Models switched on before this call.
void selectModel(UBootEnvSetupDialog *dialog, const QString &name)
{
    QComboBox *combo = dialog->modelField()->comboBox();
    combo->setCurrentIndex(combo->findText(name));
}

// The dialog's one button row, Update. The click may end with the dialog
// gone (Home during the flashing), so nothing of it is touched afterwards.
void clickUpdate(UBootEnvSetupDialog *dialog)
{
    // Finds the button row by type rather than by position, so the rows above it can change
    // without touching this helper.
    for (int i = 0; i < dialog->fieldCount(); ++i)
        if (auto *buttons = qobject_cast<ButtonField *>(dialog->field(i))) {
            buttons->buttons().constFirst()->click();
            // Leaving the loop here matters for more than speed: another round would evaluate
            // dialog->fieldCount(), and the click may have ended with the dialog deleted.
            break;
        }
    drainDeletes();
}
} // namespace

// The test functions share one device root, one main window and one set of stubs, made once in
// initTestCase(). What a function changes there stays for the next one, so init() puts the
// flashing stub back, cleanup() closes the dialogs and resets the variables, and tests that move
// files or replace stubs restore them themselves. Tool calls are recorded for the whole run and
// are told apart by position: each test looks only at what lies behind a remembered count.
class TestBootEnv : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    std::unique_ptr<sim::BootEnvironment> m_boot;
    std::unique_ptr<sim::SplashFlashSim> m_splash;
    // Length of the recorded call sequence at the last mark. Calls before this index belong to
    // earlier tests or to the set-up and are skipped by calls().
    qsizetype m_sequenceSeen = 0;

    QString root() const { return DeviceRoot::root(); }

    // Every stub call since the test function began, each as the tool's
    // name (without folders) and its arguments with the root stripped.
    QList<QStringList> calls() const
    {
        // Calls of all tools stay in one list in the order they were made, which lets a test check
        // that sync follows flashcp. Each entry is taken by value because its texts are rewritten:
        // a wrapper path ending in bin/fw_setenv becomes "fw_setenv", and a host path below the
        // root becomes the path on the device.
        QList<QStringList> result;
        for (QStringList call : sim::StubTool::sequence(root()).mid(m_sequenceSeen)) {
            call[0] = QFileInfo(call.at(0)).fileName();
            for (QString &argument : call)
                argument = DeviceRoot::devicePath(argument);
            result << call;
        }
        return result;
    }
    QList<QStringList> setenvCalls() const
    {
        // Drops the tool name and keeps the arguments: {"fw_setenv", "modelId", "ZOL3"} becomes
        // {"modelId", "ZOL3"}. An entry with one element is a call that named a variable and gave
        // no value.
        QList<QStringList> result;
        for (const QStringList &call : calls())
            if (call.at(0) == QLatin1String("fw_setenv"))
                result << call.mid(1);
        return result;
    }

    void setEnvironment(const Vars &vars)
    {
        // Everything is cleared first, so a variable that is not in vars is really absent and not
        // left from the test before. The rows with a missing keypad selection depend on that. A
        // failing QVERIFY leaves this helper only, but still marks the running test as failed.
        for (const QString &name : m_boot->variables().keys())
            QVERIFY(m_boot->clear(name));
        for (auto it = vars.cbegin(); it != vars.cend(); ++it)
            QVERIFY(m_boot->set(it.key(), it.value()));
    }

    // Puts the variables in place before the dialog is built, since the dialog fills its rows from
    // them. Returns null if the dialog cannot be installed: QVERIFY cannot be used in a function
    // that returns a value, so each caller checks the pointer itself.
    UBootEnvSetupDialog *open(const Vars &vars)
    {
        setEnvironment(vars);
        auto *dialog = new UBootEnvSetupDialog;
        if (!dialog->Install(-1, true))
            return nullptr;
        drainDeletes();
        // The mark is moved after the dialog has loaded, so that calls() begins with what the test
        // does to the open dialog.
        m_sequenceSeen = sim::StubTool::sequence(root()).size();
        return dialog;
    }

    // The common starting point: a complete, valid environment for keypad 0 without an ipaddr,
    // which the dialog treats as DHCP. Tests that need a static address insert one into their
    // copy.
    static Vars zol3() { return {{"serialId", "SN-1"}, {"hwrev", "4.0.3"}, {"modelId", "ZOL3"}, {"keyboardSel", "0"}}; }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_unit.start());
        m_boot = std::make_unique<sim::BootEnvironment>(root());
        m_splash = std::make_unique<sim::SplashFlashSim>(root());
        QVERIFY(m_splash->install());
        // Records each write, then lets the stand-in make it.
        QVERIFY(sim::StubTool::installWrapper(root(), QString::fromLatin1(kSetenv), root() + "/usr/sbin/fw_setenv"));
        // The factory-reset tests reach the run-level switch, so the recording stub must be in
        // place before any of them runs.
        QVERIFY(sim::StubTool::install(root(), QString::fromLatin1(kTelinit)));
        QVERIFY(startMainWindow());
    }

    void init()
    {
        // Some tests install a flashcp that fails or takes longer. This brings back the one that
        // reports 64 blocks and exits with 0 before each test function and each data row.
        QVERIFY(m_splash->installFlashcp(sim::SplashFlashSim::progressLines(64), 0));
        m_sequenceSeen = sim::StubTool::sequence(root()).size();
    }

    void cleanup()
    {
        bar()->DeleteHandlers<MessageDialog>();
        bar()->DeleteHandlers<ProcessingDialog>();
        bar()->DeleteHandlers<UBootEnvSetupDialog>();
        bar()->DeleteHandlers<DevelopmentResetMenu>();
        drainDeletes();
        // Leaves modelId as the only variable, set to the model this test runs as, so no serial,
        // keypad or address of one test reaches the next.
        setEnvironment({{"modelId", modelName().toUpper()}});
    }

    void revisionCheck_data()
    {
        // The rows go around the edges of the rule 4.MINOR.PATCH: 4.0.3 is the lowest accepted and
        // 4.0.2 just below it, 255 the largest part and 256 just above it. Blanks around the text
        // are accepted, a leading zero in a part is not.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("lowest") << "4.0.3" << true;
        QTest::newRow("minor above zero") << "4.12.0" << true;
        // The lower limit holds for the revision as a whole, not for each part: 4.12.0 above is
        // valid although its last part is less than 3.
        QTest::newRow("largest parts") << "4.255.255" << true;
        QTest::newRow("blanks around") << " 4.1.0 " << true;
        QTest::newRow("below 4.0.3") << "4.0.2" << false;
        QTest::newRow("major 5") << "5.0.0" << false;
        QTest::newRow("leading zero major") << "04.0.3" << false;
        QTest::newRow("leading zero minor") << "4.01.3" << false;
        QTest::newRow("part above 255") << "4.256.0" << false;
        QTest::newRow("two parts") << "4.0" << false;
        QTest::newRow("four parts") << "4.0.3.1" << false;
        QTest::newRow("empty part") << "4..3" << false;
        QTest::newRow("four digits") << "4.0003.1" << false;
        QTest::newRow("sign") << "4.+1.3" << false;
        QTest::newRow("empty") << "" << false;
    }
    void revisionCheck()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(BootEnvTexts::isValidHwRevision(text), valid);
    }

    void addressCheck_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "192.168.1.10" << true;
        QTest::newRow("zeros") << "0.0.0.0" << true;
        QTest::newRow("largest") << "255.255.255.255" << true;
        // A leading zero is refused and not dropped. Some address parsers read such a part as
        // octal, so 010 could mean 8 to one program and 10 to another.
        QTest::newRow("leading zero") << "192.168.001.10" << false;
        QTest::newRow("part above 255") << "192.168.1.256" << false;
        QTest::newRow("three parts") << "192.168.1" << false;
        QTest::newRow("five parts") << "1.2.3.4.5" << false;
        QTest::newRow("empty part") << "1..3.4" << false;
        QTest::newRow("letters") << "a.b.c.d" << false;
        QTest::newRow("negative") << "1.2.3.-4" << false;
        QTest::newRow("empty") << "" << false;
    }
    void addressCheck()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(BootEnvTexts::isValidIpv4(text), valid);
    }

    // Each row is one chunk after the ones before it in the same run.
    void flashProgress_data()
    {
        // The expected bars fit three phases of a third each: erasing starts at 0, writing at 33,
        // verifying at 66. Erasing 32 of 64 blocks gives 32 * 100 / (3 * 64) = 16, rounded down. A
        // result of -1 means that the chunk does not move the bar, and total is the block count
        // known after the last chunk.
        QTest::addColumn<QStringList>("chunks");
        QTest::addColumn<QList<int>>("bars");
        QTest::addColumn<int>("total");
        QTest::newRow("64 blocks: first and last erase")
            << QStringList{"Erasing blocks: 1/64 (1%)\n", "Erasing blocks: 64/64 (100%)\n"} << QList<int>{0, 33} << 64;
        // Output can arrive with several lines in one chunk. The later line decides, so the bar
        // goes straight to 16 and the 1/64 line leaves no trace.
        QTest::newRow("last match of a chunk")
            << QStringList{"Erasing blocks: 1/64 (1%)\nErasing blocks: 32/64 (50%)\n"} << QList<int>{16} << 64;
        // Write and verify lines carry 0k as their total, so the amount is set against the erased
        // blocks. The numbers fit 128k a block: 64 blocks are 8192k, 4096k is half of that, and
        // half a third is 16, giving 33 + 16 = 49. A full verify gives 66 + 33 = 99, so the bar
        // does not reach 100 from these lines.
        QTest::newRow("write and verify against the erased blocks")
            << QStringList{"Erasing blocks: 64/64 (100%)\n", "Writing data: 4096k/0k (50%)\n",
                   "Verifying data: 8192k/0k (100%)\n"}
            << QList<int>{33, 49, 99} << 64;
        // Kinds of line have a fixed rank within a chunk, whatever their order in the text. The
        // result is 2 * 100 / (3 * 64) = 1, with no write share added.
        QTest::newRow("erase line wins over a later write line")
            << QStringList{"Writing data: 4096k/0k\nErasing blocks: 2/64 (3%)\n"} << QList<int>{1} << 64;
        // Without a block count there is nothing to measure 4096k against, so the answer is -1 and
        // not a guess.
        QTest::newRow("write before any erase keeps the bar")
            << QStringList{"Writing data: 4096k/0k (50%)\n"} << QList<int>{-1} << 0;
        // A count of 0 must not become a divisor, neither in the erase line itself nor in the
        // verify line that follows it.
        QTest::newRow("zero blocks keeps the bar")
            << QStringList{"Erasing blocks: 0/0 (100%)\n", "Verifying data: 8k/0k x\n"} << QList<int>{-1, -1} << 0;
        // The write line here has a real total, 1024k, where the accepted form has 0k, so it is
        // passed over. The 8 blocks learned from the first chunk stay known through the chunks
        // that do not match, including the empty one.
        QTest::newRow("other lines are not taken")
            << QStringList{"Erasing blocks: 8/8 (100%)\n", "Writing data: 512k/1024k (50%)\n", "flashcp: done\n", ""}
            << QList<int>{33, -1, -1, -1} << 8;
        // The block count does not fit an int. The line is ignored as a whole, so total stays 0 as
        // well.
        QTest::newRow("numbers beyond int are not taken")
            << QStringList{"Erasing blocks: 1/99999999999 (0%)\n"} << QList<int>{-1} << 0;
        // With one block of 128k, 2147483647 * 100 / (3 * 128) is 559240533, and the 33 of the
        // erase phase make 559240566. The result fits an int while the product with 100 does not,
        // so the calculation needs a wider type in between. The value is not capped at 100.
        QTest::newRow("huge amount stays within int")
            << QStringList{"Erasing blocks: 1/1 (100%)\n", "Writing data: 2147483647k/0k x\n"}
            << QList<int>{33, 559240566} << 1;
    }
    void flashProgress()
    {
        QFETCH(QStringList, chunks);
        QFETCH(QList<int>, bars);
        QFETCH(int, total);
        // Kept across the chunks of a row, as in a real run: the call stores the count from an
        // erase line here and reads it again for later write and verify lines.
        int blocks = 0;
        QList<int> seen;
        for (const QString &chunk : chunks)
            seen << BootEnvTexts::flashProgress(chunk, blocks);
        QCOMPARE(seen, bars);
        QCOMPARE(blocks, total);
    }

    void modelList_data()
    {
        QTest::addColumn<Vars>("vars");
        QTest::addColumn<bool>("allModels");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("selected");
        // The stored modelId differs from the name on the list: "NUVA-LUMO2" is shown as "NUVA
        // LUMO2", and "ZOL3" as "ZOL III".
        const Vars lumo{{"serialId", "S"}, {"modelId", "NUVA-LUMO2"}, {"keyboardSel", "1"}};
        QTest::newRow("keypad 0") << zol3() << false << QStringList{"ZOL III", "NUVA ZOL3"} << "ZOL III";
        QTest::newRow("id in lower case") << Vars{{"serialId", "S"}, {"modelId", "zol3"}, {"keyboardSel", "0"}}
                                          << false << QStringList{"ZOL III", "NUVA ZOL3"} << "ZOL III";
        QTest::newRow("keypad 1") << lumo << false << QStringList{"LUMO2", "NUVA LUMO2"} << "NUVA LUMO2";
        // The longer list puts the selected model at another index, from 1 to 2 here, so the
        // selection has to be carried over by model and not by position.
        QTest::newRow("all models keep the selection")
            << lumo << true << QStringList{"ZOL III", "LUMO2", "NUVA LUMO2", "NUVA ZOL3"} << "NUVA LUMO2";
        // The selection falls back to the first model of the list for this keypad, not to the
        // first of all models, which would be ZOL III.
        QTest::newRow("unknown id selects the first")
            << Vars{{"serialId", "S"}, {"modelId", "OTHER"}, {"keyboardSel", "1"}} << false
            << QStringList{"LUMO2", "NUVA LUMO2"} << "LUMO2";
        QTest::newRow("keypad not a number lists all") << Vars{{"serialId", "S"}, {"modelId", "NUVA-ZOL3"},
                                                              {"keyboardSel", "x"}}
                                                       << false
                                                       << QStringList{"ZOL III", "LUMO2", "NUVA LUMO2", "NUVA ZOL3"}
                                                       << "NUVA ZOL3";
        // Loading stops at the missing keypad selection: nothing listed
        // until All Models is switched on.
        QTest::newRow("keypad missing") << Vars{{"serialId", "S"}, {"modelId", "ZOL3"}} << false << QStringList{}
                                        << "";
        // The stored id still selects its model once there is a list, although loading stopped
        // before anything was listed.
        QTest::newRow("keypad missing, all models")
            << Vars{{"serialId", "S"}, {"modelId", "ZOL3"}} << true
            << QStringList{"ZOL III", "LUMO2", "NUVA LUMO2", "NUVA ZOL3"} << "ZOL III";
    }
    void modelList()
    {
        QFETCH(Vars, vars);
        QFETCH(bool, allModels);
        QFETCH(QStringList, items);
        QFETCH(QString, selected);
        UBootEnvSetupDialog *dialog = open(vars);
        QVERIFY(dialog);
        if (allModels)
            dialog->allModelsField()->setValue(QStringLiteral("On"));
        QCOMPARE(comboItems(dialog), items);
        QCOMPARE(dialog->modelField()->value(), selected);
        // An empty list must give an invalid definition. Update relies on this to report a missing
        // model, see updateWithoutModelReportsIt().
        QCOMPARE(dialog->getSelectedModelDef().valid, !selected.isEmpty());
        if (QTest::currentDataTag() == QLatin1String("keypad 0"))
            QVERIFY(savePicture(screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR),
                QStringLiteral("bootenv-dialog")));
    }

    void loadingFillsTheRows()
    {
        Vars vars = zol3();
        vars.insert("ipaddr", "10.0.0.7");
        UBootEnvSetupDialog *dialog = open(vars);
        QVERIFY(dialog);
        // Six value rows (serial, revision, model, all models, IP mode, static address) and the
        // row with the Update button.
        QCOMPARE(dialog->fieldCount(), 7);
        QCOMPARE(dialog->title(), QStringLiteral("U-Boot Env Setup"));
        QCOMPARE(dialog->serialField()->value(), QStringLiteral("SN-1"));
        QCOMPARE(dialog->revisionField()->value(), QStringLiteral("4.0.3"));
        QCOMPARE(dialog->allModelsField()->value(), QStringLiteral("Off"));
        // The mode is not stored as a variable of its own here: the presence of ipaddr makes it
        // Static.
        QCOMPARE(dialog->ipModeField()->value(), QStringLiteral("Static"));
        QCOMPARE(dialog->staticIpField()->value(), QStringLiteral("10.0.0.7"));
        QVERIFY(dialog->staticIpField()->lineEdit()->isEnabled());
        dialog->ipModeField()->setValue(QStringLiteral("DHCP"));
        QVERIFY(!dialog->staticIpField()->lineEdit()->isEnabled());

        // Typed input takes digits and points only.
        QLineEdit *revision = dialog->revisionField()->lineEdit();
        revision->clear();
        revision->setFocus();
        // The letters and the minus sign are dropped one by one as they are typed, and the rest
        // closes up: 4 . 1 2 . 3.
        QTest::keyClicks(revision, QStringLiteral("4a.1-2.x3"));
        QCOMPARE(revision->text(), QStringLiteral("4.12.3"));
    }

    // What Update writes for a change of the rows, in order, and whether the
    // boot picture is flashed.
    void updateWritesOnlyChanges_data()
    {
        // In all rows the picture is flashed exactly when modelId is written. A new serial or
        // address alone leaves the flash as it is.
        QTest::addColumn<Vars>("vars");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("ipMode");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QList<QStringList>>("writes");
        QTest::addColumn<bool>("flashed");
        Vars withAddress = zol3();
        withAddress.insert("ipaddr", "10.0.0.7");
        QTest::newRow("model ZOL III to NUVA ZOL3")
            << zol3() << "NUVA ZOL3" << "SN-1" << "DHCP" << ""
            << QList<QStringList>{{"modelId", "NUVA-ZOL3"}} << true;
        QTest::newRow("nothing changed") << zol3() << "ZOL III" << "SN-1" << "DHCP" << "" << QList<QStringList>{}
                                         << false;
        // The id is matched without regard to case when the list is filled, but compared exactly
        // on Update. So zol3 selects ZOL III and is still written as ZOL3, although the user
        // changed nothing.
        QTest::newRow("stored id in lower case is rewritten")
            << Vars{{"serialId", "SN-1"}, {"hwrev", "4.0.3"}, {"modelId", "zol3"}, {"keyboardSel", "0"}} << "ZOL III"
            << "SN-1" << "DHCP" << "" << QList<QStringList>{{"modelId", "ZOL3"}} << true;
        QTest::newRow("model of the other keypad")
            << zol3() << "LUMO2" << "SN-1" << "DHCP" << ""
            << QList<QStringList>{{"modelId", "DEVEVADE2"}, {"keyboardSel", "1"}} << true;
        // The call carries an empty second argument. That differs from the address row below,
        // whose call has the name alone and so removes the variable.
        QTest::newRow("emptied serial is written empty")
            << zol3() << "ZOL III" << "" << "DHCP" << "" << QList<QStringList>{{"serialId", ""}} << false;
        QTest::newRow("DHCP removes the address") << withAddress << "ZOL III" << "SN-1" << "DHCP" << ""
                                                  << QList<QStringList>{{"ipaddr"}} << false;
        QTest::newRow("static address set") << zol3() << "ZOL III" << "SN-1" << "Static" << " 10.1.2.3 "
                                            << QList<QStringList>{{"ipaddr", "10.1.2.3"}} << false;
        // The order is fixed: serial, then model, then address. The blanks around SN-2 are gone in
        // what is written. The keypad selection is absent because both models belong to keypad 0.
        QTest::newRow("serial, model and address in order")
            << withAddress << "NUVA ZOL3" << " SN-2 " << "Static" << "10.0.0.8"
            << QList<QStringList>{{"serialId", "SN-2"}, {"modelId", "NUVA-ZOL3"},
                   {"ipaddr", "10.0.0.8"}}
            << true;
    }
    void updateWritesOnlyChanges()
    {
        QFETCH(Vars, vars);
        QFETCH(QString, model);
        QFETCH(QString, serial);
        QFETCH(QString, ipMode);
        QFETCH(QString, address);
        QFETCH(QList<QStringList>, writes);
        QFETCH(bool, flashed);
        UBootEnvSetupDialog *dialog = open(vars);
        QVERIFY(dialog);
        // zol3() selects keypad 0, whose short list has no LUMO2, so the full list must be there
        // before the model can be chosen.
        if (model == QLatin1String("LUMO2"))
            dialog->allModelsField()->setValue(QStringLiteral("On"));
        selectModel(dialog, model);
        dialog->serialField()->setValue(serial);
        dialog->ipModeField()->setValue(ipMode);
        // The address column is empty in the DHCP rows and must not be put into the field there.
        if (ipMode == QLatin1String("Static"))
            dialog->staticIpField()->setValue(address);
        clickUpdate(dialog);

        QCOMPARE(setenvCalls(), writes);
        QList<QStringList> tools;
        for (const QStringList &call : calls())
            if (call.at(0) != QLatin1String("fw_setenv"))
                tools << call;
        if (flashed) {
            // Read after Update, so the picture has to match the model now stored and not the one
            // the dialog opened with.
            const QString picture = sim::SplashFlashSim::picturePath(m_boot->value("modelId").value_or(QString()));
            // The whole list is compared, so flashcp has to run exactly once and sync has to come
            // after it.
            QCOMPARE(tools, (QList<QStringList>{{"flashcp", "-v", picture, "/dev/mtd6"}, {"sync"}}));
        } else {
            QCOMPARE(tools, QList<QStringList>{});
        }
        QVERIFY(messageTexts(QStringLiteral("ERROR!")).isEmpty());
        // The summary is built from what the environment now holds, which shows that the message
        // reports stored values and not just the rows. An absent ipaddr appears as nothing after
        // the equals sign. The revision is fixed because no row of this test changes it.
        const QString expected =
            QStringLiteral("Updated u-boot env:\nserialId=%1\nhwrev=4.0.3\nmodelId=%2\nkeyboardSel=%3\nipaddr=%4")
                .arg(m_boot->value("serialId").value_or(QString()), m_boot->value("modelId").value_or(QString()),
                    m_boot->value("keyboardSel").value_or(QString()), m_boot->value("ipaddr").value_or(QString()));
        QCOMPARE(messageTexts(QStringLiteral("Information")), QStringList{expected});
        if (QTest::currentDataTag() == QLatin1String("model ZOL III to NUVA ZOL3"))
            QVERIFY(savePicture(screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR),
                QStringLiteral("bootenv-summary")));
    }

    // Checks that fail stop before anything is written.
    void invalidInputWritesNothing_data()
    {
        QTest::addColumn<QString>("revision");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("error");
        QTest::newRow("revision below 4.0.3")
            << "4.0.2" << "" << "Invalid HW revision '4.0.2' (expected 4.MINOR.PATCH, >= 4.0.3, each part 0-255)";
        QTest::newRow("revision with leading zero")
            << "04.0.3" << "" << "Invalid HW revision '04.0.3' (expected 4.MINOR.PATCH, >= 4.0.3, each part 0-255)";
        QTest::newRow("address with leading zero") << "4.0.3" << "192.168.001.10"
                                                   << "Invalid IP address '192.168.001.10'";
        // The single blank is deliberate: it is not empty, so the test puts it in the field, and
        // the dialog trims it to the '' seen in the message.
        QTest::newRow("empty static address") << "4.0.3" << " " << "Invalid IP address ''";
    }
    void invalidInputWritesNothing()
    {
        QFETCH(QString, revision);
        QFETCH(QString, address);
        QFETCH(QString, error);
        Vars vars = zol3();
        vars.insert("ipaddr", "10.0.0.7");
        UBootEnvSetupDialog *dialog = open(vars);
        QVERIFY(dialog);
        // Model and serial are changed as well, so there would be something to write. If a check
        // ran only after the first write, calls() would show it.
        selectModel(dialog, QStringLiteral("NUVA ZOL3"));
        dialog->serialField()->setValue(QStringLiteral("SN-9"));
        dialog->revisionField()->setValue(revision);
        if (!address.isEmpty())
            dialog->staticIpField()->setValue(address);
        clickUpdate(dialog);
        QCOMPARE(messageTexts(QStringLiteral("ERROR!")), QStringList{error});
        QCOMPARE(calls(), QList<QStringList>{});
        QVERIFY(messageTexts(QStringLiteral("Information")).isEmpty());
    }

    // With keyboardSel missing the model list stays empty, and Update has to stop at that before
    // any tool is started.
    void updateWithoutModelReportsIt()
    {
        UBootEnvSetupDialog *dialog = open({{"serialId", "S"}, {"modelId", "ZOL3"}});
        QVERIFY(dialog);
        clickUpdate(dialog);
        QCOMPARE(messageTexts(QStringLiteral("ERROR!")), QStringList{"Invalid model selection."});
        QCOMPARE(calls(), QList<QStringList>{});
    }

    void splashFailuresAreShownAfterTheWrites_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("pictureThere");
        QTest::addColumn<QString>("error");
        // The message carries the exit code and the output of the tool, including its final line
        // break.
        QTest::newRow("flashcp fails") << 3 << true << "flashcp failed (exit 3): Erasing blocks: 1/64 (1%)\n";
        QTest::newRow("picture missing") << 0 << false
                                         << "Splash image not found: /usr/local/veltrin/img/NUVA-ZOL3-u-boot.bmp";
    }
    void splashFailuresAreShownAfterTheWrites()
    {
        QFETCH(int, exitCode);
        QFETCH(bool, pictureThere);
        QFETCH(QString, error);
        QVERIFY(m_splash->installFlashcp({"Erasing blocks: 1/64 (1%)"}, exitCode));
        const QString picture = host(sim::SplashFlashSim::picturePath(QStringLiteral("NUVA-ZOL3")));
        if (!pictureThere)
            QVERIFY(QFile::rename(picture, picture + ".away"));
        UBootEnvSetupDialog *dialog = open(zol3());
        QVERIFY(dialog);
        selectModel(dialog, QStringLiteral("NUVA ZOL3"));
        clickUpdate(dialog);
        // Put back before the checks, because a failing check leaves the function at once and the
        // later tests would then miss the picture.
        if (!pictureThere)
            QVERIFY(QFile::rename(picture + ".away", picture));
        QCOMPARE(messageTexts(QStringLiteral("ERROR!")), QStringList{error});
        QVERIFY(messageTexts(QStringLiteral("Information")).isEmpty());
        // The variables stay written; nothing is synced.
        QCOMPARE(m_boot->value("modelId"), std::optional<QString>("NUVA-ZOL3"));
        for (const QStringList &call : calls())
            QVERIFY(call.at(0) != QLatin1String("sync"));
        // The progress dialog must go away after a failure too. It may be deleted a little later,
        // hence the waiting form.
        QTRY_VERIFY(!bar()->AlreadyThere<ProcessingDialog>());
    }

    // Home while the picture is being written clears the stack; the loop
    // still runs to its end and reports, and nothing it used has gone.
    void homeDuringFlashingIsSurvived()
    {
        QVERIFY(m_splash->installFlashcp(sim::SplashFlashSim::progressLines(64), 0, 150));
        UBootEnvSetupDialog *dialog = open(zol3());
        QVERIFY(dialog);
        QPointer<UBootEnvSetupDialog> guard(dialog);
        selectModel(dialog, QStringLiteral("NUVA ZOL3"));
        bool cleared = false;
        // Update handles events while flashcp runs, so this timer fires inside clickUpdate(). If
        // the progress dialog were not up at 300 ms, cleared would stay false and the test would
        // fail instead of passing without having tried anything.
        QTimer::singleShot(300, [&cleared] {
            if (bar()->AlreadyThere<ProcessingDialog>()) {
                bar()->DeleteAllMenuHandlers();
                cleared = true;
            }
        });
        clickUpdate(dialog);
        QVERIFY(cleared);
        drainDeletes();
        // The guard turns null when the dialog is deleted. It is checked after the click has
        // returned, as the deletion may have to wait until Update no longer uses the dialog.
        QTRY_VERIFY(!guard);
        QVERIFY(!bar()->AlreadyThere<ProcessingDialog>());
        // Flashing was not cut short by the cleared stack: the run got as far as its last step,
        // and the summary appears once.
        QCOMPARE(calls().constLast(), QStringList{"sync"});
        QCOMPARE(messageTexts(QStringLiteral("Information")).size(), 1);
        bar()->DeleteHandlers<MessageDialog>();
        drainDeletes();
    }

    void resetMenuKeysAndQuestions()
    {
        auto *menu = new DevelopmentResetMenu;
        QVERIFY(menu->Install(-1, true));
        // Added in this order; on two rows add() fills column by column.
        const int probe = slotOf(menu, QStringLiteral("Probe"));
        const int database = slotOf(menu, QStringLiteral("Database"));
        const int system = slotOf(menu, QStringLiteral("System"));
        QCOMPARE(menu->getKey(probe), menu->getKeyByName(QStringLiteral("Probe")));
        QVERIFY(probe >= 0 && database >= 0 && system >= 0);
        // Back takes the last slot whatever the number of soft-key rows, so it is looked up from
        // the end and not by a fixed number.
        QCOMPARE(menu->getButtonName(menu->count() - 1), QStringLiteral("Back"));
        QVERIFY(savePicture(
            screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR), QStringLiteral("reset-menu")));

        const qsizetype telinitBefore = sim::StubTool::calls(root(), kTelinit).size();
        menu->ButtonClicked(database);
        drainDeletes();
        QCOMPARE(messageTexts(QStringLiteral("Are you sure?")), QStringList{"Really clear *Entire* database?"});
        QVERIFY(savePicture(screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR),
            QStringLiteral("reset-database-question")));
        // Only the refusal is tried here. The reset itself is tested through resetSystem(),
        // without the question.
        QVERIFY(answerQuestion(QStringLiteral("No")));
        QVERIFY(bar()->AlreadyThere<DevelopmentResetMenu>());

        menu->ButtonClicked(system);
        drainDeletes();
        QCOMPARE(messageTexts(QStringLiteral("Are you sure?")),
            QStringList{"Really clear *Entire* system?\nNote: This will stop running applications and can take "
                        "several minutes.\n   The system will reboot upon completion."});
        QVERIFY(savePicture(screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR),
            QStringLiteral("reset-system-question")));
        QVERIFY(answerQuestion(QStringLiteral("No")));
        QVERIFY(bar()->AlreadyThere<DevelopmentResetMenu>());
        // The calls are counted from telinitBefore because other tests of the same run may already
        // have switched the run level.
        QCOMPARE(sim::StubTool::calls(root(), kTelinit).size(), telinitBefore);
    }

    void factoryResetWritesScriptLinksAndRunLevel()
    {
        QVERIFY(QDir().mkpath(host("/etc/rc4.d")));
        QVERIFY(QDir().mkpath(host("/tmp")));
        // Someone plants a link at the script's name to a file of theirs.
        QVERIFY(writeDeviceFile("/home/root/victim", "keep me\n"));
        QFile::remove(host("/tmp/reset.sh"));
        QVERIFY(QFile::link(host("/home/root/victim"), host("/tmp/reset.sh")));
        // An old link of the same name is replaced, as ln -sf does.
        QFile::remove(host("/etc/rc4.d/S02psplash"));
        QVERIFY(QFile::link("/elsewhere", host("/etc/rc4.d/S02psplash")));
        const qsizetype telinitBefore = sim::StubTool::calls(root(), kTelinit).size();

        // The second round meets the script and the links left by the first, so it shows that the
        // reset replaces its own files too.
        for (int run = 1; run <= 2; ++run) {
            // The menu is not installed on the button bar: resetSystem() works without it.
            DevelopmentResetMenu menu;
            menu.resetSystem();
            const QByteArray script = readDeviceFile("/tmp/reset.sh");
            // Compared byte by byte, as the order of the steps counts. The script removes its own
            // start link while /etc is still mounted, so it is not started again from there. With
            // the default block size of 512 bytes, dd clears the first 512 * 512 = 262144 bytes of
            // the device.
            const QByteArray expected = "#!/bin/sh\n\n"
                                        "/etc/init.d/veltrin.sh stop\n"
                                        "rm /etc/rc4.d/S99reset\n"
                                        "sleep 10\n"
                                        "/etc/init.d/smb.sh stop\n"
                                        "/etc/init.d/syslog stop\n"
                                        "umount /private\n"
                                        "umount /etc\n"
                                        "fuser -m -k -KILL /usr/local/veltrin\n"
                                        "umount /usr/local/veltrin\n"
                                        "rm -rf /home/root/veltrin_data/.local*\n"
                                        "dd if=/dev/zero of=/dev/mmcblk0 count=512;\n"
                                        "flash_erase /dev/mtd7  0 0;\n"
                                        "/sbin/telinit 6\n";
            QCOMPARE(script, expected);
            QCOMPARE(script.count('\n'), 15);
            const QFileInfo info(host("/tmp/reset.sh"));
            QVERIFY(!info.isSymLink());
            struct stat st;
            // lstat looks at the entry itself, where stat would follow a link. The mask 07777
            // takes off the file type and keeps the special bits, so exactly 0700 is required: the
            // owner alone may read, change or run the script.
            QCOMPARE(::lstat(QFile::encodeName(host("/tmp/reset.sh")).constData(), &st), 0);
            QCOMPARE(int(st.st_mode & 07777), 0700);
            QCOMPARE(readDeviceFile("/home/root/victim"), QByteArray("keep me\n"));
            // The targets are device paths without the test's root, because the links are followed
            // on the unit itself.
            QCOMPARE(QFileInfo(host("/etc/rc4.d/S99reset")).symLinkTarget(), QStringLiteral("/tmp/reset.sh"));
            QCOMPARE(QFileInfo(host("/etc/rc4.d/K01veltrin")).symLinkTarget(), QStringLiteral("/etc/init.d/veltrin.sh"));
            QCOMPARE(QFileInfo(host("/etc/rc4.d/S02psplash")).symLinkTarget(), QStringLiteral("/etc/init.d/psplash"));
            const QList<QStringList> telinit = sim::StubTool::calls(root(), kTelinit).mid(telinitBefore);
            // One call with argument 4 for each round so far: one entry after the first, two after
            // the second.
            QCOMPARE(telinit, QList<QStringList>(run, QStringList{"4"}));
        }
        QVERIFY(messageTexts(QStringLiteral("ERROR!")).isEmpty());
    }

    void unwritableScriptStopsBeforeLinksAndRunLevel()
    {
        QVERIFY(QDir().mkpath(host("/etc/rc4.d")));
        // Links made by earlier tests would look like links made by this one.
        for (const char *link : {"/etc/rc4.d/S99reset", "/etc/rc4.d/K01veltrin", "/etc/rc4.d/S02psplash"})
            QFile::remove(host(QString::fromLatin1(link)));
        QFile::remove(host("/tmp/reset.sh"));
        // A folder at the name cannot be removed as a file.
        QVERIFY(writeDeviceFile("/tmp/reset.sh/inside", "x"));
        const qsizetype telinitBefore = sim::StubTool::calls(root(), kTelinit).size();
        DevelopmentResetMenu menu;
        menu.resetSystem();
        // The folder is taken away before the checks, so that a failing check does not leave it in
        // the way of later tests.
        QVERIFY(QDir(host("/tmp/reset.sh")).removeRecursively());
        QCOMPARE(messageTexts(QStringLiteral("ERROR!")), QStringList{"Failed to write the factory-reset script."});
        QCOMPARE(sim::StubTool::calls(root(), kTelinit).size(), telinitBefore);
        QVERIFY(filesBelow("/etc/rc4.d").isEmpty());
        // Asks for the link itself, since its target is a device path that need not exist on the
        // host, and an existence check would follow it.
        QVERIFY(!QFileInfo(host("/etc/rc4.d/S99reset")).isSymLink());
    }

    // A link that cannot be made, or a run level that is not entered, stops
    // the factory reset with a message: the unit stays usable, and no link
    // to the wiping script is left for a later run level 4.
    void aFactoryResetThatCannotBeSetUpSaysSo_data()
    {
        QTest::addColumn<QString>("blocked"); // a folder stands at that link's name
        QTest::addColumn<int>("telinitExit");
        QTest::addColumn<QString>("message");
        const QString link = QStringLiteral("Failed to link the factory reset into run level 4.");
        QTest::newRow("the script's link") << "/etc/rc4.d/S99reset" << 0 << link;
        QTest::newRow("the stop link") << "/etc/rc4.d/K01veltrin" << 0 << link;
        QTest::newRow("the splash link") << "/etc/rc4.d/S02psplash" << 0 << link;
        QTest::newRow("telinit fails") << "" << 1 << "Failed to switch to run level 4.";
    }
    void aFactoryResetThatCannotBeSetUpSaysSo()
    {
        QFETCH(QString, blocked);
        QFETCH(int, telinitExit);
        QVERIFY(QDir().mkpath(host("/tmp")));
        // Starts from an empty folder, so every link found afterwards comes from this call.
        QVERIFY(QDir(host("/etc/rc4.d")).removeRecursively());
        QVERIFY(QDir().mkpath(host("/etc/rc4.d")));
        // A folder with a file in it cannot be removed or replaced like a file or link, which
        // makes just this one link fail.
        if (!blocked.isEmpty())
            QVERIFY(writeDeviceFile(blocked + "/inside", "x"));
        QVERIFY(sim::StubTool::install(root(), QString::fromLatin1(kTelinit), {}, telinitExit));
        const qsizetype telinitBefore = sim::StubTool::calls(root(), kTelinit).size();
        auto *menu = new DevelopmentResetMenu;
        QVERIFY(menu->Install(-1, true));

        menu->resetSystem();
        drainDeletes();
        const bool telinitFailed = telinitExit != 0;
        // The working stub returns before the checks, so a failure here does not make telinit fail
        // for later tests.
        QVERIFY(sim::StubTool::install(root(), QString::fromLatin1(kTelinit)));
        // value(0) gives an empty text if there is no message, so the comparison fails cleanly
        // instead of reading past the end of the list.
        QTEST(messageTexts(QStringLiteral("ERROR!")).value(0), "message");
        QCOMPARE(messageTexts(QStringLiteral("ERROR!")).size(), 1);
        // A link that fails must stop the reset before the run level is touched. Only the telinit
        // row gets as far as the call.
        QCOMPARE(sim::StubTool::calls(root(), kTelinit).mid(telinitBefore),
            telinitFailed ? QList<QStringList>{{"4"}} : QList<QStringList>{});
        // In the rows where another step fails, the script's link may already have been made and
        // must have been taken back.
        QVERIFY(!QFileInfo(host("/etc/rc4.d/S99reset")).isSymLink());
        QVERIFY(bar()->AlreadyThere<DevelopmentResetMenu>());
        QVERIFY(QDir(host("/etc/rc4.d")).removeRecursively());
    }
};

// Supplies main() with the application object. The moc output is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestBootEnv)
#include "tst_bootenv.moc"
