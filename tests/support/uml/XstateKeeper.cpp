// Preloaded into the user-mode kernel that runs the real-FAT tests
// (FatStick): it keeps, for every guest thread, the part of the thread's
// vector registers that the user-mode kernel itself does not keep whole.
//
// Why: the user-mode kernel traces the host processes its guest programs
// run in. At every switch it reads a thread's floating-point and vector
// state (ptrace PTRACE_GETREGSET, NT_X86_XSTATE) into a buffer whose size
// was fixed when it was built, and later writes that buffer back
// (PTRACE_SETREGSET). Two faults follow on processors with a large state:
//  - The host kernel reads short, but writes only a whole XSAVE area of its
//    own size. Where the processor's area is larger than the buffer (AMX
//    tiles beside Debian 12's buffer of 2696 bytes; AVX-512 beside older
//    builds' 832), every write fails with EFAULT and the guest panics at
//    boot ("ptrace set fp regs failed, errno = 14").
//  - Its signal frames hold only the first 832 bytes (x87, SSE, AVX). What
//    lies beyond (the AVX-512 registers, the tiles) is not restored at
//    sigreturn: the interrupted code goes on with what the handler left
//    there. glibc's string functions and Qt use those registers wherever
//    the processor has them, and a handler may interrupt them.
//
// What it does: a read takes the whole area, hands the user-mode kernel what
// its buffer holds and keeps the whole for that buffer (each guest thread
// has its own). A write takes the first 832 bytes from the user-mode
// kernel's buffer (fewer if the buffer is shorter) and the rest from what it
// keeps for that buffer, and writes the whole area. So every thread gets its
// own complete state back at every switch, never another thread's. Where
// the whole area fits in those 832 bytes (no AVX-512, no tiles), every
// request passes through untouched.
//
// What else it must know of the user-mode kernel, and why:
//  - A buffer it writes that it never read, or whose first part the
//    user-mode kernel changed itself (a new thread copies its parent's
//    buffer; exec), gets the rest in its initial state, as a new program's
//    registers are; the protection-key register (PKRU) stays as the host
//    process has it.
//  - Signals. When the registers written send a thread off to somewhere
//    other than where it stopped (a handler), the rest is set aside with
//    where it stopped; when the thread comes back there through
//    rt_sigreturn (or to the system-call instruction right before it, when
//    the call the signal interrupted starts again), the rest set aside is
//    what it gets, as the host kernel itself restores a signal frame. The registers come from the
//    general-register requests the user-mode kernel makes right before each
//    state request of a thread (PTRACE_GETREGS then PTRACE_GETREGSET,
//    PTRACE_SETREGS then PTRACE_SETREGSET, on one traced process).
//  - Exec. The user-mode kernel gives every address space a host process
//    of its own, so a thread whose exec started a new program comes back
//    in another process than the one it called exec in: what was set aside
//    for the program it replaced is dropped. An exec that fails returns to
//    its caller (a handler perhaps) in the same process, and everything set
//    aside stays, to come back to.
//  - Every ptrace call of the user-mode kernel comes from its one host
//    thread and never from a signal handler, so the state here has no lock.
//
// VELTRIN_UML_XSTATE_LIMIT=N makes it take only the first N bytes (576 at
// least) from the user-mode kernel's buffer: how the tests act out a
// user-mode kernel that keeps less, on a host where none does.

#include <algorithm>
#include <cerrno>
#include <cpuid.h>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <unordered_map>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using RealPtrace = long (*)(enum __ptrace_request, pid_t, void *, void *);

