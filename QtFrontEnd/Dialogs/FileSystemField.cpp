#include "FileSystemField.h"

#include "Ctl_MgrIf.h"
#include "DeviceRoot.h"
#include "FittedItemDelegate.h"
#include "PreviewReaders.h"
#include "Settings.h"
#include "StoredFiles.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QStyle>

namespace {

// The script tests live in the control manager, not on disk: this folder is
// listed from its answer and entered although it does not exist.
const QString kLuaFolder = QStringLiteral("/usr/local/veltrin/lua");
const QString kLuaTestsFolder = QStringLiteral("/usr/local/veltrin/lua/Lua Tests");

constexpr int kPreviewDelayMs = 333;
constexpr int kFolderListWidth = 300;

// Folders a file system keeps for itself; they mean nothing to the user.
bool isSystemFolder(const QString &name)
{
    return name == QLatin1String("lost+found") || name == QLatin1String("System Volume Information");
}

// One folder and one file picture for the whole run. The style makes a new
// picture at each call, and Qt's pixmap cache files every scaled copy of an
// icon under a name made from that picture's identity: a name it never gives
// up again, not even when the copy itself is dropped (about 170 bytes each).
// A listing of its own pictures each time a list was filled grew the memory
// for good.
QHash<int, QIcon> *s_icons = nullptr;

void dropIcons()
{
    delete s_icons;
    s_icons = nullptr;
}

QIcon standardIcon(QStyle::StandardPixmap which)
{
    if (!s_icons) {
        s_icons = new QHash<int, QIcon>;
        // Pictures go before the application does.
        qAddPostRoutine(dropIcons);
    }
    auto found = s_icons->constFind(which);
    if (found == s_icons->constEnd())
        found = s_icons->insert(which, QApplication::style()->standardIcon(which));
    return *found;
}

QIcon folderIcon()
{
    return standardIcon(QStyle::SP_DirOpenIcon);
}

QIcon fileIcon()
{
    return standardIcon(QStyle::SP_FileIcon);
}

// Where path really lies: its longest existing part with every symbolic link
// resolved, and the missing rest (a folder that is not made yet) as written.
QString resolvedPath(const QString &path)
{
    const QString clean = QDir::cleanPath(path);
    QString probe = clean;
    QString rest;
    while (!probe.isEmpty()) {
        const QString canonical = QFileInfo(probe).canonicalFilePath();
        if (!canonical.isEmpty())
            return canonical + rest;
        const int slash = probe.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            break;
        rest.prepend(probe.mid(slash));
        probe.truncate(slash);
    }
    return clean;
}

QString devicePathOf(const QString &hostPath)
{
    return DeviceRoot::devicePath(QDir::cleanPath(hostPath));
}

} // namespace

// The preview pane: the picture as large as the pane's frame allows, at the
// picture's proportions. The frame is the room the dialog's rows leave beside
// the lists; the picture never sizes it, so a large one cannot push the pane
// past the window and off the screen.
class PreviewPane : public QLabel
{
public:
    explicit PreviewPane(QWidget *parent) : QLabel(parent)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    void showPicture(const QImage &picture)
    {
        m_picture = picture;
        fit();
    }
    void showText(const QString &text)
    {
        m_picture = QImage();
        setText(text);
    }

    QSize sizeHint() const override { return QSize(); }
    QSize minimumSizeHint() const override { return QSize(); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        fit();
    }

private:
    void fit()
    {
        const QSize room = contentsRect().size();
        if (m_picture.isNull() || room.isEmpty())
            return;
        setPixmap(QPixmap::fromImage(m_picture.scaled(room, Qt::KeepAspectRatio, Qt::FastTransformation)));
    }

    QImage m_picture;
};

