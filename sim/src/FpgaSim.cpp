/*
 * Plays an FPGA behind spidev, sysfs GPIO and clock files by serving a packet socket at each
 * device path under a root. One thread polls the sockets, decodes each request into a text read, a
 * text store or an SPI operation, and answers on the same connection. Levels written to the
 * program pin and the transfers that follow drive a configuration state; once configured, 8-bit
 * transfers in mode 3 are taken as register frames. The thread and the public accessors share this
 * state under one mutex.
 */
#include "FpgaSim.h"

#include "DeviceSocket_p.h"
#include "RootFile_p.h"

#include "devfile_wire.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <poll.h>
#include <set>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace devfile_wire;

namespace sim {

namespace {

constexpr const char *kSpiDevice = "/dev/spidev2.0";
constexpr const char *kGpioExport = "/sys/class/gpio/export";
constexpr const char *kGpioUnexport = "/sys/class/gpio/unexport";
constexpr const char *kClockChip = "/sys/si5332/frequency";
constexpr const char *kBitstream = "/usr/local/veltrin/fpga.bit";

// The device's spidev driver takes at most this many bytes per transfer.
constexpr quint32 kMaxTransfer = 32768;
// A register frame carries a 12-bit address, hence 4096 registers.
constexpr int kRegisterCount = 4096;
constexpr int kRegVersion = 0x00;
constexpr int kRegTimestampLow = 0x02;
constexpr int kRegTimestampHigh = 0x03;
constexpr int kRegInterruptStatus = 0x24;
constexpr int kRegInterruptAck = 0x26;
constexpr int kRegDna = 0x88;
constexpr int kDnaWords = 4;

// Until this word has been seen in the received data, an 8-bit transfer does not end the
// configuration.
const QByteArray kSyncWord = QByteArray::fromHex("aa995566");
// Configuration packet that writes one word into the user-access register.
const QByteArray kUserAccessWrite = QByteArray::fromHex("3001a001");

enum class Kind { SpiDevice, Export, Unexport, Direction, Value, Edge, Clock };

// What a served socket stands for, copied to every connection accepted on it. pin stays -1 for
// files that belong to no pin.
struct Node {
    Kind kind;
    int pin = -1;
};

// What was last stored for a pin. For the init and done pins, output is not what a read gives:
// pinLevel derives their level from the configuration state.
struct Pin {
    QByteArray direction = "in";
    char output = '0';
};

// Writing 1 to the program pin leads to Clearing from any state, the next 0 to Receiving, and an
// 8-bit transfer after the sync word to Configured.
enum class Config { Unconfigured, Clearing, Receiving, Configured };

int listenOn(const QString &path)
{
    return listenOnDeviceSocket(QFile::encodeName(path));
}

// spidev sends each word most significant byte first; a word's bytes lie in
// memory in the machine's order.
QByteArray memoryToWire(const char *memory, quint32 length, quint8 bitsPerWord)
{
    QByteArray wire(memory, qsizetype(length));
    // On a little-endian machine the 16-bit word 0x1234 lies in memory as 34 12 and goes out as 12
    // 34. With 8-bit words the two orders are the same.
    if (bitsPerWord == 16) {
        for (quint32 i = 0; i + 2 <= length; i += 2)
            qToBigEndian(qFromUnaligned<quint16>(memory + i), wire.data() + i);
    } else if (bitsPerWord == 32) {
        for (quint32 i = 0; i + 4 <= length; i += 4)
            qToBigEndian(qFromUnaligned<quint32>(memory + i), wire.data() + i);
    }
    return wire;
}

// The inverse of memoryToWire, for received bytes: on the wire 12 34 is the 16-bit word 0x1234,
// stored in the machine's own order.
QByteArray wireToMemory(const QByteArray &wire, quint8 bitsPerWord)
{
    QByteArray memory = wire;
    if (bitsPerWord == 16) {
        for (qsizetype i = 0; i + 2 <= wire.size(); i += 2)
            qToUnaligned(qFromBigEndian<quint16>(wire.constData() + i), memory.data() + i);
    } else if (bitsPerWord == 32) {
        for (qsizetype i = 0; i + 4 <= wire.size(); i += 4)
            qToUnaligned(qFromBigEndian<quint32>(wire.constData() + i), memory.data() + i);
    }
    return memory;
}

// The pins that may be exported; exportPin refuses other numbers with EINVAL.
bool isFpgaPin(int pin)
{
    return pin == FpgaSim::kPinDone || pin == FpgaSim::kPinInit || pin == FpgaSim::kPinProgram;
}

} // namespace

// The state and the worker behind the public class. Only loop() takes the mutex itself; the other
// methods that touch changing state expect the caller to hold it. root is set at construction and
// not changed afterwards, so devicePath needs no lock.
struct FpgaSim::Private {
    QString root;
    mutable std::mutex mutex;
    std::thread thread;
    // The eventfd that stop() writes to in order to end the poll; -1 while nothing is served.
    int wakeFd = -1;

