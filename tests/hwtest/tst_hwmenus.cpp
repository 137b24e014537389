// The hardware-test menu (reached from the development menu's "Hardware"
// key) and the wireless development menu behind its warning: the keys in
// their slots, the question and its answers, Bluetooth switched off on every
// entry, and the dialogs the keys open with the menu staying below.
#include "Catchup.h"
#include "FrontEndTest.h"
#include "MainWindowStart.h"

#include "AudioTestDialog.h"
#include "BT_Msg.h"
#include "BatteryTestDialog.h"
#include "BluetoothDaemonSim.h"
#include "ButtonBar.h"
#include "DevelopmentMenu.h"
#include "HardwareTestMenu.h"
#include "MessageDialog.h"
#include "PowerStatusDialog.h"
#include "PowerSupplySim.h"
#include "DeviceRoot.h"
#include "ProbeTestDialog.h"
#include "SoftKey.h"
#include "Veltrin.h"
#include "WifiDevelopmentMenu.h"
#include "mainwindow.h"

#include <QTest>

#include <memory>

namespace {

// Presses soft key slot of the handler on top, as its function key does.
void press(int slot)
{
    bar()->functionKeyPressed(Qt::Key_F1 + slot);
    drainDeletes();
}

// The slot of the k-th key a menu adds: column by column on two rows.
int addedSlot(int k)
{
    const int rows = Veltrin::SoftKeyRows();
    return (k % rows) * Veltrin::SoftKeyColumns() + k / rows;
}

int backSlot()
{
    return Veltrin::SoftKeyRows() * Veltrin::SoftKeyColumns() - 1;
}

const QString kQuestion = QStringLiteral(
    "This will reset the WL18XX chip into a custom test mode that could cause issues without a reboot.");
const QString kQuestionTitle = QStringLiteral("Go to FCC test mode");

} // namespace

class TestHardwareMenus : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    MainWindow *m_window = nullptr;
    std::unique_ptr<sim::BluetoothDaemonSim> m_bt;

    int switchOffs() const
    {
        int count = 0;
        for (const auto &received : m_bt->received())
            count += received.msg.payload().msgType == BT_MSG_DISABLE;
        return count;
    }
    HardwareTestMenu *openHardware()
    {
        auto *development = new DevelopmentMenu;
        if (!development->Install(-1, true)) {
            delete development;
            return nullptr;
        }
        press(addedSlot(5));
        return dynamic_cast<HardwareTestMenu *>(bar()->ActiveHandler());
    }
    static QStringList keyNames(MenuButtonHandler *menu, int count)
    {
        QStringList names;
        for (int k = 0; k < count; ++k)
            names << menu->getButtonName(addedSlot(k));
        return names;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_bt = std::make_unique<sim::BluetoothDaemonSim>(0);
        QCOMPARE(m_bt->start(), CPF_OK);
        QVERIFY(m_unit.start(m_bt->port()));
        // The battery's and charger's readings the battery dialog shows.
        QVERIFY(sim::PowerSupplySim(DeviceRoot::root()).install());
        m_window = startMainWindow();
        QVERIFY(m_window);
    }

    void init() { m_bt->clearReceived(); }

    void cleanup()
    {
        bar()->DeleteHandlers<DevelopmentMenu>(true);
        drainDeletes();
    }

    void hardwareKeyOpensTheMenuWithItsKeys()
    {
        HardwareTestMenu *menu = openHardware();
        QVERIFY(menu);
        QCOMPARE(keyNames(menu, 6), (QStringList{"Wireless", "Power", "Battery", "Audio", "Probe", "Keyboard"}));
        QCOMPARE(menu->getButtonName(backSlot()), QStringLiteral("Back"));
        // The development menu stays below.
        QVERIFY(dynamic_cast<DevelopmentMenu *>(bar()->Parent(menu)));
        QVERIFY(savePicture(screenPicture(m_window), QStringLiteral(SCREENS_DIR), QStringLiteral("hardwaretestmenu")));
    }

    void wirelessAsksFirst_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void wirelessAsksFirst()
    {
        QFETCH(bool, yes);
        HardwareTestMenu *menu = openHardware();
        QVERIFY(menu);
        press(0);
        QCOMPARE(messageTexts(kQuestionTitle), QStringList{kQuestion});
        auto *question = dynamic_cast<MessageDialog *>(bar()->ActiveHandler());
        QVERIFY(question);
        QCOMPARE((QStringList{question->getButtonName(0), question->getButtonName(1)}), (QStringList{"Yes", "No"}));
        press(yes ? 0 : 1);
        QTRY_VERIFY(!bar()->Find<MessageDialog>());
        auto *wireless = bar()->Find<WifiDevelopmentMenu>();
        QCOMPARE(wireless != nullptr, yes);
        QCOMPARE(switchOffs(), yes ? 1 : 0);
        if (!yes) {
            QCOMPARE(bar()->ActiveHandler(), menu);
            return;
        }
        QCOMPARE(bar()->ActiveHandler(), wireless);
        QCOMPARE(bar()->Parent(wireless), menu);
        QCOMPARE(keyNames(wireless, 4), (QStringList{"TxTests", "RxTests", "BtTxTests", "BtRxTests"}));
        QCOMPARE(wireless->getButtonName(backSlot()), QStringLiteral("Back"));
        QVERIFY(savePicture(screenPicture(m_window), QStringLiteral(SCREENS_DIR), QStringLiteral("wifidevelopmentmenu")));
        // Back returns to the hardware-test menu; entering again switches
        // Bluetooth off again.
        press(backSlot());
        QCOMPARE(bar()->ActiveHandler(), menu);
        press(0);
        press(0);
        QTRY_VERIFY(bar()->Find<WifiDevelopmentMenu>());
        QCOMPARE(switchOffs(), 2);
    }

    // Each dialog key opens its dialog above the menu, which stays below.
    void dialogKeysOpenAboveTheMenu()
    {
        HardwareTestMenu *menu = openHardware();
        QVERIFY(menu);
        const QList<std::pair<int, std::function<bool()>>> keys{
            {1, [] { return bar()->Find<PowerStatusDialog>() != nullptr; }},
            {2, [] { return bar()->Find<BatteryTestDialog>() != nullptr; }},
            {3, [] { return bar()->Find<AudioTestDialog>() != nullptr; }},
            {4, [] { return bar()->Find<ProbeTestDialog>() != nullptr; }},
        };
        for (const auto &[slot, opened] : keys) {
            press(addedSlot(slot));
            QVERIFY2(opened(), qPrintable(QStringLiteral("slot %1").arg(slot)));
            QCOMPARE(bar()->Parent(bar()->ActiveHandler()), menu);
            bar()->RevealHandler<HardwareTestMenu>();
            drainDeletes();
            QCOMPARE(bar()->ActiveHandler(), menu);
        }
    }
};

QTEST_MAIN(TestHardwareMenus)
#include "tst_hwmenus.moc"
