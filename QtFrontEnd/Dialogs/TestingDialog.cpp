/*
 * Builds a service dialog from three tables: buttons, setting switches and soft keys, the buttons
 * and keys leading to the slots below. The updates bring files from the stick into the
 * installation: stickFolder finds the stick, ServiceCopy copies, and reportCopy shows the outcome.
 * Paths stay device paths in messages and go through DeviceRoot::path where files are checked or
 * copied. The test patients hang on fakePrefix: addFakePatients starts each name with it and
 * clearFakePatients finds them by it.
 */
#include "TestingDialog.h"

#include "ButtonField.h"
#include "CommandRunner.h"
#include "CpfLog.h"
#include "Cpf_Trace.h"
#include "DeviceRoot.h"
#include "EnumField.h"
#include "IlcTestDialog.h"
#include "MessageDialog.h"
#include "PatientDatabase.h"
#include "PatientDelete.h"
#include "PatientInsert.h"
#include "PatientQuery.h"
#include "ServiceCopy.h"
#include "Settings.h"
#include "SignalSoftKey.h"
#include "UsbStick.h"

#include <QDate>
#include <QFileInfo>
#include <QPushButton>

namespace {
using S = Cfg_Settings;

const char *const kTag = "TestingDialog";
const QString kError = QStringLiteral("ERROR!");
// Worked out during static initialisation, normally before main runs, so installPath must not
// depend on anything the program sets up later.
const QString kLuaPrepare = ServiceCopy::installPath(QStringLiteral("bin/prepareLuaDevel.sh"));
const QString kDropbear = QStringLiteral("/etc/init.d/dropbear");
constexpr int kTestPatients = 100;

// Name clashes of the test patients over the whole run of the program.
int s_nameClashes = 0;

// The mount folder of the current stick on this machine's file system, or
// empty (after saying so) when there is none.
QString stickFolder()
{
    const QString usb = UsbStick::named(QString()).readOnlyPath();
    if (usb.isEmpty())
        MessageDialog::createError(QStringLiteral("No USB drive detected"), kError);
    return usb;
}

void reportCopy(bool copied, const QString &source, const QString &target)
{
    if (!copied) {
        MessageDialog::createError(
            QStringLiteral("ERROR! Failed to copy files from %1 to %2").arg(source, target), kError);
        return;
    }
    // The copied data may still sit in the system's write cache. It is flushed before the box asks
    // for a reboot, which could otherwise lose it.
    CommandRunner::run(QStringLiteral("sync"), {}, -1);
    MessageDialog::createSuccess(QStringLiteral("Copied files from %1 to %2, please reboot").arg(source, target),
        QStringLiteral("Update Successful"));
}
} // namespace

TestingDialog::TestingDialog() : SmartDialog(QStringLiteral("Testing"), DialogField::OPAQUE, false, true)
{
    // The slots are member pointers, so the compiler checks them; a new button needs a row here
    // and a slot of this signature.
    struct Button {
        const char *text;
        void (TestingDialog::*slot)();
    };
    static const Button buttons[] = {
        {"Update bin from USB", &TestingDialog::updateBinFromUsb},
        {"Update lua from USB", &TestingDialog::updateLuaFromUsb},
        {"Update FPGA from USB", &TestingDialog::updateFPGAFromUsb},
        {"Start dropbear SSH daemon", &TestingDialog::startSSH},
        {"Add 100 fake patients", &TestingDialog::addFakePatients},
        {"Remove all fake patients", &TestingDialog::clearFakePatients},
        {"Delete Patient Database", &TestingDialog::deletePatientDatabase},
        {"ILC Test", &TestingDialog::showIlcTestDialog},
    };
    for (const Button &button : buttons) {
        // The slot is connected only when AddField hands a field back. Each field is built with a
        // single text, so its first button is the one to connect.
        if (auto *field = AddField(new ButtonField({QString::fromLatin1(button.text)}, false)))
            connect(field->buttons().constFirst(), &QPushButton::clicked, this, button.slot);
    }

    struct Switch {
        const char *label;
        S::SettingId id;
    };
    static const Switch switches[] = {
        {"Screenshot Copyright", S::SCREENSHOT_COPYRIGHT_NOTICE},
        {"Advanced Scan Options", S::ADVANCED_SCAN_OPTIONS},
        {"Carcass Save Button Enable", S::CARCASS_SAVE_BUTTON_ENABLE},
        {"Debug Menu Enable", S::DEBUG_MENU_ENABLE},
    };
    // These rows need no slot here: the field is given the id of the setting it stands for.
    for (const Switch &row : switches)
        AddField(new EnumField(row.id, QString::fromLatin1(row.label), DialogField::offOn()));

    // SLOT() yields plain text that Qt resolves at run time. Renaming one of these slots, or
    // moving it out of the Q_SLOTS section, still compiles but leaves its key without effect.
    struct Key {
        const char *name;
        const char *slot;
    };
    static const Key keys[] = {
        {"Update", SLOT(updateAll())},
        {"SSH on", SLOT(startSSH())},
        {"Add Patients", SLOT(addFakePatients())},
        {"rm Patients", SLOT(clearFakePatients())},
        {"Delete DB", SLOT(deletePatientDatabase())},
    };
    for (const Key &key : keys)
        add(new SignalSoftKey(QString::fromLatin1(key.name), this, key.slot));
}

