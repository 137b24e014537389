// The MP4 module (every call into TagLib) is loaded on first use, not with
// the program; without a usable module the patient-data rewrite of a clip
// fails and leaves the clip byte for byte, and a clip gives no cover art. The
// slots run in order on one process: the module, once loaded, stays.

#include "MediaMetadata.h"
#include "MetadataFixtures.h"

#include "FileReplace.h"
#include "PreviewReaders.h"
#include "StdoutCapture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace MetadataFixtures;

namespace {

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

} // namespace

class Mp4ModuleTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QByteArray m_moduleDir;
    QByteArray m_clip; // a clip with a preview and a record, empty without ffmpeg
    PatientQuery::Result m_patient = patient(QStringLiteral("Zoë"));

    QString clipCopy(const QString &name)
    {
        const QString file = m_dir.filePath(name);
        return writeFile(file, m_clip) ? file : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_moduleDir = qgetenv("VELTRIN_MODULE_DIR");
        QVERIFY(!m_moduleDir.isEmpty());
        QVERIFY(m_dir.isValid());
        // Made before the first test: the fixtures write the clip's cover art
        // with TagLib of their own, not through the module.
        const QString clip = m_dir.filePath(QStringLiteral("made.mp4"));
        if (makeMp4(clip) && setCoverArt(clip, {previewJpeg(), block("SCAN_MODE=B`PATIENT_NAME=Old`")}))
            m_clip = readFile(clip);
    }

    void cleanupTestCase() { qputenv("VELTRIN_MODULE_DIR", m_moduleDir); }

    void notMappedBeforeFirstUse()
    {
        MediaMetadata metadata({m_dir.filePath(QStringLiteral("scan.jpg"))});
        QVERIFY(!mapped(QStringLiteral("libveltrin_mp4")));
    }

    // No module in the folder, or one built for another interface: the
    // rewrite reports failure, logs it and leaves the clip as it was with no
    // copy beside it; the preview readers find no picture and say why.
    void unusableModuleFailsRewriteAndPreview_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no module") << QString() << QStringLiteral("could not be loaded");
        QTest::newRow("module of another version")
            << QStringLiteral(VELTRIN_STALE_MODULE_DIR) << QStringLiteral("another version");
    }
    void unusableModuleFailsRewriteAndPreview()
    {
        QFETCH(QString, folder);
        QFETCH(QString, reason);
        if (m_clip.isEmpty())
            QSKIP("ffmpeg cannot make a clip here");
        QTemporaryDir empty;
        qputenv("VELTRIN_MODULE_DIR", QFile::encodeName(folder.isEmpty() ? empty.path() : folder));
        const QString file = clipCopy(QStringLiteral("clip.mp4"));
        QVERIFY(!file.isEmpty());

        bool updated = true;
        bool handled = false;
        bool copied = true;
        QImage image;
        bool previewed = true;
        bool checked = true;
        QByteArray log;
        {
            StdoutCapture capture;
            updated = MediaMetadata({file}).updateMetadata(m_patient);
            copied = MediaMetadata::writeRewrittenCopy(file, m_patient, &handled);
            previewed = Preview::extractMp4Preview(file, image);
            checked = Preview::checkMp4Preview(file);
            log = capture.text();
        }
        QVERIFY(!updated);
        QVERIFY(!copied);
        QVERIFY(handled);
        QCOMPARE(readFile(file), m_clip);
        QVERIFY(!QFile::exists(FileReplace::temporaryPath(file)));
        const QStringList metadataLines = sourceLogLines(log, QStringLiteral("MediaMetadata"), false);
        QVERIFY2(
            metadataLines.contains(QStringLiteral("WARN: Failed to update metadata for ") + file), log.constData());

        QVERIFY(!previewed);
        QVERIFY(image.isNull());
        QVERIFY(!checked);

        // Every attempt says why: two rewrites and two readers.
        const QStringList moduleLines = sourceLogLines(log, QStringLiteral("Mp4Module"), false);
        QCOMPARE(moduleLines.size(), 4);
        for (const QString &line : moduleLines) {
            QVERIFY2(line.startsWith(QStringLiteral("ERROR: The MP4 module")), qPrintable(line));
            QVERIFY2(line.contains(reason), qPrintable(line));
        }
    }

    // Back to the real module: the first use loads it, and the same clip is
    // rewritten and shows its preview.
    void loadedOnFirstUse()
    {
        if (m_clip.isEmpty())
            QSKIP("ffmpeg cannot make a clip here");
        qputenv("VELTRIN_MODULE_DIR", m_moduleDir);
        const QString file = clipCopy(QStringLiteral("clip.mp4"));
        QVERIFY(!file.isEmpty());
        QImage image;
        QVERIFY(Preview::extractMp4Preview(file, image));
        QVERIFY(!image.isNull());
        QVERIFY(mapped(QStringLiteral("libveltrin_mp4")));
        QVERIFY(MediaMetadata::updateMp4Metadata(file, m_patient));
        const QList<QByteArray> items = coverArt(file);
        QCOMPARE(items.size(), 2);
        QCOMPARE(entries(recordText(items.at(1))), QList<QByteArray>{"SCAN_MODE=B"} + patientEntries(m_patient));
    }
};

QTEST_GUILESS_MAIN(Mp4ModuleTest)
#include "tst_mp4module.moc"
