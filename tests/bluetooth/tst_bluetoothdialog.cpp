// The "Bluetooth" page against the Bluetooth daemon's stand-in over UDP: the
// device lists, connecting and disconnecting with the whole identifier, the
// connection reports, the remote's type and key page, switching off, the
// connection time-out and the PIN entry; and the remotes' key assignment,
// with a remote key acting through the key dispatcher once the page is
// closed. Pictures go to screens/.

#include "Catchup.h"
#include "FrontEndTest.h"
#include "MainWindowStart.h"

#include "BT_MgrIf.h"
#include "BluetoothDaemonSim.h"
#include "bluetooth/BluetoothDeviceReport.h"
#include "BluetoothDialog.h"
#include "bluetooth/BluetoothRemote.h"
#include "ButtonBar.h"
#include "ButtonField.h"
#include "ComboBoxField.h"
#include "bluetooth/DataInputDialog.h"
#include "DialogBackKey.h"
#include "EnumField.h"
#include "KeyContainer.h"
#include "LeftRightComboBox.h"
#include "LineEditField.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "ProcessingDialog.h"
#include "Settings.h"
#include "StackedDialogField.h"
#include "StaticTextField.h"
#include "mainwindow.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {
using S = Cfg_Settings;

// The three identifiers initTestCase() gives the simulated daemon as its devices. They are byte
// arrays because requests carry bytes; what the page shows or returns is a QString, hence the
// fromLatin1() in comparisons.
const QByteArray kRemote = "C4:7C:8D:6A:21:0F";
const QByteArray kReader = "00:07:80:4B:19:E2";
const QByteArray kGiSmart = "5A:01:02:03:04:05";
const QString kTimeOutError = QStringLiteral("Failed to connect within the allocated time.\nUnknown Connection Error");

// Takes the first push button of the field. value(0) yields null for a field without buttons and
// the callers dereference the result at once, so use it only for fields that have one.
QPushButton *button(ButtonField *field)
{
    return field->buttons().value(0);
}

// Copies the display texts in list order. Tests compare whole lists or their sizes, so a duplicate
// or reordered entry shows up as a failure.
QStringList items(ComboBoxField *list)
{
    QStringList texts;
    for (int i = 0; i < list->comboBox()->count(); ++i)
        texts << list->comboBox()->itemText(i);
    return texts;
}

// Reads the client's own view of the setting, not what reached the control manager; for the latter
// see writtenValues() in remoteKeyAssignsAndThenActs().
int keyCode(S::SettingId id)
{
    return Settings::value(id).toInt();
}
} // namespace

// Runs every test against one front end, one main window and one simulated daemon, all started in
// initTestCase(). A test acts on the page or pushes a daemon report, then checks both sides: the
// page's fields and the requests the daemon recorded. The connection flags are static in
// BluetoothDialog and outlive a page, so cleanup() has to bring them back to disconnected and
// init() empties the daemon's record before the next test counts anything.
class TestBluetoothDialog : public QObject
{
    Q_OBJECT

    FrontEndTest m_unit;
    // Created in initTestCase() before the unit starts, because the unit needs its port. Declared
    // after m_unit, so it is destroyed before it.
    std::unique_ptr<sim::BluetoothDaemonSim> m_daemon;

    // The requests of one kind that reached the stand-in: (slot, text).
    QList<QPair<int, QByteArray>> requests(BT_MsgType kind) const
    {
        // Filters everything recorded since the last clearReceived(), in the order of the daemon's
        // record, so last() is the newest request of that kind. For connect and disconnect
        // requests the pair is the device's slot and its identifier.
        QList<QPair<int, QByteArray>> found;
        for (const auto &r : m_daemon->received()) {
            const BT_Msg &msg = r.msg.payload();
            if (msg.msgType == kind)
                found.append({msg.arg, msg.textBytes()});
        }
        return found;
    }

    // Counts every matching request since the last clearReceived(), not just new ones: a request
    // that arrived before the call satisfies it at once. Clear the record first when only a later
    // request should count. Gives false after five seconds.
    bool waitForRequest(BT_MsgType kind, int count = 1)
    {
        return QTest::qWaitFor([&] { return requests(kind).size() >= count; }, 5000);
    }

    // Installs a new page and waits until its window is active, so that keys and clicks reach it.
    // Gives null when either step fails, which callers check with QVERIFY. Tests do not delete the
    // page themselves; it goes through the bar's DeleteHandlers(), in cleanup() at the latest.
    BluetoothDialog *open()
    {
        auto *page = new BluetoothDialog;
        if (!page->Install(-1, true) || !QTest::qWaitFor([&] { return page->dialogWindow()->isActiveWindow(); }))
            return nullptr;
        return page;
    }

    // Removes the progress dialog through the bar and then drains pending deletions, so that a
    // following FindAll<ProcessingDialog>() sees only dialogs opened later.
    void closeProgress()
    {
        bar()->DeleteHandlers<ProcessingDialog>(true);
        drainDeletes();
    }