    // Served files: listening sockets and accepted connections.
    std::map<int, Node> listeners;
    // Has the same keys as listeners, and keeps the path so that the socket file can be unlinked
    // when its descriptor is closed.
    std::map<int, QString> listenerPaths;
    std::map<int, Node> connections;

    // spidev settings, kept for the device as the kernel keeps them.
    quint8 mode = 0;
    // This and the speed below apply to a transfer whose own field is zero.
    quint8 bitsPerWord = 8;
    quint32 maxSpeedHz = 1000000;

    // The pins exported at present. An entry in pins outlives the unexport and is reset by the
    // next export.
    std::set<int> exported;
    std::map<int, Pin> pins;
    // Keeps the init pin reading 1 while the configuration is being cleared.
    bool initStuck = false;
    // Keeps the state at Receiving, so the done pin never rises to 1 by a transfer.
    bool doneStuck = false;

    Config config = Config::Unconfigured;
    // The bytes of 32-bit transfers in wire order, collected since the program pin was last
    // written 1.
    QByteArray configData;
    std::array<quint16, kRegisterCount> registers{};
    int clockMhz = 80;

    QList<Transfer> transfers;
    // Stores that passed their checks, in order, as text such as "clock 80".
    QStringList events;

    QString devicePath(const QString &path) const { return root + path; }

    // Listens at path under the root, making its directories first. This is also how a pin's own
    // directory appears on export.
    bool serve(const QString &path, Node node)
    {
        QDir().mkpath(QFileInfo(devicePath(path)).absolutePath());
        const int fd = listenOn(devicePath(path));
        if (fd < 0)
            return false;
        listeners[fd] = node;
        listenerPaths[fd] = devicePath(path);
        return true;
    }

    // Takes away the listening socket and its file. Connections already accepted from it stay open
    // until their peer closes them.
    void unserve(const QString &path)
    {
        for (auto it = listenerPaths.begin(); it != listenerPaths.end(); ++it) {
            if (it->second != devicePath(path))
                continue;
            ::close(it->first);
            ::unlink(QFile::encodeName(it->second).constData());
            listeners.erase(it->first);
            // The erase invalidates the iterator, so the loop must be left right after it.
            listenerPaths.erase(it);
            return;
        }
    }

    static QString pinFile(int pin, const char *name)
    {
        return QStringLiteral("/sys/class/gpio/gpio%1/%2").arg(pin).arg(QLatin1String(name));
    }

    // The level a read of the value file gives. Init is 0 only during Clearing and done is 1 only
    // when Configured; the program pin gives back what was last written.
    char pinLevel(int pin) const
    {
        switch (pin) {
        case kPinInit: return !initStuck && config == Config::Clearing ? '0' : '1';
        case kPinDone: return config == Config::Configured ? '1' : '0';
        default: {
            const auto it = pins.find(pin);
            return it == pins.end() ? '0' : it->second.output;
        }
        }
    }

    // --- sysfs stores ---------------------------------------------------

    int exportPin(const QByteArray &text)
    {
        // Shell-style writes end in a newline, which trimmed() removes before the number is
        // parsed.
        bool ok = false;
        const int pin = text.trimmed().toInt(&ok);
        if (!ok || !isFpgaPin(pin))
            return -EINVAL;
        if (exported.count(pin))
            return -EBUSY;
        events << QStringLiteral("export %1").arg(pin);
        // A new export starts as an input with output level 0, whatever an earlier export left
        // behind.
        pins[pin] = Pin{};
        const bool made = serve(pinFile(pin, "direction"), {Kind::Direction, pin})
            && serve(pinFile(pin, "value"), {Kind::Value, pin}) && serve(pinFile(pin, "edge"), {Kind::Edge, pin});
        if (!made)
            return -EIO;
        exported.insert(pin);
        // As with write(2), success is the number of bytes taken, the newline included, and
        // failure a negative errno value. The other stores follow the same rule.
        return text.size();
    }

