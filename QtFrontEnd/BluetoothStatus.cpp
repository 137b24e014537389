#include "BluetoothStatus.h"

#include "BT_MgrIf.h"
#include "BluetoothDialog.h"
#include "ButtonBar.h"
#include "GiveWay.h"
#include "SmartDialog.h"

BluetoothStatus *BluetoothStatus::s_instance = nullptr;

namespace {
// The picture of each state, in the order of BluetoothStatus::State.
const char *const kPictures[] = {":/icons/Bluetooth_Disabled_Icon_48.png", ":/icons/Bluetooth_Enabled_Icon_48.png",
    ":/icons/Bluetooth_Paired_Icon_48.png"};
constexpr int kIconWidth = 24;
} // namespace

BluetoothStatus *BluetoothStatus::Instance(QWidget *parent)
{
    if (!s_instance)
        s_instance = new BluetoothStatus(parent);
    return s_instance;
}

BluetoothStatus::BluetoothStatus(QWidget *parent) : QPushButton(parent)
{
    s_instance = this;
    connect(this, &QAbstractButton::clicked, this, &BluetoothStatus::clicked);
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(QStringLiteral("background: transparent; border: none"));
    setConnected(0, 0);
    connect(BT_MgrIf::Instance(CPF_LOOPBACK_HOST), &BT_MgrIf::newStatus, this, &BluetoothStatus::setConnected);
}

BluetoothStatus::~BluetoothStatus()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void BluetoothStatus::setConnected(int enabled, int paired)
{
    const State state = !enabled ? DISABLED : paired ? PAIRED : ENABLED;
    // The hardware monitor and the daemon repeat the state they report. The
    // same state keeps its picture: Qt's pixmap cache files every new picture
    // drawn under a name it never gives up, so a new one at each report grew
    // the memory for good.
    if (state == m_state && !icon().isNull())
        return;
    m_state = state;
    setIcon(QIcon(QPixmap(QLatin1String(kPictures[m_state])).scaledToWidth(kIconWidth, Qt::SmoothTransformation)));
    setIconSize(QSize(kIconWidth, kIconWidth));
}

void BluetoothStatus::clicked()
{
    ButtonBar *bar = ButtonBar::Instance();
    if (bar->AlreadyThere<BluetoothDialog>()) {
        GiveWay(QStringLiteral("Closed with the Bluetooth dialog")).forDialog([](const MenuButtonHandler &h) {
            return dynamic_cast<const BluetoothDialog *>(&h) != nullptr;
        });
        return;
    }
    GiveWay way(QStringLiteral("Closed for the Bluetooth dialog"));
    way.forDialog();
    auto *opened = new BluetoothDialog;
    if (!opened->Install(-1, true))
        opened->deleteLater();
}
