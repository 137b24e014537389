// What the vet types into a setting's text field with the on-screen keyboard
// open is kept however the dialog or the front end is left, as when the vet
// leaves the field: the built QtFrontEnd on its own screen, the Misc options'
// Clinic Name ("north") reached from the home key, "abc" typed on the keypad,
// the keyboard opened with Annotate and its "-" pressed, then the dialog left
// by Back, by its opening key, by another key of the options menu, by the
// home key, or the front end ended by the power button or the system
// manager's SHUTDOWN. The control manager gets "northabc-", once. Keys come
// through the hardware monitor's port 5678, as the keypad sends them.
#include "EndToEndTest.h"
#include "HardwareMonitorSim.h"

#include "Ctl_MsgLayouts.h"

#include <QTest>

#include <memory>

namespace {
using namespace e2e;
using S = Cfg_Settings;

// The ZOL3 model's one row of seven soft keys.
constexpr int kF1 = Qt::Key_F1;
constexpr int kBack = Qt::Key_F7;
constexpr int kHome = Qt::Key_Home;
constexpr int kAnnotate = Qt::Key_Delete;
constexpr int kSelect = Qt::Key_Return;
// Super menu: Options first; options: Display, Audio, Measure, Image/Vid,
// Misc.
constexpr int kOptions = kF1;
constexpr int kDisplay = kF1;
constexpr int kMisc = kF1 + 4;
// The hardware monitor's record of the power button.
constexpr int kPowerButtonRecord = 5;
} // namespace

class TestKeyboardEndToEnd : public EndToEndTest
{
    Q_OBJECT

    // The values of the writes of CLINIC_NAME the control manager received.
    QList<QByteArray> clinicNames() const
    {
        QList<QByteArray> values;
        for (const Ctl_Msg &m : cm().received()) {
            if (m.type != T::CFG_MSG_SET)
                continue;
            const Ctl_Args::SettingWrite write = Ctl_Args::decode<Ctl_Args::SettingWrite>(m);
            if (write.id == S::CLINIC_NAME)
                values << write.value.value_or(QByteArray());
        }
        return values;
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv(
            "VELTRIN_SHM_PREFIX", "tst_keyboard_e2e_" + QByteArray::number(QCoreApplication::applicationPid()) + '_');
    }

    void leavingKeepsWhatWasTyped_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("keyboard"); // still open when the dialog is left
        QTest::newRow("Back, the keyboard closed before") << "back" << false;
        QTest::newRow("Back") << "back" << true;
        QTest::newRow("the dialog's own key") << "misc" << true;
        QTest::newRow("another key of the menu") << "display" << true;
        QTest::newRow("the home key") << "home" << true;
        QTest::newRow("the power button") << "power button" << true;
        QTest::newRow("the system manager's shutdown") << "shutdown" << true;
    }
    void leavingKeepsWhatWasTyped()
    {
        QFETCH(QString, way);
        QFETCH(bool, keyboard);
        // A unit of its own for each way out: the last two end the front end.
        m_run.reset();
        m_run = std::make_unique<FrontEndOnUnit>();
        QVERIFY(m_run->startUnit());
        cm().setValue(S::CLINIC_NAME, "north", false);
        QVERIFY2(m_run->start(), m_run->why());
        QTRY_VERIFY_WITH_TIMEOUT(m_run->unit.overlayAlpha(5, kHeight - 5) == 255, 20000);
        QVERIFY(m_run->unit.waitQuiet());

        // Home, Options, Misc: the dialog opens on Clinic Name, its first
        // field.
        QVERIFY(pressAll({kHome, kOptions, kMisc}));
        cm().clearReceived();
        QVERIFY(type("abc"));
        QVERIFY(press(kAnnotate));
        // From the keyboard's first key, "!", down twice to "-".
        QVERIFY(pressAll({Qt::Key_Down, Qt::Key_Down, kSelect}));
        if (!keyboard)
            QVERIFY(press(kAnnotate));
        // Nothing stored while the vet types.
        QCOMPARE(clinicNames(), QList<QByteArray>());

        if (way == QLatin1String("power button") || way == QLatin1String("shutdown")) {
            if (way == QLatin1String("power button")) {
                sim::HardwareMonitorSim monitor;
                QVERIFY(monitor.sendRecord(kPowerButtonRecord, 1));
            } else {
                QCOMPARE(exchange(m_run->manager, CPF_IPC_MSG_SHUTDOWN, 1), QList<int>{CPF_IPC_MSG_SHUTDOWN_COMP});
            }
            QCOMPARE(m_run->frontEnd.waitForExit(), 0);
            // The front end sent its last datagrams before it ended.
            QVERIFY(m_run->unit.waitQuiet());
            QCOMPARE(clinicNames(), QList<QByteArray>{"northabc-"});
            return;
        }

        const int key = way == QLatin1String("back") ? kBack
            : way == QLatin1String("misc")           ? kMisc
            : way == QLatin1String("display")        ? kDisplay
                                                     : kHome;
        QVERIFY(press(key));
        QCOMPARE(clinicNames(), QList<QByteArray>{"northabc-"});
        QVERIFY(m_run->frontEndHas(S::CLINIC_NAME, "northabc-"));
        QCOMPARE(m_run->end(), 0);
        // Stored once: the end of the front end stores nothing again.
        QCOMPARE(clinicNames(), QList<QByteArray>{"northabc-"});
    }
};

QTEST_GUILESS_MAIN(TestKeyboardEndToEnd)
#include "tst_keyboard_e2e.moc"
