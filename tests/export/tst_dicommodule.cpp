// The DICOM module (every call into DCMTK) is loaded on first use, not with
// the program; without a usable module every DICOM operation fails with a
// clear error and writes nothing. The slots run in order on one process: the
// module, once loaded, stays.

#include "ExportFixtures.h"
#include "ExportTools.h"
#include "FileMetadataExtractor.h"
#include "PacsServer.h"
#include "StickNameRecord.h"
#include "TransferFiles.h"

#include "FolderListing.h"
#include "TestDeviceRoot.h"
#include "UsbStickSim.h"

#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace ExportFixtures;

namespace {
const QString StickFolder = QStringLiteral("/media/sda1");

// Whether a mapped file of this process has a name starting with prefix.
bool mapped(const QString &prefix)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const int slash = line.lastIndexOf('/');
        if (slash >= 0 && QString::fromLocal8Bit(line.mid(slash + 1)).startsWith(prefix))
            return true;
    }
    return false;
}

// A port nobody listens on: bound, then given back.
quint16 closedPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = server.serverPort();
    server.close();
    return port;
}
} // namespace

class TestDicomModule : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Environment> m_env;
    std::unique_ptr<sim::UsbStickSim> m_stick;
    QByteArray m_moduleDir;

    PacsServer::ConnectionParams nobodyListening() const
    {
        PacsServer::ConnectionParams params;
        params.port = closedPort();
        params.connectionTimeout = 5;
        return params;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_moduleDir = qgetenv("VELTRIN_MODULE_DIR");
        QVERIFY(!m_moduleDir.isEmpty());
        m_env = std::make_unique<Environment>();
        QVERIFY(m_env->ready());
        m_stick = std::make_unique<sim::UsbStickSim>(m_env->root().path());
        QVERIFY(m_stick->install());
        QVERIFY(m_stick->plug(QStringLiteral("/dev/sda1"), QStringLiteral("STICK"), QStringLiteral("1234-ABCD")));
    }

    void cleanupTestCase() { qputenv("VELTRIN_MODULE_DIR", m_moduleDir); }

    void notMappedBeforeFirstUse()
    {
        PacsServer server(nobodyListening());
        FileMetadataExtractor extractor;
        QVERIFY(!mapped(QStringLiteral("libveltrin_dicom")));
        QVERIFY(!mapped(QStringLiteral("libdcm")));
        QVERIFY(!mapped(QStringLiteral("liboflog")));
    }

    // No module in the folder, or one built for another interface: the echo,
    // the upload and the UID maker fail with the loader's text, and a DICOM
    // export to the stick fails its conversion and writes no file.
    void unusableModuleFailsEveryOperation_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no module") << QString() << QStringLiteral("could not be loaded");
        QTest::newRow("module of another version")
            << QStringLiteral(VELTRIN_STALE_MODULE_DIR) << QStringLiteral("another version");
    }
    void unusableModuleFailsEveryOperation()
    {
        QFETCH(QString, folder);
        QFETCH(QString, reason);
        QTemporaryDir empty;
        qputenv("VELTRIN_MODULE_DIR", QFile::encodeName(folder.isEmpty() ? empty.path() : folder));

        PacsServer server(nobodyListening());
        QString error;
        QVERIFY(!server.testEcho(&error));
        QVERIFY2(error.startsWith(QStringLiteral("The DICOM module")), qPrintable(error));
        QVERIFY2(error.contains(reason), qPrintable(error));

        const QString dcm = m_env->hostPath(QStringLiteral("/tmp/any.dcm"));
        QVERIFY(writeFile(dcm, QByteArray(200, 'x')));
        PacsServer::TransferResult result;
        QString uploadError;
        QVERIFY(!server.uploadFile(dcm, &result, &uploadError));
        QVERIFY(!result.success);
        QCOMPARE(uploadError, error);
        QCOMPARE(result.message, error);

        FileMetadataExtractor extractor;
        QCOMPARE(extractor.dcmGenerateUniqueIdentifier(FileMetadataExtractor::InstanceRoot), QString());

        const QString image = m_env->dataPath(QStringLiteral("Unassigned/scan_0001.jpg"));
        QVERIFY(makeJpeg(m_env->hostPath(image), bellaRecord()));
        QVERIFY(!extractor.extract(image));
        TransferFiles worker({image}, ExportTransfer::UsbTransfer, true, PacsServer::ConnectionParams());
        worker.setUsbFolder(StickFolder);
        QList<int> statuses;
        connect(&worker, &TransferFiles::statusUpdate, this, [&statuses](int code) { statuses << code; });
        QSignalSpy success(&worker, &TransferFiles::successDialog);
        worker.startTransferring();
        QCOMPARE(statuses, QList<int>{ExportTransfer::DicomConversionFailed});
        QCOMPARE(success.size(), 0);
        // No file of the run: the names record lists the folder it made.
        QCOMPARE(entriesBelow(m_env->hostPath(StickFolder), QDir::Files | QDir::Hidden),
            QStringList{StickNameRecord::fileName()});

        QVERIFY(!mapped(QStringLiteral("libdcm")));
    }

    // Back to the real module: the first echo loads it (and DCMTK with it)
    // and fails on the network, not on the module.
    void loadedOnFirstUse()
    {
        qputenv("VELTRIN_MODULE_DIR", m_moduleDir);
        PacsServer server(nobodyListening());
        QString error;
        QVERIFY(!server.testEcho(&error));
        QVERIFY(!error.isEmpty());
        QVERIFY2(!error.startsWith(QStringLiteral("The DICOM module")), qPrintable(error));
        QVERIFY(mapped(QStringLiteral("libveltrin_dicom")));
        QVERIFY(mapped(QStringLiteral("libdcmdata")));
        QVERIFY(mapped(QStringLiteral("libdcmnet")));

        FileMetadataExtractor extractor;
        QVERIFY(extractor.dcmGenerateUniqueIdentifier(FileMetadataExtractor::InstanceRoot)
                    .startsWith(QStringLiteral("1.2.276.0.7230010.3.1.4.")));
    }
};

QTEST_GUILESS_MAIN(TestDicomModule)
#include "tst_dicommodule.moc"