const QString &TestingDialog::fakePrefix()
{
    // The trailing space is part of the prefix: "fake 12" matches and "faker" does not. Prefixes
    // made after a name clash, such as "fake 2 ", begin with it too, so clearFakePatients still
    // finds those patients.
    static const QString prefix = QStringLiteral("fake ");
    return prefix;
}

void updateFromUsb(const char *subdir)
{
    const QString usb = stickFolder();
    if (usb.isEmpty())
        return;
    const QString folder = QString::fromLatin1(subdir);
    const QString source = usb + QLatin1Char('/') + folder;
    const QString target = ServiceCopy::installPath(folder);
    // Checked before the copy starts, so that a stick without the folder gets its own message and
    // the installed folder is left alone.
    if (!QFileInfo(DeviceRoot::path(source)).isDir()) {
        MessageDialog::createError(QStringLiteral("No %1 subdir on USB").arg(folder), kError);
        return;
    }
    CPF_LOG(DEBUG, kTag) << QStringLiteral("copying [%1] to [%2]").arg(source, target);
    QString reason;
    // The reason for a failure goes to the log; the box names just the two paths.
    const bool copied = ServiceCopy::copyFolder(DeviceRoot::path(source), DeviceRoot::path(target), &reason);
    if (!copied)
        CPF_LOG(ERROR, kTag) << reason;
    reportCopy(copied, source, target);
}

void TestingDialog::updateBinFromUsb()
{
    updateFromUsb("bin");
}

void TestingDialog::updateLuaFromUsb()
{
    // The script runs before the files are copied. Its result is only logged: the copy goes ahead
    // either way.
    const CommandResult prepare = CommandRunner::run(kLuaPrepare, {}, -1);
    if (prepare.ok())
        CPF_LOG(DEBUG, kTag) << QString::asprintf("executed [%s]", qPrintable(kLuaPrepare));
    else
        CPF_LOG(DEBUG, kTag) << QString::asprintf("error executing [%s]!!", qPrintable(kLuaPrepare));
    updateFromUsb("lua");
}

void TestingDialog::updateFPGAFromUsb()
{
    const QString usb = stickFolder();
    if (usb.isEmpty())
        return;
    const QString source = usb + QStringLiteral("/fpga.bit");
    const QString target = ServiceCopy::installPath(QStringLiteral("fpga.bit"));
    // A stick without the bitstream ends the update here, with no box and the installed file
    // unchanged.
    if (!QFileInfo(DeviceRoot::path(source)).isFile())
        return;
    CPF_LOG(DEBUG, kTag) << QStringLiteral("replacing [%1] by [%2]").arg(target, source);
    // A torn bitstream would be loaded at the next start: the old one stays
    // until the new one is whole on the disk.
    QString reason;
    const bool copied = ServiceCopy::replaceFile(DeviceRoot::path(source), DeviceRoot::path(target), &reason);
    if (!copied)
        CPF_LOG(ERROR, kTag) << reason;
    reportCopy(copied, source, target);
}

