#include "PollMountsThread.h"

#include "CpfLog.h"
#include "DeviceRoot.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/select.h>
#include <unistd.h>

PollMountsThread::PollMountsThread()
{
    if (pipe2(m_wake, O_CLOEXEC) != 0) {
        CPF_LOG(ERROR, "PollMountsThread") << "pipe: " << std::strerror(errno);
        m_wake[0] = m_wake[1] = -1;
    }
}

PollMountsThread::~PollMountsThread()
{
    stop();
    for (int fd : m_wake) {
        if (fd >= 0)
            ::close(fd);
    }
}

void PollMountsThread::stop()
{
    if (m_wake[1] >= 0) {
        const char byte = 0;
        while (::write(m_wake[1], &byte, 1) < 0 && errno == EINTR) { }
    }
    wait();
}

bool PollMountsThread::wokenWithin(int ms) const
{
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(m_wake[0], &readable);
    timeval wait{ms / 1000, (ms % 1000) * 1000};
    return ::select(m_wake[0] + 1, &readable, nullptr, nullptr, &wait) > 0;
}

void PollMountsThread::run()
{
    const std::string table = DeviceRoot::path("/proc/self/mounts");
    if (m_wake[0] < 0) {
        CPF_LOG(ERROR, "PollMountsThread") << "cannot watch " << table.c_str() << ": no way to stop the watch";
        return;
    }
    int fd = ::open(table.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // The kernel's table is always there on the unit; under a device
        // root it may be written after the front end started. Look again
        // until it is there, and take its coming as a change: drives listed
        // meanwhile are found by scans that others start.
        CPF_LOG(ERROR, "PollMountsThread")
            << "cannot watch " << table.c_str() << ": " << std::strerror(errno) << "; looking again every second";
        constexpr int kLookAgainMs = 1000;
        while (fd < 0) {
            if (wokenWithin(kLookAgainMs))
                return;
            fd = ::open(table.c_str(), O_RDONLY | O_CLOEXEC);
        }
        CPF_LOG(WARN, "PollMountsThread") << "watching " << table.c_str() << " now";
        Q_EMIT mountChanged();
    }
    for (;;) {
        fd_set exceptional;
        fd_set readable;
        FD_ZERO(&exceptional);
        FD_ZERO(&readable);
        FD_SET(fd, &exceptional);
        FD_SET(m_wake[0], &readable);
        const int ready = ::select(std::max(fd, m_wake[0]) + 1, &readable, nullptr, &exceptional, nullptr);
        if (ready < 0) {
            // A signal for the process (the power button's SIGUSR1) may land
            // on this thread; that is no reason to stop watching.
            if (errno == EINTR)
                continue;
            CPF_LOG(ERROR, "PollMountsThread") << "select: " << std::strerror(errno);
            break;
        }
        if (FD_ISSET(m_wake[0], &readable))
            break;
        if (FD_ISSET(fd, &exceptional))
            Q_EMIT mountChanged();
    }
    ::close(fd);
}