    int unexportPin(const QByteArray &text)
    {
        bool ok = false;
        const int pin = text.trimmed().toInt(&ok);
        if (!ok || !exported.count(pin))
            return -EINVAL;
        events << QStringLiteral("unexport %1").arg(pin);
        for (const char *name : {"direction", "value", "edge"})
            unserve(pinFile(pin, name));
        // rmdir removes only an empty directory, so the three files have to go first.
        QDir().rmdir(devicePath(QStringLiteral("/sys/class/gpio/gpio%1").arg(pin)));
        exported.erase(pin);
        return text.size();
    }

    int setDirection(int pin, const QByteArray &text)
    {
        const QByteArray direction = text.trimmed();
        if (direction != "in" && direction != "out")
            return -EINVAL;
        events << QStringLiteral("direction %1 %2").arg(pin).arg(QString::fromLatin1(direction));
        // Besides being read back, the direction only decides whether setValue accepts a level; a
        // read of the value does not look at it.
        pins[pin].direction = direction;
        return text.size();
    }

    int setValue(int pin, const QByteArray &text)
    {
        // The level check comes second, so a write to an input pin gives EPERM even when its text
        // is no valid level.
        if (pins[pin].direction != "out")
            return -EPERM;
        const QByteArray level = text.trimmed();
        if (level != "0" && level != "1")
            return -EINVAL;
        events << QStringLiteral("value %1 %2").arg(pin).arg(QString::fromLatin1(level));
        pins[pin].output = level[0];
        if (pin == kPinProgram) {
            if (level == "1") {
                config = Config::Clearing;
                configData.clear();
                // The timestamp belongs to the loaded bitstream, so it goes when a new
                // configuration begins. Other registers keep their values.
                registers[kRegTimestampLow] = registers[kRegTimestampHigh] = 0;
            } else if (config == Config::Clearing) {
                // Reached only by a 0 that follows a 1; a 0 in another state is recorded and
                // leaves the configuration as it is.
                config = Config::Receiving;
            }
        }
        return text.size();
    }

    int setClock(const QByteArray &text)
    {
        bool ok = false;
        const int mhz = text.trimmed().toInt(&ok);
        if (!ok || mhz <= 0)
            return -EINVAL;
        events << QStringLiteral("clock %1").arg(mhz);
        clockMhz = mhz;
        return text.size();
    }

    // --- SPI -------------------------------------------------------------

    int spiSet(quint32 param, quint32 value)
    {
        switch (param) {
        case SPI_PARAM_MODE:
            // Modes 0 to 3 are the combinations of clock polarity and phase; spidev's further mode
            // flags are refused.
            if (value > 3)
                return -EINVAL;
            mode = quint8(value);
            return 0;
        case SPI_PARAM_BITS_PER_WORD:
            if (value != 8 && value != 16 && value != 32)
                return -EINVAL;
            bitsPerWord = quint8(value);
            return 0;
        case SPI_PARAM_MAX_SPEED_HZ:
            if (value == 0)
                return -EINVAL;
            maxSpeedHz = value;
            return 0;
        default: return -EINVAL;
        }
    }

    int spiGet(quint32 param, quint32 &value) const
    {
        switch (param) {
        case SPI_PARAM_MODE: value = mode; return 0;
        case SPI_PARAM_BITS_PER_WORD: value = bitsPerWord; return 0;
        case SPI_PARAM_MAX_SPEED_HZ: value = maxSpeedHz; return 0;
        default: return -EINVAL;
        }
    }

    // Frames cannot change these, though setVersion and setRegister can, as they write the array
    // directly. The DNA words take 0x88 to 0x8B.
    bool isReadOnly(int reg) const
    {
        return reg == kRegVersion || reg == kRegTimestampLow || reg == kRegTimestampHigh
            || (reg >= kRegDna && reg < kRegDna + kDnaWords);
    }

