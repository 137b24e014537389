#pragma once

// The interface of the DICOM module (libveltrin_dicom.so): every call the
// product makes into DCMTK, behind one entry point, so that DCMTK's libraries
// are mapped only when a DICOM export or a PACS transfer first needs them
// (DicomModuleLoader). The module holds no state of the product: it returns
// results and error texts and hands its diagnostic lines and progress to the
// caller's callbacks; logging stays on the product's side.

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace VeltrinDicom {

// Raised whenever this header changes in a way a built module would notice:
// a module answers only hosts of its own version.
inline constexpr int InterfaceVersion = 1;

// One association's peer, time-outs and what is offered: every image and
// storage class with generalSyntaxes, the video classes with mpegSyntaxes.
struct Association {
    QString host;
    quint16 port = 0;
    QString callingAeTitle;
    QString calledAeTitle;
    int dimseTimeout = 0; // seconds
    int acseTimeout = 0; // seconds
    int connectionTimeout = 0; // seconds
    int maxReceivePdu = 0; // bytes
    QStringList generalSyntaxes;
    QStringList mpegSyntaxes;
    QStringList videoSopClasses;
};

// One file of a store run. sent: a store request went out and the peer's
// answer (dimseStatus) or the network's failure (error) came back; not sent:
// the file failed before (error says why).
struct StoreOutcome {
    QString filePath;
    bool sent = false;
    quint16 dimseStatus = 0;
    QString error;
};

struct StoreRun {
    // False: no association (error says why) and no outcomes.
    bool associated = false;
    QString error;
    // One per file, in order.
    QVector<StoreOutcome> outcomes;
    // Set when the association could not be released cleanly after the files.
    QString releaseError;
};

// A diagnostic line, for the caller's log at debug level.
using LogLine = std::function<void(const QString &line)>;
// Sending progress of the file being stored, in whole percent below 100.
using Progress = std::function<void(int percent)>;

class Module
{
public:
    // Association plus echo request; true when the peer answered and the
    // association was released cleanly, else false with *error set.
    virtual bool echo(const Association &association, const LogLine &log, QString *error) = 0;
    // All files (cleaned absolute paths) over one association.
    virtual StoreRun store(
        const Association &association, const QStringList &files, const Progress &progress, const LogLine &log) = 0;
    // DCMTK's new UID under root; empty when none could be made.
    virtual QString generateUid(const char *root) = 0;

protected:
    ~Module() = default;
};

} // namespace VeltrinDicom

// The module's one exported symbol: its interface when interfaceVersion is
// the module's own, null otherwise (a module of another build).
using VeltrinDicomEntry = VeltrinDicom::Module *(*)(int interfaceVersion);
inline constexpr char VeltrinDicomEntryName[] = "veltrin_dicom_module";