// The XSAVE area's standard layout: the legacy region, then the header
// whose first word says which components hold state (a clear bit: that
// component is in its initial state).
constexpr size_t kLegacySize = 512;
constexpr size_t kHeaderEnd = 576;
constexpr int kPkruComponent = 9;
// What the user-mode kernel's signal frames hold: the legacy region, the
// header and the AVX halves.
constexpr size_t kFramePart = 832;
// Signal frames a thread may have open at once (nested handlers); older
// ones are forgotten, as a handler that never returns leaves them.
constexpr size_t kFramesKept = 16;
// Buffers kept before the least recently used half is dropped: guest
// threads come and go, and a buffer of a thread long gone is never asked
// for again.
constexpr size_t kBuffersKept = 4096;

struct Frame {
    unsigned long long ip = 0;
    unsigned long long sp = 0;
    Bytes state;
};

struct Kept {
    Bytes state; // the whole area, as last read or written
    unsigned long long used = 0;
    // Where the thread stopped, from the general registers read right
    // before the state was.
    bool stopKnown = false;
    unsigned long long stopIp = 0;
    unsigned long long stopSp = 0;
    unsigned long long stopSyscall = 0;
    pid_t stopPid = 0;
    std::vector<Frame> frames; // innermost last
};

struct GeneralRegisters {
    bool valid = false;
    bool read = false; // PTRACE_GETREGS, else PTRACE_SETREGS
    pid_t pid = 0;
    unsigned long long ip = 0;
    unsigned long long sp = 0;
    unsigned long long syscall = 0;
};

struct Keeper {
    RealPtrace real = nullptr;
    size_t areaSize = 0; // the host's whole area, learnt at the first request
    size_t limit = kFramePart;
    // Components that lie wholly in the first N bytes, by N (cached for the
    // one part size the user-mode kernel uses).
    size_t maskFor = 0;
    uint64_t within = 0;
    uint64_t beyond = 0;
    std::unordered_map<uintptr_t, Kept> buffers;
    unsigned long long clock = 0;
    GeneralRegisters last;
    Bytes scratch;
};

Keeper &keeper()
{
    static Keeper k = [] {
        Keeper made;
        made.real = reinterpret_cast<RealPtrace>(dlsym(RTLD_NEXT, "ptrace"));
        if (const char *limit = std::getenv("VELTRIN_UML_XSTATE_LIMIT"); limit && *limit)
            made.limit = std::clamp<size_t>(std::strtoul(limit, nullptr, 10), kHeaderEnd, kFramePart);
        return made;
    }();
    return k;
}

long readState(Keeper &k, pid_t pid, unsigned char *into, size_t size, size_t *got = nullptr)
{
    iovec vector{into, size};
    const long result = k.real(PTRACE_GETREGSET, pid, reinterpret_cast<void *>(NT_X86_XSTATE), &vector);
    if (got)
        *got = vector.iov_len;
    return result;
}

// The host's whole area: a read into a buffer larger than any area tells
// it (the host clips the read to its size).
bool learnAreaSize(Keeper &k, pid_t pid)
{
    for (size_t size = 64 * 1024; k.areaSize == 0 && size <= 16 * 1024 * 1024; size *= 4) {
        k.scratch.assign(size, 0);
        size_t got = 0;
        if (readState(k, pid, k.scratch.data(), size, &got) != 0)
            return false;
        if (got < size)
            k.areaSize = got;
    }
    return k.areaSize != 0;
}

// Which components lie wholly within the first part bytes of the area, and
// which the host has beyond them (CPUID leaf 0xD: each component's offset
// and size in the standard layout).
void componentsFor(Keeper &k, size_t part)
{
    if (k.maskFor == part)
        return;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid_count(0xd, 0, eax, ebx, ecx, edx);
    const uint64_t supported = (uint64_t(edx) << 32) | eax;
    k.within = part >= kLegacySize ? 0x3 : 0;
    k.beyond = 0;
    for (int component = 2; component < 63; ++component) {
        if (!(supported & (uint64_t(1) << component)))
            continue;
        __cpuid_count(0xd, component, eax, ebx, ecx, edx);
        if (eax == 0)
            continue;
        if (size_t(ebx) + eax <= part)
            k.within |= uint64_t(1) << component;
        else
            k.beyond |= uint64_t(1) << component;
    }
    k.maskFor = part;
}