    void writeRegister(int reg, quint16 value)
    {
        if (isReadOnly(reg))
            return;
        registers[size_t(reg)] = value;
        // Each 1 written here clears that bit of the status: with status 0x0005, writing 0x0001
        // leaves 0x0004. The acknowledge register itself keeps the written value.
        if (reg == kRegInterruptAck)
            registers[kRegInterruptStatus] &= quint16(~value);
    }

    // One register frame; returns what goes back on MISO.
    QByteArray registerFrame(const QByteArray &wire)
    {
        QByteArray miso(wire.size(), '\0');
        // Without a full two-byte header there is no address; the zeros go back and no register is
        // touched.
        if (wire.size() < 2)
            return miso;
        const auto b0 = quint8(wire[0]);
        const auto b1 = quint8(wire[1]);
        // The first 12 bits are the address, the last four the command: 8 writes, anything else
        // reads. The bytes 02 48 give a write to 0x024, and 08 80 a read from 0x088.
        const int first = (b0 << 4) | (b1 >> 4);
        const bool write = (b1 & 0x0F) == 0x08;
        // Each 16-bit word after the header moves on by one register, wrapping from 4095 to 0. A
        // single byte left at the end is ignored.
        for (qsizetype i = 2; i + 2 <= wire.size(); i += 2) {
            const int reg = (first + int(i - 2) / 2) % kRegisterCount;
            if (write) {
                writeRegister(reg, qFromBigEndian<quint16>(wire.constData() + i));
            } else {
                qToBigEndian(registers[size_t(reg)], miso.data() + i);
            }
        }
        return miso;
    }

    // Ends the configuration and takes the timestamp from the first user-access write in the data,
    // if there is a complete one.
    void finishConfiguration()
    {
        config = Config::Configured;
        const qsizetype at = configData.indexOf(kUserAccessWrite);
        // Eight bytes are needed: four of packet header and four of value, which starts at offset
        // 4. For the value 0x09064146 the low register gets 0x4146 and the high one 0x0906.
        if (at >= 0 && at + 8 <= configData.size()) {
            const quint32 timestamp = qFromBigEndian<quint32>(configData.constData() + at + 4);
            registers[kRegTimestampLow] = quint16(timestamp & 0xFFFF);
            registers[kRegTimestampHigh] = quint16(timestamp >> 16);
        }
    }

    // Returns the result, and the received bytes in memory order in rx.
    int transfer(const Request &request, const char *tx, QByteArray &rx)
    {
        // Zero in the request means the device's own setting, as in spidev; the speed below
        // follows the same rule.
        const quint8 bits = request.bitsPerWord ? request.bitsPerWord : bitsPerWord;
        if (bits != 8 && bits != 16 && bits != 32)
            return -EINVAL;
        if (request.length > kMaxTransfer)
            return -EMSGSIZE;
        // The length must be whole words: 6 bytes pass at 16 bits per word but not at 32.
        if (request.length % (bits / 8) != 0)
            return -EINVAL;

        Transfer t;
        t.speedHz = request.speedHz ? request.speedHz : maxSpeedHz;
        t.bitsPerWord = bits;
        t.mode = mode;
        t.delayUsecs = request.delayUsecs;
        t.hasTx = request.flags & TRANSFER_HAS_TX;
        t.wantsRx = request.flags & TRANSFER_WANTS_RX;
        // With nothing to send, zeros are clocked out for the whole length, and they count as sent
        // data in what follows.
        t.wire = t.hasTx ? memoryToWire(tx, request.length, bits) : QByteArray(qsizetype(request.length), '\0');
        // Recorded after the checks, so refused transfers do not show, and before the state is
        // looked at, so transfers it ignores do.
        transfers << t;

        // A transfer that is no register frame reads back as all ones.
        QByteArray miso(t.wire.size(), char(0xFF));
        // 32-bit transfers carry the bitstream. The first 8-bit one after the sync word ends it,
        // and its own bytes are not added to the data. An 8-bit transfer before the sync word
        // changes nothing.
        if (config == Config::Receiving && bits == 32) {
            configData += t.wire;
        } else if (config == Config::Receiving && bits == 8 && configData.contains(kSyncWord)) {
            if (!doneStuck)
                finishConfiguration();
        } else if (config == Config::Configured && bits == 8 && mode == 3) {
            miso = registerFrame(t.wire);
        }
        // rx stays empty when no data is wanted, so the reply record then goes out alone; the
        // result is the full length in both cases.
        if (t.wantsRx)
            rx = wireToMemory(miso, bits);
        return int(request.length);
    }

