#pragma once

#include "DialogField.h"

#include <QDir>
#include <QHash>
#include <QImage>
#include <QModelIndex>
#include <QString>
#include <QStringList>
#include <QTimer>

class PreviewPane;
class QGridLayout;
class QLabel;
class QListWidget;
class QWidget;

// A flat folder list confined to a root folder, walked with the arrow and
// select keys: a second list shows what the highlighted folder holds and a
// pane shows the highlighted image's or clip's preview, whole, in the room
// the dialog leaves beside the lists. The preview is read only once the
// highlight has rested for 333 ms, so holding a direction key decodes
// nothing.
//
// Paths: the field is given and hands on device paths (currentFile,
// currentDir, dirChanged, StoreValue); it lists the folders they resolve to
// under the device root.
class FileSystemField : public DialogField
{
    Q_OBJECT

public:
    FileSystemField(QWidget *parent, Cfg_Settings::SettingId id, const QString &rootDir, const QString &startDir,
        const QStringList &nameFilters, bool checkable, const QString &rootLabel);
    ~FileSystemField() override;

    // Order of the listed entries; the owner may change it and then call
    // refreshView. Folders are not put first.
    QDir::SortFlags sortFlags = QDir::Name;

    // Moves the field to another root (internal storage, a USB drive),
    // starting at startDir when it lies inside.
    void setRootDir(const QString &rootDir, const QString &startDir, const QString &rootLabel);
    // Lists the current folder again: row 0 with resetToFirst, else the
    // entry last entered from this folder.
    void refreshView(bool resetToFirst);
    // To the parent folder; false at the root.
    bool cdUp();
    bool atRoot() const;
    QString currentDir() const;
    // The highlighted entry (with the inner list's entry when that has one),
    // or the current folder when nothing is highlighted.
    QString currentFile() const;
    int currentRow() const;
    void setCurrentRow(int row);
    int rowCount() const;
    // Highlights the entry named like path's last part.
    void setSelectedFile(const QString &path);
    void check(int row, bool on);
    // The entry's path when it is checked, else empty.
    QString checkedFileAt(int row) const;
    QString rootPath() const;

    // Previews of stored files (images are JPEG files themselves), for
    // device paths.
    static void extractAVIPreview(const QString &path, QImage &image);
    static bool extractMP4Preview(const QString &path, QImage &image);

    void AddToLayout(QGridLayout *grid, int row, int column) override;
    bool contains(QWidget *widget) override;
    bool setFocus() override;
    QString value() override;
    void setValue(const QString &value) override;
    void setEnabled(bool enabled) override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    QListWidget *folderList() const { return m_list; }
    QListWidget *innerList() const { return m_inner; }
    QLabel *previewLabel() const;
    QLabel *titleLabel() const { return m_label; }
    // Whether a preview waits for the highlight to rest (the timer runs).
    bool previewPending() const { return m_previewTimer.isActive(); }
    // How many times a file was opened for a preview so far.
    int previewReads() const { return m_previewReads; }

Q_SIGNALS:
    // The current folder (a device path) after every refresh.
    void dirChanged(QString dir);
    // An entry that is not a folder was activated.
    void doubleClicked();

public Q_SLOTS:
    void RetrieveValue() override;
    void StoreValue() override;
    virtual void populateListWidget(QListWidget *list, const QString &folder);
    void updatePreview();
    void viewClicked(const QModelIndex &index);
    void viewDoubleClicked(const QModelIndex &index);
    void previewDoubleClicked(const QModelIndex &index);
    bool checkMP4Preview(const QString &path);

private:
    bool cdInto(QDir &dir, const QString &name);
    void DescendInto(QDir &dir, const QString &path);
    void setLabel(const QString &path);
    void restartPreviewTimer();
    // Whether hostPath, with its links resolved, lies in the root or below.
    bool insideRoot(const QString &hostPath) const;
    // The current patient's folder under this root (a device path).
    QString patientFolder() const;
    // Whether the folder list's entry name is a folder one can enter: one
    // on disk, or one of the folders that need not exist yet.
    bool isFolderEntry(const QString &name) const;

    QDir m_dir;
    QString m_rootPath;
    QString m_startPath;
    QStringList m_nameFilters;
    QTimer m_previewTimer;
    bool m_checkable;
    QString m_rootLabel;
    QHash<QString, QString> m_lastEntered;
    int m_previewReads = 0;
    QLabel *m_label;
    QListWidget *m_list;
    QListWidget *m_inner;
    PreviewPane *m_preview;
};

// The same field with a check box on every entry of the folder list.
class MultiFileSelectionField : public FileSystemField
{
    Q_OBJECT

public:
    MultiFileSelectionField(QWidget *parent, Cfg_Settings::SettingId id, const QString &rootDir,
        const QString &startDir, const QStringList &nameFilters);
};
