#include "LoadFileDialog.h"

#include "FileSystemField.h"

QString LoadFileDialog::s_lastDrive = QStringLiteral("Internal");
QString LoadFileDialog::s_lastLoadLocation = QStringLiteral("Internal");
QString LoadFileDialog::s_lastFile;

LoadFileDialog::LoadFileDialog(Qdm_ScreenLocation_t location)
    : SmartDialog(QStringLiteral("Review"), DialogField::OPAQUE, true, true), m_location(location)
{
}

LoadFileDialog::~LoadFileDialog() = default;

bool LoadFileDialog::Install(int index, bool leaveFullscreen)
{
    return SmartDialog::Install(index, leaveFullscreen);
}

void LoadFileDialog::setFocus()
{
    SmartDialog::setFocus();
}

bool LoadFileDialog::setDirDuringSearch(QString &root, QString &start, QString &label)
{
    if (m_fileField)
        m_fileField->setRootDir(root, start, label);
    return true;
}

void LoadFileDialog::dirChanged(QString)
{
}
void LoadFileDialog::load()
{
}
void LoadFileDialog::UsbDrivesChanged()
{
}
void LoadFileDialog::loadLocationChanged(QString)
{
}
void LoadFileDialog::sortRadioButtonChanged(QString)
{
}
void LoadFileDialog::deleteFiles()
{
}
void LoadFileDialog::search()
{
}
void LoadFileDialog::upDir()
{
}
void LoadFileDialog::report(int)
{
}
void LoadFileDialog::exportFiles()
{
}
void LoadFileDialog::askDelete(int)
{
}
void LoadFileDialog::rename(int)
{
}
bool LoadFileDialog::hasKnownExtension(const QString &) const
{
    return false;
}
bool LoadFileDialog::compatible(const QString &, char, QString *)
{
    return false;
}

LFKey_UpDir::LFKey_UpDir(const QString &name, LoadFileDialog *dialog, const char *slot)
    : SignalSoftKey(name, dialog, slot), m_dialog(dialog)
{
}
bool LFKey_UpDir::isEnabled() const
{
    return true;
}
LFKey_Report::LFKey_Report(const QString &name, LoadFileDialog *dialog, const char *slot)
    : SignalSoftKey(name, dialog, slot)
{
}
bool LFKey_Report::isEnabled() const
{
    return true;
}
LFKey_Rename::LFKey_Rename(const QString &name, LoadFileDialog *dialog, const char *slot)
    : SignalSoftKey(name, dialog, slot), m_dialog(dialog)
{
}
bool LFKey_Rename::isEnabled() const
{
    return true;
}

void reportErrorHelper(const QString &, const QString &, const int &)
{
}
