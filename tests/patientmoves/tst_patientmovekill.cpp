// Stored files moved or copied from one patient to another, the moving
// process killed at each distinct step of the stored-file road it takes (the
// steps it asks the fault seam about, found by a first whole run). However
// it dies, every file under a patient's folder is one whole version, and an
// image's or clip's record names the patient whose folder holds it: the file
// as it was in the first patient's folder, or rewritten for the second in
// his, at worst in both; no file is lost, and every move the progress
// reported is done. The same steps made to fail one at a time, in the test's
// own process, leave the files the same way, and never with a success the
// medium does not hold. The same executable is the moving child
// ("--child <row> <step>"), which stops itself at the step asked for.

#include "DeviceRoot.h"
#include "FileFaults.h"
#include "MetadataFixtures.h"
#include "PatientMoveHelper.h"
#include "ProcessControl.h"
#include "ShellTools.h"
#include "StubTool.h"
#include "TestDeviceRoot.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QPair>
#include <QRegularExpression>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

using namespace MetadataFixtures;

namespace {
const QString kData = QStringLiteral("/home/root/veltrin_data");
const QString kPatients = kData + QStringLiteral("/Patients");
const QString kBella = kPatients + QStringLiteral("/Bella");
const QString kMax = kPatients + QStringLiteral("/Max");

QByteArray recordFor(const QByteArray &name)
{
    return block("SCAN_MODE=B`PATIENT_NAME=" + name + "`PATIENT_DIRECTORY=" + name + '`');
}

// What lies under the patients' folder before each run, relative to it.
QHash<QString, QByteArray> fixture()
{
    const QByteArray clip =
        avi(chunk("JUNK", "Vscreen1" + previewJpeg()) + chunk("JUNK", recordFor("Bella")), 64 << 10);
    return {
        {QStringLiteral("Bella/S1/a.jpg"), jpeg({{0xFE, recordFor("Bella")}})},
        {QStringLiteral("Bella/S1/b.avi"), clip},
        {QStringLiteral("Bella/S1/.notes"), QByteArrayLiteral("Bella's own notes")},
        {QStringLiteral("Bella/S2/c.jpg"), jpeg({{0xFE, recordFor("Bella")}})},
        {QStringLiteral("Max/S2/own.jpg"), jpeg({{0xFE, recordFor("Max")}})},
    };
}

PatientQuery::Result maxPatient()
{
    PatientQuery::Result patient;
    patient.idKey = QStringLiteral("8");
    patient.name = QStringLiteral("Max");
    patient.owner = QStringLiteral("Ann");
    return patient;
}

// A name of the road's temporaries (".a.jpg.tmp"), or an entry below one.
bool isTemporary(const QString &relative)
{
    static const QRegularExpression temporary(QStringLiteral("(^|/)\\..+\\.tmp(/|$)"));
    return temporary.match(relative).hasMatch();
}

// Every file (and link) under the patients' folder, hidden ones too, but
// none that is or lies in a temporary, relative to it.
QHash<QString, QByteArray> filesNow()
{
    const QString root = DeviceRoot::path(kPatients);
    QHash<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        if (isTemporary(relative))
            continue;
        QFile file(path);
        files.insert(relative, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>"));
    }
    return files;
}

// Every entry under the patients' folder that is or lies in a temporary.
QStringList temporariesNow()
{
    const QString root = DeviceRoot::path(kPatients);
    QStringList found;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = QDir(root).relativeFilePath(it.next());
        if (isTemporary(relative))
            found << relative;
    }
    found.sort();
    return found;
}

// The patient an image's or clip's record names.
QByteArray patientNamed(const QByteArray &bytes, const QString &name)
{
    QByteArray record;
    if (name.endsWith(QLatin1String(".jpg"))) {
        record = jpegBlocks(bytes).value(0);
    } else {
        for (const Chunk &chunk : aviChunks(bytes)) {
            if (chunk.data.startsWith("Metadat1"))
                record = chunk.data;
        }
    }
    for (const QByteArray &entry : entries(recordText(record))) {
        if (entry.startsWith("PATIENT_NAME="))
            return entry.mid(13);
    }
    return QByteArrayLiteral("<nobody>");
}

bool isMedia(const QString &name)
{
    return name.endsWith(QLatin1String(".jpg")) || name.endsWith(QLatin1String(".avi"));
}

