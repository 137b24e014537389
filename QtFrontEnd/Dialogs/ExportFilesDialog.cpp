/*
 * Lets the user tick stored files and hands them to a FileExportManager that copies them to the
 * chosen USB stick. Presence of the stick governs the dialog: it is worked out again whenever the
 * drives or the chosen location change, and it decides whether the dialog opens and which keys
 * respond. The manager is configured completely before it is installed, because it starts the
 * transfer by itself once shown. A static flag records the run beyond the life of this dialog.
 */
#include "ExportFilesDialog.h"

#include "ButtonBar.h"
#include "CpfLog.h"
#include "DialogBackKey.h"
#include "EnumField.h"
#include "FileExportManager.h"
#include "FileSystemField.h"
#include "MessageDialog.h"
#include "MyDialog.h"
#include "ReviewDialog.h"
#include "SaveFileDialog.h"
#include "SignalSoftKey.h"
#include "StoredFiles.h"
#include "UsbDrives.h"
#include "UsbStick.h"

using S = Cfg_Settings;

namespace {
const char *const LogName = "ExportFilesDialog";
}

// Static, because the run may outlast the dialog that started it.
bool ExportFilesDialog::m_isRunning = false;

ExportFilesDialog::ExportFilesDialog()
    : SmartDialog(QStringLiteral("Export Files"), DialogField::OPAQUE, true, true),
      m_extensions{QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".avi"), QStringLiteral(".mp4"),
          QStringLiteral(".yuv"), QStringLiteral(".bmp"), QStringLiteral(".csv")}
{
    m_formatField = AddField(new EnumField(
        S::EXPORT_FORMAT, QStringLiteral("Export Format"), {QStringLiteral("Standard"), QStringLiteral("DICOM")}));
    // The two empty texts are placeholders; UsbDrivesChanged fills in the drive names right away.
    // The field has to exist before that call, which uses it unchecked.
    m_locationField = new EnumField(S::INVALID, QStringLiteral("Export Location"), {QString(), QString()});
    UsbDrivesChanged();
    AddField(m_locationField);
    connect(m_locationField, &EnumField::valueChanged, this, &ExportFilesDialog::exportLocationChanged);
    exportLocationChanged(m_locationField->value());

    // Decided once, at construction: without a stick there is no file field, and m_fileField stays
    // null for the dialog's whole life. Hence the null checks in the slots.
    if (m_usbPresent) {
        const QString root = StoredFiles::rootDir();
        QStringList filters;
        // Turns ".jpg" into the name filter "*.jpg". The same extensions later go to the export
        // manager.
        for (const QString &extension : std::as_const(m_extensions))
            filters << QLatin1Char('*') + extension;
        m_fileField =
            new MultiFileSelectionField(dialogWindow(), S::INVALID, root, SaveFileDialog::saveDir(root, true), filters);
        AddField(m_fileField);
        connect(m_fileField, &FileSystemField::dirChanged, this, &ExportFilesDialog::dirChanged);
    } else {
        MessageDialog *message =
            MessageDialog::createError(QStringLiteral("Please insert USB drive"), QStringLiteral("ERROR!"));
        // Install refuses this dialog, so it has to remove itself: when the message closes, or at
        // once if no message was created.
        if (message)
            connect(message, &QObject::destroyed, this, &QObject::deleteLater);
        else
            deleteLater();
    }
    if (UsbDrives *drives = UsbDrives::instance())
        connect(drives, &UsbDrives::drivesChanged, this, &ExportFilesDialog::UsbDrivesChanged);

    add(new SignalSoftKey(QStringLiteral("Search"), this, SLOT(searchClicked())));
    m_upDirKey = new SignalSoftKey(QStringLiteral("Up Dir"), this, SLOT(upDirClicked()));
    add(m_upDirKey);
    add(new SignalSoftKey(QStringLiteral("Export"), this, SLOT(exportClicked())));
    m_selectKey = new SignalSoftKey(QStringLiteral("Select All"), this, SLOT(deSelectAll()));
    add(m_selectKey);
    // At the root there is no parent folder to go to, so the key starts out disabled there;
    // dirChanged repeats this for each new folder.
    if (m_fileField)
        m_upDirKey->setEnabled(!m_fileField->atRoot(), false);
}

bool ExportFilesDialog::Install(int index, bool leaveFullscreen)
{
    if (!m_usbPresent)
        return false;
    return SmartDialog::Install(index, leaveFullscreen);
}

// The back key is asked about first, so that the user can still leave after the stick has been
// pulled out.
bool ExportFilesDialog::isButtonEnabled(int index) const
{
    if (backKey() && index == backKey()->getIndex())
        return SmartDialog::isButtonEnabled(index);
    if (!m_usbPresent)
        return false;
    return SmartDialog::isButtonEnabled(index);
}

