#pragma once

#include "ExportTransferType.h"
#include "MountedFolder.h"
#include "PacsServer.h"
#include "StagedFiles.h"

#include <QString>
#include <QStringList>

#include <cerrno>

#include <memory>

class TransferFiles;

// Where the files of an export run go. The run hands each file to its sink
// (put), ends the run there (finish) or undoes the sink's part of a failed
// run (discard); the sink tells the run's status and progress through the
// worker's signals. One sink per target: the plain copy onto the stick,
// DICOM files onto the stick, DICOM objects stored on a PACS.
class ExportSink
{
public:
    // One file of the run: its cleaned path (device path), its place under
    // the run's output root, and where it stands in the run.
    struct Item {
        QString path;
        QString output;
        int index = 0;
        int total = 0;
        // Onto a stick: whether output is a new name there, which the run's
        // end must never put in place over anything.
        StagedFiles::Existing existing = StagedFiles::Existing::Replaced;
    };

    virtual ~ExportSink();

    // Complete, or the status the run fails with.
    virtual ExportTransfer::Status put(const Item &item) = 0;
    virtual ExportTransfer::Status finish() { return ExportTransfer::Complete; }
    virtual void discard() { }
    // A small file of the run's own at relative below the stick (the names
    // record), put in place now and on the medium when this returns (see
    // ExportUSB::replaceNow). 0, or the errno of the failure (ENODEV for a
    // sink that writes onto no stick). *inPlace: whether relative holds the
    // new content, also after a failure.
    virtual int replaceNow(const QString &relative, const QByteArray &content, bool *inPlace)
    {
        Q_UNUSED(relative)
        Q_UNUSED(content)
        *inPlace = false;
        return ENODEV;
    }
    // The paths below the stick of the files that took their final names
    // there (once finish() has run).
    virtual QStringList placed() const { return {}; }
    // The names of the run's files that have no DICOM form (a workflow's
    // CSV results, a bitmap), in the run's order: a DICOM run onto a stick
    // copies them as they are, a PACS run leaves them out. Empty for a run
    // that copies every file as it is.
    virtual QStringList withoutDicomForm() const { return {}; }

    // The sink of a run: onto the stick at stick (a USB run), or to the PACS
    // of params; worker reports for it.
    static std::unique_ptr<ExportSink> make(TransferFiles &worker, ExportTransfer::TransferType type, bool dicom,
        const MountedFolder &stick, const PacsServer::ConnectionParams &params);
};
