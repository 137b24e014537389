#pragma once

#include "DialogSoftKey.h"
#include "SoftKeyBar.h"
#include "WelcomeDialog.h"

#include <QDate>
#include <QString>

// The last level of the setup branch: clock, reset, information and unit
// setup dialogs, and the export of the system's log folder to a USB stick.
class SystemMenu : public SoftKeyBar
{
    Q_OBJECT

public:
    SystemMenu();

    // The folder on the stick that an export on date goes to:
    // "system_logs_YYYY_MM_DD".
    static QString logFolderName(const QDate &date);

    // Works on settings, not on an exam's picture, patient or files.
    Closing closesWithExam() const override { return Closing::Stays; }

public Q_SLOTS:
    // Copies the internal storage's system folder into a dated folder on the
    // stick, under a short progress dialog. No stick, or a copy that fails,
    // gives an error message.
    void exportLogs();
};

// Opens the unit setup dialog in its later form (host and clinic name), not
// the first-run welcome.
class SKey_WelcomDialog : public DialogSoftKey<WelcomeDialog>
{
public:
    explicit SKey_WelcomDialog(QString name);

    WelcomeDialog *createDialog() override;
};
