#pragma once

#include "DialogField.h"

#include <QDir>
#include <QImage>
#include <QModelIndex>
#include <QString>
#include <QStringList>

class CheckableFileSystemModel;
class QGridLayout;
class QLabel;
class QListWidget;
class QTreeView;
class QWidget;

// A folder shown as a tree whose entries carry check marks, for choosing
// stored files and folders to move. It can show the clicked file's preview;
// the moving dialogs switch that off.
//
// Paths: the field is given and hands on device paths (root, checked items);
// it shows the folders they resolve to under the device root.
//
// Keys (the keypad has no space bar): Select checks or unchecks the current
// entry, Right unfolds a folder, Left folds it (or goes to the folder above),
// Up and Down move through the rows.
class TreeViewSystemField : public DialogField
{
    Q_OBJECT

public:
    TreeViewSystemField(QWidget *parent, Cfg_Settings::SettingId id, const QString &rootDir,
        const QStringList &nameFilters, const QString &rootLabel);
    ~TreeViewSystemField() override;

    // The folder the model loads and watches.
    void setRootPath(const QString &path);
    // Appends the checked paths, in path order.
    void getSelectedItems(QStringList &items) const;
    void clearSelectedItems();

    void setPreviewEnabled(bool enabled);
    void setMp4PreviewEnabled(bool enabled) { m_mp4PreviewEnabled = enabled; }
    void setScaledWidth(int width) { m_scaledWidth = width; }
    void setViewWidth(int width);
    // The tree alone at a place of the owner's choice (the label hidden).
    void positionView(QGridLayout *grid, int row, int column, int rowSpan, int columnSpan);
    // The preview's two widgets into one cell.
    void positionPreview(QGridLayout *grid, int row, int column);

    void AddToLayout(QGridLayout *grid, int row, int column) override;
    bool contains(QWidget *widget) override;
    bool setFocus() override;
    QString value() override;
    void setValue(const QString &value) override;
    void setEnabled(bool enabled) override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // The keypad's keys on the tree; true when the key was used.
    bool handleKey(int key);

    // Previews of stored files, for device paths; the caller tests the image
    // with isNull.
    static void extractAVIPreview(const QString &path, QImage &image);
    static void extractMP4Preview(const QString &path, QImage &image);

    QTreeView *treeView() const { return m_tree; }
    CheckableFileSystemModel *model() const { return m_model; }
    QListWidget *innerList() const { return m_inner; }
    QLabel *previewLabel() const { return m_preview; }
    QString rootPath() const;
    bool previewEnabled() const { return m_previewEnabled; }
    bool mp4PreviewEnabled() const { return m_mp4PreviewEnabled; }
    int scaledWidth() const { return m_scaledWidth; }

public Q_SLOTS:
    void updatePreview(const QModelIndex &index);
    void RetrieveValue() override;
    // Reads the folder again and clears every check mark.
    void update();
    // The folder the model loads, shown as the tree's top.
    void updateRootPath(const QString &path);

private:
    void hidePreview();
    QModelIndex currentOrFirst() const;

    QDir m_rootDir;
    QString m_rootPath;
    QStringList m_nameFilters;
    QString m_rootLabel;
    bool m_previewEnabled = true;
    bool m_mp4PreviewEnabled = true;
    int m_scaledWidth = 0;
    QLabel *m_label = nullptr;
    QTreeView *m_tree = nullptr;
    CheckableFileSystemModel *m_model = nullptr;
    QListWidget *m_inner = nullptr;
    QLabel *m_preview = nullptr;
};
