/*
 * Lets the hardware layer use one set of calls on a real device file or on a simulator behind a
 * UNIX socket. devfile_open picks between the two; the read, write, seek and ioctl calls keep no
 * record of that choice and ask the descriptor itself through isSimulated(). A plain descriptor
 * goes straight to the system call. For a socket, the call is packed into a Request and handed to
 * exchange(), which sends one message and waits for its answer. Replies carry no number to match
 * them to requests, so calls on one descriptor must not overlap between threads.
 */
#include "devfile.h"
#include "devfile_wire.h"

#include "DeviceRoot.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/spi/spidev.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

using namespace devfile_wire;

namespace {

// A negative descriptor counts as not simulated, so the plain system call that follows reports the
// bad descriptor in its usual way.
bool isSimulated(int fd)
{
    struct stat st {
    };
    return fd >= 0 && ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

int connectTo(const std::string &path)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path needs room for its terminating zero: with the 108-byte sun_path of Linux, 107
    // characters fit and 108 are refused. Without this check the copy below would run past the
    // address.
    if (path.size() >= sizeof addr.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    // SOCK_SEQPACKET keeps message borders, so one receive yields exactly one answer and no length
    // prefix is needed.
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        // close() may overwrite errno, and the caller needs the reason the connection failed.
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

// One request and its answer. Returns the answer's result, or -1 with errno
// set (from the answer or from the connection).
int exchange(int fd, const Request &request, const void *data, size_t dataLength, Reply &reply, void *answer,
    size_t answerMax, size_t *answerLength = nullptr)
{
    if (dataLength > kMaxData || answerMax > kMaxData) {
        errno = EMSGSIZE;
        return -1;
    }
    iovec out[2] = {{const_cast<Request *>(&request), sizeof request}, {const_cast<void *>(data), dataLength}};
    msghdr sendHeader{};
    sendHeader.msg_iov = out;
    // Without data only the header goes out, so a null data pointer is never part of the message.
    sendHeader.msg_iovlen = dataLength ? 2 : 1;
    ssize_t n;
    // MSG_NOSIGNAL turns a closed connection into an EPIPE error; otherwise SIGPIPE would by
    // default end the process. An interrupted call is repeated, here and for the receive.
    do
        n = ::sendmsg(fd, &sendHeader, MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        return -1;

    iovec in[2] = {{&reply, sizeof reply}, {answer, answerMax}};
    msghdr receiveHeader{};
    receiveHeader.msg_iov = in;
    receiveHeader.msg_iovlen = answerMax ? 2 : 1;
    do
        n = ::recvmsg(fd, &receiveHeader, 0);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        return -1;
    // A closed connection gives n == 0, which is also shorter than a reply. MSG_TRUNC marks an
    // answer with more data than the caller made room for; its excess is lost, so the whole answer
    // is refused.
    if (n < static_cast<ssize_t>(sizeof reply) || (receiveHeader.msg_flags & MSG_TRUNC)) {
        // The simulator went away or answered out of shape.
        errno = EIO;
        return -1;
    }
    // The reply header takes 8 bytes, so a 9-byte message carried one data byte. Callers that need
    // a full answer compare this count themselves.
    if (answerLength)
        *answerLength = static_cast<size_t>(n) - sizeof reply;
    if (reply.result < 0) {
        errno = -reply.result;
        return -1;
    }
    return reply.result;
}

int spiSet(int fd, SpiParam param, uint32_t value)
{
    Request request{};
    request.op = OP_SPI_SET;
    request.param = param;
    request.value = value;
    Reply reply{};
    return exchange(fd, request, nullptr, 0, reply, nullptr, 0) < 0 ? -1 : 0;
}

int spiGet(int fd, SpiParam param, uint32_t &value)
{
    Request request{};
    request.op = OP_SPI_GET;
    request.param = param;
    Reply reply{};
    if (exchange(fd, request, nullptr, 0, reply, nullptr, 0) < 0)
        return -1;
    // Written only on success; after a failure the caller's value is unchanged.
    value = reply.value;
    return 0;
}

int spiTransfer(int fd, const spi_ioc_transfer &transfer)
{
    Request request{};
    request.op = OP_SPI_TRANSFER;
    request.speedHz = transfer.speed_hz;
    request.delayUsecs = transfer.delay_usecs;
    request.bitsPerWord = transfer.bits_per_word;
    // The flags record which buffers exist, since the pointers themselves mean nothing to the
    // other process. A transfer with neither buffer still sends its length.
    request.flags = (transfer.tx_buf ? TRANSFER_HAS_TX : 0) | (transfer.rx_buf ? TRANSFER_WANTS_RX : 0);
    request.length = transfer.len;
    // spidev keeps buffer addresses as 64-bit integers; going through uintptr_t fits them to the
    // pointer size of the machine.
    const void *tx = reinterpret_cast<const void *>(static_cast<uintptr_t>(transfer.tx_buf));
    void *rx = reinterpret_cast<void *>(static_cast<uintptr_t>(transfer.rx_buf));
    Reply reply{};
    size_t received = 0;
    const int result = exchange(fd, request, tx, tx ? transfer.len : 0, reply, rx, rx ? transfer.len : 0, &received);
    // A full-duplex transfer clocks in as many bytes as it clocks out, so a short answer would
    // leave part of rx stale and is reported as an error.
    if (result >= 0 && rx && received != transfer.len) {
        errno = EIO;
        return -1;
    }
    return result;
}

// A request of another driver: its argument travels as the request's
// direction and size say.
int otherIoctl(int fd, unsigned long request, void *arg)
{
    // The ioctl number itself encodes direction and argument size. One that encodes _IOC_WRITE and
    // size 4 sends four bytes from arg and expects none back; one with both directions sends the
    // argument and has it overwritten by the answer.
    const size_t size = _IOC_SIZE(request);
    const bool passes = (_IOC_DIR(request) & _IOC_WRITE) && size > 0;
    const bool takes = (_IOC_DIR(request) & _IOC_READ) && size > 0;
    if ((passes || takes) && !arg) {
        errno = EFAULT;
        return -1;
    }
    Request message{};
    message.op = OP_IOCTL;
    message.param = static_cast<uint32_t>(request);
    message.length = passes ? static_cast<uint32_t>(size) : 0;
    Reply reply{};
    size_t received = 0;
    const int result = exchange(
        fd, message, passes ? arg : nullptr, message.length, reply, takes ? arg : nullptr, takes ? size : 0, &received);
    if (result >= 0 && takes && received != size) {
        errno = EIO;
        return -1;
    }
    return result;
}

int simulatedIoctl(int fd, unsigned long request, void *arg)
{
    if (_IOC_TYPE(request) != SPI_IOC_MAGIC)
        return otherIoctl(fd, request, arg);

    switch (request) {
    // The width read from arg must match the request: the plain mode and the word size are one
    // byte, the 32-bit mode and the speed four. Reading four bytes for a one-byte setting would
    // take in the caller's neighbouring memory.
    case SPI_IOC_WR_MODE: return spiSet(fd, SPI_PARAM_MODE, *static_cast<uint8_t *>(arg));
    case SPI_IOC_WR_MODE32: return spiSet(fd, SPI_PARAM_MODE, *static_cast<uint32_t *>(arg));
    case SPI_IOC_WR_BITS_PER_WORD: return spiSet(fd, SPI_PARAM_BITS_PER_WORD, *static_cast<uint8_t *>(arg));
    case SPI_IOC_WR_MAX_SPEED_HZ: return spiSet(fd, SPI_PARAM_MAX_SPEED_HZ, *static_cast<uint32_t *>(arg));
    case SPI_IOC_RD_MODE:
    case SPI_IOC_RD_MODE32:
    case SPI_IOC_RD_BITS_PER_WORD:
    case SPI_IOC_RD_MAX_SPEED_HZ: {
        const SpiParam param = request == SPI_IOC_RD_BITS_PER_WORD ? SPI_PARAM_BITS_PER_WORD
            : request == SPI_IOC_RD_MAX_SPEED_HZ                   ? SPI_PARAM_MAX_SPEED_HZ
                                                                   : SPI_PARAM_MODE;
        uint32_t value = 0;
        if (spiGet(fd, param, value) < 0)
            return -1;
        // The value travels as 32 bits but is stored in the width the request promises, so a
        // one-byte variable of the caller is not overrun.
        if (request == SPI_IOC_RD_MODE || request == SPI_IOC_RD_BITS_PER_WORD)
            *static_cast<uint8_t *>(arg) = static_cast<uint8_t>(value);
        else
            *static_cast<uint32_t *>(arg) = value;
        return 0;
    }
    // The message request has no case label because its number changes with the count of
    // transfers.
    default: break;
    }

    // SPI_IOC_MESSAGE(n): n transfers, as the kernel runs them, one after the
    // other; the result is the number of bytes clocked.
    if (_IOC_TYPE(request) == SPI_IOC_MAGIC && _IOC_NR(request) == 0 && _IOC_DIR(request) == _IOC_WRITE
        && _IOC_SIZE(request) % sizeof(spi_ioc_transfer) == 0 && _IOC_SIZE(request) > 0) {
        const auto *transfers = static_cast<const spi_ioc_transfer *>(arg);
        int total = 0;
        // The count comes from the encoded size: with 32-byte transfer records, a size of 64 means
        // two. A failure ends the loop with -1, though earlier transfers have already been carried
        // out.
        for (size_t i = 0; i < _IOC_SIZE(request) / sizeof(spi_ioc_transfer); ++i) {
            const int n = spiTransfer(fd, transfers[i]);
            if (n < 0)
                return -1;
            total += n;
        }
        return total;
    }
    errno = ENOTTY;
    return -1;
}

} // namespace

extern "C" {

// flags apply only to the plain open. A connection carries requests both ways whatever they say,
// and is closed on exec in any case.
int devfile_open(const char *devicePath, int flags)
{
    const std::string path = DeviceRoot::path(devicePath);
    // Only under a device root: on the device a socket at a device path is
    // never taken for a device.
    struct stat st {
    };
    if (DeviceRoot::isSet() && ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
        return connectTo(path);
    return ::open(path.c_str(), flags);
}

ssize_t devfile_read(int fd, void *buf, size_t count)
{
    if (!isSimulated(fd))
        return ::read(fd, buf, count);
    Request request{};
    request.op = OP_READ;
    // A larger count is cut to one message, so asking for 100000 bytes gives at most 65536.
    // Callers must accept a short read, as with read() itself.
    request.value = static_cast<uint32_t>(count < kMaxData ? count : kMaxData);
    Reply reply{};
    size_t received = 0;
    if (exchange(fd, request, nullptr, 0, reply, buf, request.value, &received) < 0)
        return -1;
    return static_cast<ssize_t>(received);
}

ssize_t devfile_write(int fd, const void *buf, size_t count)
{
    if (!isSimulated(fd))
        return ::write(fd, buf, count);
    Request request{};
    request.op = OP_WRITE;
    request.length = static_cast<uint32_t>(count);
    Reply reply{};
    // Data above kMaxData fails with EMSGSIZE and is not split, because each message counts as a
    // separate store.
    return exchange(fd, request, buf, count, reply, nullptr, 0);
}

off_t devfile_lseek(int fd, off_t offset, int whence)
{
    if (!isSimulated(fd))
        return ::lseek(fd, offset, whence);
    // Every simulated read answers from the start.
    return whence == SEEK_SET ? offset : 0;
}

int devfile_ioctl(int fd, unsigned long request, void *arg)
{
    if (!isSimulated(fd))
        return ::ioctl(fd, request, arg);
    return simulatedIoctl(fd, request, arg);
}

int devfile_close(int fd)
{
    return ::close(fd);
}
}
