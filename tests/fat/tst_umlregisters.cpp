// The vector registers of the user-mode kernel's guest threads, kept whole
// where the processor's register area is larger than the kernel's own copy
// of it (AVX-512 and AMX hosts): the register keeper preloaded into the
// kernel (tests/support/uml/XstateKeeper.cpp), on its own with a traced
// process as the kernel traces its guest's, and inside the real kernel.

#include "FatStick.h"
#include "VectorRegisters.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <elf.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
constexpr int kFixtureGuardMs = 300000;
constexpr int kSteps = 5;

// The host's whole register area, as a read into a larger buffer tells it.
size_t registerArea(pid_t pid)
{
    std::vector<unsigned char> buffer(1 << 20);
    iovec vector{buffer.data(), buffer.size()};
    return ::ptrace(PTRACE_GETREGSET, pid, reinterpret_cast<void *>(NT_X86_XSTATE), &vector) == 0 ? vector.iov_len : 0;
}

// What a thread whose buffer was never read gets: its own part (the legacy
// area and, beside AVX-512, the AVX halves) and the rest in its initial
// state, zero.
std::vector<unsigned char> initialBeyond(VectorRegisters::Kind kind, std::vector<unsigned char> image)
{
    if (kind == VectorRegisters::Kind::Avx512) {
        for (int i = 0; i < 16; ++i)
            std::memset(image.data() + i * 64 + 32, 0, 32);
        std::memset(image.data() + 16 * 64, 0, image.size() - 16 * 64);
    } else {
        for (int i = 0; i < 16; ++i)
            std::memset(image.data() + i * 32 + 16, 0, 16);
    }
    return image;
}

class TracedChild
{
public:
    ~TracedChild()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    pid_t m_pid = -1;
};
} // namespace

