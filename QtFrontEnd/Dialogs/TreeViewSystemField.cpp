/*
 * Shows a folder as a tree with check marks, worked by clicks or the keypad, and previews the
 * clicked file. The model holds paths resolved under the device root, so DeviceRoot converts them
 * on the way in and out. Keys arrive through an event filter on the application: eventFilter picks
 * those meant for the focused tree, and handleKey turns them into checking, folding or moving. A
 * click goes to updatePreview, which chooses a reader by the file's name. The owner collects the
 * result with getSelectedItems.
 */
#include "TreeViewSystemField.h"

#include "CheckableFileSystemModel.h"
#include "CpfLog.h"
#include "DeviceRoot.h"
#include "FittedItemDelegate.h"
#include "PreviewReaders.h"
#include "Veltrin.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QTreeView>

namespace {
const int kTreeWidth = 300;
} // namespace

// Previews start 320 pixels narrower than the screen, for example 960 on a screen 1280 wide, until
// setScaledWidth changes that.
TreeViewSystemField::TreeViewSystemField(QWidget *parent, Cfg_Settings::SettingId id, const QString &rootDir,
    const QStringList &nameFilters, const QString &rootLabel)
    : DialogField(id, QStringLiteral("dir")),
      m_rootDir(DeviceRoot::path(rootDir)),
      m_nameFilters(nameFilters),
      m_rootLabel(rootLabel),
      m_scaledWidth(Veltrin::getScreenWidth() - 320)
{
    // Installed after the soft-key bar's filter, so it sees the keys first.
    qApp->installEventFilter(this);

    m_label = new QLabel(parent);
    addQLabel(m_label, 0);
    m_tree = new QTreeView(parent);
    m_tree->setHeaderHidden(true);
    // Folders and files of names alike but at their ends (two patients of
    // long names) are told apart where the tree is narrower than they are.
    m_tree->setItemDelegate(new FittedItemDelegate(m_tree));

    m_rootPath = m_rootDir.absolutePath();
    // Kept for the owner; the tree shows every entry.
    m_rootDir.setNameFilters(m_nameFilters);
    m_rootDir.setFilter(QDir::Files | QDir::AllDirs | QDir::NoDotAndDotDot);

    m_model = new CheckableFileSystemModel(parent);
    CPF_LOG(DEBUG, "TreeViewSystemField") << "m_Model RootPath = " << m_rootPath;
    m_tree->setModel(m_model);
    // This only picks the tree's top. Which folder the model loads is set by setRootPath,
    // updateRootPath or update.
    m_tree->setRootIndex(m_model->index(m_rootPath));

    // The name alone: size, type and date are hidden.
    for (int column = 1; column <= 3; ++column)
        m_tree->hideColumn(column);
    m_tree->setSortingEnabled(true);
    m_tree->expand(m_model->index(0, 0, m_tree->rootIndex()));

    m_inner = new QListWidget(parent);
    m_preview = new QLabel(parent);
    m_tree->setMaximumWidth(kTreeWidth);

    connect(m_tree, &QTreeView::clicked, this, &TreeViewSystemField::updatePreview);
}

TreeViewSystemField::~TreeViewSystemField()
{
    // Taken off first, so that no application event is sent to this field while the rest of it is
    // being torn down.
    qApp->removeEventFilter(this);
}

// The tree's top stays where it is; updateRootPath moves both.
void TreeViewSystemField::setRootPath(const QString &path)
{
    m_model->setRootPath(DeviceRoot::path(path));
}

void TreeViewSystemField::updateRootPath(const QString &path)
{
    setRootPath(path);
    m_tree->setRootIndex(m_model->index(DeviceRoot::path(path)));
}

void TreeViewSystemField::update()
{
    m_tree->update();
    // Away and back: the model reads the folder again.
    m_model->setRootPath(QString());
    m_model->setRootPath(m_rootPath);
    clearSelectedItems();
}

void TreeViewSystemField::getSelectedItems(QStringList &items) const
{
    QStringList checked;
    m_model->getCheckedItems(checked);
    // Appended to what the list already holds, so the caller clears it first if it wants the
    // checked paths alone.
    for (const QString &path : std::as_const(checked))
        items.append(DeviceRoot::devicePath(path));
}

void TreeViewSystemField::clearSelectedItems()
{
    m_model->resetCheckedItems();
    // The rows are painted on the viewport, so that is the widget to repaint for the cleared marks
    // to show.
    m_tree->viewport()->update();
}

QString TreeViewSystemField::rootPath() const
{
    return DeviceRoot::devicePath(m_rootPath);
}

void TreeViewSystemField::setPreviewEnabled(bool enabled)
{
    // Switching previews off hides the one on show; switching them on shows nothing until the next
    // click.
    m_previewEnabled = enabled;
    if (!enabled)
        hidePreview();
}

void TreeViewSystemField::setViewWidth(int width)
{
    m_tree->setMaximumWidth(width);
}

void TreeViewSystemField::hidePreview()
{
    m_inner->hide();
    m_preview->hide();
}

void TreeViewSystemField::positionView(QGridLayout *grid, int row, int column, int rowSpan, int columnSpan)
{
    m_label->hide();
    grid->addWidget(m_tree, row, column, rowSpan, columnSpan);
}

void TreeViewSystemField::positionPreview(QGridLayout *grid, int row, int column)
{
    // Both widgets share the cell and would overlap if shown together.
    grid->addWidget(m_inner, row, column);
    grid->addWidget(m_preview, row, column);
}

