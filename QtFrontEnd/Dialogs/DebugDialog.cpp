/*
 * Shows a column of buttons, each tied to one slot through a table. Every slot gives up this
 * dialog with deleteLater; the first two also install a successor in its place.
 */
#include "DebugDialog.h"

#include "ButtonField.h"
#include "Ctl_MgrIf.h"
#include "LuaDialog.h"
#include "PowerStatusDialog.h"
#include "mainwindow.h"

#include <QPushButton>

namespace {
struct Row {
    const char *button;
    // A member pointer lets one loop connect every button, so a new entry needs only a label and a
    // slot.
    void (DebugDialog::*slot)();
};

constexpr Row kRows[] = {
    {"Test Modes", &DebugDialog::showLuaDialog},
    {"Power Dialog", &DebugDialog::showPowerDialog},
    {"Restart Lua", &DebugDialog::restartLua},
};
} // namespace

DebugDialog::DebugDialog() : SmartDialog(QStringLiteral("Debug"), DialogField::OPAQUE, false, true)
{
    for (const Row &row : kRows) {
        auto *field = new ButtonField(QStringList{QString::fromLatin1(row.button)}, false);
        connect(field->buttons().at(0), &QPushButton::clicked, this, row.slot);
        AddField(field, false, Qt::AlignLeft);
    }
}

DebugDialog::~DebugDialog() = default;

void DebugDialog::showLuaDialog()
{
    auto *scripts = new LuaDialog;
    // Deletion waits for the event loop, so the rest of the slot still runs on a live object.
    deleteLater();
    scripts->Install(-1, true);
}

void DebugDialog::showPowerDialog()
{
    auto *power = new PowerStatusDialog(DialogField::TRANSLUCENT, false);
    // The power dialog may close (it allows it unless told otherwise).
    power->removeBackKey();
    // Stands in for the removed back key and closes the power dialog, not this one.
    auto *close = new ButtonField(QStringList{QStringLiteral("Close")}, false);
    connect(close->buttons().at(0), &QPushButton::clicked, power, qOverload<>(&SmartDialog::close));
    power->AddField(close, false, Qt::AlignLeft);
    // The successor goes into the bar this dialog sits in.
    SoftKeyBar *bar = parentBar();
    deleteLater();
    power->Install(bar, -1, true);
}

void DebugDialog::restartLua()
{
    MainWindow::Instance()->showProbeStatus();
    Ctl_MgrIf::Instance(CPF_LOOPBACK_HOST)->restartLua();
    deleteLater();
    close(true);
}
