#include "SystemMenu.h"

#include "ClockDialog.h"
#include "CpfLog.h"
#include "Cpf_Trace.h"
#include "InfoDialog.h"
#include "MessageDialog.h"
#include "ProcessingDialog.h"
#include "ReservedStickNames.h"
#include "ResetDialog.h"
#include "SignalSoftKey.h"
#include "StoredFiles.h"
#include "UsbStick.h"

#include <QCoreApplication>
#include <QPointer>

#include <cstring>

namespace {
const char *const kLogSource = "SystemMenu";
// The hidden folder of internal storage that holds the system files (crash
// records among them).
const char *const kSystemFolder = "/.local_system";
constexpr unsigned int kProgressMs = 2000;
const char *const kErrorTitle = "ERROR!";
} // namespace

SystemMenu::SystemMenu() : SoftKeyBar(true)
{
    add(new DialogSoftKey<ClockDialog>(QStringLiteral("Clock")));
    add(new DialogSoftKey<ResetDialog>(QStringLiteral("Reset")));
    add(new DialogSoftKey<InfoDialog>(QStringLiteral("Info")));
    add(new SKey_WelcomDialog(QStringLiteral("Setup")));
    add(new SignalSoftKey(QStringLiteral("Export Logs"), this, SLOT(exportLogs())));
}

QString SystemMenu::logFolderName(const QDate &date)
{
    return ReservedStickNames::logFolder(date);
}

void SystemMenu::exportLogs()
{
    const UsbStick stick = UsbStick::named(QString());
    if (!stick.isPresent()) {
        MessageDialog::createError(
            QStringLiteral("No usb drive detected. No files being exported."), QLatin1String(kErrorTitle));
        return;
    }

    QPointer<ProcessingDialog> progress = new ProcessingDialog(kProgressMs, true);
    if (!progress->Install(-1, true)) {
        progress->deleteLater();
        progress = nullptr;
    }

    const QString source = StoredFiles::rootDir() + QLatin1String(kSystemFolder);
    const QString name = logFolderName(QDate::currentDate());
    const QString target = stick.readOnlyPath() + QLatin1Char('/') + name;
    cpf_trace(0, "TRACE: Copying %s to %s\n\n", qPrintable(source), qPrintable(target));

    // The stick is outside input: the copy goes through the stick's held
    // folder, never through a link on it, and takes the day's name only once
    // whole on the stick (an earlier export of the day is replaced).
    const int error = stick.copyTree(source, name);
    if (error == 0)
        return;

    CPF_LOG(ERROR, kLogSource) << "exporting " << source << " to " << target << " failed: " << strerror(error);
    // After the progress dialog, which swallows every key while it is up;
    // queued, so that a stack being cleared (the home key) is not changed
    // while it is cleared.
    const auto report = [] {
        MessageDialog::createError(
            QStringLiteral("Log export failed. Not all files were exported."), QLatin1String(kErrorTitle));
    };
    if (progress)
        connect(progress.data(), &QObject::destroyed, qApp, report, Qt::QueuedConnection);
    else
        report();
}

SKey_WelcomDialog::SKey_WelcomDialog(QString name) : DialogSoftKey<WelcomeDialog>(name)
{
}

WelcomeDialog *SKey_WelcomDialog::createDialog()
{
    return new WelcomeDialog(false);
}