void TreeViewSystemField::AddToLayout(QGridLayout *grid, int row, int column)
{
    // Each field column takes three grid columns and two rows: for column 1 the label spans grid
    // columns 3 to 5, with the tree in 3, the list in 4 and the preview in 5 on the row below.
    grid->addWidget(m_label, row, 3 * column, 1, 3);
    grid->addWidget(m_tree, row + 1, 3 * column);
    grid->addWidget(m_inner, row + 1, 3 * column + 1);
    grid->addWidget(m_preview, row + 1, 3 * column + 2);
}

bool TreeViewSystemField::contains(QWidget *widget)
{
    return widget == m_tree;
}

bool TreeViewSystemField::setFocus()
{
    // The keypad works on the tree, so it takes the focus.
    m_tree->setFocus();
    // Without a current row the highlight would be nowhere; an empty tree has no first row and
    // simply takes the focus.
    if (!m_tree->currentIndex().isValid()) {
        const QModelIndex first = currentOrFirst();
        if (first.isValid())
            m_tree->setCurrentIndex(first);
    }
    return true;
}

// Check marks can name many paths, which one value could not carry, so value, setValue and
// RetrieveValue do nothing here.
QString TreeViewSystemField::value()
{
    return {};
}

void TreeViewSystemField::setValue(const QString &)
{
}

void TreeViewSystemField::setEnabled(bool enabled)
{
    DialogField::setEnabled(enabled);
}

void TreeViewSystemField::RetrieveValue()
{
}

void TreeViewSystemField::updatePreview(const QModelIndex &index)
{
    // Hidden before the tests below, so that clicking a folder or an unreadable file does not
    // leave the previous picture standing.
    hidePreview();
    if (!m_previewEnabled)
        return;
    const QString path = m_model->filePath(index);
    CPF_LOG(DEBUG, "TreeViewSystemField") << "Preview path = " << DeviceRoot::devicePath(path);
    if (!QFileInfo(path).isFile())
        return;
    const QString lower = path.toLower();
    QImage image;
    if (lower.contains(QLatin1String(".mp4"))) {
        // With MP4 previews off the image stays null and the label stays hidden.
        if (m_mp4PreviewEnabled)
            Preview::extractMp4Preview(path, image, true);
    } else if (lower.contains(QLatin1String(".avi"))) {
        Preview::extractAviPreview(path, image);
    } else {
        // Files of other names are tried as JPEG.
        Preview::loadJpegFile(path, image);
    }
    if (image.isNull())
        return;
    // Only the width is given; the height follows from the picture's proportions.
    m_preview->setPixmap(QPixmap::fromImage(image).scaledToWidth(m_scaledWidth, Qt::FastTransformation));
    m_preview->show();
}

QModelIndex TreeViewSystemField::currentOrFirst() const
{
    const QModelIndex current = m_tree->currentIndex();
    if (current.isValid())
        return current;
    return m_model->index(0, 0, m_tree->rootIndex());
}

bool TreeViewSystemField::handleKey(int key)
{
    const QModelIndex current = currentOrFirst();
    if (!current.isValid())
        return false;
    if (current != m_tree->currentIndex()) {
        // The first key only puts the highlight on the first row.
        m_tree->setCurrentIndex(current);
        // Select carries on and toggles the first row at once; other keys are used up by placing
        // the highlight.
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return true;
    }
    // The current index may lie in another column, while check marks and folding belong to the
    // first.
    const QModelIndex name = current.siblingAtColumn(0);
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // An entry in any state but Checked becomes Checked, so a partly checked one is completed
        // rather than cleared.
        const bool checked = m_model->data(name, Qt::CheckStateRole).toInt() == Qt::Checked;
        m_model->setData(name, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        return true;
    }
    case Qt::Key_Right:
        if (m_model->isDir(name) && !m_tree->isExpanded(name))
            m_tree->expand(name);
        // Used up even on a file or an open folder, so Right never leaves the tree.
        return true;
    case Qt::Key_Left:
        if (m_tree->isExpanded(name)) {
            m_tree->collapse(name);
        } else if (name.parent().isValid() && name.parent() != m_tree->rootIndex()) {
            // Rows directly below the tree's top stay put, since the folder above them is not
            // shown as a row.
            m_tree->setCurrentIndex(name.parent());
        }
        return true;
    // Past the first or the last row the key goes on to the dialog, which
    // moves to its field above or below: in a dialog of several fields the
    // tree is no dead end.
    case Qt::Key_Up: {
        const QModelIndex above = m_tree->indexAbove(name);
        if (!above.isValid())
            return false;
        m_tree->setCurrentIndex(above);
        return true;
    }
    case Qt::Key_Down: {
        const QModelIndex below = m_tree->indexBelow(name);
        if (!below.isValid())
            return false;
        m_tree->setCurrentIndex(below);
        return true;
    }
    default: return false;
    }
}

bool TreeViewSystemField::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees the events of the whole application and must let the others pass. It is
    // installed before m_tree exists: watched is never null, so the comparison fails then and
    // hasFocus is not called on a null pointer.
    if (event->type() != QEvent::KeyPress || watched != m_tree || !m_tree->hasFocus())
        return false;
    // True stops the event here, so the tree does not also act on the key in its own way.
    return handleKey(static_cast<QKeyEvent *>(event)->key());
}

void TreeViewSystemField::extractAVIPreview(const QString &path, QImage &image)
{
    // Takes a device path and resolves it, unlike updatePreview, whose path from the model is
    // already resolved.
    Preview::extractAviPreview(DeviceRoot::path(path), image);
}

void TreeViewSystemField::extractMP4Preview(const QString &path, QImage &image)
{
    // The tree logs what artwork it found; a clip without it leaves the
    // image null, which is all the caller looks at.
    Preview::extractMp4Preview(DeviceRoot::path(path), image, true);
}
