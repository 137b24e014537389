#include "SmallUiCineDialog.h"

#include "ButtonBar.h"
#include "ButtonField.h"
#include "CaliperTableDialog.h"
#include "CpfLog.h"
#include "Ctl_MgrIf.h"
#include "ProcessingDialog.h"
#include "SaveCompletion.h"
#include "SaveFileDialog.h"
#include "Settings.h"
#include "SmallUiDistanceMenu.h"
#include "VideoPane.h"

#include <QPushButton>

#include <string>

SmallUiCineDialog::SmallUiCineDialog() : SmartDialog(QStringLiteral("Cineloop"), DialogField::TRANSLUCENT, false, true)
{
    const auto row = [this](const QString &label, auto slot) {
        if (auto *field = AddField(new ButtonField({label}, false), false, Qt::AlignLeft))
            connect(field->buttons().constFirst(), &QPushButton::clicked, this, slot);
    };
    row(QStringLiteral("Measure"), &SmallUiCineDialog::measure);
    row(QStringLiteral("Table"), &SmallUiCineDialog::table);
    row(QStringLiteral("Clear All"), &SmallUiCineDialog::clearAll);
    row(QStringLiteral("Save Cine"), &SmallUiCineDialog::saveCine);
    row(QStringLiteral("Back"), &SmallUiCineDialog::back);
}

void SmallUiCineDialog::clearAll()
{
    VideoPane::Instance()->drawing.clearAllDrawings();
}

void SmallUiCineDialog::saveCine()
{
    int result = -1;
    std::string fileName;
    const int status = Ctl_MgrIf::Instance()->cineloopSave(result, fileName);
    CPF_LOG(DEBUG, "SmallUiCineDialog") << "SmallUiCineDialog::saveCine";
    // No answer counts as a refusal as much as a refused save does; either
    // is reported (error beep, message, log line with the status), and
    // nothing follows it.
    const QString name = fileName.empty() ? QStringLiteral("cineloop") : QString::fromStdString(fileName);
    if (!SaveCompletion::start(status != CPF_OK ? status : result, name))
        return;

    auto *progress = new ProcessingDialog("Flushing cineloop to disk", 10, &SaveCompletion::poll, false, QString());
    if (!progress->Install(getIndex(), true)) {
        progress->deleteLater();
        return;
    }
    connect(progress, &QObject::destroyed, this, &SmallUiCineDialog::processingDialogClosed);
    // A cine dialog closed while the loop is flushed takes the progress
    // with it; no save dialog follows then.
    connect(this, &QObject::destroyed, progress, &QObject::deleteLater);
}

void SmallUiCineDialog::processingDialogClosed()
{
    // A failed or stalled flush was reported, and a progress closed by the
    // home key left no clip: there is nothing to save.
    if (!SaveCompletion::completed())
        return;
    auto *dialog = new SaveFileDialog(SaveFileDialog::SAVE_VIDEO);
    if (!dialog->Install(-1, true))
        dialog->deleteLater();
}

void SmallUiCineDialog::measure()
{
    Settings::setScanningFreeze(1);
    auto *menu = new SmallUiDistanceMenu;
    if (!menu->Install(1, true)) {
        menu->deleteLater();
        return;
    }
    VideoPane::Instance()->SetActiveCursor(QCursor(Qt::CrossCursor));
}

void SmallUiCineDialog::table()
{
    // This runs inside the dialog's own button click: off the stack now (so
    // the table is not refused as a second dialog over it), freed later.
    ButtonBar::Instance()->RemoveLater(this);
    auto *table = new CaliperTableDialog;
    if (!table->Install(1, true))
        table->deleteLater();
}

void SmallUiCineDialog::back()
{
    Ctl_MgrIf::Instance()->setSource(
        VideoPane::Instance()->focusLocation(), QDM_SOURCE_LIVE, nullptr, true, false, true);
    Settings::setScanningFreeze(0);
    ButtonBar::Instance()->RemoveLater(this);
    // Off the stack now, so that whoever follows the freeze key's setting
    // does not meet it. The key toggles that setting: left at "frozen" over
    // live scanning, its next press would only clear it.
    Settings::setValue(Cfg_Settings::FREEZE_BUTTON, false);
}