    // Scans for remotes and connects the listed one whose label starts with
    // name.
    bool connectRemote(BluetoothDialog *page, const QString &name)
    {
        // The list fills from the daemon's answers to the scan, so this helper works only while
        // the daemon is reactive and name begins the label of one of its remotes.
        page->scanForRemotes();
        ComboBoxField *list = page->remotesField();
        if (!QTest::qWaitFor([&] { return list->comboBox()->findText(name, Qt::MatchStartsWith) >= 0; }, 5000))
            return false;
        // The scan's progress dialog has to go first: the last wait below takes "no progress
        // dialog left" as the end of connecting, and a leftover scan dialog would hold it up.
        closeProgress();
        // The connect button acts on the list's current entry, so the entry is selected before the
        // click.
        list->comboBox()->setCurrentIndex(list->comboBox()->findText(name, Qt::MatchStartsWith));
        button(page->connectRemoteButton())->click();
        // The progress dialog ends at its next poll after the report.
        return QTest::qWaitFor([] { return BluetoothDialog::remoteConnected(); }, 5000)
            && QTest::qWaitFor([] { return bar()->FindAll<ProcessingDialog>().isEmpty(); }, 2000);
    }

    // A failing QVERIFY in here returns only from this helper. The test is marked failed, but the
    // calling method carries on with its next statement.
    void picture(const char *name)
    {
        // Layouts and texts queued by what the test did are in place first.
        drainEvents();
        QVERIFY(savePicture(screenPicture(MainWindow::Instance()), QStringLiteral(SCREENS_DIR), name));
    }

    // Everything the page was told before this has been handled: requests
    // are answered in turn, so a request answered now was preceded by every
    // earlier one; a battery report pushed after that comes back after every
    // earlier push, and what those queued has run with what waits then.
    bool caughtUp()
    {
        // The spy exists before the report is pushed, so the signal cannot slip by between the
        // push and the wait.
        QSignalSpy battery(BT_MgrIf::Instance(), &BT_MgrIf::BatteryLevel);
        // This adds one BT_MSG_ENABLE to the daemon's record, so a test that counts enable
        // requests must do so before calling caughtUp() or clear the record afterwards.
        if (BT_MgrIf::Instance()->enableBluetooth(true) != 0 || m_daemon->pushBatteryLevel(55) != CPF_OK)
            return false;
        if (!battery.wait(5000))
            return false;
        drainEvents();
        return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Port 0 lets the system pick a free one. The daemon must therefore be started before
        // port() is read and handed to the unit below.
        m_daemon = std::make_unique<sim::BluetoothDaemonSim>(0);
        QCOMPARE(m_daemon->start(), CPF_OK);
        QVERIFY(m_unit.start(m_daemon->port()));
        // Two remotes and one reader: a scan for remotes lists two entries and a scan for readers
        // lists one. Several tests rely on these counts, so a device added here changes their
        // expected numbers.
        m_daemon->setDevices({{BT_SLOT_REMOTE, kRemote, "ZOL Remote"}, {BT_SLOT_REMOTE, kGiSmart, "GiSmart Remote"},
            {BT_SLOT_RFID_READER, kReader, "RFID Reader"}});
        // Bluetooth on from the start: the main window's delayed start-up
        // then asks the daemon to enable it, a few seconds after the start.
        QVERIFY(m_unit.pushChange(S::BT_ENABLED, "On"));
        QVERIFY(startMainWindow());
        // The daemon pushes to the client it last heard from.
        QVERIFY(BT_MgrIf::Instance()->enableBluetooth(true) == 0);
        QVERIFY(QTest::qWaitFor([] { return !bar()->isHidden(); }));
        // That request waited for here (two, with this one), so that it
        // never lands inside a test that counts what a page asked.
        QVERIFY(QTest::qWaitFor([&] { return requests(BT_MSG_ENABLE).size() >= 2; }, 60000));
    }

    // Undoes what a test may have left behind: Bluetooth switched off, or a daemon told not to
    // react. Clearing the record comes last, because the enable request sent here would otherwise
    // be counted by tests that expect no BT_MSG_ENABLE.
    void init()
    {
        BT_MgrIf::Instance()->enableBluetooth(true);
        QVERIFY(m_unit.pushChange(S::BT_ENABLED, "On"));
        m_daemon->setReactive(true);
        m_daemon->clearReceived();
    }

    // Resets in three steps: the static connection flags through a page's own disconnection
    // handler, then the client and daemon through disconnect requests, then the dialogs. The page
    // is needed for the first step, so the dialogs go last.
    void cleanup()
    {
        // Back to nothing connected: a page follows the daemon's reports.
        if (BluetoothDialog::remoteConnected() || BluetoothDialog::readerConnected()) {
            // Reuses the page the test left open and opens a new one only when the test closed its
            // own, since the flags can still say connected with no page there.
            auto *page = bar()->FindAll<BluetoothDialog>().value(0);
            if (!page)
                page = open();
            QVERIFY(page);
            if (BluetoothDialog::remoteConnected())
                page->handleBluetoothDisconnection(QString::fromLatin1(kRemote), BT_SLOT_REMOTE);
            if (BluetoothDialog::readerConnected())
                page->handleBluetoothDisconnection(QString::fromLatin1(kReader), BT_SLOT_RFID_READER);
        }
        // Sent for all three devices whatever the test connected; the flag is true for remotes and
        // false for the reader. The requests this leaves in the record are dropped by the next
        // init().
        BT_MgrIf::Instance()->disconnectDevice(kRemote.constData(), true);
        BT_MgrIf::Instance()->disconnectDevice(kGiSmart.constData(), true);
        BT_MgrIf::Instance()->disconnectDevice(kReader.constData(), false);
        bar()->DeleteHandlers<SmartDialog>();
        drainDeletes();
    }

