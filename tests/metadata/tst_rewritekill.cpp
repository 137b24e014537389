// A process rewriting stored files, killed at moments it has reached: every
// file is afterwards its old version or a new one, whole, never missing or
// cut. The same executable is the rewriting child ("--rewrite-loop
// <folder>"), which reports each whole turn of rewrites.

#include "MediaMetadata.h"
#include "MetadataFixtures.h"

#include "FileReplace.h"
#include "PreviewReaders.h"
#include "ProcessControl.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstring>

using namespace MetadataFixtures;

namespace {

const QByteArray kOldText = "SCAN_MODE=B`PATIENT_NAME=Old`PATIENT_DIRECTORY=Old_7`";
const QStringList kNames = {QStringLiteral("scan.jpg"), QStringLiteral("loop.avi"), QStringLiteral("clip.mp4")};

// The child: rewrites the files again and again for two patients in turn
// until it is killed, with "done" on its error output after each turn.
int rewriteLoop(const QString &folder)
{
    QStringList paths;
    for (const QString &name : kNames)
        if (QFile::exists(folder + QLatin1Char('/') + name))
            paths << folder + QLatin1Char('/') + name;
    const PatientQuery::Result patients[] = {patient(QStringLiteral("A")), patient(QStringLiteral("B"))};
    std::fputs("ready\n", stderr);
    std::fflush(stderr);
    for (unsigned turn = 0;; ++turn) {
        MediaMetadata(paths).updateMetadata(patients[turn % 2]);
        std::fputs("done\n", stderr);
        std::fflush(stderr);
    }
}

QByteArray patientName(const QByteArray &block)
{
    for (const QByteArray &entry : entries(recordText(block)))
        if (entry.startsWith("PATIENT_NAME="))
            return entry.mid(13);
    return QByteArray();
}

} // namespace

class RewriteKillTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QImage m_pixels;
    QByteArray m_aviHead;
    QByteArray m_movie;
    bool m_haveMp4 = false;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Whether process pid holds the temporary copy of one of the files open.
    bool holdsACopy(qint64 pid) const
    {
        const QStringList open = ProcessControl::openFiles(pid);
        for (const QString &name : kNames) {
            const QString copy = QFileInfo(FileReplace::temporaryPath(path(name))).fileName();
            for (const QString &file : open) {
                if (QFileInfo(file).fileName() == copy)
                    return true;
            }
        }
        return false;
    }

    // Empty when the file is one whole version; else what is wrong.
    QString wholeVersion(const QString &name, QByteArray *who) const
    {
        const QString file = path(name);
        const QByteArray bytes = readFile(file);
        if (bytes.isEmpty())
            return QStringLiteral("missing or empty");
        QByteArray block;
        if (name.endsWith(QLatin1String(".jpg"))) {
            QImage pixels;
            if (!Preview::loadJpegFile(file, pixels) || pixels != m_pixels)
                return QStringLiteral("picture damaged");
            const QList<QByteArray> blocks = jpegBlocks(bytes);
            if (blocks.size() != 1)
                return QStringLiteral("%1 records").arg(blocks.size());
            block = blocks.first();
        } else if (name.endsWith(QLatin1String(".avi"))) {
            bool whole = false;
            const QList<Chunk> chunks = aviChunks(bytes, &whole);
            if (!bytes.startsWith(m_aviHead) || !whole || chunks.size() != 2
                || chunks.at(0).data != "Vscreen1" + previewJpeg())
                return QStringLiteral("clip cut or chunks lost");
            block = chunks.at(1).data;
        } else {
            bool valid = false;
            const QList<QByteArray> items = coverArt(file, &valid);
            if (!valid || items.size() != 2 || items.at(0) != previewJpeg() || mp4MovieData(bytes) != m_movie)
                return QStringLiteral("clip cut or items lost");
            block = items.at(1);
        }
        *who = patientName(block);
        if (*who != "Old" && *who != "A" && *who != "B")
            return QStringLiteral("record of nobody: ") + QString::fromUtf8(recordText(block));
        return QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(writeFile(path(kNames[0]), jpeg({{0xFE, block(kOldText)}})));
        QVERIFY(Preview::loadJpegFile(path(kNames[0]), m_pixels));
        // Movie data large enough that a copy takes a moment of its own.
        const QByteArray clip = avi(chunk("JUNK", "Vscreen1" + previewJpeg()) + chunk("JUNK", block(kOldText)), 4 << 20);
        m_aviHead = clip.left(8 + (4 << 20));
        QVERIFY(writeFile(path(kNames[1]), clip));
        if (makeMp4(path(kNames[2])) && setCoverArt(path(kNames[2]), {previewJpeg(), block(kOldText)})) {
            m_haveMp4 = true;
            m_movie = mp4MovieData(readFile(path(kNames[2])));
            QVERIFY(!m_movie.isEmpty());
        } else {
            QFile::remove(path(kNames[2]));
        }
    }

    void killedRewritesLeaveWholeFiles()
    {
        QRandomGenerator random(20261213);
        QSet<QByteArray> seen;
        int leftovers = 0;
        for (int round = 0; round < 30; ++round) {
            QProcess child;
            child.setStandardOutputFile(QProcess::nullDevice());
            child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--rewrite-loop"), m_dir.path()});
            QVERIFY(child.waitForStarted());
            const qint64 pid = child.processId();
            QByteArray reported;
            const auto reportedTurns = [&] {
                reported += child.readAllStandardError();
                return int(reported.count("done\n"));
            };
            QVERIFY(QTest::qWaitFor(
                [&] {
                    reportedTurns();
                    return reported.contains("ready");
                },
                30000));
            if (round % 2 == 0) {
                // Once one to three turns are reported whole: between two
                // rewrites, or wherever the next one has got to by then.
                const int turns = random.bounded(1, 4);
                QVERIFY(QTest::qWaitFor([&] { return reportedTurns() >= turns; }, 30000));
            } else {
                // Held still while it writes a copy: the kill lands inside
                // the copy's write.
                QVERIFY(QTest::qWaitFor(
                    [&] {
                        if (!ProcessControl::stop(pid))
                            return false;
                        if (holdsACopy(pid))
                            return true;
                        ProcessControl::resume(pid);
                        return false;
                    },
                    30000));
            }
            child.kill();
            QVERIFY(child.waitForFinished());
            for (const QString &name : kNames)
                leftovers += QFile::exists(FileReplace::temporaryPath(path(name))) ? 1 : 0;
            for (const QString &name : kNames) {
                if (name.endsWith(QLatin1String(".mp4")) && !m_haveMp4)
                    continue;
                QByteArray who;
                const QString wrong = wholeVersion(name, &who);
                QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("round %1, %2: %3").arg(round).arg(name, wrong)));
                seen.insert(who);
            }
        }
        // The kills fell amid the rewrites: some after whole turns, some
        // while a copy was being written.
        QVERIFY(seen.contains("A") || seen.contains("B"));
        QVERIFY(leftovers > 0);

        // A copy left by the last kill goes with the next rewrite.
        QStringList paths;
        for (const QString &name : kNames)
            if (QFile::exists(path(name)))
                paths << path(name);
        QVERIFY(MediaMetadata(paths).updateMetadata(patient(QStringLiteral("A"))));
        for (const QString &file : paths)
            QVERIFY(!QFile::exists(FileReplace::temporaryPath(file)));
    }
};

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--rewrite-loop") == 0) {
        QCoreApplication app(argc, argv);
        return rewriteLoop(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    RewriteKillTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_rewritekill.moc"
