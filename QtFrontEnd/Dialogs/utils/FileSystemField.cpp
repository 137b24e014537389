/*
 * Holds a browsing directory and its root, and lays out the label, two lists and preview label
 * that go with them. Incoming roots are resolved by DeviceRoot::path and kept as local absolute
 * paths; the paths handed out by currentDir, rootPath and value go back through
 * DeviceRoot::devicePath. Preview requests are passed on to the Preview functions.
 * MultiFileSelectionField is the same field with the checkable flag set and no root label.
 */
#include "FileSystemField.h"

#include "DeviceRoot.h"
#include "PreviewReaders.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>

// First cut: the interface the browser is written against. The listing,
// keys and previews follow.

FileSystemField::FileSystemField(QWidget *parent, Cfg_Settings::SettingId id, const QString &rootDir,
    const QString &startDir, const QStringList &nameFilters, bool checkable, const QString &rootLabel)
    : DialogField(id, QStringLiteral("dir")),
      m_dir(DeviceRoot::path(rootDir)),
      m_nameFilters(nameFilters),
      m_checkable(checkable),
      m_rootLabel(rootLabel),
      m_previewWidth(0),
      m_label(new QLabel(parent)),
      m_list(new QListWidget(parent)),
      m_inner(new QListWidget(parent)),
      m_preview(new QLabel(parent))
{
    Q_UNUSED(startDir);
    // Read from m_dir, so the root is absolute even if the resolved path was relative.
    m_rootPath = m_dir.absolutePath();
    m_startPath = m_rootPath;
}

// Nothing is deleted by hand: the widgets were created under the parent widget, which deletes its
// children.
FileSystemField::~FileSystemField() = default;

// Label, directory and root path change together. m_dir has to be replaced before m_rootPath is
// read from it, or the old root would be kept.
void FileSystemField::setRootDir(const QString &rootDir, const QString &, const QString &rootLabel)
{
    m_rootLabel = rootLabel;
    m_dir = QDir(DeviceRoot::path(rootDir));
    m_rootPath = m_dir.absolutePath();
}

void FileSystemField::refreshView(bool)
{
}
bool FileSystemField::cdUp()
{
    return false;
}
bool FileSystemField::atRoot() const
{
    return true;
}
QString FileSystemField::currentDir() const
{
    // m_dir holds a local path, so it is translated back before a caller sees it.
    return DeviceRoot::devicePath(m_dir.absolutePath());
}
QString FileSystemField::currentFile() const
{
    return currentDir();
}
int FileSystemField::currentRow() const
{
    // QListWidget reports -1 when no item is current.
    return m_list->currentRow();
}
void FileSystemField::setCurrentRow(int)
{
}
int FileSystemField::rowCount() const
{
    return m_list->count();
}
void FileSystemField::setSelectedFile(const QString &)
{
}
void FileSystemField::check(int, bool)
{
}
QString FileSystemField::checkedFileAt(int) const
{
    return QString();
}
QString FileSystemField::rootPath() const
{
    return DeviceRoot::devicePath(m_rootPath);
}

// The path reaches the reader as given, whereas checkMP4Preview resolves its path first.
void FileSystemField::extractAVIPreview(const QString &path, QImage &image)
{
    Preview::extractAviPreview(path, image);
}

bool FileSystemField::extractMP4Preview(const QString &path, QImage &image)
{
    return Preview::extractMp4Preview(path, image);
}

// Each field column takes three grid columns, with the label spanning them above the lists and the
// preview. Column 1, for example, fills grid columns 3 to 5. Two grid rows are used, so whatever
// comes below starts at row + 2.
void FileSystemField::AddToLayout(QGridLayout *grid, int row, int column)
{
    grid->addWidget(m_label, row, 3 * column, 1, 3);
    grid->addWidget(m_list, row + 1, 3 * column, 1, 1);
    grid->addWidget(m_inner, row + 1, 3 * column + 1, 1, 1);
    grid->addWidget(m_preview, row + 1, 3 * column + 2, 1, 1);
}

bool FileSystemField::contains(QWidget *widget)
{
    return widget == m_list;
}
bool FileSystemField::setFocus()
{
    return false;
}
QString FileSystemField::value()
{
    return rootPath();
}
void FileSystemField::setValue(const QString &)
{
}
void FileSystemField::setEnabled(bool)
{
}
bool FileSystemField::eventFilter(QObject *watched, QEvent *event)
{
    return DialogField::eventFilter(watched, event);
}
void FileSystemField::RetrieveValue()
{
}
void FileSystemField::StoreValue()
{
}
void FileSystemField::populateListWidget(QListWidget *, const QString &)
{
}
void FileSystemField::updatePreview()
{
}
void FileSystemField::viewClicked(const QModelIndex &)
{
}
void FileSystemField::viewDoubleClicked(const QModelIndex &)
{
}
void FileSystemField::previewDoubleClicked(const QModelIndex &)
{
}
bool FileSystemField::checkMP4Preview(const QString &path)
{
    // Takes a device path, such as currentDir returns, and resolves it to a local one for the
    // reader.
    return Preview::checkMp4Preview(DeviceRoot::path(path));
}
bool FileSystemField::cdInto(QDir &, const QString &)
{
    return false;
}
void FileSystemField::DescendInto(QDir &, const QString &)
{
}
void FileSystemField::setLabel(const QString &)
{
}
void FileSystemField::restartPreviewTimer()
{
}

MultiFileSelectionField::MultiFileSelectionField(QWidget *parent, Cfg_Settings::SettingId id, const QString &rootDir,
    const QString &startDir, const QStringList &nameFilters)
    : FileSystemField(parent, id, rootDir, startDir, nameFilters, true, QString())
{
}
