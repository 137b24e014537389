#pragma once

#include "SignalSoftKey.h"
#include "SmartDialog.h"

#include <QDir>
#include <QtGlobal>

class LineEditField;
class ButtonField;
class SoftKeyBar;

// The dialog that names a new image or clip and hands its path to the control
// manager, which writes it with the image's metadata while a progress dialog
// waits. It proposes a date-time name, saves under an annotation's text on
// request, asks before overwriting, and records the traced areas for the
// calculations. With quick store on it saves at once without showing itself.
// Its statics are the stored-file layout and the disk-usage rule.
class SaveFileDialog : public SmartDialog
{
    Q_OBJECT

public:
    enum SaveFileType { SAVE_VIDEO = 0, SAVE_IMAGE = 1 };

    explicit SaveFileDialog(SaveFileDialog::SaveFileType type);

    SaveFileDialog::SaveFileType type() const { return m_type; }
    LineEditField *nameField() const { return m_name; }
    int currentAnnotationRow() const { return m_annotationRow; }

    bool keyPress(int key, int step) override;
    // Shows the dialog, or in quick-store mode saves at once and answers 1.
    bool Install(int index, bool leaveFullscreen) override;

    // No recording starts while a file waits to be saved.
    bool blocksRecording(bool) const override { return true; }
    // The picture it was opened for (captured as the dialog showed) or the
    // clip just recorded is the exam's: it goes with the exam, rather than
    // being saved as the next patient's (a tag read meanwhile).
    Closing closesWithExam() const override { return Closing::Closes; }
    QString droppedWork() const override;

    // The extension a new file of type gets now, by IMAGE_FORMAT or
    // VIDEO_FORMAT.
    static QString extension(SaveFileDialog::SaveFileType type);
    // The proposed name of a file made at moment: 2024Mar05-14.03.07.
    static QString proposedName(const QDateTime &moment);

    // The stored-file layout (device paths).
    static QString rootDir();
    static QString patientDir(const QString &base, bool saveFolder);
    static QString saveDir(const QString &base, bool saveFolder);
    // Set once a save was handed to the control manager; never cleared.
    static bool &s_everSavedAFile;

    // The used share (0 to 100) of the internal store; with warn, a newly
    // reached warning level is shown. A store that is not mounted or cannot
    // be asked shows the internal-memory error and counts as full.
    static int checkFileSystemSize(QString path, bool warn);
    // Bytes that may still be written above the reserve; 0 when none, or
    // when the file system cannot be asked.
    static quint64 checkFileSystemAvailableSpace(QString path);

public Q_SLOTS:
    void save();
    void save(bool overwrite);
    // Saves under name (an annotation's text); the index is not used.
    void save(int index, QString name);
    void decodeOverwriteResponse(int answer);
    void nextAnnotate();

private:
    // Keys and fields are shown (not quick store).
    static bool showsItself();
    // Refuses a name that is no plain file name, with its message.
    static bool acceptableName(const QString &name);
    void refused();

    SaveFileType m_type;
    LineEditField *m_name = nullptr;
    ButtonField *m_button = nullptr;
    int m_annotationRow = -1;
    SoftKey *m_saveKey = nullptr;
    SoftKey *m_annotateKey = nullptr;
    int m_saveSlot = -1;
    int m_annotateSlot = -1;
    int m_openIndex = -1;
    bool m_installed = false;
};

// An annotation key of the save dialog: labelled with its annotation's text,
// disabled while that text is empty; a press saves under the text.
class SDAnnoKey : public SignalSoftKey
{
    Q_OBJECT

public:
    SDAnnoKey(int index, SoftKeyBar *bar);
    ~SDAnnoKey() override;

    // Shows annotation index (0 to 29) instead.
    void updateName(int index);
    int annotationIndex() const { return m_index; }

private:
    int m_index = 0;
};