    // --- requests ----------------------------------------------------------

    QByteArray readText(const Node &node) const
    {
        switch (node.kind) {
        case Kind::Direction: {
            const auto it = pins.find(node.pin);
            return (it == pins.end() ? QByteArray("in") : it->second.direction) + '\n';
        }
        case Kind::Value: return QByteArray(1, pinLevel(node.pin)) + '\n';
        case Kind::Edge: return "none\n";
        case Kind::Clock: return QByteArray::number(clockMhz) + '\n';
        default: return {};
        }
    }

    // Passes written text to the file's own handler. The result is the number of bytes taken or a
    // negative errno value, and goes into the reply unchanged.
    int store(const Node &node, const QByteArray &text)
    {
        switch (node.kind) {
        case Kind::Export: return exportPin(text);
        case Kind::Unexport: return unexportPin(text);
        case Kind::Direction: return setDirection(node.pin, text);
        case Kind::Value: return setValue(node.pin, text);
        case Kind::Edge:
            events << QStringLiteral("edge %1 %2").arg(node.pin).arg(QString::fromLatin1(text.trimmed()));
            return text.size();
        case Kind::Clock: return setClock(text);
        default: return -EINVAL;
        }
    }

    // Answers one packet, a Request record followed by its data. Whatever the outcome, exactly one
    // reply is sent, with a negative errno value in result when the request is refused.
    void handle(int fd, const Node &node, const char *message, size_t size)
    {
        Reply reply{};
        QByteArray answer;
        Request request{};
        if (size < sizeof request) {
            reply.result = -EINVAL;
        } else {
            // Copied out because the byte buffer need not be aligned for a Request.
            std::memcpy(&request, message, sizeof request);
            const char *data = message + sizeof request;
            const size_t dataSize = size - sizeof request;
            const bool spi = node.kind == Kind::SpiDevice;
            switch (request.op) {
            case OP_READ:
                if (spi || node.kind == Kind::Export || node.kind == Kind::Unexport) {
                    reply.result = -EINVAL;
                } else {
                    // There is no file position: each read starts at the beginning of the text and
                    // gives at most request.value bytes.
                    answer = readText(node).left(qsizetype(request.value));
                    reply.result = int(answer.size());
                }
                break;
            case OP_WRITE:
                reply.result =
                    spi || dataSize != request.length ? -EINVAL : store(node, QByteArray(data, qsizetype(dataSize)));
                break;
            case OP_SPI_SET: reply.result = spi ? spiSet(request.param, request.value) : -ENOTTY; break;
            case OP_SPI_GET: reply.result = spi ? spiGet(request.param, reply.value) : -ENOTTY; break;
            case OP_SPI_TRANSFER: {
                // Only a transfer that sends has data in the packet to check against length; for a
                // receive-only one, length just says how many bytes to clock in.
                const bool hasTx = request.flags & TRANSFER_HAS_TX;
                if (!spi)
                    reply.result = -ENOTTY;
                else if (hasTx && dataSize != request.length)
                    reply.result = -EINVAL;
                else
                    reply.result = transfer(request, data, answer);
                break;
            }
            default: reply.result = -EINVAL;
            }
        }
        sendDeviceReply(fd, &reply, sizeof reply, answer);
    }

