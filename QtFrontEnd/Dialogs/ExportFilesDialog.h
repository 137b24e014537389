#pragma once

#include "SmartDialog.h"

#include <QStringList>

class EnumField;
class MultiFileSelectionField;
class SignalSoftKey;

// Picks stored files on the internal storage and the export format, and
// starts a USB export of them. Only opens while a USB stick is mounted.
class ExportFilesDialog : public SmartDialog
{
    Q_OBJECT

public:
    ExportFilesDialog();

    bool Install(int index, bool leaveFullscreen) override;
    using SmartDialog::Install;
    bool isButtonEnabled(int index) const override;

    // True while an export started from this dialog runs; the power button
    // refuses to switch off meanwhile.
    static bool isExportRunning();
    // The end of any export run: the flag follows the run, whether or not
    // the dialog that started it still exists.
    static void exportRunEnded();

    MultiFileSelectionField *fileField() const { return m_fileField; }
    bool usbPresent() const { return m_usbPresent; }
    QStringList supportedExtensions() const { return m_extensions; }

public Q_SLOTS:
    void deSelectAll();
    void exportLocationChanged(QString name);
    void UsbDrivesChanged();
    void dirChanged(QString path);
    void searchClicked();
    void upDirClicked();
    void exportClicked();
    void updateRunningStatus(bool running);

private:
    void refreshBar();

    QStringList m_extensions;
    EnumField *m_locationField = nullptr;
    EnumField *m_formatField = nullptr;
    MultiFileSelectionField *m_fileField = nullptr;
    bool m_usbPresent = false;
    bool m_selectAllNext = true;
    SignalSoftKey *m_upDirKey = nullptr;
    SignalSoftKey *m_selectKey = nullptr;

    static bool m_isRunning;
};
