#include "VideoPipelineSim.h"

#include "CpfLog.h"
#include "DeviceRoot.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sim {

namespace {
bool createShm(const QString &name, off_t size)
{
    const QByteArray n = name.toLocal8Bit();
    const int fd = ::shm_open(n.constData(), O_RDWR | O_CREAT, 0666);
    if (fd < 0)
        return false;
    // Shrink to zero first so that a reused object starts out all zero.
    const bool ok = ::ftruncate(fd, 0) == 0 && ::ftruncate(fd, size) == 0;
    ::close(fd);
    return ok;
}
} // namespace

VideoPipelineSim::VideoPipelineSim(int width, int height) : m_width(width), m_height(height) {}

VideoPipelineSim::~VideoPipelineSim()
{
    m_cancel = true;
    if (m_writer.joinable())
        m_writer.join();
}

QString VideoPipelineSim::yuvName() const { return DeviceRoot::shmName(QStringLiteral("/fb.yuv")); }
QString VideoPipelineSim::alphaName() const { return DeviceRoot::shmName(QStringLiteral("/fb.alpha")); }

bool VideoPipelineSim::createBuffers()
{
    const off_t pixels = off_t(m_width) * m_height;
    return createShm(yuvName(), 2 * pixels) && createShm(alphaName(), pixels);
}

void VideoPipelineSim::removeBuffers()
{
    ::shm_unlink(yuvName().toLocal8Bit().constData());
    ::shm_unlink(alphaName().toLocal8Bit().constData());
}

void VideoPipelineSim::releaseStartup(const QByteArray &text)
{
    if (m_writer.joinable())
        m_writer.join();
    m_released = false;
    const std::string fifo = DeviceRoot::path("/tmp/qtstartup");
    m_writer = std::thread([this, fifo, text] {
        while (!m_cancel) {
            // A write-only open of a FIFO without reader fails with ENXIO when
            // non-blocking: try until the front end is waiting on it.
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                struct stat st{};
                const bool isFifo = ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
                const bool written = isFifo && ::write(fd, text.constData(), size_t(text.size())) == text.size();
                ::close(fd);
                if (written) {
                    m_released = true;
                    return;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
}

bool VideoPipelineSim::waitReleased(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!m_released && !deadline.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return m_released;
}

} // namespace sim
