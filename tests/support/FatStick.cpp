#include "FatStick.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <QHash>
#include <QPair>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/dm-ioctl.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace FatStick {
namespace {
const char *const kGuestVariable = "VELTRIN_UML_GUEST";
// The guest's block device that holds every stick of the run.
const QString kBlockDevice = QStringLiteral("/dev/ubda");
constexpr int kImageMiB = 160;
// Where the guest's temporary folders go: a tmpfs of its own, which the
// first process mounts.
constexpr const char *kGuestTemporaries = "/run/tmp";

// The guest's first process: the kernel's modules, a tmpfs for the test's
// temporary folders (TMPDIR in the guest; /tmp stays the host's, where the
// build and the work folder may lie), loopback up, then the test itself (it
// reads what the host gave it from the work folder); its exit status back
// to the host.
const char *const kInit = R"(#!/bin/sh
PATH=/usr/sbin:/usr/bin:/sbin:/bin
export PATH
work="$VELTRIN_UML_GUEST"
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t tmpfs -o size=384m tmpfs /run
mkdir -p /run/tmp
ip link set lo up 2>/dev/null || ifconfig lo up
modules=/usr/lib/uml/modules/$(uname -r)/kernel
for m in fs/fat/fat fs/fat/vfat fs/nls/nls_cp437 fs/nls/nls_iso8859-1 fs/nls/nls_utf8 drivers/md/dm-mod; do
  insmod "$modules/$m.ko" || echo "insmod $m failed" >&2
done
DM_DISABLE_UDEV=1
export DM_DISABLE_UDEV
: > "$work/started"
"$work/test" > "$work/output" 2>&1
echo $? > "$work/status.tmp" && mv "$work/status.tmp" "$work/status"
sync
halt -f -p
)";

struct GuestArguments {
    std::vector<QByteArray> bytes;
    std::vector<char *> pointers;
};

QByteArray joined(const QList<QByteArray> &list)
{
    QByteArray all;
    for (const QByteArray &item : list)
        all += item + '\0';
    return all;
}

QList<QByteArray> split(const QByteArray &all)
{
    QList<QByteArray> list = all.split('\0');
    if (!list.isEmpty() && list.constLast().isEmpty())
        list.removeLast();
    return list;
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The host's verdicts, each on a line of its own as QTest writes them.
int skipped(const QString &reason)
{
    std::printf("SKIP   : real FAT cannot be run on this machine: %s\n", qPrintable(reason));
    std::fflush(stdout);
    return kSkipped;
}

int failed(const QString &reason)
{
    std::printf("FAIL!  : %s\n", qPrintable(reason));
    std::fflush(stdout);
    return 1;
}

QString kernelModules(const QString &modules)
{
    const QStringList versions = QDir(modules).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &version : versions) {
        if (QFileInfo::exists(modules + QLatin1Char('/') + version + QStringLiteral("/kernel/fs/fat/vfat.ko")))
            return version;
    }
    return QString();
}

// The guest: this program's arguments and environment as the host had them.
int becomeTheHostsTest(int &argc, char **&argv)
{
    static GuestArguments arguments;
    const QString work = QString::fromLocal8Bit(qgetenv(kGuestVariable));
    for (const QByteArray &pair : split(readBytes(work + QStringLiteral("/environ")))) {
        const int equals = pair.indexOf('=');
        if (equals > 0 && pair.left(equals) != kGuestVariable)
            ::setenv(pair.left(equals).constData(), pair.mid(equals + 1).constData(), 1);
    }
    ::setenv("DM_DISABLE_UDEV", "1", 1);
    ::setenv("TMPDIR", kGuestTemporaries, 1);
    ::setenv("PATH", "/usr/sbin:/usr/bin:/sbin:/bin", 1);
    if (::chdir(readBytes(work + QStringLiteral("/cwd")).constData()) != 0)
        std::perror("chdir");
    for (const QByteArray &argument : split(readBytes(work + QStringLiteral("/args"))))
        arguments.bytes.push_back(argument);
    for (QByteArray &argument : arguments.bytes)
        arguments.pointers.push_back(argument.data());
    arguments.pointers.push_back(nullptr);
    argc = int(arguments.bytes.size());
    argv = arguments.pointers.data();
    return -1;
}
} // namespace