// Each step looks for the stick and reports its outcome by itself, so a step that fails does not
// keep the next from running.
void TestingDialog::updateAll()
{
    updateBinFromUsb();
    updateLuaFromUsb();
    updateFPGAFromUsb();
}

void TestingDialog::startSSH()
{
    cpf_trace(0, "TRACE: TestingDialog::startSSH\n\n");
    // This joined text is for the trace alone; the runner gets the program and its argument
    // separately.
    const QString command = kDropbear + QStringLiteral(" start");
    cpf_trace(0, "TRACE: executing [%s]\n", qPrintable(command));
    if (CommandRunner::run(kDropbear, {QStringLiteral("start")}, -1).ok())
        MessageDialog::createSuccess(QStringLiteral("SSH Started"), QStringLiteral("Success!"));
    else
        MessageDialog::createError(QStringLiteral("SSH *not* started"), kError);
}

void TestingDialog::showIlcTestDialog()
{
    auto *dialog = new IlcTestDialog;
    // A dialog that could not be installed is released here, once control is back in the event
    // loop.
    if (!dialog->Install(-1, true))
        dialog->deleteLater();
}

void TestingDialog::deletePatientDatabase()
{
    PatientDatabase::Recreate();
    MessageDialog::createError(QStringLiteral("Recreated Patient Database"), kError);
}

void TestingDialog::clearFakePatients()
{
    // Only the test patients go: real patients share the database with them.
    QList<int> keys;
    {
        // The keys are gathered first and the query goes out of scope before the first delete, so
        // no row is removed while the result is still being walked.
        PatientQuery search(true, fakePrefix(), QString(), QString(), QString(), QString(), QString());
        if (search.hasError())
            CPF_LOG(DEBUG, kTag) << search.error();
        while (search.next()) {
            const PatientQuery::Result row = search.result();
            // The name is tested again because deleting must not depend on how loosely the query
            // matches. The test respects case: "Fake Rex" stays.
            if (row.name.startsWith(fakePrefix()))
                keys << row.idKey.toInt();
        }
    }
    int deleted = 0;
    for (const int key : keys) {
        PatientDelete removal(key);
        if (removal.hasError())
            CPF_LOG(DEBUG, kTag) << removal.error();
        else
            ++deleted;
    }
    MessageDialog::createError(QStringLiteral("Deleted %1 Patients").arg(deleted), kError);
}

void TestingDialog::addFakePatients()
{
    QString prefix = fakePrefix();
    // Splitting an empty setting still yields one (empty) entry, so the modulo below never divides
    // by zero.
    const QStringList species = Settings::value(S::SPECIES_OPTIONS).toString().split(QLatin1Char(','));
    const QDate firstBirthday(1985, 1, 1);
    int added = 0;
    for (int i = 0; i < kTestPatients; ++i) {
        // The values follow from i, so each run makes the same data. For i = 5 they are "fake 5",
        // "owner 2", "5", the species at 5 modulo the list's size, "02 20 1985" (50 days after the
        // first birthday), "rfid 5", "M", "Y" and "16". Two neighbours share an owner.
        PatientInsert insert(QStringLiteral("%1%2").arg(prefix).arg(i), QStringLiteral("owner %1").arg(i / 2),
            QString::number(i), species.at(i % species.size()),
            firstBirthday.addDays(10 * i).toString(QStringLiteral("MM d yyyy")), QStringLiteral("rfid %1").arg(i),
            i % 3 == 0 ? QStringLiteral("F") : QStringLiteral("M"),
            i % 4 == 0 ? QStringLiteral("N") : QStringLiteral("Y"), QString::number(15 + 0.2 * i, 'g', 6));
        if (!insert.hasError()) {
            ++added;
            continue;
        }
        CPF_LOG(DEBUG, kTag) << insert.error();
        // With "fake 0" already stored, i = 0 fails and the prefix becomes "fake 1 ", so the next
        // name is "fake 1 1". The failed row is not tried again and is missing from the count.
        // Other errors keep the prefix.
        if (insert.nameUniqueError())
            prefix = QStringLiteral("fake %1 ").arg(++s_nameClashes);
    }
    MessageDialog::createError(QStringLiteral("Added %1 Patients").arg(added), kError);
}
