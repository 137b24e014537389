// The PACS client against DCMTK's real storescp: verification, storage of
// images and clips, the fallbacks for peers that take less, and the faults
// of peers that refuse, abort or stall.

#include "PacsPeer.h"
#include "PacsServer.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The tests that need a peer start their own PacsPeer, point a PacsServer at it through
// paramsFor() and judge a transfer by two things: what the client reports and what lies in the
// peer's folder afterwards.
class TestPacsServer : public QObject
{
    Q_OBJECT

private:
    // Sets just the port and the time limits. Host and AE titles stay at the defaults that
    // defaults() pins down, so the peer has to be reachable at 127.0.0.1. The limits of 5 seconds
    // keep a peer that does not answer from holding up the run.
    PacsServer::ConnectionParams paramsFor(const PacsPeer &peer) const
    {
        PacsServer::ConnectionParams params;
        params.port = peer.port();
        params.connectionTimeout = 5;
        params.acseTimeout = 5;
        params.dimseTimeout = 5;
        return params;
    }

    // The received file carrying that SOP instance UID, or empty.
    QString receivedWith(const PacsPeer &peer, const QString &uid) const
    {
        // Searches by content, because the receiver chooses the file names. Callers make sure
        // first that the UID they look for is not empty.
        for (const QString &name : peer.received()) {
            const QString file = peer.folder() + QLatin1Char('/') + name;
            if (PacsPeer::dumpValue(file, QStringLiteral("0008,0018")) == uid)
                return file;
        }
        return {};
    }

    // One folder for all tests, removed with the test object. Names recur in it, such as fault.dcm
    // in each row of faultyPeers(), so a test writes the files it needs itself and relies on none
    // left by another.
    QTemporaryDir m_dir;

private Q_SLOTS:
    void defaults()
    {
        // These values apply wherever a caller sets nothing. Port 104 is the one registered for
        // DICOM.
        const PacsServer::ConnectionParams params;
        QCOMPARE(params.host, QStringLiteral("127.0.0.1"));
        QCOMPARE(params.port, quint16(104));
        QCOMPARE(params.callingAeTitle, QStringLiteral("VELTRIN"));
        QCOMPARE(params.calledAeTitle, QStringLiteral("ANY-SCP"));
        QCOMPARE(params.dimseTimeout, 30);
        QCOMPARE(params.acseTimeout, 30);
        QCOMPARE(params.connectionTimeout, 10);
        QCOMPARE(params.maxReceivePdu, 16384);
    }

    void echo()
    {
        PacsPeer peer;
        QVERIFY(peer.start());
        PacsServer server(paramsFor(peer));
        // The marker shows that success leaves the caller's string alone. A null pointer is
        // accepted as well.
        QString error = QStringLiteral("untouched");
        QVERIFY(server.testEcho(&error));
        QCOMPARE(error, QStringLiteral("untouched"));
        QVERIFY(server.testEcho(nullptr));

        // Parameters replaced later are the ones the next operation uses.
        peer.stop();
        // The same server object has just reported success twice, and that must not carry over
        // once the peer is gone.
        QVERIFY(!server.testEcho(&error));
        QVERIFY(!error.isEmpty());
    }