uint64_t presentComponents(const unsigned char *area)
{
    uint64_t bits = 0;
    std::memcpy(&bits, area + kLegacySize, sizeof bits);
    return bits;
}

void setPresentComponents(unsigned char *area, uint64_t bits)
{
    std::memcpy(area + kLegacySize, &bits, sizeof bits);
}

void dropOldBuffers(Keeper &k)
{
    if (k.buffers.size() < kBuffersKept)
        return;
    std::vector<unsigned long long> uses;
    uses.reserve(k.buffers.size());
    for (const auto &[address, kept] : k.buffers)
        uses.push_back(kept.used);
    std::nth_element(uses.begin(), uses.begin() + long(uses.size() / 2), uses.end());
    const unsigned long long median = uses[uses.size() / 2];
    for (auto it = k.buffers.begin(); it != k.buffers.end();)
        it = it->second.used < median ? k.buffers.erase(it) : std::next(it);
}

bool isSigreturn(unsigned long long number)
{
    return number == SYS_rt_sigreturn;
}

bool isExec(unsigned long long number)
{
    return number == SYS_execve || number == SYS_execveat;
}

long readAndKeep(Keeper &k, pid_t pid, iovec *vector)
{
    auto *buffer = static_cast<unsigned char *>(vector->iov_base);
    Kept &kept = k.buffers[reinterpret_cast<uintptr_t>(buffer)];
    kept.state.resize(k.areaSize);
    if (readState(k, pid, kept.state.data(), k.areaSize) != 0) {
        // Nothing known of this buffer now.
        const int error = errno;
        k.buffers.erase(reinterpret_cast<uintptr_t>(buffer));
        errno = error;
        return -1;
    }
    const size_t answered = std::min(vector->iov_len, k.areaSize);
    std::memcpy(buffer, kept.state.data(), answered);
    vector->iov_len = answered;
    kept.used = ++k.clock;
    kept.stopKnown = k.last.valid && k.last.read && k.last.pid == pid;
    if (kept.stopKnown) {
        kept.stopIp = k.last.ip;
        kept.stopSp = k.last.sp;
        kept.stopSyscall = k.last.syscall;
        kept.stopPid = pid;
    }
    dropOldBuffers(k);
    return 0;
}

