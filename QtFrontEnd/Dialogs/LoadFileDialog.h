#pragma once

#include "Qdm_Types.h"
#include "SignalSoftKey.h"
#include "SmartDialog.h"

#include <QPointer>
#include <QStringList>

class EnumField;
class FileSystemField;

// The review browser: lists the stored images and clips of the internal
// storage or of a USB drive, and loads the chosen one at its screen
// location after checking that this model can show it. From here files are
// also deleted, renamed, exported and reported, and the patient search opens.
// Live scanning is frozen while the browser is open.
class LoadFileDialog : public SmartDialog
{
    Q_OBJECT

public:
    explicit LoadFileDialog(Qdm_ScreenLocation_t location);
    ~LoadFileDialog() override;

    bool Install(int index, bool leaveFullscreen) override;
    using SmartDialog::Install;
    void setFocus() override;

    // Points the file field at another root (after a patient search).
    bool setDirDuringSearch(QString &root, QString &start, QString &label);

    Qdm_ScreenLocation_t location() const { return m_location; }
    FileSystemField *fileField() const { return m_fileField; }
    EnumField *locationField() const { return m_locationField; }

    // Kept for the process: the next browser opens where this one left.
    static QString s_lastDrive;
    static QString s_lastLoadLocation;
    static QString s_lastFile;

    // A review goes with its exam, unless the review search over it is
    // the road by which the exam changed: that search points the browser at
    // the patient it picked.
    Closing closesWithExam() const override;

public Q_SLOTS:
    void dirChanged(QString dir);
    void load();
    void UsbDrivesChanged();
    void loadLocationChanged(QString location);
    void sortRadioButtonChanged(QString text);
    void deleteFiles();
    void search();
    void upDir();
    void report(int index);
    void exportFiles();
    void askDelete(int index);
    void rename(int index);

private:
    // Removes path (a device path), a folder with everything in it, when it
    // still lies strictly inside root; then lists the folder again.
    void deleteEntry(const QString &path, const QString &root);
    // Whether path names a file this browser can load (by its extension).
    bool hasKnownExtension(const QString &path) const;
    // The metadata check of an image or clip; false with reason set when
    // the file must not be shown on this model.
    bool compatible(const QString &path, char kind, QString *reason);

    EnumField *m_locationField = nullptr;
    EnumField *m_pacsField = nullptr;
    EnumField *m_sortField = nullptr;
    FileSystemField *m_fileField = nullptr;
    Qdm_ScreenLocation_t m_location;
    bool m_wasFrozen = false;
    QStringList m_knownExtensions;
    QStringList m_clipExtensions;
    QStringList m_imageExtensions;
    QStringList m_noMetadataExtensions;

    friend class LFKey_Rename;
};

// Up Dir: enabled below the storage location's root.
class LFKey_UpDir : public SignalSoftKey
{
    Q_OBJECT

public:
    LFKey_UpDir(const QString &name, LoadFileDialog *dialog, const char *slot);
    bool isEnabled() const override;

private:
    QPointer<LoadFileDialog> m_dialog;
};

// Report: enabled while a patient is current.
class LFKey_Report : public SignalSoftKey
{
    Q_OBJECT

public:
    LFKey_Report(const QString &name, LoadFileDialog *dialog, const char *slot);
    bool isEnabled() const override;
};

// Rename: enabled on a folder or a file of a kind the browser knows.
class LFKey_Rename : public SignalSoftKey
{
    Q_OBJECT

public:
    LFKey_Rename(const QString &name, LoadFileDialog *dialog, const char *slot);
    bool isEnabled() const override;

private:
    QPointer<LoadFileDialog> m_dialog;
};

// Logs why path cannot be loaded and shows it under "Failed to load".
void reportErrorHelper(const QString &path, const QString &reason, const int &line);
