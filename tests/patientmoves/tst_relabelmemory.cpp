// What a move's relabel leaves in memory. The relabel reads each image's
// coefficients on a thread of its own, a few megabytes for a large image, and
// frees them as the thread ends; the front end gives its free heap back once
// the screens settle (malloc_trim). With the threads sharing the main
// thread's heap, as the front end's main sets up before any thread starts,
// that trim returns what the relabel freed: moves one after another, and
// moves between which a long-lived thread starts (as the WiFi manager's does
// when first asked) and could take a heap a relabel used, leave nothing
// behind.

#include "DeviceRoot.h"
#include "PatientMoveHelper.h"
#include "SavedMedia.h"
#include "StartUp.h"
#include "TestDeviceRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <malloc.h>
#include <memory>
#include <vector>

namespace {
const QString kImage = QStringLiteral("/home/root/veltrin_data/Unassigned/2026Dec12_09.30/scan.jpg");

// The process's anonymous memory in KiB (heap, stacks, mappings of its own),
// as the front end's memory benchmark reads it.
long anonymousKiB()
{
    QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
    if (!rollup.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : rollup.readAll().split('\n'))
        if (line.startsWith("Anonymous:"))
            return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toLong();
    return -1;
}

PatientQuery::Result bella()
{
    PatientQuery::Result patient;
    patient.idKey = QStringLiteral("7");
    patient.name = QStringLiteral("Bella");
    patient.owner = QStringLiteral("Ann");
    return patient;
}

// A thread that lives on once started, as the WiFi manager's does: it has
// allocated (which gives it a heap of its own unless the heaps are shared)
// and waits until the test ends.
class LongLivedThread
{
public:
    LongLivedThread()
        : m_thread(QThread::create([this] {
              const QByteArray held(256, 'x');
              m_started.release();
              m_end.acquire();
          }))
    {
        m_thread->start();
        m_started.acquire();
    }
    ~LongLivedThread()
    {
        m_end.release();
        m_thread->wait();
    }

private:
    QSemaphore m_started;
    QSemaphore m_end;
    std::unique_ptr<QThread> m_thread;
};
} // namespace

class TestRelabelMemory : public QObject
{
    Q_OBJECT

    TestDeviceRoot m_root;

private Q_SLOTS:
    void initTestCase()
    {
        // A scanner image of the largest screen: its coefficients take a few
        // megabytes.
        const QByteArray jpeg = sim::SavedMedia::encodeJpeg(sim::SavedMedia::syntheticScan(QSize(1024, 768)),
            "Metadat1SCAN_MODE=B`PATIENT_DIRECTORY=Rex`PATIENT_NAME=Rex`PATIENT_OWNER=Kim`");
        QVERIFY(!jpeg.isEmpty());
        QVERIFY(QDir().mkpath(QFileInfo(DeviceRoot::path(kImage)).path()));
        QVERIFY(m_root.writeFile(kImage, jpeg));
        // The allocator as the front end's is long before a vet moves files:
        // a large block freed (a screen's picture) raises the size from which
        // it maps blocks of their own, so a decoder's buffers come from the
        // heap and stay there unless the heap gives them back.
        {
            const QByteArray large(8 << 20, '\0');
        }
    }

    void relabelLeavesNoMemoryOnceTrimmed_data()
    {
        QTest::addColumn<bool>("threadsBetween");
        QTest::newRow("moves one after another") << false;
        QTest::newRow("a long-lived thread started before each move") << true;
    }
    void relabelLeavesNoMemoryOnceTrimmed()
    {
        QFETCH(bool, threadsBetween);
        malloc_trim(0);
        const long before = anonymousKiB();
        QVERIFY(before > 0);

        std::vector<std::unique_ptr<LongLivedThread>> threads;
        long after = before;
        for (int move = 0; move < 4; ++move) {
            if (threadsBetween)
                threads.push_back(std::make_unique<LongLivedThread>());
            {
                PatientMoveHelper::Relabelled copies;
                QVERIFY(PatientMoveHelper().relabel({kImage}, bella(), copies));
            }
            // As the front end does once its screens are quiet.
            malloc_trim(0);
            after = anonymousKiB();
            qInfo("after move %d: %+ld KiB", move + 1, after - before);
        }
        // The copies went with their moves.
        QCOMPARE(QDir(QFileInfo(DeviceRoot::path(kImage)).path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
        // What stays is the relabel's own bookkeeping and the threads'
        // stacks, tens of KiB; a decoder's buffers kept would be megabytes.
        QVERIFY2(after - before < 512, qPrintable(QStringLiteral("%1 KiB kept").arg(after - before)));
    }
};

int main(int argc, char **argv)
{
    // As the front end's main does, before any thread starts.
    if (!StartUp::shareOneHeap()) {
        std::fprintf(stderr, "the threads' heaps could not be bounded\n");
        return 1;
    }
    QCoreApplication app(argc, argv);
    TestRelabelMemory test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_relabelmemory.moc"