long writeJoined(Keeper &k, pid_t pid, iovec *vector, size_t part)
{
    const auto *buffer = static_cast<const unsigned char *>(vector->iov_base);
    componentsFor(k, part);
    const auto found = k.buffers.find(reinterpret_cast<uintptr_t>(buffer));
    Kept *kept = found == k.buffers.end() ? nullptr : &found->second;
    const bool sameState = kept && std::memcmp(kept->state.data(), buffer, part) == 0;
    const Bytes *rest = nullptr;
    Bytes returning;
    // What the registers written right before say of the thread's way on.
    if (kept && kept->stopKnown && k.last.valid && !k.last.read && k.last.pid == pid) {
        const unsigned long long ip = k.last.ip;
        const unsigned long long sp = k.last.sp;
        if (isSigreturn(kept->stopSyscall)) {
            for (size_t i = kept->frames.size(); i-- > 0;) {
                const Frame &frame = kept->frames[i];
                if (frame.sp == sp && (frame.ip == ip || frame.ip - 2 == ip)) {
                    returning = std::move(kept->frames[i].state);
                    kept->frames.resize(i);
                    rest = &returning;
                    break;
                }
            }
        } else if (isExec(kept->stopSyscall) && pid != kept->stopPid) {
            // A new program, in a process of its own.
            kept->frames.clear();
        } else if (ip != kept->stopIp && ip != kept->stopIp - 2 && sameState) {
            // Off to a signal handler (a restarted call goes back two bytes,
            // to its syscall instruction).
            if (kept->frames.size() == kFramesKept)
                kept->frames.erase(kept->frames.begin());
            kept->frames.push_back({kept->stopIp, kept->stopSp, kept->state});
        }
    }
    if (!rest && sameState)
        rest = &kept->state;
    Bytes whole;
    if (rest) {
        whole = *rest;
    } else {
        // Never read for this buffer, or changed by the user-mode kernel:
        // the rest in its initial state, the protection keys as they are.
        whole.resize(k.areaSize);
        if (readState(k, pid, whole.data(), k.areaSize) != 0)
            return -1;
        setPresentComponents(
            whole.data(), presentComponents(whole.data()) & ~(k.beyond & ~(uint64_t(1) << kPkruComponent)));
    }
    const uint64_t present = (presentComponents(buffer) & k.within) | (presentComponents(whole.data()) & ~k.within);
    std::memcpy(whole.data(), buffer, part);
    setPresentComponents(whole.data(), present);
    iovec full{whole.data(), k.areaSize};
    if (k.real(PTRACE_SETREGSET, pid, reinterpret_cast<void *>(NT_X86_XSTATE), &full) != 0)
        return -1;
    vector->iov_len = std::min(vector->iov_len, k.areaSize);
    Kept &stored = kept ? *kept : k.buffers[reinterpret_cast<uintptr_t>(buffer)];
    stored.state = std::move(whole);
    stored.used = ++k.clock;
    stored.stopKnown = false;
    dropOldBuffers(k);
    return 0;
}

long stateRequest(Keeper &k, enum __ptrace_request request, pid_t pid, void *address, void *data)
{
    auto *vector = static_cast<iovec *>(data);
    if (!vector || (k.areaSize == 0 && !learnAreaSize(k, pid)))
        return k.real(request, pid, address, data);
    const size_t part = std::min(vector->iov_len, k.limit);
    if (part >= k.areaSize || part < kHeaderEnd)
        return k.real(request, pid, address, data);
    return request == PTRACE_GETREGSET ? readAndKeep(k, pid, vector) : writeJoined(k, pid, vector, part);
}

void noteGeneralRegisters(Keeper &k, bool read, pid_t pid, const void *data)
{
    const auto *registers = static_cast<const user_regs_struct *>(data);
    k.last.valid = registers != nullptr;
    if (!registers)
        return;
    k.last.read = read;
    k.last.pid = pid;
    k.last.ip = registers->rip;
    k.last.sp = registers->rsp;
    k.last.syscall = registers->orig_rax;
}

} // namespace

extern "C" __attribute__((visibility("default"))) long ptrace(enum __ptrace_request request, ...) noexcept
{
    va_list arguments;
    va_start(arguments, request);
    const pid_t pid = va_arg(arguments, pid_t);
    void *address = va_arg(arguments, void *);
    void *data = va_arg(arguments, void *);
    va_end(arguments);

    Keeper &k = keeper();
    if (!k.real) {
        errno = ENOSYS;
        return -1;
    }
    long result = 0;
    switch (request) {
    case PTRACE_GETREGSET:
    case PTRACE_SETREGSET:
        if (reinterpret_cast<uintptr_t>(address) == NT_X86_XSTATE) {
            result = stateRequest(k, request, pid, address, data);
            k.last.valid = false;
            return result;
        }
        break;
    case PTRACE_GETREGS:
        result = k.real(request, pid, address, data);
        if (result == 0)
            noteGeneralRegisters(k, true, pid, data);
        else
            k.last.valid = false;
        return result;
    case PTRACE_SETREGS:
        // Noted before the call: what the thread is sent off with.
        noteGeneralRegisters(k, false, pid, data);
        result = k.real(request, pid, address, data);
        if (result != 0)
            k.last.valid = false;
        return result;
    default: break;
    }
    k.last.valid = false;
    return k.real(request, pid, address, data);
}