    void loop()
    {
        std::vector<char> buffer(sizeof(Request) + kMaxData);
        for (;;) {
            // Built anew each round, since files and connections come and go. The wake descriptor
            // stays at index 0, where the check after the poll expects it.
            std::vector<pollfd> fds{{wakeFd, POLLIN, 0}};
            {
                std::lock_guard lock(mutex);
                for (const auto &[fd, node] : listeners)
                    fds.push_back({fd, POLLIN, 0});
                for (const auto &[fd, node] : connections)
                    fds.push_back({fd, POLLIN, 0});
            }
            // The mutex is not held while waiting, so the accessors can run while the device is
            // idle.
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (fds[0].revents)
                return;
            std::lock_guard lock(mutex);
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!fds[i].revents)
                    continue;
                const int fd = fds[i].fd;
                // A file may have come or gone while handling an earlier
                // one (export, unexport); the sockets do not block, so a
                // stale readiness only reads nothing.
                if (const auto listener = listeners.find(fd); listener != listeners.end()) {
                    const int connection = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
                    // The connection gets its own copy of the node, so it goes on working when its
                    // listener is removed.
                    if (connection >= 0)
                        connections[connection] = listener->second;
                    continue;
                }
                const auto connection = connections.find(fd);
                if (connection == connections.end())
                    continue;
                // The accepted socket is itself a blocking one, unlike the listener; MSG_DONTWAIT
                // keeps a stale readiness from stopping the whole thread.
                const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
                if (n < 0 && (errno == EAGAIN || errno == EINTR))
                    continue;
                // Zero means that the peer has closed. That and any remaining error end the
                // connection.
                if (n <= 0) {
                    ::close(fd);
                    connections.erase(connection);
                    continue;
                }
                // Handling may add or remove listeners but not connections, so the node passed by
                // reference stays valid throughout.
                handle(fd, connection->second, buffer.data(), size_t(n));
            }
        }
    }

    // Takes away the sockets, their files and the pin directories. Registers, configuration state
    // and records are kept and can still be read after a stop.
    void closeAll()
    {
        for (const auto &[fd, path] : listenerPaths) {
            ::close(fd);
            ::unlink(QFile::encodeName(path).constData());
        }
        for (const int pin : exported)
            QDir().rmdir(devicePath(QStringLiteral("/sys/class/gpio/gpio%1").arg(pin)));
        for (const auto &[fd, node] : connections)
            ::close(fd);
        listeners.clear();
        listenerPaths.clear();
        connections.clear();
        exported.clear();
    }
};

FpgaSim::FpgaSim(const QString &root) : d(std::make_unique<Private>())
{
    d->root = root;
    // Device paths begin with a slash, so "/tmp/root//" is cut to "/tmp/root". A lone "/" is left,
    // for start() to refuse.
    while (d->root.size() > 1 && d->root.endsWith(QLatin1Char('/')))
        d->root.chop(1);
    d->registers[kRegVersion] = 0x0100;
}

FpgaSim::~FpgaSim()
{
    stop();
}

bool FpgaSim::start()
{
    // An empty root or "/" would put the sockets at the machine's real device paths. A second
    // start while the thread runs is refused too.
    if (d->root.isEmpty() || d->root == QLatin1String("/") || d->thread.joinable())
        return false;
    std::lock_guard lock(d->mutex);
    // Stops at the first file that cannot be served; closeAll() below then removes those already
    // made.
    const bool served = d->serve(QString::fromLatin1(kSpiDevice), {Kind::SpiDevice})
        && d->serve(QString::fromLatin1(kGpioExport), {Kind::Export})
        && d->serve(QString::fromLatin1(kGpioUnexport), {Kind::Unexport})
        && d->serve(QString::fromLatin1(kClockChip), {Kind::Clock});
    d->wakeFd = served ? ::eventfd(0, EFD_CLOEXEC) : -1;
    if (d->wakeFd < 0) {
        d->closeAll();
        return false;
    }
    // The new thread takes the mutex in its first round, so it waits there until this method has
    // returned.
    d->thread = std::thread([this] { d->loop(); });
    return true;
}

void FpgaSim::stop()
{
    if (!d->thread.joinable())
        return;
    // An eventfd takes writes of eight bytes, and a non-zero count makes it readable.
    const quint64 one = 1;
    [[maybe_unused]] const ssize_t n = ::write(d->wakeFd, &one, sizeof one);
    // Joined before taking the mutex: the thread may need it to finish its round, and holding it
    // here would deadlock.
    d->thread.join();
    std::lock_guard lock(d->mutex);
    d->closeAll();
    ::close(d->wakeFd);
    d->wakeFd = -1;
}