class TestUmlRegisters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // As the user-mode kernel runs its guest: one traced process, the
    // threads' states read into buffers of the kernel's short size and
    // written back, one thread's after another's. The child loads an image
    // into its registers, stops, and stores what its registers hold when it
    // goes on; the tracer switches the states between stops.
    void aShortCopyGivesEachThreadItsWholeState()
    {
        const VectorRegisters::Kind kind = VectorRegisters::available();
        if (kind == VectorRegisters::Kind::None)
            QSKIP("this processor has no vector registers to keep");
        const size_t image = VectorRegisters::imageSize(kind);
        // The kernel's copy: 832 bytes (legacy, header, AVX halves) beside
        // AVX-512, the legacy area and header alone beside AVX.
        const size_t part = kind == VectorRegisters::Kind::Avx512 ? 832 : 576;

        auto *shared = static_cast<unsigned char *>(
            ::mmap(nullptr, 2 * kSteps * image, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
        QVERIFY(shared != MAP_FAILED);
        std::vector<std::vector<unsigned char>> patterns;
        for (int i = 0; i < kSteps; ++i) {
            patterns.push_back(VectorRegisters::pattern(kind, uint32_t(7000 + i)));
            std::memcpy(shared + size_t(i) * image, patterns.back().data(), image);
        }
        unsigned char *seen = shared + kSteps * image;

        TracedChild child;
        child.m_pid = ::fork();
        QVERIFY(child.m_pid >= 0);
        if (child.m_pid == 0) {
            ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
            ::raise(SIGSTOP);
            VectorRegisters::Hold stop;
            stop.number = SYS_kill;
            stop.first = ::getpid();
            stop.second = SIGSTOP;
            for (int i = 0; i < kSteps; ++i)
                VectorRegisters::loadHoldStore(kind, shared + size_t(i) * image, seen + size_t(i) * image, stop);
            ::_exit(0);
        }
        int status = 0;
        QCOMPARE(::waitpid(child.m_pid, &status, 0), child.m_pid);
        QVERIFY(WIFSTOPPED(status));
        const size_t area = registerArea(child.m_pid);
        QVERIFY(area >= 576);
        if (area <= part)
            QSKIP(qPrintable(QStringLiteral("the register area (%1 bytes) fits in %2").arg(area).arg(part)));
        QCOMPARE(::ptrace(PTRACE_CONT, child.m_pid, nullptr, nullptr), 0L);

        // Thread A, B and C's buffers in the kernel; C is a copy of B, as
        // the kernel makes a new thread's, and never read.
        std::vector<unsigned char> a(part), b(part), c(part);
        struct Step {
            std::vector<unsigned char> *read;
            std::vector<unsigned char> *written;
            std::vector<unsigned char> expected;
        };
        const Step steps[kSteps] = {
            {&a, &a, patterns[0]}, // its own state back
            {&b, &a, patterns[0]}, // A's whole state, though the process held B's
            {&a, &b, patterns[1]}, // B's, after A's
            {nullptr, &c, initialBeyond(kind, patterns[1])}, // a new thread: never another's rest
            {&a, &a, patterns[4]}, // and its own again
        };
        for (int i = 0; i < kSteps; ++i) {
            QCOMPARE(::waitpid(child.m_pid, &status, 0), child.m_pid);
            QVERIFY2(WIFSTOPPED(status) && WSTOPSIG(status) == SIGSTOP, qPrintable(QString::number(status)));
            const Step &step = steps[i];
            if (step.read) {
                iovec vector{step.read->data(), part};
                QVERIFY2(::ptrace(PTRACE_GETREGSET, child.m_pid, reinterpret_cast<void *>(NT_X86_XSTATE), &vector) == 0,
                    std::strerror(errno));
                QCOMPARE(vector.iov_len, part);
            }
            if (i == 3)
                c = b;
            iovec vector{step.written->data(), part};
            QVERIFY2(::ptrace(PTRACE_SETREGSET, child.m_pid, reinterpret_cast<void *>(NT_X86_XSTATE), &vector) == 0,
                qPrintable(QStringLiteral("step %1: %2").arg(i).arg(QString::fromLocal8Bit(std::strerror(errno)))));
            QCOMPARE(::ptrace(PTRACE_CONT, child.m_pid, nullptr, nullptr), 0L);
        }
        QCOMPARE(::waitpid(child.m_pid, &status, 0), child.m_pid);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        child.m_pid = -1;
        for (int i = 0; i < kSteps; ++i) {
            const std::string where =
                VectorRegisters::firstDifference(kind, steps[i].expected.data(), seen + size_t(i) * image);
            QVERIFY2(
                where.empty(), qPrintable(QStringLiteral("step %1: %2").arg(i).arg(QString::fromStdString(where))));
        }
        ::munmap(shared, 2 * kSteps * image);
    }

    // A thread whose buffer the kernel never read (a new thread's, copied
    // from its parent's) gets the rest of its registers in their initial
    // state, but the protection-key register (PKRU) as its process has it:
    // a key the process closed stays closed.
    void aNewThreadKeepsTheProtectionKeysOfItsProcess()
    {
        if (!VectorRegisters::hasProtectionKeys())
            QSKIP("this processor or its kernel has no protection keys");
        const size_t part = VectorRegisters::available() == VectorRegisters::Kind::Avx512 ? 832 : 576;
        // Key 1 closed to writes as well as reads: neither a new process's
        // register (0x55555554) nor its initial state (0).
        constexpr uint32_t kKeys = 0x5555555c;
        auto *seen = static_cast<uint32_t *>(
            ::mmap(nullptr, sizeof(uint32_t), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
        QVERIFY(seen != MAP_FAILED);
        *seen = 0;

        TracedChild child;
        child.m_pid = ::fork();
        QVERIFY(child.m_pid >= 0);
        if (child.m_pid == 0) {
            ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
            VectorRegisters::setProtectionKeys(kKeys);
            ::raise(SIGSTOP);
            *seen = VectorRegisters::protectionKeys();
            ::_exit(0);
        }
        int status = 0;
        QCOMPARE(::waitpid(child.m_pid, &status, 0), child.m_pid);
        QVERIFY(WIFSTOPPED(status));
        const size_t area = registerArea(child.m_pid);
        if (area <= part)
            QSKIP(qPrintable(QStringLiteral("the register area (%1 bytes) fits in %2").arg(area).arg(part)));
        std::vector<unsigned char> parent(part);
        iovec read{parent.data(), part};
        QVERIFY2(::ptrace(PTRACE_GETREGSET, child.m_pid, reinterpret_cast<void *>(NT_X86_XSTATE), &read) == 0,
            std::strerror(errno));
        std::vector<unsigned char> fresh = parent;
        iovec written{fresh.data(), part};
        QVERIFY2(::ptrace(PTRACE_SETREGSET, child.m_pid, reinterpret_cast<void *>(NT_X86_XSTATE), &written) == 0,
            std::strerror(errno));
        QCOMPARE(::ptrace(PTRACE_CONT, child.m_pid, nullptr, nullptr), 0L);
        QCOMPARE(::waitpid(child.m_pid, &status, 0), child.m_pid);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        child.m_pid = -1;
        QCOMPARE(QString::number(*seen, 16), QString::number(kKeys, 16));
        ::munmap(seen, sizeof(uint32_t));
    }

    // Inside the real kernel: threads that hold their registers across
    // switches, across reads that signals interrupt and restart, and across
    // handlers whose exec fails (fixtures/vectorstate.cpp, one line for each
    // of those roads), with the kernel as it is and acting out one that
    // keeps only the legacy area (its AVX halves then kept by the keeper
    // too).
    void guestThreadsKeepTheirRegisters_data()
    {
        QTest::addColumn<int>("copy");
        QTest::newRow("the kernel as it is") << 0;
        QTest::newRow("a kernel that keeps 576 bytes") << 576;
    }
    void guestThreadsKeepTheirRegisters()
    {
        QFETCH(int, copy);
        FATSTICK_NEEDS_GUEST();
        if (VectorRegisters::available() == VectorRegisters::Kind::None)
            QSKIP("this processor has no vector registers to keep");
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("VELTRIN_UML_XSTATE_LIMIT"));
        if (copy)
            environment.insert(QStringLiteral("VELTRIN_UML_XSTATE_LIMIT"), QString::number(copy));
        QProcess fixture;
        fixture.setProcessChannelMode(QProcess::MergedChannels);
        fixture.setWorkingDirectory(scratch.path());
        fixture.setProcessEnvironment(environment);
        fixture.start(QStringLiteral(VECTORSTATE_FIXTURE_PATH), {});
        QVERIFY2(fixture.waitForFinished(kFixtureGuardMs), "the fixture did not end");
        const QString output = QString::fromLocal8Bit(fixture.readAll());
        QVERIFY2(fixture.exitStatus() == QProcess::NormalExit && fixture.exitCode() == 0, qPrintable(output));
        for (const char *road : {"switches", "restarted reads", "failed execs"}) {
            QVERIFY2(output.contains(QLatin1String(road) + QLatin1String(": vector registers kept")),
                qPrintable(QStringLiteral("%1 not kept:\n%2").arg(QLatin1String(road), output)));
        }
    }
};

QTEST_GUILESS_MAIN(TestUmlRegisters)

#include "tst_umlregisters.moc"