    void storesImageAndClip_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("jpeg image") << QStringLiteral("jpeg");
        QTest::newRow("explicit image") << QStringLiteral("explicit");
        QTest::newRow("clip") << QStringLiteral("clip");
    }
    void storesImageAndClip()
    {
        QFETCH(QString, kind);
        const QString file = m_dir.filePath(kind + QStringLiteral(".dcm"));
        // The clip is made 2 MiB large so that its transfer takes enough steps for the progress
        // checks below.
        const QString uid = kind == QLatin1String("clip") ? PacsFixtures::makeClip(file, 2 * 1024 * 1024)
                                                          : PacsFixtures::makeImage(file, kind);
        QVERIFY(!uid.isEmpty());

        PacsPeer peer;
        QVERIFY(peer.start());
        PacsServer server(paramsFor(peer));
        QSignalSpy progress(&server, &PacsServer::uploadProgress);
        PacsServer::TransferResult result;
        QString error;
        // The appended "/." makes the path untidy on purpose: the upload must still find the file,
        // and the result must name it by its plain path.
        QVERIFY2(server.uploadFile(file + QStringLiteral("/."), &result, &error), qPrintable(error));
        QVERIFY(result.success);
        QCOMPARE(result.filePath, file);
        QCOMPARE(result.dimseStatus, quint16(0));
        QCOMPARE(result.message, QStringLiteral("Stored successfully."));
        const QString stored = receivedWith(peer, uid);
        QVERIFY(!stored.isEmpty());
        // An equal transfer syntax on both sides shows that this peer got the file as it was,
        // without recoding.
        QCOMPARE(PacsPeer::transferSyntax(stored), PacsPeer::transferSyntax(file));

        if (kind == QLatin1String("clip")) {
            // Rising in whole steps, never 100: the caller tells completion.
            QVERIFY(progress.size() > 3);
            // Starting from 0 means that the first report has to be at least 1. Each later one
            // must exceed its predecessor, so a repeated percentage fails too.
            int last = 0;
            for (const QList<QVariant> &args : progress) {
                const int percent = args.at(0).toInt();
                QVERIFY(percent >= last + 1);
                QVERIFY(percent < 100);
                last = percent;
            }
        }
    }

    void uploadFilesOverOneAssociation()
    {
        const QString a = m_dir.filePath(QStringLiteral("a.dcm"));
        const QString b = m_dir.filePath(QStringLiteral("b.dcm"));
        QVERIFY(!PacsFixtures::makeImage(a, QStringLiteral("explicit")).isEmpty());
        QVERIFY(!PacsFixtures::makeImage(b, QStringLiteral("jpeg")).isEmpty());
        const QString missing = m_dir.filePath(QStringLiteral("missing.dcm"));

        PacsPeer peer;
        QVERIFY(peer.start());
        PacsServer server(paramsFor(peer));
        QVector<PacsServer::TransferResult> results;
        QString error;
        // A missing file fails on its own; the others are still stored.
        QVERIFY(!server.uploadFiles({a, missing, b}, &results, &error));
        // There is one result for each path, in the order of the list, including the file that was
        // never sent.
        QCOMPARE(results.size(), 3);
        QVERIFY(results.at(0).success);
        QVERIFY(!results.at(1).success);
        QVERIFY(results.at(2).success);
        // The call reports the missing file even though the file after it was stored, so a later
        // success does not clear the error.
        QCOMPARE(error, QStringLiteral("DICOM file %1 does not exist.").arg(missing));
        QCOMPARE(peer.received().size(), 2);
    }

    void invalidInput_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty list") << QStringList() << QStringLiteral("No DICOM files were provided for upload.");
        // The blank entry comes second, yet its message is the one reported: the whole list is
        // checked before the first file is touched.
        QTest::newRow("blank path") << QStringList{QStringLiteral("/tmp/x.dcm"), QStringLiteral("  ")}
                                    << QStringLiteral("Encountered an empty DICOM file path in the upload list.");
    }
    void invalidInput()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, message);
        PacsServer server; // no peer needed: nothing is sent
        // One result is put in beforehand to show that a refused call empties the list and does
        // not leave old results in it.
        QVector<PacsServer::TransferResult> results{PacsServer::TransferResult()};
        QString error;
        QVERIFY(!server.uploadFiles(files, &results, &error));
        QVERIFY(results.isEmpty());
        QCOMPARE(error, message);

        // Of the two rows only the empty list gets in here, so the checks on a single file run
        // once.
        if (files.size() == 1 || files.isEmpty()) {
            PacsServer::TransferResult result;
            QVERIFY(!server.uploadFile(QString(), &result, &error));
            QVERIFY(!result.success);
            QVERIFY(!error.isEmpty());
            QCOMPARE(result.message, error);
            // Without an error string to fill, the result falls back to a general message instead
            // of the specific one.
            QVERIFY(!server.uploadFile(QString(), &result, nullptr));
            QCOMPARE(result.message, QStringLiteral("Upload failed."));
        }
    }

    // Peers that do not store: the condition text of DCMTK comes back.
    void faultyPeers_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("echoWorks");
        // A refused association stops the echo as well. The other two peers misbehave only while
        // storing, so their echo succeeds.
        QTest::newRow("refuse") << QStringList{QStringLiteral("+xa"), QStringLiteral("--refuse")} << false;
        QTest::newRow("abort after") << QStringList{QStringLiteral("+xa"), QStringLiteral("--abort-after")} << true;
        QTest::newRow("sleep during") << QStringList{QStringLiteral("+xa"), QStringLiteral("--sleep-during"),
            QStringLiteral("6")} << true;
    }
    void faultyPeers()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, echoWorks);
        const QString file = m_dir.filePath(QStringLiteral("fault.dcm"));
        QVERIFY(!PacsFixtures::makeImage(file, QStringLiteral("explicit")).isEmpty());
        PacsPeer peer(options);
        QVERIFY(peer.start());
        PacsServer::ConnectionParams params = paramsFor(peer);
        // Has to stay well below the 6 seconds the sleeping peer waits, so that the client gives
        // up first.
        params.dimseTimeout = 2;
        PacsServer server(params);

        QString error;
        QCOMPARE(server.testEcho(&error), echoWorks);
        if (!echoWorks)
            QVERIFY(!error.isEmpty());

        PacsServer::TransferResult result;
        // The refused echo has filled the string, so it is emptied to make sure that the text
        // checked below comes from the upload.
        error.clear();
        QVERIFY(!server.uploadFile(file, &result, &error));
        QVERIFY(!result.success);
        QVERIFY(!error.isEmpty());
        QVERIFY(error != QStringLiteral("Stored successfully."));
        // The caller may read either place: the result carries the same text as the error string.
        QCOMPARE(result.message, error);
    }

    // storescp without "+xa" takes uncompressed syntaxes only: a JPEG image
    // is decoded here and arrives uncompressed; a clip cannot be.
    void uncompressedOnlyPeer()
    {
        const QString image = m_dir.filePath(QStringLiteral("plain.dcm"));
        const QString clip = m_dir.filePath(QStringLiteral("plainclip.dcm"));
        const QString imageUid = PacsFixtures::makeImage(image, QStringLiteral("jpeg"));
        QVERIFY(!imageUid.isEmpty());
        QVERIFY(!PacsFixtures::makeClip(clip, 4096).isEmpty());

        // The empty list is passed on purpose. The default peer, as used in storesImageAndClip(),
        // takes JPEG images and clips as they are.
        PacsPeer peer(QStringList{});
        QVERIFY(peer.start());
        PacsServer server(paramsFor(peer));
        PacsServer::TransferResult result;
        QString error;
        QVERIFY2(server.uploadFile(image, &result, &error), qPrintable(error));
        const QString stored = receivedWith(peer, imageUid);
        QVERIFY(!stored.isEmpty());
        // The first 17 characters are the whole UID of Implicit Little Endian and also the start
        // of Explicit Little Endian, which adds ".1". Compressed syntaxes can share that start, so
        // the next check is needed to rule out the image's own.
        QCOMPARE(PacsPeer::transferSyntax(stored).left(17), QStringLiteral("1.2.840.10008.1.2"));
        QVERIFY(PacsPeer::transferSyntax(stored) != PacsPeer::transferSyntax(image));

        QVERIFY(!server.uploadFile(clip, &result, &error));
        QCOMPARE(error, QStringLiteral("Peer did not accept MPEG transfer syntax for SOP 1.2.840.10008.5.1.4.1.1.77.1.4.1."));
        // Still only the image: the clip was turned down before any of it was stored.
        QCOMPARE(peer.received().size(), 1);
    }

    // A peer that takes Implicit Little Endian only still gets an Explicit
    // Little Endian file.
    void implicitOnlyPeer()
    {
        const QString image = m_dir.filePath(QStringLiteral("explicit.dcm"));
        const QString uid = PacsFixtures::makeImage(image, QStringLiteral("explicit"));
        QVERIFY(!uid.isEmpty());
        // The option limits storescp to Implicit Little Endian, so the explicit file has to be
        // rewritten on the way.
        PacsPeer peer(QStringList{QStringLiteral("+xi")});
        QVERIFY(peer.start());
        PacsServer server(paramsFor(peer));
        QString error;
        // A caller that needs no details may pass null for the result.
        QVERIFY2(server.uploadFile(image, nullptr, &error), qPrintable(error));
        const QString stored = receivedWith(peer, uid);
        QVERIFY(!stored.isEmpty());
        // Compared in full this time, since a prefix would let Explicit Little Endian pass as
        // well.
        QCOMPARE(PacsPeer::transferSyntax(stored), QStringLiteral("1.2.840.10008.1.2"));
    }

    void warningStatusMeansStored_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("stored");
        QTest::newRow("success") << 0x0000 << true;
        // The DICOM status values starting with B are warnings: the peer kept the object but
        // changed or questioned something. Those starting with A7 or C mean that it was not
        // stored.
        QTest::newRow("coercion") << 0xB000 << true;
        QTest::newRow("elements discarded") << 0xB006 << true;
        QTest::newRow("no validation") << 0xB007 << true;
        QTest::newRow("out of resources") << 0xA700 << false;
        QTest::newRow("cannot understand") << 0xC000 << false;
    }
    void warningStatusMeansStored()
    {
        QFETCH(int, status);
        QFETCH(bool, stored);
        // The column is an int to match the literals. 0xB000 fits an unsigned 16-bit value, so the
        // cast loses nothing.
        QCOMPARE(PacsServer::isStoredStatus(static_cast<quint16>(status)), stored);
    }
};

QTEST_GUILESS_MAIN(TestPacsServer)
#include "tst_pacsserver.moc"