    // A report reads "identifier,name" with an optional type after a second comma, and its label
    // is "name : identifier". A name of one character or none gives "UNKNOWN " instead, whose
    // trailing space makes the two spaces before the colon.
    void deviceLabels_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("label");
        QTest::newRow("named") << "AA:01,Barn Remote,1073741824" << "Barn Remote : AA:01";
        QTest::newRow("no type") << "AA:01,Barn Remote" << "Barn Remote : AA:01";
        QTest::newRow("one character") << "AA:01,X,0" << "UNKNOWN  : AA:01";
        QTest::newRow("empty name") << "AA:01,,0" << "UNKNOWN  : AA:01";
        QTest::newRow("empty identifier") << ",Barn Remote" << "Barn Remote : ";
    }

    // Reads each report straight through the parser, without page or daemon, and checks that the
    // identifier is the text before the first comma, even when that is empty.
    void deviceLabels()
    {
        QFETCH(QString, report);
        QFETCH(QString, label);
        const auto read = BluetoothDeviceReport::read(report);
        QVERIFY(read);
        QCOMPARE(read->label, label);
        QCOMPARE(read->identifier, report.section(QLatin1Char(','), 0, 0));
        // The comma is what makes a report: "AA:01" alone gives nothing, while ",Barn Remote" in
        // the rows above is accepted with an empty identifier.
        QVERIFY(!BluetoothDeviceReport::read(QStringLiteral("AA:01")));
        QVERIFY(!BluetoothDeviceReport::read(QString()));
    }

    // Reports update the entry carrying their identifier, whatever its text.
    void reportsFillAndUpdateTheList()
    {
        BluetoothDialog *page = open();
        QVERIFY(page);
        page->scanForRemotes();
        closeProgress();
        // The name "Q" is too short and is listed as UNKNOWN. The two identifiers differ only in
        // their last digit, so matching on less than the whole identifier would update the wrong
        // entry further down.
        m_daemon->pushNewDevice("11:22:33:44:55:66,Q");
        m_daemon->pushNewDevice("11:22:33:44:55:67,Barn Remote");
        ComboBoxField *list = page->remotesField();
        // Four entries are the two remotes the scan brings plus the two pushed here.
        QVERIFY(QTest::qWaitFor([&] { return items(list).size() == 4; }, 5000));
        // Same identifier, longer name: the UNKNOWN entry must change its text in place, so the
        // count stays at four and the old label is gone.
        m_daemon->pushNewDevice("11:22:33:44:55:66,Pasture Remote");
        QVERIFY(QTest::qWaitFor([&] { return items(list).contains(QStringLiteral("Pasture Remote : 11:22:33:44:55:66")); }));
        QCOMPARE(items(list).size(), 4);
        QVERIFY(!items(list).contains(QStringLiteral("UNKNOWN  : 11:22:33:44:55:66")));
        QVERIFY(list->comboBox()->isEnabled());
        // Each entry carries its bare identifier as item data. Finding the same index by data and
        // by text shows that both belong to one entry; the wait above already proved the text is
        // there, so this is not -1 against -1.
        QCOMPARE(list->comboBox()->findData(QStringLiteral("11:22:33:44:55:66")),
            list->comboBox()->findText(QStringLiteral("Pasture Remote : 11:22:33:44:55:66")));
    }

    // The whole address goes to the daemon, in the remote's slot; the page
    // shows the connection, the remote's key page and polls the battery.
    void connectAndDisconnectRemote()
    {
        BluetoothDialog *page = open();
        QVERIFY(page);
        QVERIFY(connectRemote(page, QStringLiteral("ZOL Remote")));
        // No wait is needed here: connectRemote() returns true only after the connection was
        // reported, which comes after the request. A size of one also rules out a repeated
        // connect.
        const auto connects = requests(BT_MSG_CONNECT);
        QCOMPARE(connects.size(), 1);
        QCOMPARE(connects.first().first, BT_SLOT_REMOTE);
        QCOMPARE(connects.first().second, kRemote);

        QCOMPARE(page->remoteStatusField()->textLabel()->text(), QStringLiteral("Connected."));
        QVERIFY(page->remoteStatusField()->textLabel()->styleSheet().contains(QLatin1String("green")));
        // The first two button stacks belong to the remote. Page 1 shows while it is connected and
        // page 0 otherwise; the reader test looks at stack 3 in the same way.
        for (StackedDialogField *stack : page->buttonStacks().mid(0, 2))
            QCOMPARE(stack->currentPage(), 1);
        QVERIFY(!page->remotesField()->comboBox()->isEnabled());
        QCOMPARE(page->connectedRemote(), QString::fromLatin1(kRemote));
        QVERIFY(qobject_cast<ZolBluetoothRemote *>(page->currentRemote()));
        // The key pages are 0 for the ZOL remote, 1 for the GiSmart remote and 2 when no remote is
        // known, as the other tests check.
        QCOMPARE(page->keyPages()->currentPage(), 0);
        QCOMPARE(Settings::value(S::BLUETOOTH_REMOTE_TYPE).toString(), QStringLiteral("ZOL Remote"));
        QVERIFY(waitForRequest(BT_MSG_REMOTE_TYPE));
        QCOMPARE(requests(BT_MSG_REMOTE_TYPE).last().second, QByteArray("ZOL Remote"));
        QVERIFY(page->batteryTimer()->isActive());
        QCOMPARE(page->batteryTimer()->interval(), 60000);
        // The timer ticks once a minute but this wait gives up after five seconds, so the first
        // battery request has to be sent on connecting and not at the first tick.
        QVERIFY(waitForRequest(BT_MSG_BATTERY_LEVEL));
        QVERIFY(page->currentRemote()->isConnected());
        picture("bluetooth-connected-zol");

        m_daemon->clearReceived();
        button(page->disconnectRemoteButton())->click();
        // Read straight after the click without waiting, so the request must have reached the
        // daemon by the time click() returns.
        const auto disconnects = requests(BT_MSG_DISCONNECT);
        QCOMPARE(disconnects.size(), 1);
        QCOMPARE(disconnects.first(), qMakePair(int(BT_SLOT_REMOTE), kRemote));
        // At once, without waiting for the daemon's report.
        QVERIFY(!BluetoothDialog::remoteConnected());
        QCOMPARE(page->remoteStatusField()->textLabel()->text(), QStringLiteral("Disconnected."));
        QVERIFY(page->remoteStatusField()->textLabel()->styleSheet().contains(QLatin1String("red")));
        QCOMPARE(page->buttonStacks().at(1)->currentPage(), 0);
        QVERIFY(!page->batteryTimer()->isActive());
        QVERIFY(page->connectedRemote().isEmpty());
    }

    // Connects the second kind of remote and checks that both the key page and the stored type
    // follow it. The stored type is "GiSmart", shorter than the device's name "GiSmart Remote",
    // whereas a ZOL remote is stored as "ZOL Remote".
    void gismartRemoteShowsItsPage()
    {
        BluetoothDialog *page = open();
        QVERIFY(page);
        QVERIFY(connectRemote(page, QStringLiteral("GiSmart Remote")));
        QCOMPARE(requests(BT_MSG_CONNECT).last().second, kGiSmart);
        QVERIFY(qobject_cast<GiSmartBluetoothRemote *>(page->currentRemote()));
        QCOMPARE(page->keyPages()->currentPage(), 1);
        QCOMPARE(Settings::value(S::BLUETOOTH_REMOTE_TYPE).toString(), QStringLiteral("GiSmart"));
        picture("bluetooth-connected-gismart");
    }

    // Unlike the remote, which the page shows as disconnected as soon as the button is clicked,
    // the reader stays connected until the daemon reports the disconnection. The test keeps the
    // daemon silent and then sends that report itself.
    void readerConnectsAndWaitsForTheDaemonToDisconnect()
    {
        BluetoothDialog *page = open();
        QVERIFY(page);
        page->scanForRfidReaders();
        QVERIFY(QTest::qWaitFor([&] { return items(page->readersField()).size() == 1; }, 5000));
        closeProgress();
        // The scanned reader must land only in its own list; the slot in the report decides which
        // list an entry joins.
        QVERIFY(items(page->remotesField()).isEmpty());
        button(page->connectReaderButton())->click();
        QVERIFY(QTest::qWaitFor([] { return BluetoothDialog::readerConnected(); }, 5000));
        QCOMPARE(requests(BT_MSG_CONNECT).last(), qMakePair(int(BT_SLOT_RFID_READER), kReader));
        QCOMPARE(page->readerStatusField()->textLabel()->text(), QStringLiteral("Connected"));
        // Once connected, the reader's list holds one entry that is the bare identifier, without
        // the name a scanned device is labelled with.
        QCOMPARE(items(page->readersField()), QStringList{QString::fromLatin1(kReader)});

        // With reactions off, the disconnect request is recorded but brings no report, so the
        // state between click and report can be examined.
        m_daemon->setReactive(false);
        button(page->disconnectReaderButton())->click();
        QCOMPARE(requests(BT_MSG_DISCONNECT).last(), qMakePair(int(BT_SLOT_RFID_READER), kReader));
        // Still connected once everything after the click has been handled:
        // only the daemon's report ends the connection.
        QVERIFY(caughtUp());
        QVERIFY(BluetoothDialog::readerConnected());
        m_daemon->pushDisconnected(BT_SLOT_RFID_READER, kReader);
        QVERIFY(QTest::qWaitFor([] { return !BluetoothDialog::readerConnected(); }));
        QCOMPARE(page->readerStatusField()->textLabel()->text(), QStringLiteral("Disconnected"));
        QCOMPARE(page->buttonStacks().at(3)->currentPage(), 0);
    }

    // Calls the four slots directly on a page that has not scanned, so both lists are empty. Each
    // must return without a request and without opening a progress dialog that nothing would end.
    void emptyListsSendNothing()
    {
        BluetoothDialog *page = open();
        QVERIFY(page);
        page->connectLeRemote();
        page->disconnectLeRemote();
        page->connectRfidReader();
        page->disconnectRfidReader();
        // Nothing was sent, nothing is on its way.
        QVERIFY(caughtUp());
        QVERIFY(requests(BT_MSG_CONNECT).isEmpty());
        QVERIFY(requests(BT_MSG_DISCONNECT).isEmpty());
        QVERIFY(bar()->FindAll<ProcessingDialog>().isEmpty());
    }

    // A new page shows what the client knows: the connection, the remote's
    // key page and battery polling.
    void reopeningWhileConnectedShowsTheConnection()
    {
        BluetoothDialog *first = open();
        QVERIFY(first);
        QVERIFY(connectRemote(first, QStringLiteral("ZOL Remote")));
        // Deletes only the page. The connection stays, since it is held outside the page, and the
        // record is cleared afterwards so that it holds just what the second page asks.
        bar()->DeleteHandlers<BluetoothDialog>(true);
        drainDeletes();
        m_daemon->clearReceived();

        BluetoothDialog *page = open();
        QVERIFY(page);
        QTRY_COMPARE(page->remoteStatusField()->textLabel()->text(), QStringLiteral("Connected."));
        QCOMPARE(page->buttonStacks().at(0)->currentPage(), 1);
        QCOMPARE(page->connectedRemote(), QString::fromLatin1(kRemote));
        QVERIFY(qobject_cast<ZolBluetoothRemote *>(page->currentRemote()));
        QVERIFY(page->batteryTimer()->isActive());
        QVERIFY(waitForRequest(BT_MSG_BATTERY_LEVEL));
        // The page only showed: it asked the daemon for nothing else.
        QVERIFY(requests(BT_MSG_CONNECT).isEmpty());
        QVERIFY(requests(BT_MSG_ENABLE).isEmpty());
    }

    void unlistedRemoteIsLabelledWithTheStoredType()
    {
        // The stored type is set and synchronised before the page opens, because it is the only
        // source for the label of a remote that is in no list.
        QVERIFY(Settings::setValue(S::BLUETOOTH_REMOTE_TYPE, QStringLiteral("GiSmart"), Ctl_MsgPayload::APPLY_NORMAL));
        m_unit.sync();
        BluetoothDialog *page = open();
        QVERIFY(page);
        // Hands the page a connection for an identifier it never listed. It adds an entry labelled
        // "stored type : identifier", here "GiSmart : 77:66:55:44:33:22", and picks the remote's
        // kind to match.
        page->handleBluetoothConnection(QStringLiteral("77:66:55:44:33:22"), BT_SLOT_REMOTE);
        QCOMPARE(items(page->remotesField()), QStringList{QStringLiteral("GiSmart : 77:66:55:44:33:22")});
        QVERIFY(qobject_cast<GiSmartBluetoothRemote *>(page->currentRemote()));
        QCOMPARE(Settings::value(S::BLUETOOTH_REMOTE_TYPE).toString(), QStringLiteral("GiSmart"));
        // Disconnecting sends the identifier the entry carries.
        page->disconnectLeRemote();
        QCOMPARE(requests(BT_MSG_DISCONNECT).last().second, QByteArray("77:66:55:44:33:22"));
    }

    // Switching off must clear both connections, both lists and all buttons in one go, and
    // switching on again must enable the buttons once the drivers are ready. The checks after
    // setValue("Off") do not wait, so the page has to do its part before setValue() returns.
    void switchingOffWhileConnected()
    {
        BluetoothDialog *page = open();
        QVERIFY(page);
        QVERIFY(connectRemote(page, QStringLiteral("ZOL Remote")));
        // The reader's connection is handed to the page directly, which gets both devices
        // connected without a second scan.
        page->handleBluetoothConnection(QString::fromLatin1(kReader), BT_SLOT_RFID_READER);
        // switchOffRequests() counts over the whole run, so only the difference of one is
        // meaningful.
        const int before = m_daemon->switchOffRequests();

        page->enabledField()->setValue(QStringLiteral("Off"));
        QCOMPARE(m_daemon->switchOffRequests(), before + 1);
        QCOMPARE(page->remoteStatusField()->textLabel()->text(), QStringLiteral("Disconnected."));
        QCOMPARE(page->readerStatusField()->textLabel()->text(), QStringLiteral("Disconnected"));
        QVERIFY(!BluetoothDialog::remoteConnected());
        QVERIFY(!BluetoothDialog::readerConnected());
        for (StackedDialogField *stack : page->buttonStacks())
            QCOMPARE(stack->currentPage(), 0);
        for (ButtonField *field : {page->scanRemotesButton(), page->scanReadersButton(), page->connectRemoteButton()})
            QVERIFY(!button(field)->isEnabled());
        QVERIFY(items(page->remotesField()).isEmpty());
        QVERIFY(items(page->readersField()).isEmpty());
        // Goes through every kind of remote and not just the current one: no key may be assigned
        // on any page while Bluetooth is off.
        for (BluetoothRemote *remote : page->remoteFields()) {
            for (ButtonField *field : remote->buttonFields())
                QVERIFY(!button(field)->isEnabled());
        }
        picture("bluetooth-off");

        m_daemon->clearReceived();
        page->enabledField()->setValue(QStringLiteral("On"));
        QVERIFY(waitForRequest(BT_MSG_ENABLE));
        QCOMPARE(bar()->FindAll<ProcessingDialog>().size(), 1);
        QCOMPARE(bar()->FindAll<ProcessingDialog>().first()->title(), QStringLiteral("Initializing Bluetooth drivers ..."));
        // The buttons are not enabled at once; the page first shows the initializing dialog, so
        // this has to be waited for.
        QVERIFY(QTest::qWaitFor([&] { return button(page->scanRemotesButton())->isEnabled(); }));
        QVERIFY(button(page->scanReadersButton())->isEnabled());
        QVERIFY(button(page->remoteFields().first()->buttonFields().first())->isEnabled());
    }

    // Leaves the progress dialog open on purpose so that it is in the picture; cleanup() removes
    // it. Two entries are the two remotes, the reader being left out of this scan.
    void scanningPicture()
    {
        BluetoothDialog *page = open();
        QVERIFY(page);
        page->scanForRemotes();
        QVERIFY(QTest::qWaitFor([&] { return items(page->remotesField()).size() == 2; }, 5000));
        QCOMPARE(bar()->FindAll<ProcessingDialog>().first()->title(), QStringLiteral("Scanning for Remotes ..."));
        picture("bluetooth-scanning");
    }

    // The daemon never reports the connection: the dialog ends after 50
    // polls with the error, and the page stays as it was.
    void unreportedConnectionTimesOut()
    {
        BluetoothDialog *page = open();
        QVERIFY(page);
        page->scanForRemotes();
        closeProgress();
        // This remote is announced to the page but is not among the devices set in initTestCase(),
        // so the connect request below brings no connection report.
        m_daemon->pushNewDevice("EE:EE:EE:EE:EE:01,Ghost Remote");
        ComboBoxField *list = page->remotesField();
        QVERIFY(QTest::qWaitFor([&] { return list->comboBox()->findData(QStringLiteral("EE:EE:EE:EE:EE:01")) >= 0; }));
        list->comboBox()->setCurrentIndex(list->comboBox()->findData(QStringLiteral("EE:EE:EE:EE:EE:01")));
        QElapsedTimer clock;
        clock.start();
        button(page->connectRemoteButton())->click();
        QCOMPARE(requests(BT_MSG_CONNECT).last(), qMakePair(int(BT_SLOT_REMOTE), QByteArray("EE:EE:EE:EE:EE:01")));
        QVERIFY(QTest::qWaitFor([] { return bar()->FindAll<ProcessingDialog>().isEmpty(); }, 20000));
        // The lower bound shows that the dialog waited out its polls and did not close early; the
        // 20 seconds above are the upper bound.
        QVERIFY2(clock.elapsed() >= 9000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(QTest::qWaitFor([] { return messageTexts(QStringLiteral("ERROR!")).contains(kTimeOutError); }));
        QCOMPARE(page->buttonStacks().at(1)->currentPage(), 0);
        QVERIFY(list->comboBox()->isEnabled());
    }

    // A new scan empties the list with no remote connected: no type any more.
    void newScanForgetsTheType()
    {
        BluetoothDialog *page = open();
        QVERIFY(page);
        // Without reactions the scan lists nothing by itself, so the only entry is the one pushed
        // below.
        m_daemon->setReactive(false);
        page->scanForRemotes();
        closeProgress();
        m_daemon->pushNewDevice(kRemote + ",ZOL Remote");
        QVERIFY(QTest::qWaitFor([&] { return items(page->remotesField()).size() == 1; }));
        // Being listed is enough to store the type and choose the key page; no connection has been
        // made at this point.
        QCOMPARE(Settings::value(S::BLUETOOTH_REMOTE_TYPE).toString(), QStringLiteral("ZOL Remote"));
        QCOMPARE(page->keyPages()->currentPage(), 0);
        m_daemon->clearReceived();

        page->scanForRemotes();
        closeProgress();
        // The second scan empties the list, and everything derived from the current entry goes
        // with it: the stored type, the current remote and the key page. The daemon is told as
        // well, with an empty type.
        QCOMPARE(Settings::value(S::BLUETOOTH_REMOTE_TYPE).toString(), QString());
        QVERIFY(!page->currentRemote());
        QCOMPARE(page->keyPages()->currentPage(), 2);
        QVERIFY(waitForRequest(BT_MSG_REMOTE_TYPE));
        QCOMPARE(requests(BT_MSG_REMOTE_TYPE).last().second, QByteArray());
        // Enabled over an empty list: pressing it only logs.
        QVERIFY(button(page->connectRemoteButton())->isEnabled());
        button(page->connectRemoteButton())->click();
        QVERIFY(caughtUp());
        QVERIFY(requests(BT_MSG_CONNECT).isEmpty());
    }

    // The empty row shows that OK with nothing typed still answers the daemon, with an empty PIN;
    // compare Back in pinBackSendsNothing().
    void pinReachesTheDaemon_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("digits") << "4321";
        QTest::newRow("empty") << "";
    }

    void pinReachesTheDaemon()
    {
        QFETCH(QString, typed);
        BluetoothDialog *page = open();
        QVERIFY(page);
        // The daemon asks on its own here; no connection attempt is needed for the page to open
        // the input dialog.
        m_daemon->pushPinRequest();
        QVERIFY(QTest::qWaitFor([] { return !bar()->FindAll<DataInputDialog>().isEmpty(); }));
        DataInputDialog *pin = bar()->FindAll<DataInputDialog>().first();
        QCOMPARE(pin->title(), QStringLiteral("PIN Code Response Requested"));
        QCOMPARE(pin->inputField()->label(), QStringLiteral("Enter PIN Code: "));
        pin->inputField()->lineEdit()->setText(typed);
        if (!typed.isEmpty())
            picture("bluetooth-pin");
        button(pin->okButton())->click();
        QVERIFY(waitForRequest(BT_MSG_PIN_CODE));
        // The page must answer exactly once; lastPin() then shows that the text arrived unchanged.
        QCOMPARE(requests(BT_MSG_PIN_CODE).size(), 1);
        QCOMPARE(m_daemon->lastPin(), typed);
        QVERIFY(QTest::qWaitFor([] { return bar()->FindAll<DataInputDialog>().isEmpty(); }));
    }

    // Leaves the PIN dialog by its Back key with digits already typed. The dialog goes, the page
    // becomes the active handler again, and the typed digits must not be sent.
    void pinBackSendsNothing()
    {
        BluetoothDialog *page = open();
        QVERIFY(page);
        m_daemon->pushPinRequest();
        QVERIFY(QTest::qWaitFor([] { return !bar()->FindAll<DataInputDialog>().isEmpty(); }));
        DataInputDialog *pin = bar()->FindAll<DataInputDialog>().first();
        pin->inputField()->lineEdit()->setText(QStringLiteral("9999"));
        // The guard turns null when the dialog is really deleted, so the test does not have to
        // touch the pointer after Back.
        QPointer<DataInputDialog> guard(pin);
        pin->ButtonClicked(pin->backKey()->getIndex());
        drainDeletes();
        QVERIFY(QTest::qWaitFor([&] { return guard.isNull(); }));
        // Only after everything outstanding has been handled does an empty record prove that no
        // PIN was sent, and not merely that it had yet to arrive.
        QVERIFY(caughtUp());
        QVERIFY(requests(BT_MSG_PIN_CODE).isEmpty());
        QCOMPARE(bar()->ActiveHandler(), static_cast<MenuButtonHandler *>(page));
    }

    // Button i belongs to the setting BLUETOOTH_ZOL_KEY_ID_1 + i, so index 7 resolves to key 8.
    // This needs the eight setting ids to be consecutive and the captions to stay in the button
    // order listed here.
    void zolCaptionsFollowTheMapping()
    {
        ZolBluetoothRemote remote;
        const QStringList expected = {QStringLiteral("Assign Key Up"), QStringLiteral("Assign Key Freeze"),
            QStringLiteral("Assign Key Down"), QStringLiteral("Assign Key Left"), QStringLiteral("Assign Key Right"),
            QStringLiteral("Assign Key Record"), QStringLiteral("Assign Key Select"), QStringLiteral("Assign Key Save")};
        QCOMPARE(remote.buttonFields().size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            QPushButton *assign = button(remote.buttonFields().at(i));
            QCOMPARE(assign->text(), expected.at(i));
            QCOMPARE(assign->property("btSettingId").toInt(), int(S::BLUETOOTH_ZOL_KEY_ID_1) + i);
            QCOMPARE(assign->property("btButtonIndex").toInt(), i);
        }
        QCOMPARE(remote.resolveSettingIdForIndex(7), S::BLUETOOTH_ZOL_KEY_ID_8);
    }

    // The names are matched without regard to case, and leading blanks or text after the name do
    // no harm: "  ZOL remote 2" is still a ZOL remote. The base class accepts all these labels, so
    // it cannot tell the kinds apart.
    void remoteKindsRecogniseTheirNames_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("zol");
        QTest::addColumn<bool>("gismart");
        QTest::newRow("zol") << "  ZOL remote 2" << true << false;
        QTest::newRow("gismart") << "gismart_remote" << false << true;
        QTest::newRow("other") << "Barn Remote" << false << false;
    }

    void remoteKindsRecogniseTheirNames()
    {
        QFETCH(QString, label);
        QFETCH(bool, zol);
        QFETCH(bool, gismart);
        QCOMPARE(ZolBluetoothRemote().checkName(label), zol);
        QCOMPARE(GiSmartBluetoothRemote().checkName(label), gismart);
        QVERIFY(BluetoothRemote().checkName(label));
    }

    // A letter is stored as its Qt key whatever its case: 'a' is 97 and is stored as Qt::Key_A,
    // which is 65. The other keys are stored as pressed.
    void assignedKeysAreStored_data()
    {
        QTest::addColumn<int>("pressed");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("name");
        QTest::newRow("freeze") << int(KeyContainer::Key_Freeze) << int(KeyContainer::Key_Freeze) << "Freeze";
        QTest::newRow("small letter") << int('a') << int(Qt::Key_A) << "A";
        QTest::newRow("capital") << int(Qt::Key_Q) << int(Qt::Key_Q) << "Q";
        QTest::newRow("up") << int(Qt::Key_Up) << int(Qt::Key_Up) << "Up";
    }

    void assignedKeysAreStored()
    {
        QFETCH(int, pressed);
        QFETCH(int, stored);
        QFETCH(QString, name);
        // F9 is in none of the rows, so the value found at the end must come from the key press.
        // Index 3 below is the fourth key, hence setting id 4.
        QVERIFY(Settings::setValue(S::BLUETOOTH_GISMART_KEY_ID_4, int(Qt::Key_F9), Ctl_MsgPayload::APPLY_NORMAL));
        GiSmartBluetoothRemote remote;
        QWidget host;
        remote.AddToLayout(new QGridLayout(&host), 0, 0);
        // A key counts only while an assignment is waiting; before that the remote leaves it
        // unhandled by returning false.
        QVERIFY(!remote.handleKeyPress(pressed));
        remote.assignBluetoothKey(3);
        QVERIFY(remote.isAssigning());
        QCOMPARE(remote.fetchLabelForIndex(3)->text(), QStringLiteral("Press a Key"));
        QVERIFY(remote.handleKeyPress(pressed));
        QVERIFY(!remote.isAssigning());
        QCOMPARE(remote.fetchLabelForIndex(3)->text(), name);
        QCOMPARE(keyCode(S::BLUETOOTH_GISMART_KEY_ID_4), stored);
    }

    // While an assignment waits, clicking button n stores function key n + 1 for the waiting key:
    // assigning index 5 and clicking button 2 puts F3 into key id 6. Without a waiting assignment
    // the click is left unhandled. Indexes 8 and -1 lie outside the eight keys and start nothing.
    void clickWhileWaitingAssignsAFunctionKey()
    {
        ZolBluetoothRemote remote;
        QVERIFY(!remote.handleButtonClicked(2));
        remote.assignBluetoothKey(5);
        QVERIFY(remote.handleButtonClicked(2));
        QCOMPARE(keyCode(S::BLUETOOTH_ZOL_KEY_ID_6), int(Qt::Key_F3));
        remote.assignBluetoothKey(8);
        QVERIFY(!remote.isAssigning());
        remote.assignBluetoothKey(-1);
        QVERIFY(!remote.isAssigning());
    }

    // The base class has no keys, so it adds nothing to the layout, takes no focus or key presses,
    // and even index 0 is out of range for an assignment.
    void emptyPageTakesNoKeys()
    {
        BluetoothRemote remote;
        QGridLayout grid;
        remote.AddToLayout(&grid, 0, 0);
        QCOMPARE(grid.count(), 0);
        QVERIFY(!remote.setFocus());
        QVERIFY(!remote.handleKeyPress(KeyContainer::Key_Bluetooth1));
        QVERIFY(!remote.handleKeyPress(Qt::Key_A));
        remote.assignBluetoothKey(0);
        QVERIFY(!remote.isAssigning());
    }

    // A stored code that has no key name gives an empty label, not a number or a crash. The code
    // is set before the page opens so that the label is built from it.
    void keyWithoutANameShowsNothing()
    {
        QVERIFY(Settings::setValue(S::BLUETOOTH_ZOL_KEY_ID_1, 0x7abcdef, Ctl_MsgPayload::APPLY_NORMAL));
        BluetoothDialog *page = open();
        QVERIFY(page);
        auto *zol = page->remoteFields().first();
        QVERIFY(zol->fetchLabelForIndex(0));
        QCOMPARE(zol->fetchLabelForIndex(0)->text(), QString());
    }

    // The GiSmart page: five rows of two pictures, each name on its outer side.
    void gismartLaysOutFiveRows()
    {
        GiSmartBluetoothRemote remote;
        QWidget host;
        auto *grid = new QGridLayout(&host);
        remote.AddToLayout(grid, 0, 0);
        QCOMPARE(grid->rowCount(), 5);
        // Row j holds keys 2j and 2j + 1 in the order label, button, button, label; the last row,
        // j = 4, holds keys 8 and 9.
        for (int j = 0; j < 5; ++j) {
            QCOMPARE(grid->itemAtPosition(j, 0)->widget(), remote.fetchLabelForIndex(2 * j));
            QCOMPARE(grid->itemAtPosition(j, 1)->widget(), button(remote.buttonFields().at(2 * j)));
            QCOMPARE(grid->itemAtPosition(j, 2)->widget(), button(remote.buttonFields().at(2 * j + 1)));
            QCOMPARE(grid->itemAtPosition(j, 3)->widget(), remote.fetchLabelForIndex(2 * j + 1));
        }
        // These buttons carry pictures only, so a text or a lost icon would be a fault in the
        // page.
        for (ButtonField *field : remote.buttonFields()) {
            QVERIFY(button(field)->text().isEmpty());
            QVERIFY(!button(field)->icon().isNull());
        }
    }

    // On the Zol page the third remote key starts "Assign Key Down"; another
    // remote key is refused; Freeze is stored, and once the page is closed
    // that remote key acts as Freeze.
    void remoteKeyAssignsAndThenActs()
    {
        QVERIFY(Settings::setValue(S::BLUETOOTH_ZOL_KEY_ID_3, int(Qt::Key_Down), Ctl_MsgPayload::APPLY_NORMAL));
        BluetoothDialog *page = open();
        QVERIFY(page);
        QVERIFY(connectRemote(page, QStringLiteral("ZOL Remote")));
        BluetoothRemote *zol = page->currentRemote();
        QVERIFY(qobject_cast<ZolBluetoothRemote *>(zol));
        QCOMPARE(zol->fetchLabelForIndex(2)->text(), QStringLiteral("Down"));
        // Keys go to the active window, so the dialog is brought back in front after the progress
        // dialog has ended.
        QVERIFY(showActive(page->dialogWindow()));

        // The third remote key starts the assignment at index 2, just as clicking that button
        // would. The fifth, pressed while this waits, is neither stored nor allowed to move the
        // assignment to index 4.
        pressKey(KeyContainer::Key_Bluetooth3);
        QVERIFY(zol->isAssigning());
        QCOMPARE(zol->assigningIndex(), 2);
        QCOMPARE(button(zol->buttonFields().at(2))->text(), QStringLiteral("Assign Key Down"));
        QCOMPARE(zol->fetchLabelForIndex(2)->text(), QStringLiteral("Press a Key"));
        pressKey(KeyContainer::Key_Bluetooth5);
        QVERIFY(zol->isAssigning());
        QCOMPARE(zol->assigningIndex(), 2);

        pressKey(KeyContainer::Key_Freeze);
        QVERIFY(!zol->isAssigning());
        QCOMPARE(zol->fetchLabelForIndex(2)->text(), QStringLiteral("Freeze"));
        // writtenValues() shows what reached the control manager, so the write has to be
        // synchronised first; the last entry is the newest, after the Down stored at the start.
        m_unit.sync();
        QCOMPARE(m_unit.writtenValues(S::BLUETOOTH_ZOL_KEY_ID_3).last().toInt(), int(KeyContainer::Key_Freeze));

        bar()->DeleteHandlers<BluetoothDialog>(true);
        drainDeletes();
        QVERIFY(showActive(MainWindow::Instance()));
        // The test compares with the state it finds and presses twice, so the second press brings
        // freeze back to where it was for the tests that follow.
        const bool frozen = Settings::value(S::FREEZE_BUTTON).toBool();
        pressKey(KeyContainer::Key_Bluetooth3);
        QVERIFY(QTest::qWaitFor([&] { return Settings::value(S::FREEZE_BUTTON).toBool() != frozen; }));
        pressKey(KeyContainer::Key_Bluetooth3);
        QVERIFY(QTest::qWaitFor([&] { return Settings::value(S::FREEZE_BUTTON).toBool() == frozen; }));
    }
};

// Builds the application object and runs the private slots above as tests. As the Q_OBJECT class
// is declared in this source file, its moc output has to be included after it.
QTEST_MAIN(TestBluetoothDialog)
#include "tst_bluetoothdialog.moc"
