#pragma once

#include "ExportTransferType.h"
#include "MountedFolder.h"
#include "PacsServer.h"
#include "StickNameRecord.h"
#include "StickPlan.h"

#include <QAtomicInt>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

class ExportSink;
class UsbStick;

// One export run on a thread of its own: each file handed to the run's sink
// (ExportSinks.h), which copies it onto the USB stick or converts it into
// DICOM (onto the stick, or into a temporary folder from which it is stored
// on the PACS and removed). Reports through queued signals; stopped between
// files through an atomic flag. The files of a USB run take their names on
// the stick together when the run ends (ExportUSB): a run that fails before
// that changes no file there, a stopped one keeps the files it copied, and
// success is told only once all of them are on the stick.
//
// One run at a time in the process: a creator reserves the run with
// reserveRun() before it starts the thread; the worker gives it back when
// its run ends.
class TransferFiles : public QObject
{
    Q_OBJECT

public:
    TransferFiles(QStringList const &files, ExportTransfer::TransferType type, bool dicom,
        PacsServer::ConnectionParams const &params);

    // The stick's mount folder (device path) a USB run writes under. The
    // folder is looked at now, when the caller has found the stick there:
    // the run fails, before any of its files, once the folder is no longer
    // the one seen here (the stick pulled, another one mounted there).
    void setUsbFolder(const QString &folder);
    // The same for the stick a dialog chose: its mount folder held from now
    // on (a stick no longer there fails the run before any file).
    void setUsbStick(const UsbStick &stick);

    // The folder of a PACS run's temporary DICOM files (device path).
    static QString dicomTempDir();

    static bool reserveRun();
    static bool isRunActive();

    static int overallProgress(int total, int index, double fraction);
    static bool isVideo(const QString &path);
    static QString messageProgress(bool isVideo, const QString &fileName, int index, int total,
        const QString &videoText, const QString &imageText);
    // Where a PACS run builds the DICOM file of input: under outputRoot,
    // by the file's name.
    QString makeOutputPath(const QString &input, const QString &outputRoot) const;
    // The success message of a run that went through all its files (done),
    // with a line for the files of no DICOM form (their names): copied as
    // they are onto a stick, left out of a PACS upload and not counted.
    QString resultText(int done, const QStringList &withoutDicomForm) const;

public Q_SLOTS:
    void startTransferring();
    void stopTransfer();

Q_SIGNALS:
    void finished();
    void statusUpdate(ExportTransfer::Status status);
    void updateProgress(int percent, QString text);
    void cancelDialog();
    void successDialog(QString text);
    void updateFileProgress(int percent);

private:
    void sendError(ExportTransfer::Status status);
    // The path relative to the stick that each file of a USB run takes: the
    // folders of the internal storage, or of the stick a file was browsed
    // on as that stick's names record says they stand for the unit's
    // (levelsOnStick), repeated with blanks made "_", every name one FAT
    // holds as it is and no two entries of the unit on one name, in this
    // run or across runs (plan, read from the stick and its names record);
    // a DICOM run's names end in ".dcm". Empty for a file that is in
    // neither place. The status the run fails with before it writes
    // anything (a file that found no name, a file on the very stick the
    // run writes to), or Complete.
    ExportTransfer::Status planStickNames(StickPlan &plan, QStringList *names) const;
    // The levels of a file browsed on a stick (stickRelative, below its
    // mount folder mountFolder): each through the line the whole record of
    // this unit that speaks for it gives it (another unit's record names
    // none of this unit's entries) (the stick's own, or its backup's for a
    // file in the backup), where that line is of its kind and its name one
    // the rule gives the line's unit name; the product's own top folders
    // ("Patients", "Unassigned") as they are, whatever the record says.
    // From the first level nothing explains, nobody can say whose the
    // entries are: each is an entry of its own, of no unit path, which the
    // run gives a new name and no record line.
    void levelsOnStick(const QString &mountFolder, const QString &stickRelative, QList<StickPlan::Level> *folders,
        StickPlan::Level *file) const;
    // The names record (text) put in place on the stick now, before the run
    // makes any name it explains: 0, or the errno of the failure (EISDIR: a
    // folder stands at its name), logged. *inPlace: whether the stick holds
    // it, also after a failure.
    int putNameRecord(ExportSink &sink, const QByteArray &text, bool *inPlace) const;
    // The status of a failure of the stick: whether it can still be written.
    ExportTransfer::Status stickFailure() const;
    // Makes the folders of relative (a file's path on the stick) that the
    // plan chose as new, one level at a time; false, logged, when one
    // cannot be made or something of the stick answers to its name by now.
    bool makeFolders(const StickPlan &plan, const QString &relative, QSet<QString> &made) const;
    // The names record of recordFolder (StickRecords) on the stick mounted
    // at mountFolder (a device path below "/media/"), read once per run.
    const StickNameRecord &sourceRecord(const QString &mountFolder, const QString &recordFolder) const;
    void endRun();
    bool mayGoOn() const;

    QStringList m_files;
    ExportTransfer::TransferType m_type;
    bool m_dicom;
    PacsServer::ConnectionParams m_params;
    mutable QAtomicInt m_running{0};
    // A stop asked before the thread runs must hold: kept apart from
    // m_running, which the run sets when it starts.
    mutable QAtomicInt m_stopRequested{0};
    QString m_usbFolder;
    MountedFolder m_stick;
    mutable QHash<QString, StickNameRecord> m_sourceRecords;
    // This unit's serial number, read when a USB run starts: the records it
    // trusts (a source stick's too) are the ones of this unit alone.
    QString m_unit;
};