bool FpgaSim::ensureBitstream(quint32 timestamp) const
{
    const QString path = d->devicePath(QString::fromLatin1(kBitstream));
    // A file already there is kept whatever its timestamp. With no root nothing is written, and
    // that counts as success.
    if (d->root.isEmpty() || QFileInfo::exists(path))
        return true;
    return writeRootFile(path, makeBitstream(timestamp, 4096));
}

void FpgaSim::setVersion(quint16 version)
{
    std::lock_guard lock(d->mutex);
    d->registers[kRegVersion] = version;
}

void FpgaSim::setRegister(int reg, quint16 value)
{
    std::lock_guard lock(d->mutex);
    // The index wraps, so 4096 is register 0. The read-only and acknowledge rules of a register
    // frame do not apply here.
    d->registers[size_t(reg) % kRegisterCount] = value;
}

quint16 FpgaSim::registerValue(int reg) const
{
    std::lock_guard lock(d->mutex);
    return d->registers[size_t(reg) % kRegisterCount];
}

void FpgaSim::setAfeClockMhz(int mhz)
{
    std::lock_guard lock(d->mutex);
    d->clockMhz = mhz;
}

int FpgaSim::afeClockMhz() const
{
    std::lock_guard lock(d->mutex);
    return d->clockMhz;
}

void FpgaSim::setInitStuck(bool stuck)
{
    std::lock_guard lock(d->mutex);
    d->initStuck = stuck;
}

void FpgaSim::setDoneStuck(bool stuck)
{
    std::lock_guard lock(d->mutex);
    d->doneStuck = stuck;
}

QList<FpgaSim::Transfer> FpgaSim::transfers() const
{
    std::lock_guard lock(d->mutex);
    return d->transfers;
}

QStringList FpgaSim::events() const
{
    std::lock_guard lock(d->mutex);
    return d->events;
}

// Forgets the recorded transfers and events only; registers, pins and the configuration stay.
void FpgaSim::clearRecords()
{
    std::lock_guard lock(d->mutex);
    d->transfers.clear();
    d->events.clear();
}

bool FpgaSim::configured() const
{
    std::lock_guard lock(d->mutex);
    return d->config == Config::Configured;
}

QByteArray FpgaSim::configurationData() const
{
    std::lock_guard lock(d->mutex);
    return d->configData;
}

qint64 FpgaSim::configurationBytes() const
{
    std::lock_guard lock(d->mutex);
    return d->configData.size();
}

quint8 FpgaSim::spiMode() const
{
    std::lock_guard lock(d->mutex);
    return d->mode;
}

// Packs from the top bit down: day 5 bits, month 4, year 6, hour 5, minute 6, second 6. Day 1,
// month 2, year 3, 04:05:06 gives 0x09064146. Values too large for their field lose the upper
// bits, so the year must be within 0 to 63.
quint32 FpgaSim::packTimestamp(int day, int month, int year, int hour, int minute, int second)
{
    return quint32(day & 0x1F) << 27 | quint32(month & 0x0F) << 23 | quint32(year & 0x3F) << 17
        | quint32(hour & 0x1F) << 12 | quint32(minute & 0x3F) << 6 | quint32(second & 0x3F);
}

QByteArray FpgaSim::makeBitstream(quint32 timestamp, int payloadBytes)
{
    // A header with the design's name, dummy words, the bus-width pattern,
    // the sync word, then the user-access write ahead of the data, as a
    // Xilinx bitstream lays them out.
    QByteArray bits = QByteArray::fromHex("00090ff00ff00ff00ff0000001") + 'a' + char(0) + char(11)
        + QByteArray("veltrin_fe") + char(0);
    bits += QByteArray::fromHex("ffffffff000000bb11220044ffffffff") + kSyncWord + QByteArray::fromHex("20000000");
    // Must come before the payload, because finishConfiguration() takes the first match in the
    // data.
    bits += kUserAccessWrite;
    char word[4];
    // Big-endian, the order in which finishConfiguration() reads the value back.
    qToBigEndian(timestamp, word);
    bits += QByteArray(word, 4);
    // A fixed pattern, 3, 10, 17 and so on, repeating every 256 bytes, so the same arguments give
    // the same file.
    for (int i = 0; i < payloadBytes; ++i)
        bits += char((i * 7 + 3) & 0xFF);
    return bits;
}

} // namespace sim