QString builtRegisterKeeper()
{
    return QStringLiteral(VELTRIN_UML_XSTATE_KEEPER);
}

bool isGuest()
{
    return qEnvironmentVariableIsSet(kGuestVariable);
}

QString whyNoGuest(const Host &host)
{
    if (!QFileInfo(host.kernel).isExecutable())
        return QStringLiteral("%1 is missing (Debian's user-mode-linux)").arg(host.kernel);
    if (kernelModules(host.modules).isEmpty())
        return QStringLiteral("no vfat module below %1 (Debian's user-mode-linux)").arg(host.modules);
    return QString();
}

bool mustRun()
{
    const QByteArray ci = qgetenv("CI").trimmed().toLower();
    return !ci.isEmpty() && ci != "0" && ci != "false";
}

int runInsideUserModeLinux(int &argc, char **&argv, const Host &host)
{
    if (isGuest())
        return becomeTheHostsTest(argc, argv);
    // The one skip, decided before anything is made: nothing of a guest is
    // left behind, and a CI machine cannot pass quietly.
    if (const QString why = whyNoGuest(host); !why.isEmpty()) {
        if (mustRun())
            return failed(QStringLiteral("real FAT must run on a CI machine (CI=%1), but cannot: %2")
                              .arg(QString::fromLocal8Bit(qgetenv("CI")), why));
        return skipped(why);
    }
    if (!QFileInfo(host.registerKeeper).isFile())
        return failed(
            QStringLiteral("the user-mode kernel's register keeper %1 is missing (it is built with the tests)")
                .arg(host.registerKeeper));
    // In the test's build folder, on the host's disk, which the guest sees
    // (the host's root is its root); removed whatever the outcome, the
    // stick's image with it.
    QTemporaryDir work(QDir::currentPath() + QStringLiteral("/fat-stick-XXXXXX"));
    if (!work.isValid())
        return failed(QStringLiteral("no work folder for the user-mode kernel in %1").arg(QDir::currentPath()));
    const QString dir = work.path();
    QList<QByteArray> arguments;
    QList<QByteArray> variables;
    for (int i = 0; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    arguments[0] = QFile::encodeName(QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath());
    for (char **variable = environ; *variable; ++variable)
        variables << QByteArray(*variable);
    QFile image(dir + QStringLiteral("/stick.img"));
    const bool laidOut = writeBytes(dir + QStringLiteral("/args"), joined(arguments))
        && writeBytes(dir + QStringLiteral("/environ"), joined(variables))
        && writeBytes(dir + QStringLiteral("/cwd"), QFile::encodeName(QDir::currentPath()))
        && writeBytes(dir + QStringLiteral("/init"), kInit)
        && QFile::link(QString::fromLocal8Bit(arguments[0]), dir + QStringLiteral("/test"))
        && QFile::setPermissions(dir + QStringLiteral("/init"),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                | QFile::ReadOther | QFile::ExeOther)
        && image.open(QIODevice::WriteOnly) && image.resize(qint64(kImageMiB) << 20);
    image.close();
    if (!laidOut)
        return failed(QStringLiteral("the work folder %1 of the user-mode kernel could not be laid out").arg(dir));

    QProcess kernel;
    kernel.setProcessChannelMode(QProcess::MergedChannels);
    kernel.setStandardInputFile(QProcess::nullDevice());
    // A group of its own: the kernel's helper processes are stopped with it.
    kernel.setChildProcessModifier([] { ::setpgid(0, 0); });
    // UML's memory file; the guest's own environment is the init's.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), dir);
    // Into the kernel's own process: the guest's programs have the guest's
    // environment, and never see it.
    const QString preloaded = environment.value(QStringLiteral("LD_PRELOAD"));
    environment.insert(QStringLiteral("LD_PRELOAD"),
        preloaded.isEmpty() ? host.registerKeeper : host.registerKeeper + QLatin1Char(' ') + preloaded);
    kernel.setProcessEnvironment(environment);
    kernel.start(host.kernel,
        {QStringLiteral("mem=640M"), QStringLiteral("rootfstype=hostfs"), QStringLiteral("rootflags=/"),
            QStringLiteral("rw"), QStringLiteral("ubd0=") + image.fileName(),
            QStringLiteral("init=") + dir + QStringLiteral("/init"), QStringLiteral("con=null"),
            QStringLiteral("con0=null,fd:1"), QStringLiteral("quiet"), QStringLiteral("VELTRIN_UML_GUEST=") + dir});
    if (!kernel.waitForStarted(-1))
        return failed(QStringLiteral("%1 did not start: %2").arg(host.kernel, kernel.errorString()));
    const qint64 group = kernel.processId();
    // The hang guard: a guest that has not ended by then never will in the
    // entry's time; it is stopped, its helpers with it, and that is a failure.
    const bool ended = kernel.waitForFinished(host.limitSeconds * 1000);
    if (!ended) {
        ::kill(-pid_t(group), SIGKILL);
        kernel.waitForFinished(-1);
    }
    const QByteArray console = kernel.readAll().right(3000);
    const QByteArray output = readBytes(dir + QStringLiteral("/output"));
    std::fwrite(output.constData(), 1, size_t(output.size()), stdout);
    bool statusRead = false;
    const int status = readBytes(dir + QStringLiteral("/status")).trimmed().toInt(&statusRead);
    const bool started = QFileInfo::exists(dir + QStringLiteral("/started"));
    if (!ended) {
        return failed(QStringLiteral("the user-mode kernel did not end within %1 s and was stopped with its process "
                                     "group %2 (%3); its console:\n%4")
                          .arg(host.limitSeconds)
                          .arg(group)
                          .arg(!started        ? QStringLiteral("the test had not started")
                                  : statusRead ? QStringLiteral("the test had ended with status %1").arg(status)
                                               : QStringLiteral("the test had not ended"))
                          .arg(QString::fromLocal8Bit(console)));
    }
    if (!started) {
        return failed(QStringLiteral("the user-mode kernel did not boot (it ended with status %1); its console:\n%2")
                          .arg(kernel.exitCode())
                          .arg(QString::fromLocal8Bit(console)));
    }
    if (!statusRead) {
        return failed(QStringLiteral("the test did not end inside the user-mode kernel; its console:\n%1")
                          .arg(QString::fromLocal8Bit(console)));
    }
    if (status != 0)
        return failed(QStringLiteral("the test ended with status %1 inside the user-mode kernel").arg(status));
    return 0;
}

namespace {
// The device mapper's control device, through which devices are made,
// loaded, suspended and removed: ioctls, not a dmsetup process for each
// step (every process costs the user-mode kernel the better part of a
// second on a loaded machine).
class DeviceMapper
{
public:
    DeviceMapper() : m_control(::open("/dev/mapper/control", O_RDWR | O_CLOEXEC)) { }
    ~DeviceMapper()
    {
        if (m_control >= 0)
            ::close(m_control);
    }

    // The device node of a new device name with one target ("linear
    // /dev/ubda 0" or "error") over sectors; empty with error set.
    QString create(const QString &name, qint64 sectors, const QString &target, QString &error)
    {
        Request request(name);
        if (!call(DM_DEV_CREATE, request, error))
            return QString();
        const dev_t device = request.header()->dev;
        if (!load(name, sectors, target, error) || !resume(name, false, error))
            return QString();
        return QStringLiteral("/dev/dm-%1").arg(minor(device));
    }
    bool load(const QString &name, qint64 sectors, const QString &target, QString &error)
    {
        return load(name, {{0, sectors, target}}, error);
    }
    // A table of several targets, each over its sectors ("linear
    // /dev/ubda 0" over the same sectors of the block device, or "error").
    struct Segment {
        qint64 start = 0;
        qint64 sectors = 0;
        QString target;
    };
    bool load(const QString &name, const QList<Segment> &segments, QString &error)
    {
        constexpr size_t kAlign = 8;
        std::vector<char> specs;
        for (const Segment &segment : segments) {
            const qsizetype space = segment.target.indexOf(QLatin1Char(' '));
            const QByteArray type = (space < 0 ? segment.target : segment.target.left(space)).toLatin1();
            const QByteArray parameters = space < 0 ? QByteArray() : segment.target.mid(space + 1).toLatin1();
            const size_t size = (sizeof(dm_target_spec) + size_t(parameters.size()) + 1 + kAlign - 1) / kAlign * kAlign;
            const size_t at = specs.size();
            specs.resize(at + size, 0);
            auto *spec = reinterpret_cast<dm_target_spec *>(specs.data() + at);
            spec->sector_start = quint64(segment.start);
            spec->length = quint64(segment.sectors);
            std::strncpy(spec->target_type, type.constData(), sizeof(spec->target_type) - 1);
            std::memcpy(specs.data() + at + sizeof(dm_target_spec), parameters.constData(), size_t(parameters.size()));
            spec->next = quint32(size);
        }
        Request request(name, specs.size());
        request.header()->target_count = quint32(segments.size());
        std::memcpy(request.data(), specs.data(), specs.size());
        return call(DM_TABLE_LOAD, request, error);
    }
    // Suspended without flushing or freezing the file system above it: a
    // freeze would write out what a cut is to lose.
    bool suspend(const QString &name, QString &error)
    {
        Request request(name);
        request.header()->flags = DM_SUSPEND_FLAG | DM_SKIP_LOCKFS_FLAG | DM_NOFLUSH_FLAG;
        return call(DM_DEV_SUSPEND, request, error);
    }
    bool resume(const QString &name, bool noflush, QString &error)
    {
        Request request(name);
        request.header()->flags = noflush ? DM_NOFLUSH_FLAG : 0;
        return call(DM_DEV_SUSPEND, request, error);
    }
    bool remove(const QString &name, QString &error)
    {
        Request request(name);
        return call(DM_DEV_REMOVE, request, error);
    }

private:
    struct Request {
        std::vector<char> bytes;
        explicit Request(const QString &name, size_t extra = 0) : bytes(sizeof(dm_ioctl) + extra + 16384, 0)
        {
            dm_ioctl *h = header();
            h->version[0] = DM_VERSION_MAJOR;
            h->version[1] = 0;
            h->version[2] = 0;
            h->data_size = quint32(bytes.size());
            h->data_start = sizeof(dm_ioctl);
            std::strncpy(h->name, name.toLatin1().constData(), sizeof(h->name) - 1);
        }
        dm_ioctl *header() { return reinterpret_cast<dm_ioctl *>(bytes.data()); }
        char *data() { return bytes.data() + sizeof(dm_ioctl); }
    };
    bool call(unsigned long command, Request &request, QString &error)
    {
        if (m_control >= 0 && ::ioctl(m_control, command, request.bytes.data()) == 0)
            return true;
        error = QStringLiteral("device mapper request %1 for %2: %3")
                    .arg(command, 0, 16)
                    .arg(QString::fromLatin1(request.header()->name), QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }

    int m_control;
};

// Sticks of one format look alike until written: after the first one is
// made with mkfs.vfat, the next is that one's file-system area written
// back (boot sector, tables and root folder), no process needed.
QHash<QString, QByteArray> s_formatted;

QString formatKey(const Format &format)
{
    return QStringLiteral("%1/%2/%3").arg(format.sizeMiB).arg(format.sectorsPerCluster).arg(format.fatBits);
}

// The bytes from the start of a freshly made FAT up to the end of its
// first data cluster (FAT32 keeps its root folder there).
qint64 fileSystemArea(const QByteArray &boot)
{
    const auto u16 = [&boot](int at) { return qint64(quint8(boot[at])) | (qint64(quint8(boot[at + 1])) << 8); };
    const auto u32 = [&](int at) { return u16(at) | (u16(at + 2) << 16); };
    const qint64 sector = u16(11);
    const qint64 cluster = qint64(quint8(boot[13])) * sector;
    const qint64 reserved = u16(14);
    const qint64 fats = quint8(boot[16]);
    const qint64 rootEntries = u16(17);
    const qint64 fatSectors = u16(22) ? u16(22) : u32(36);
    const qint64 rootSectors = (rootEntries * 32 + sector - 1) / sector;
    return (reserved + fats * fatSectors + rootSectors) * sector + cluster;
}

bool writeAt(const QString &device, const QByteArray &bytes, qint64 offset = 0)
{
    const int fd = ::open(QFile::encodeName(device).constData(), O_WRONLY | O_CLOEXEC);
    bool written =
        fd >= 0 && ::pwrite(fd, bytes.constData(), size_t(bytes.size()), offset) == bytes.size() && ::fsync(fd) == 0;
    if (fd >= 0)
        written = ::close(fd) == 0 && written;
    return written;
}

QByteArray readAt(const QString &device, qint64 size, qint64 offset = 0)
{
    QByteArray bytes(size, Qt::Uninitialized);
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDONLY | O_CLOEXEC);
    const bool read = fd >= 0 && ::pread(fd, bytes.data(), size_t(size), offset) == size;
    if (fd >= 0)
        ::close(fd);
    return read ? bytes : QByteArray();
}

QByteArray readHead(const QString &device, qint64 size)
{
    return readAt(device, size);
}

// Where FAT12 and FAT16 keep the top folder: a fixed area after the
// allocation tables, as {offset, length} in bytes; {0, 0} on FAT32, which
// keeps it in clusters.
QPair<qint64, qint64> topFolderArea(const QByteArray &boot)
{
    if (boot.size() < 512)
        return {0, 0};
    const auto u16 = [&boot](int at) { return qint64(quint8(boot[at])) | (qint64(quint8(boot[at + 1])) << 8); };
    const qint64 sector = u16(11);
    const qint64 rootEntries = u16(17);
    if (sector == 0 || rootEntries == 0 || u16(22) == 0)
        return {0, 0};
    const qint64 start = (u16(14) + qint64(quint8(boot[16])) * u16(22)) * sector;
    return {start, (rootEntries * 32 + sector - 1) / sector * sector};
}

bool mountVfat(const QString &device, const QString &folder, unsigned long flags, const QString &options)
{
    return ::mount(QFile::encodeName(device).constData(), QFile::encodeName(folder).constData(), "vfat", flags,
               options.isEmpty() ? nullptr : options.toLatin1().constData())
        == 0;
}
} // namespace

Stick::~Stick()
{
    closeView();
    remove();
}

bool Stick::run(const QString &program, const QStringList &arguments, QByteArray *output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.waitForFinished(-1);
    const QByteArray text = process.readAll();
    if (output)
        *output = text;
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        return true;
    m_error = QStringLiteral("%1 %2: %3")
                  .arg(program, arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(text).trimmed());
    return false;
}

bool Stick::createDevice(const QString &name, bool error)
{
    DeviceMapper mapper;
    const QString node = mapper.create(
        name, m_sectors, error ? QStringLiteral("error") : QStringLiteral("linear %1 0").arg(kBlockDevice), m_error);
    if (name == m_device)
        m_node = node;
    else
        m_viewNode = node;
    return !node.isEmpty();
}

namespace {
// Every device a stick gets in this process has a name of its own.
int s_serial = 0;
} // namespace

bool Stick::insert(const QString &mountFolder, const Format &format)
{
    if (!isGuest()) {
        m_error = QStringLiteral("no real FAT outside the user-mode kernel");
        return false;
    }
    remove();
    m_sectors = qint64(format.sizeMiB) * 2048;
    m_device = QStringLiteral("veltrin-stick-%1").arg(++s_serial);
    m_mountFolder = mountFolder;
    m_options = format.options;
    if (!QDir().mkpath(mountFolder) || !createDevice(m_device, false))
        return false;
    const QString key = formatKey(format);
    if (s_formatted.contains(key)) {
        if (!writeAt(m_node, s_formatted.value(key))) {
            m_error = QStringLiteral("cannot write the file-system area onto %1").arg(m_node);
            return false;
        }
    } else {
        QStringList mkfs;
        if (format.fatBits)
            mkfs << QStringLiteral("-F") << QString::number(format.fatBits);
        if (format.sectorsPerCluster)
            mkfs << QStringLiteral("-s") << QString::number(format.sectorsPerCluster);
        mkfs << QStringLiteral("-n") << QStringLiteral("STICK") << m_node;
        if (!run(QStringLiteral("mkfs.vfat"), mkfs))
            return false;
        const QByteArray boot = readHead(m_node, 512);
        const QByteArray area = boot.size() == 512 ? readHead(m_node, fileSystemArea(boot)) : QByteArray();
        if (!area.isEmpty())
            s_formatted.insert(key, area);
    }
    if (!mountVfat(m_node, mountFolder, 0, format.options)) {
        m_error =
            QStringLiteral("mount %1 at %2: %3").arg(m_node, mountFolder, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

bool Stick::cut()
{
    DeviceMapper mapper;
    return mapper.suspend(m_device, m_error) && mapper.load(m_device, m_sectors, QStringLiteral("error"), m_error)
        && mapper.resume(m_device, true, m_error);
}

bool Stick::cutWithAllButTheTopFolderWritten()
{
    // The boot sector through a device of its own over the same blocks: its
    // reads come from the medium, not from what the mounted file system
    // holds in memory.
    const QString side = m_device + QStringLiteral("-top");
    DeviceMapper mapper;
    const QString node = mapper.create(side, m_sectors, QStringLiteral("linear %1 0").arg(kBlockDevice), m_error);
    if (node.isEmpty())
        return false;
    const QPair<qint64, qint64> area = topFolderArea(readHead(node, 512));
    QString ignored;
    mapper.remove(side, ignored);
    if (area.second <= 0) {
        m_error = QStringLiteral("no top folder of FAT12 or FAT16 on %1").arg(node);
        return false;
    }
    // The top folder's sectors fail every write from now on, the rest are
    // written: the kernel writes out all it holds, and the medium keeps the
    // top folder as it was. The failed writes are the file system's to
    // report, as after a pull: the run's own flush that follows fails.
    const qint64 first = area.first / 512;
    const qint64 count = area.second / 512;
    const QString linear = QStringLiteral("linear %1 ").arg(kBlockDevice);
    const QList<DeviceMapper::Segment> table{{0, first, linear + QLatin1Char('0')},
        {first, count, QStringLiteral("error")},
        {first + count, m_sectors - first - count, linear + QString::number(first + count)}};
    if (!mapper.suspend(m_device, m_error) || !mapper.load(m_device, table, m_error)
        || !mapper.resume(m_device, true, m_error))
        return false;
    const int mounted = ::open(QFile::encodeName(m_mountFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (mounted < 0) {
        m_error = QStringLiteral("open %1: %2").arg(m_mountFolder, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Fails: the top folder could not be written.
    ::syncfs(mounted);
    ::close(mounted);
    return cut();
}

bool Stick::reinsertRepaired(QString *report)
{
    const QString folder = m_mountFolder;
    remove();
    m_mountFolder = folder;
    m_device = QStringLiteral("veltrin-stick-%1").arg(++s_serial);
    if (!createDevice(m_device, false))
        return false;
    // 0: nothing to mend, 1: mended.
    QProcess fsck;
    fsck.setProcessChannelMode(QProcess::MergedChannels);
    fsck.start(QStringLiteral("fsck.vfat"), {QStringLiteral("-a"), m_node});
    fsck.waitForFinished(-1);
    const QByteArray said = fsck.readAll();
    if (report)
        *report = QString::fromLocal8Bit(said);
    if (fsck.exitStatus() != QProcess::NormalExit || fsck.exitCode() > 1) {
        m_error = QStringLiteral("fsck.vfat -a %1: %2").arg(m_node, QString::fromLocal8Bit(said).trimmed());
        return false;
    }
    if (!mountVfat(m_node, m_mountFolder, 0, m_options)) {
        m_error = QStringLiteral("mount %1 at %2: %3")
                      .arg(m_node, m_mountFolder, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

void Stick::remove()
{
    if (m_device.isEmpty())
        return;
    const QByteArray folder = QFile::encodeName(m_mountFolder);
    if (::umount2(folder.constData(), 0) != 0)
        ::umount2(folder.constData(), MNT_DETACH);
    // A device a lazily unmounted file system still holds stays behind,
    // dead or not: the next stick gets a device of its own.
    QString ignored;
    DeviceMapper().remove(m_device, ignored);
    m_device.clear();
    m_node.clear();
}

bool Stick::view(const QString &folder)
{
    closeView();
    m_viewDevice = m_device + QStringLiteral("-view");
    m_viewFolder = folder;
    if (!QDir().mkpath(folder) || !createDevice(m_viewDevice, false))
        return false;
    if (mountVfat(m_viewNode, folder, MS_RDONLY, QString()))
        return true;
    m_error =
        QStringLiteral("mount %1 at %2: %3").arg(m_viewNode, folder, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

void Stick::closeView()
{
    if (m_viewDevice.isEmpty())
        return;
    ::umount2(QFile::encodeName(m_viewFolder).constData(), 0);
    QString ignored;
    DeviceMapper().remove(m_viewDevice, ignored);
    m_viewDevice.clear();
    m_viewNode.clear();
}

QStringList Stick::fsckProblems(Strictness strictness)
{
    const bool viewed = !m_viewDevice.isEmpty();
    const QString device = viewed ? m_viewDevice : m_device + QStringLiteral("-check");
    if (!viewed && !createDevice(device, false))
        return {m_error};
    QByteArray output;
    run(QStringLiteral("fsck.vfat"), {QStringLiteral("-n"), m_viewNode}, &output);
    if (!viewed) {
        QString ignored;
        DeviceMapper().remove(device, ignored);
        m_viewNode.clear();
    }
    // What every stick pulled while mounted shows, and the summary lines.
    static const QRegularExpression harmless(QStringLiteral(
        "^(fsck\\.fat |There are differences between boot sector and its backup|This is mostly harmless|"
        "Differences: |\\s+[0-9]+:[0-9a-f]+/[0-9a-f]+$|\\s*Not automatically fixing this|Dirty bit is set|"
        "\\s*Automatically removing dirty bit|Leaving filesystem unchanged|/dev/.*: [0-9]+ files|"
        "Free cluster summary wrong|\\s*Auto-correcting|$)"));
    static const QRegularExpression lost(QStringLiteral("^Reclaimed [0-9]+ unused clusters? "));
    QStringList problems;
    for (const QByteArray &line : output.split('\n')) {
        const QString text = QString::fromLocal8Bit(line);
        if (!harmless.match(text).hasMatch() && !(strictness == LostClustersAllowed && lost.match(text).hasMatch()))
            problems << text;
    }
    return problems;
}

} // namespace FatStick