FileSystemField::FileSystemField(QWidget *parent, Cfg_Settings::SettingId id, const QString &rootDir,
    const QString &startDir, const QStringList &nameFilters, bool checkable, const QString &rootLabel)
    : DialogField(id, QStringLiteral("dir")),
      m_dir(DeviceRoot::path(rootDir)),
      m_nameFilters(nameFilters),
      m_checkable(checkable),
      m_rootLabel(rootLabel),
      m_label(nullptr),
      m_list(nullptr),
      m_inner(nullptr),
      m_preview(nullptr)
{
    // Installed after the soft-key bar's filter, so it sees the keys first.
    qApp->installEventFilter(this);

    m_label = new QLabel(parent);
    addQLabel(m_label, 0);
    m_list = new QListWidget(parent);
    m_inner = new QListWidget(parent);
    m_preview = new PreviewPane(parent);
    // Ten thousand stored files must list at once: every row has the same
    // height, so the view need not measure each.
    m_list->setUniformItemSizes(true);
    m_inner->setUniformItemSizes(true);
    // The lists keep their widths; a name wider than its list shows a
    // shortened text that tells it from the other entries of its list, never
    // a text cut at the list's edge over a scroll bar the keypad cannot move.
    for (QListWidget *list : {m_list, m_inner}) {
        list->setItemDelegate(new FittedItemDelegate(list, true));
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    m_inner->hide();
    m_preview->hide();

    m_rootPath = m_dir.absolutePath();
    DescendInto(m_dir, startDir);
    m_startPath = m_dir.absolutePath();
    setLabel(m_startPath);

    m_dir.setNameFilters(m_nameFilters);
    m_dir.setFilter(QDir::Files | QDir::AllDirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);

    m_list->setMinimumWidth(kFolderListWidth);
    m_list->setMaximumWidth(kFolderListWidth);

    connect(m_list, &QListWidget::clicked, this, &FileSystemField::viewClicked);
    connect(m_list, &QListWidget::doubleClicked, this, &FileSystemField::viewDoubleClicked);
    connect(m_inner, &QListWidget::doubleClicked, this, &FileSystemField::previewDoubleClicked);
    m_previewTimer.setSingleShot(true);
    connect(&m_previewTimer, &QTimer::timeout, this, &FileSystemField::updatePreview);
    m_previewTimer.start(kPreviewDelayMs);

    refreshView(false);
    updatePreview();
}

FileSystemField::~FileSystemField()
{
    qApp->removeEventFilter(this);
}

void FileSystemField::setRootDir(const QString &rootDir, const QString &startDir, const QString &rootLabel)
{
    m_rootLabel = rootLabel;
    m_dir = QDir(DeviceRoot::path(rootDir));
    m_dir.setNameFilters(m_nameFilters);
    m_dir.setFilter(QDir::Files | QDir::AllDirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    m_rootPath = m_dir.absolutePath();
    DescendInto(m_dir, startDir);
    m_startPath = m_dir.absolutePath();
    setLabel(m_startPath);
    refreshView(false);
    updatePreview();
}

void FileSystemField::refreshView(bool resetToFirst)
{
    const QString here = m_dir.absolutePath();
    setLabel(here);
    m_preview->hide();
    m_inner->clear();
    m_inner->hide();

    populateListWidget(m_list, devicePathOf(here));

    int row = 0;
    if (!resetToFirst) {
        const auto remembered = m_lastEntered.constFind(here);
        if (remembered != m_lastEntered.constEnd()) {
            const QList<QListWidgetItem *> found = m_list->findItems(*remembered, Qt::MatchExactly);
            if (!found.isEmpty())
                row = m_list->row(found.first());
        }
    }
    m_list->setCurrentRow(row);

    Q_EMIT dirChanged(devicePathOf(here));
}

bool FileSystemField::cdUp()
{
    if (atRoot())
        return false;
    QDir up = m_dir;
    if (!up.cdUp())
        return false;
    m_dir = up;
    refreshView(false);
    return true;
}

bool FileSystemField::atRoot() const
{
    return QString::compare(m_dir.absolutePath(), m_rootPath, Qt::CaseSensitive) <= 0;
}

QString FileSystemField::currentDir() const
{
    return devicePathOf(m_dir.absolutePath());
}

QString FileSystemField::currentFile() const
{
    const QListWidgetItem *entry = m_list->currentItem();
    if (!entry)
        return currentDir();
    const QString path = devicePathOf(m_dir.absoluteFilePath(entry->text()));
    const QListWidgetItem *inner = m_inner->currentItem();
    if (m_inner->isHidden() || !inner)
        return path;
    return path + QLatin1Char('/') + inner->text();
}

int FileSystemField::currentRow() const
{
    if (!m_inner->isHidden() && m_inner->hasFocus())
        return m_inner->currentItem() ? m_inner->currentRow() : 0;
    return m_list->currentRow();
}

void FileSystemField::setCurrentRow(int row)
{
    if (row < 0)
        return;
    if (m_inner->isHidden() || !m_inner->hasFocus()) {
        if (row < rowCount())
            m_list->setCurrentRow(row);
    } else if (m_inner->currentItem() && row < m_inner->count()) {
        m_inner->setCurrentRow(row);
    }
}

int FileSystemField::rowCount() const
{
    return m_list->count();
}

void FileSystemField::setSelectedFile(const QString &path)
{
    if (path.isEmpty())
        return;
    const QList<QListWidgetItem *> found = m_list->findItems(QFileInfo(path).fileName(), Qt::MatchExactly);
    if (!found.isEmpty())
        m_list->setCurrentItem(found.first());
}

void FileSystemField::check(int row, bool on)
{
    if (QListWidgetItem *entry = m_list->item(row))
        entry->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

QString FileSystemField::checkedFileAt(int row) const
{
    const QListWidgetItem *entry = m_list->item(row);
    if (!entry || entry->checkState() != Qt::Checked)
        return QString();
    return devicePathOf(m_dir.absoluteFilePath(entry->text()));
}

QString FileSystemField::rootPath() const
{
    return devicePathOf(m_rootPath);
}

void FileSystemField::extractAVIPreview(const QString &path, QImage &image)
{
    Preview::extractAviPreview(DeviceRoot::path(path), image);
}

bool FileSystemField::extractMP4Preview(const QString &path, QImage &image)
{
    return Preview::extractMp4Preview(DeviceRoot::path(path), image);
}

QLabel *FileSystemField::previewLabel() const
{
    return m_preview;
}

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
    if (!m_list->isEnabled())
        return false;
    m_list->setFocus();
    if (!m_list->currentItem())
        refreshView(false);
    return true;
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
    if (event->type() != QEvent::KeyPress || watched != m_list || !m_list->hasFocus())
        return false;

    const int row = m_list->currentRow();
    QListWidgetItem *entry = m_list->currentItem();
    const QString text = entry ? entry->text() : QString();
    bool consumed = false;

    switch (static_cast<QKeyEvent *>(event)->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Right: {
        QDir into = m_dir;
        if (!text.isEmpty() && cdInto(into, text)) {
            m_dir = into;
            refreshView(false);
        } else {
            // The owner may close its dialog on an activated file, deleting
            // the field with it.
            const QPointer<FileSystemField> alive(this);
            Q_EMIT doubleClicked();
            if (!alive)
                return true;
            entry = m_list->currentItem();
            if (m_checkable && entry)
                entry->setCheckState(entry->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        }
        consumed = true;
        break;
    }
    case Qt::Key_Left: consumed = cdUp(); break;
    case Qt::Key_Up:
        if (row > 0) {
            m_list->setCurrentRow(row - 1);
            consumed = true;
        }
        break;
    case Qt::Key_Down:
        if (row < rowCount() - 1) {
            m_list->setCurrentRow(row + 1);
            consumed = true;
        }
        break;
    default: break;
    }

    if (consumed)
        restartPreviewTimer();
    return consumed;
}

void FileSystemField::RetrieveValue()
{
}

void FileSystemField::StoreValue()
{
    if (settingId() == Cfg_Settings::INVALID)
        return;
    Settings::setValue(settingId(), QVariant(currentDir()), Ctl_MsgPayload::APPLY_NORMAL);
}

void FileSystemField::populateListWidget(QListWidget *list, const QString &folder)
{
    QDir dir(DeviceRoot::path(folder));
    const QFileInfoList entries = dir.entryInfoList(
        m_nameFilters, QDir::Files | QDir::AllDirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, sortFlags);

    list->clear();
    const bool checkBoxes = m_checkable && list == m_list;
    const QIcon folderPicture = folderIcon();
    const QIcon filePicture = fileIcon();
    const auto add = [&](const QString &name, const QIcon &icon, int at) {
        auto *entry = new QListWidgetItem(icon, name);
        if (checkBoxes) {
            entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
            entry->setCheckState(Qt::Unchecked);
        }
        if (at < 0)
            list->addItem(entry);
        else
            list->insertItem(at, entry);
    };

    QSet<QString> names;
    if (folder == kLuaFolder) {
        add(QStringLiteral("Lua Tests"), folderPicture, -1);
        names.insert(QStringLiteral("Lua Tests"));
    } else if (folder == kLuaTestsFolder) {
        const QString tests = Ctl_MgrIf::Instance()->getLuaTests();
        if (!tests.isEmpty()) {
            add(QStringLiteral("Turn Test Mode Off"), filePicture, -1);
            names.insert(QStringLiteral("Turn Test Mode Off"));
            for (const QString &test : tests.split(QLatin1Char(','))) {
                add(test, filePicture, -1);
                names.insert(test);
            }
        }
    }

    for (const QFileInfo &info : entries) {
        const QString name = info.fileName();
        if (isSystemFolder(name))
            continue;
        add(name, info.isDir() ? folderPicture : filePicture, -1);
        names.insert(name);
    }

    // The current patient's folder is offered first in its parent even
    // before it exists, so the first file of a new patient has somewhere to
    // be looked for.
    QString patient = QDir(StoredFiles::patientDir(QString(), true)).absolutePath();
    if (patient.startsWith(folder)) {
        patient.remove(folder + QLatin1Char('/'));
        if (!patient.isEmpty() && !patient.contains(QLatin1Char('/')) && !names.contains(patient))
            add(patient, folderPicture, 0);
    }
}

void FileSystemField::updatePreview()
{
    const QListWidgetItem *entry = m_list->currentItem();
    const QString target = entry ? m_dir.absoluteFilePath(entry->text()) : m_dir.absolutePath();
    const QString device = devicePathOf(target);
    m_preview->hide();
    m_inner->hide();

    const QFileInfo info(target);
    if (device != kLuaTestsFolder && info.isFile()) {
        QImage image;
        bool mp4Read = false;
        const QString lower = target.toLower();
        // "contains", not "ends with": a clip's folder decides as well.
        const bool mp4 = lower.contains(QLatin1String(".mp4"));
        ++m_previewReads;
        if (lower.contains(QLatin1String(".avi")))
            extractAVIPreview(device, image);
        else if (mp4)
            mp4Read = extractMP4Preview(device, image);
        else
            Preview::loadJpegFile(target, image);

        if (mp4) {
            if (mp4Read)
                m_preview->showPicture(image);
            else
                m_preview->showText(QStringLiteral("Invalid or Corrupted MP4"));
            m_preview->show();
        } else if (!image.isNull()) {
            m_preview->showPicture(image);
            m_preview->show();
        }
    } else if (device == kLuaTestsFolder || info.isDir()) {
        populateListWidget(m_inner, device);
        m_inner->show();
    }
}

void FileSystemField::viewClicked(const QModelIndex &)
{
    restartPreviewTimer();
}

void FileSystemField::viewDoubleClicked(const QModelIndex &)
{
    const QListWidgetItem *entry = m_list->currentItem();
    if (!entry)
        return;
    if (!isFolderEntry(entry->text())) {
        Q_EMIT doubleClicked();
        return;
    }
    if (cdInto(m_dir, entry->text())) {
        refreshView(false);
        restartPreviewTimer();
    }
}

void FileSystemField::previewDoubleClicked(const QModelIndex &)
{
    const QListWidgetItem *inner = m_inner->currentItem();
    const QString remembered = inner ? inner->text() : QString();
    const QListWidgetItem *entry = m_list->currentItem();
    if (!entry || !isFolderEntry(entry->text()))
        return;
    if (!cdInto(m_dir, entry->text()))
        return;
    refreshView(false);
    if (!remembered.isEmpty()) {
        const QList<QListWidgetItem *> found = m_list->findItems(remembered, Qt::MatchExactly);
        if (!found.isEmpty())
            m_list->setCurrentItem(found.first());
    }
    restartPreviewTimer();
}

bool FileSystemField::checkMP4Preview(const QString &path)
{
    return Preview::checkMp4Preview(DeviceRoot::path(path));
}

bool FileSystemField::cdInto(QDir &dir, const QString &name)
{
    const QString from = dir.absolutePath();
    m_lastEntered.insert(from, name);

    QDir into = dir;
    if (into.cd(name)) {
        // A folder reached through a link, or a name with "..", must not
        // lead the user out of the root.
        if (!insideRoot(into.absolutePath()))
            return false;
        dir = into;
        return true;
    }
    const QString device = devicePathOf(from + QLatin1Char('/') + name);
    if (device == kLuaTestsFolder || device == patientFolder()) {
        if (!insideRoot(DeviceRoot::path(device)))
            return false;
        dir.setPath(DeviceRoot::path(device));
        return true;
    }
    return false;
}

void FileSystemField::DescendInto(QDir &dir, const QString &path)
{
    const QString absolute = dir.absolutePath();
    QString rest = DeviceRoot::path(path);
    if (rest.startsWith(absolute))
        rest.remove(absolute);
    else if (rest.startsWith(dir.path()))
        rest.remove(dir.path());
    rest.remove(QRegularExpression(QStringLiteral("^/*")));
    if (rest.isEmpty())
        return;

    // A start folder from a stored setting or a patient's name may carry
    // ".." or a link out of the root: then the field starts at the root.
    if (!insideRoot(absolute + QLatin1Char('/') + rest)) {
        dir.setPath(m_rootPath);
        return;
    }

    if (cdInto(dir, rest))
        return;
    for (const QString &part : rest.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (!cdInto(dir, part))
            break;
    }
}

void FileSystemField::setLabel(const QString &path)
{
    QString text = path;
    if (text.contains(m_rootPath)) {
        text.remove(m_rootPath);
        if (!m_rootLabel.isEmpty())
            text.prepend(m_rootLabel);
    } else {
        text = devicePathOf(text);
    }
    if (text.startsWith(QLatin1Char('/')))
        text.remove(0, 1);
    text.replace(QLatin1Char('/'), QStringLiteral(" \u2192 "));
    m_label->setText(text);
}

void FileSystemField::restartPreviewTimer()
{
    m_previewTimer.start(kPreviewDelayMs);
}

bool FileSystemField::insideRoot(const QString &hostPath) const
{
    const QString root = resolvedPath(m_rootPath);
    const QString path = resolvedPath(hostPath);
    if (path == root)
        return true;
    return path.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

QString FileSystemField::patientFolder() const
{
    // Activating a file or a script must not leave "Unassigned" or
    // "Patients" folders on a USB drive or among the scripts: the folder is
    // only named here.
    return QDir::cleanPath(StoredFiles::patientFolderPath(devicePathOf(m_rootPath), true));
}

bool FileSystemField::isFolderEntry(const QString &name) const
{
    const QString host = m_dir.absoluteFilePath(name);
    if (QFileInfo(host).isDir())
        return true;
    const QString device = devicePathOf(host);
    return device == kLuaTestsFolder || device == patientFolder();
}

MultiFileSelectionField::MultiFileSelectionField(QWidget *parent, Cfg_Settings::SettingId id, const QString &rootDir,
    const QString &startDir, const QStringList &nameFilters)
    : FileSystemField(parent, id, rootDir, startDir, nameFilters, true, QString())
{
}