bool ExportFilesDialog::isExportRunning()
{
    return m_isRunning;
}

void ExportFilesDialog::exportRunEnded()
{
    m_isRunning = false;
}

void ExportFilesDialog::updateRunningStatus(bool running)
{
    m_isRunning = running;
}

void ExportFilesDialog::exportLocationChanged(QString name)
{
    // The keys depend on m_usbPresent, so the bar is refreshed after it changes.
    m_usbPresent = UsbStick::named(name).isPresent();
    refreshBar();
}

void ExportFilesDialog::UsbDrivesChanged()
{
    m_locationField->setButtonTexts(UsbDrives::currentDriveNames(), false);
    // The choice shown may name another drive now without a change of the
    // button chosen.
    exportLocationChanged(m_locationField->value());
}

void ExportFilesDialog::refreshBar()
{
    ButtonBar *bar = ButtonBar::Instance();
    // The bar may be showing another handler's keys at this moment; those are left alone.
    if (bar && bar->ActiveHandler() == this)
        bar->RefreshButtonNames();
}

void ExportFilesDialog::dirChanged(QString)
{
    // Select All starts afresh in a new folder, whatever the key did in the one before.
    m_selectAllNext = true;
    if (m_upDirKey && m_fileField)
        m_upDirKey->setEnabled(!m_fileField->atRoot(), false);
    if (m_selectKey)
        m_selectKey->setName(QStringLiteral("Select All"));
    refreshBar();
}

void ExportFilesDialog::upDirClicked()
{
    if (m_fileField)
        m_fileField->cdUp();
}

void ExportFilesDialog::deSelectAll()
{
    if (!m_fileField)
        return;
    // The first press ticks all rows and renames the key to "Deselect All"; the second unticks
    // them and brings "Select All" back. The flag holds what the next press will do, not what is
    // ticked now.
    for (int row = 0; row < m_fileField->rowCount(); ++row)
        m_fileField->check(row, m_selectAllNext);
    m_selectAllNext = !m_selectAllNext;
    m_selectKey->setName(m_selectAllNext ? QStringLiteral("Select All") : QStringLiteral("Deselect All"));
    refreshBar();
}

void ExportFilesDialog::searchClicked()
{
    ButtonBar *bar = ButtonBar::Instance();
    // One ReviewDialog at a time: if the bar already holds one, in whatever mode, no second one is
    // opened.
    if (bar && bar->Find<ReviewDialog>())
        return;
    auto *search = new ReviewDialog(ReviewDialog::EXPORT);
    search->Install(-1, true);
}

void ExportFilesDialog::exportClicked()
{
    // The files go to the stick the dialog shows chosen.
    const QString drive = m_locationField->value();
    if (!UsbStick::named(drive).isPresent()) {
        MessageDialog::createError(QStringLiteral("Please insert USB drive"), QStringLiteral("ERROR!"));
        return;
    }
    const bool dicom = m_formatField->value() == QLatin1String("DICOM");
    // Not shown yet, so the manager is still this method's to delete until Install takes it.
    auto *manager = new FileExportManager(FileExportManager::UsbTransfer);
    manager->setDriveName(drive);
    manager->setSupportedFileExtensions(m_extensions);

    QStringList targets;
    bool anyTicked = false;
    if (m_fileField) {
        for (int row = 0; row < m_fileField->rowCount(); ++row) {
            const QString path = m_fileField->checkedFileAt(row);
            if (path.isEmpty())
                continue;
            anyTicked = true;
            QStringList found;
            // One ticked entry can yield several targets. An entry that yields none is logged and
            // the others still go.
            if (manager->prepareUploadTargets(path, &found))
                targets << found;
            else
                CPF_LOG(WARN, LogName) << "No exportable files found in " << path;
        }
        // With no target from the ticks, the file field's current entry is tried, so a single file
        // can be exported without ticking it.
        if (targets.isEmpty()) {
            Q_UNUSED(anyTicked);
            const QString path = m_fileField->currentFile();
            QStringList found;
            if (manager->prepareUploadTargets(path, &found))
                targets << found;
            else
                CPF_LOG(WARN, LogName) << "No exportable files found in " << path;
        }
    }
    manager->setUploadTargets(targets);
    if (targets.isEmpty()) {
        MessageDialog::createError(QStringLiteral("Nothing to export!"), QStringLiteral("ERROR!"));
        delete manager;
        return;
    }
    manager->setDicomFlag(dicom);
    connect(manager, &FileExportManager::updateRunningStatus, this, &ExportFilesDialog::updateRunningStatus);
    // Has to come before Install: the run is triggered by the window's first show event, which
    // would otherwise be missed.
    manager->enableAutoRun();
    if (!manager->Install(-1, true))
        manager->deleteLater();
}