// ---- the run, in the child or in the test itself ----

std::atomic<int> g_steps{0};
int g_stopAt = 0; // the child stops itself there
int g_failAt = 0; // the step fails there
QList<int> g_progress;

void say(const QByteArray &line)
{
    // Unbuffered: the line is out before the process stops.
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.constData(), size_t(line.size()));
}

// Each step is counted. In the child, with no step to stop at, each is told
// (its number, kind and name), else the child stops itself at that one.
int atStep(FileFaults::Step step, int, const char *name)
{
    static const char *const kinds[] = {
        "create", "read", "write", "check", "flush-file", "flush-medium", "rename", "flush-folder", "remove"};
    const int n = ++g_steps;
    if (n == g_failAt)
        return EIO;
    if (g_failAt == 0 && g_stopAt == 0) {
        say(QByteArray("step ") + QByteArray::number(n) + ' ' + kinds[int(step)] + ' ' + (name ? name : "-") + '\n');
    } else if (n == g_stopAt) {
        say("stop\n");
        ::raise(SIGSTOP);
    }
    return 0;
}

void sayProgress(int percent, void *)
{
    say("progress " + QByteArray::number(percent) + '\n');
}

void noteProgress(int percent, void *)
{
    g_progress << percent;
}

// The row's move or copy, every step asking atStep; true when it reports
// success.
bool runRow(const QString &row, PatientMoveHelper::ProgressCallback progress)
{
    g_steps = 0;
    FileFaults::setHook(&atStep);
    const PatientMoveHelper helper;
    bool done = false;
    const PatientQuery::Result patient = maxPatient();
    if (row == QLatin1String("copy")) {
        done = PatientMoveHelper::copyFile(kBella + QStringLiteral("/S2/c.jpg"), kMax + QStringLiteral("/S2"), &patient)
            == PatientMoveHelper::Outcome::Made;
    } else if (row == QLatin1String("review")) {
        done = PatientMoveHelper::moveFile(kBella + QStringLiteral("/S2/c.jpg"), kMax, &patient)
            == PatientMoveHelper::Outcome::Made;
    } else {
        const QStringList selection = row == QLatin1String("folders")
            ? QStringList{kBella + QStringLiteral("/S1"), kBella + QStringLiteral("/S2")}
            : QStringList{kBella + QStringLiteral("/S1/a.jpg"), kBella + QStringLiteral("/S1/b.avi")};
        const QStringList targets = helper.buildMoveTargets(selection, kBella);
        const QStringList files = helper.buildMetadataTargets(selection, targets, kBella, kMax);
        PatientMoveHelper::Relabelled copies;
        done = helper.relabel(files, patient, copies)
            && helper.moveFiles(selection, targets, kBella, kMax, progress, nullptr, &copies);
    }
    FileFaults::setHook(nullptr);
    return done;
}

int runChild(const QString &row, int stopAt)
{
    g_stopAt = stopAt;
    say(runRow(row, &sayProgress) ? "result 1\n" : "result 0\n");
    return 0;
}
} // namespace

class TestPatientMoveKill : public QObject
{
    Q_OBJECT

    TestDeviceRoot m_root;

