/*
 * Lets the user edit an entry's name and carries the rename out. The constructor splits the name
 * with editableName and keeps the extension in m_extension, which renameFile later puts back
 * behind the typed text. renameFile closes the dialog whatever the outcome, leaves the check for
 * taken and reserved names to ReviewEntries::rename, and turns a refusal into one error message.
 */
#include "RenameFileDialog.h"

#include "Cpf_Trace.h"
#include "DeviceRoot.h"
#include "LineEditField.h"
#include "MessageDialog.h"
#include "ReviewEntries.h"
#include "SignalSoftKey.h"
#include "StaticTextField.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>

RenameFileDialog::RenameFileDialog(const QString &folder, const QString &name)
    : SmartDialog(QStringLiteral("Rename File"), DialogField::OPAQUE, false, false), m_folder(folder), m_name(name)
{
    // A folder is recognised on the disk, not by its name, because a dot in a folder's name starts
    // no extension.
    const bool isFolder = QFileInfo(DeviceRoot::path(m_folder + QLatin1Char('/') + m_name)).isDir();
    m_nameField =
        AddField(new LineEditField(QStringLiteral("Filename"), editableName(m_name, isFolder, &m_extension)), false);
    if (m_nameField)
        m_nameField->setInpFilterRex(QStringLiteral("[a-zA-Z0-9-_.]+"));
    AddField(new StaticTextField(m_extension, QString()), true);
    removeBackKey();
    add(new SignalSoftKey(QStringLiteral("Rename"), this, SLOT(renameFile())));
    add(new SignalSoftKey(QStringLiteral("Cancel"), this, SLOT(deleteLater())));
}

QString RenameFileDialog::droppedWork() const
{
    if (!m_nameField || !m_nameField->lineEdit()->isModified())
        return QString();
    return QStringLiteral("the new name typed for '%1'").arg(m_name);
}

QString RenameFileDialog::editableName(const QString &name, bool isFolder, QString *extension)
{
    QString base = name;
    extension->clear();
    // The file 'scan.01.png' gives the base 'scan.01' and the extension '.png'; a folder 'scan.01'
    // keeps its whole name, and its extension stays empty.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (!isFolder && dot >= 0) {
        *extension = name.mid(dot);
        base = name.left(dot);
    }
    static const QRegularExpression other(QStringLiteral("[^a-zA-Z0-9_.-]"));
    return base.replace(other, QStringLiteral("_"));
}

void RenameFileDialog::renameFile()
{
    const QString typed = m_nameField ? m_nameField->value() : QString();
    const QString newName = typed + m_extension;
    // The deletion waits for the event loop, so the members can still be read below.
    deleteLater();
    // editableName may already have replaced characters: 'my scan.png', accepted untouched,
    // becomes 'my_scan.png', which differs from the old name and so is renamed.
    if (newName == m_name)
        return;
    // "." and ".." name the folder itself or the one above: no entry of
    // this folder can take them. An existing name is never silently
    // replaced; on a stick the name is one FAT holds, FAT tells no case
    // apart, and the names the unit keeps for its own files there (its
    // backup's, say) are no other entry's.
    QString refusal;
    // The typed part is tested without the extension: an empty field for a '.png' file would
    // otherwise ask for the name '.png'.
    if (typed.isEmpty() || typed == QLatin1String(".") || typed == QLatin1String("..")) {
        refusal = QStringLiteral("'%1' cannot be used as a name.").arg(newName);
    } else {
        QString taken;
        switch (ReviewEntries::rename(m_folder, m_name, newName, &taken)) {
        case ReviewEntries::Renamed::Done: return;
        case ReviewEntries::Renamed::NameTaken: refusal = QStringLiteral("'%1' already exists.").arg(taken); break;
        case ReviewEntries::Renamed::Reserved:
            refusal = QStringLiteral("The unit keeps the name '%1' for its own files on the USB stick.").arg(taken);
            break;
        // refusal stays empty here, which selects the general text in the message below.
        case ReviewEntries::Renamed::Failed: break;
        }
    }
    cpf_log("ERROR: Unable to rename from '%s' to '%s' in %s", qPrintable(m_name), qPrintable(newName),
        qPrintable(m_folder));
    MessageDialog::createError(
        refusal.isEmpty() ? QStringLiteral("Unable to rename '%1' to '%2'.").arg(m_name, newName) : refusal,
        QStringLiteral("ERROR!"));
}
