#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

namespace VeltrinDicom {
struct Association;
}

// The DICOM network client of the export: a verification request to check
// that a PACS answers, and store requests for DICOM files. Each operation
// opens its own association with a copy of the parameters taken at its start,
// so the parameters may be replaced from another thread meanwhile and
// separate servers may work in parallel. The network work is the DICOM
// module's (DicomModuleLoader), loaded by the first operation; without it
// every operation fails with the loader's error.
class PacsServer : public QObject
{
    Q_OBJECT

public:
    struct ConnectionParams {
        QString host = QStringLiteral("127.0.0.1");
        quint16 port = 104;
        QString callingAeTitle = QStringLiteral("VELTRIN");
        QString calledAeTitle = QStringLiteral("ANY-SCP");
        int dimseTimeout = 30; // seconds
        int acseTimeout = 30; // seconds
        int connectionTimeout = 10; // seconds
        int maxReceivePdu = 16384; // bytes
    };

    struct TransferResult {
        QString filePath;
        bool success = false;
        quint16 dimseStatus = 0;
        QString message;
    };

    PacsServer();
    explicit PacsServer(const ConnectionParams &params);

    ConnectionParams connectionParams() const;
    void setConnectionParams(PacsServer::ConnectionParams const &params);

    // Association plus echo request; true when the PACS answered and the
    // association was released cleanly.
    bool testEcho(QString *error) const;
    // All files over one association.
    bool uploadFiles(QStringList const &files, QVector<PacsServer::TransferResult> *results, QString *error) const;
    // One file over an association of its own.
    bool uploadFile(QString const &file, PacsServer::TransferResult *result, QString *error) const;

    void handleUploadProgress(int percent);

    // The status a store response may carry: success, a warning (the object
    // was stored, with a remark), or a failure.
    static bool isStoredStatus(quint16 status);
    static bool isWarningStatus(quint16 status);

    // Offered presentation syntaxes: for images and the rest, and for video.
    static const QStringList &generalTransferSyntaxes();
    static const QStringList &mpegTransferSyntaxes();
    static const QStringList &videoSopClasses();

Q_SIGNALS:
    void uploadProgress(int percent);

private:
    ConnectionParams snapshotParameters() const;
    static bool validateInputFiles(QStringList const &files, QString *error);
    static VeltrinDicom::Association association(const ConnectionParams &params);

    mutable QMutex m_mutex;
    ConnectionParams m_params;
};