    bool layOut() const
    {
        if (!QDir(DeviceRoot::path(kData)).removeRecursively())
            return false;
        const QHash<QString, QByteArray> files = fixture();
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            const QString path = DeviceRoot::path(kPatients + QLatin1Char('/') + it.key());
            if (!QDir().mkpath(QFileInfo(path).path()) || !writeFile(path, it.value()))
                return false;
        }
        return true;
    }

    // The child's report on its error output, once it has stopped at step
    // stopAt (0: once it has ended).
    QByteArray runChildUntil(const QString &row, int stopAt)
    {
        QProcess child;
        child.setStandardOutputFile(QProcess::nullDevice());
        child.setReadChannel(QProcess::StandardError);
        child.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--child"), row, QString::number(stopAt)});
        if (!child.waitForStarted())
            return "<not started>";
        QByteArray said;
        if (stopAt == 0) {
            child.waitForFinished(-1);
            return said + child.readAllStandardError();
        }
        // No time limit: the child stops where it was asked to, or ends.
        while (!said.contains("stop\n") && child.state() == QProcess::Running) {
            child.waitForReadyRead(-1);
            said += child.readAllStandardError();
        }
        if (!said.contains("stop\n") || !ProcessControl::stop(child.processId()))
            return said + "<did not stop>";
        child.kill();
        child.waitForFinished(-1);
        return said + child.readAllStandardError();
    }

    // Empty when the files under the patients' folder are as a move cut
    // short may leave them; else what is wrong. moved holds each file's
    // version after a whole run.
    static QString wrongNow(const QHash<QString, QByteArray> &moved, int reportedMoves)
    {
        const QHash<QString, QByteArray> first = fixture();
        const QHash<QString, QByteArray> now = filesNow();
        QSet<QString> names;
        QSet<QString> arrived;
        QSet<QString> left;
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            const QString &relative = it.key();
            const QString patient = relative.section(QLatin1Char('/'), 0, 0);
            const QString name = QFileInfo(relative).fileName();
            const bool asItWas = first.contains(relative) && it.value() == first.value(relative);
            const bool asMoved = moved.contains(relative) && it.value() == moved.value(relative);
            if (isMedia(name)) {
                const QByteArray named = patientNamed(it.value(), name);
                if (named != patient.toUtf8())
                    return QStringLiteral("%1 names %2").arg(relative, QString::fromUtf8(named));
            }
            if (!asItWas && !asMoved)
                return relative + QStringLiteral(" is neither its first version nor its moved one");
            names.insert(name);
            if (patient == QLatin1String("Bella"))
                left.insert(name);
            else if (!first.contains(relative))
                arrived.insert(name);
        }
        for (auto it = first.cbegin(); it != first.cend(); ++it) {
            if (!names.contains(QFileInfo(it.key()).fileName()))
                return it.key() + QStringLiteral(" is lost");
        }
        // The moves are reported one by one, each once it is done.
        const int done = int((arrived - left).size());
        if (done < reportedMoves)
            return QStringLiteral("%1 moves reported, %2 done").arg(reportedMoves).arg(done);
        return QString();
    }

    // A whole run in a child: the files after it, and the steps to cut it
    // short at: the first step of each kind, and each step that begins a
    // file's part (its copy created, its copy checked before it takes its
    // name: the moment after the file before it is done).
    void wholeRun(const QString &row, const QStringList &after, QHash<QString, QByteArray> &moved,
        QList<QPair<int, QByteArray>> &stops, QByteArrayList *kindsInOrder = nullptr)
    {
        QVERIFY(layOut());
        const QByteArray whole = runChildUntil(row, 0);
        QVERIFY2(whole.contains("result 1\n"), whole.constData());
        moved = filesNow();
        QStringList names = moved.keys();
        names.sort();
        QCOMPARE(names, after);
        QCOMPARE(temporariesNow(), QStringList());
        const int moves = int(whole.count("progress ")) - 2; // less the first and the last report
        const QString wrong = wrongNow(moved, std::max(moves, 0));
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        QSet<QByteArray> kinds;
        for (const QByteArray &line : whole.split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.size() != 4 || words.at(0) != "step")
                continue;
            const QByteArray &kind = words.at(2);
            if (kindsInOrder)
                kindsInOrder->append(kind);
            if (!kinds.contains(kind) || kind == "create" || kind == "check")
                stops.append({words.at(1).toInt(), kind});
            kinds.insert(kind);
        }
        QVERIFY(stops.size() > 3);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(sim::ShellTools::installFileTools(m_root.path()));
        QVERIFY(sim::StubTool::failFrom(m_root.path(), QLatin1String(sim::ShellTools::kMv), 0));
        QVERIFY(sim::StubTool::failFrom(m_root.path(), QLatin1String(sim::ShellTools::kCp), 0));
    }

    void aMoveCutShortAtAnyStepMislabelsNothing_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QStringList>("after"); // a whole run's files
        // Bella's folder S1 goes to Max whole, her S2 meets Max's own.
        QTest::newRow("folders") << "folders"
                                 << QStringList{"Max/S1/.notes", "Max/S1/a.jpg", "Max/S1/b.avi", "Max/S2/c.jpg",
                                        "Max/S2/own.jpg"};
        QTest::newRow("files of one folder")
            << "files"
            << QStringList{"Bella/S1/.notes", "Bella/S2/c.jpg", "Max/S1/a.jpg", "Max/S1/b.avi", "Max/S2/own.jpg"};
        // The review's move of the file it shows.
        QTest::newRow("one file") << "review"
                                  << QStringList{"Bella/S1/.notes", "Bella/S1/a.jpg", "Bella/S1/b.avi", "Max/S2/own.jpg",
                                         "Max/c.jpg"};
        QTest::newRow("a copy") << "copy"
                                << QStringList{"Bella/S1/.notes", "Bella/S1/a.jpg", "Bella/S1/b.avi", "Bella/S2/c.jpg",
                                       "Max/S2/c.jpg", "Max/S2/own.jpg"};
    }
    void aMoveCutShortAtAnyStepMislabelsNothing()
    {
        QFETCH(QString, row);
        QFETCH(QStringList, after);
        QHash<QString, QByteArray> moved;
        QList<QPair<int, QByteArray>> stops;
        wholeRun(row, after, moved, stops);
        if (QTest::currentTestFailed())
            return;
        int leftovers = 0;
        for (const auto &[stop, kind] : std::as_const(stops)) {
            QVERIFY(layOut());
            const QByteArray said = runChildUntil(row, stop);
            QVERIFY2(said.contains("stop\n") && !said.contains("<"), said.constData());
            // Less the first report (before any move) and the last (after
            // all of them).
            const int reported =
                std::max(int(said.count("progress ")) - 1 - int(said.contains("progress 100\n")), 0);
            const QString wrong = wrongNow(moved, reported);
            QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("killed at step %1: %2").arg(stop).arg(wrong)));
            // The next start takes away what the kill left hidden, and
            // nothing else.
            const QHash<QString, QByteArray> files = filesNow();
            leftovers += int(!temporariesNow().isEmpty());
            PatientMoveHelper::removeLeftovers();
            QVERIFY2(temporariesNow().isEmpty(), qPrintable(QStringLiteral("killed at step %1: %2")
                                                               .arg(stop)
                                                               .arg(temporariesNow().join(QLatin1Char(' ')))));
            QVERIFY(filesNow() == files);
        }
        // Some kills left copies behind.
        QVERIFY(leftovers > 0);
        qInfo("%lld kills", qint64(stops.size()));
    }

    // Every step failing, one at a time, as a full store or a failing
    // medium refuses them: the files are as a kill there leaves them, and the
    // run is a success only when the medium holds its whole result (a copy
    // by the kernel that fails is done again by reading and writing; a
    // leftover that could not be removed fails nothing, the next start
    // removes it).
    void aStepThatFailsIsNoSuccess_data() { aMoveCutShortAtAnyStepMislabelsNothing_data(); }
    void aStepThatFailsIsNoSuccess()
    {
        QFETCH(QString, row);
        QFETCH(QStringList, after);
        QHash<QString, QByteArray> moved;
        QList<QPair<int, QByteArray>> stops;
        QByteArrayList kinds;
        wholeRun(row, after, moved, stops, &kinds);
        if (QTest::currentTestFailed())
            return;
        // In this process, so every step: no child to start each time.
        for (int step = 1; step <= kinds.size(); ++step) {
            const QByteArray &kind = kinds.at(step - 1);
            QVERIFY(layOut());
            g_progress.clear();
            g_failAt = step;
            const bool done = runRow(row, &noteProgress);
            g_failAt = 0;
            const QString at = QStringLiteral("step %1 (%2) failing: ").arg(step).arg(QString::fromLatin1(kind));
            if (done) {
                // A step that puts the result onto the medium has no way
                // round it, unless a later step of its kind does its work
                // again (a copy's last flush of the folder it was written
                // in).
                static const QSet<QByteArray> onTheMedium{"check", "flush-file", "flush-medium", "rename", "flush-folder"};
                QVERIFY2(!onTheMedium.contains(kind) || kinds.indexOf(kind, step) >= 0,
                    qPrintable(at + QStringLiteral("a success")));
                QVERIFY2(filesNow() == moved, qPrintable(at + QStringLiteral("a success, but not all moved")));
            }
            const int reported = std::max(int(g_progress.size()) - 1 - int(g_progress.contains(100)), 0);
            const QString wrong = wrongNow(moved, reported);
            QVERIFY2(wrong.isEmpty(), qPrintable(at + wrong));
        }
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0)
        return runChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]).toInt());
    TestPatientMoveKill test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_patientmovekill.moc"
