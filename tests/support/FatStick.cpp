#include "FatStick.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/dm-ioctl.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace FatStick {
namespace {
const char *const kGuestVariable = "VELTRIN_UML_GUEST";
const QString kKernel = QStringLiteral("/usr/bin/linux.uml");
const QString kModules = QStringLiteral("/usr/lib/uml/modules");
// The guest's block device that holds every stick of the run.
const QString kBlockDevice = QStringLiteral("/dev/ubda");
constexpr int kImageMiB = 160;

// The guest's first process: the kernel's modules, a tmpfs for the test's
// temporary folders, loopback up, then the test itself (it reads what the
// host gave it from the work folder); its exit status back to the host.
const char *const kInit = R"(#!/bin/sh
PATH=/usr/sbin:/usr/bin:/sbin:/bin
export PATH
work="$VELTRIN_UML_GUEST"
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t tmpfs -o size=384m tmpfs /tmp
mount -t tmpfs tmpfs /run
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

int skip(const QString &reason)
{
    std::printf("SKIP   : real FAT cannot be run on this machine: %s\n", qPrintable(reason));
    std::fflush(stdout);
    return kSkipped;
}

QString kernelModules()
{
    const QStringList versions = QDir(kModules).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &version : versions) {
        if (QFileInfo::exists(kModules + QLatin1Char('/') + version + QStringLiteral("/kernel/fs/fat/vfat.ko")))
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
// The device-mapper asked directly, and sticks mounted by the system call:
// in the user-mode kernel every program started costs up to a second
// (dmsetup most), and a case that cuts a stick and looks at it needs many.
const char *const kMapperFolder = "/dev/mapper";

int openMapperControl()
{
    const QByteArray control = QByteArray(kMapperFolder) + "/control";
    int fd = ::open(control.constData(), O_RDWR | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT)
        return fd;
    // No node yet: the misc device's minor from /proc/misc, as dmsetup does.
    for (const QByteArray &line : readBytes(QStringLiteral("/proc/misc")).split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() == 2 && fields.at(1) == "device-mapper") {
            ::mkdir(kMapperFolder, 0755);
            ::mknod(control.constData(), S_IFCHR | 0600, makedev(10, fields.at(0).toUInt()));
        }
    }
    return ::open(control.constData(), O_RDWR | O_CLOEXEC);
}

// One request of the device-mapper's control device about the device name,
// with a table of one target (type and parameters over sectors) when type
// is given; the device's number into device when asked. False with error.
bool mapper(unsigned long command, const QString &name, quint32 flags, QString &error, const char *type = nullptr,
    const QByteArray &parameters = QByteArray(), qint64 sectors = 0, dev_t *device = nullptr)
{
    const int control = openMapperControl();
    if (control < 0) {
        error = QStringLiteral("/dev/mapper/control: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    alignas(8) char buffer[16384] = {};
    auto *request = reinterpret_cast<dm_ioctl *>(buffer);
    request->version[0] = DM_VERSION_MAJOR;
    request->data_size = sizeof buffer;
    request->data_start = sizeof(dm_ioctl);
    request->flags = flags;
    std::strncpy(request->name, QFile::encodeName(name).constData(), DM_NAME_LEN - 1);
    if (type) {
        request->target_count = 1;
        auto *target = reinterpret_cast<dm_target_spec *>(buffer + request->data_start);
        target->sector_start = 0;
        target->length = quint64(sectors);
        std::strncpy(target->target_type, type, DM_MAX_TYPE_NAME - 1);
        std::memcpy(target + 1, parameters.constData(), size_t(parameters.size()));
        target->next = quint32((sizeof(dm_target_spec) + size_t(parameters.size()) + 1 + 7) & ~size_t(7));
    }
    const bool done = ::ioctl(control, command, request) == 0;
    const int cause = errno;
    ::close(control);
    if (!done) {
        error = QStringLiteral("device-mapper request %1 on %2: %3")
                    .arg(_IOC_NR(command))
                    .arg(name, QString::fromLocal8Bit(std::strerror(cause)));
        return false;
    }
    if (device)
        *device = makedev(major(request->dev), minor(request->dev));
    return true;
}

QByteArray nodeOf(const QString &name)
{
    return QByteArray(kMapperFolder) + '/' + QFile::encodeName(name);
}

// "ro,utf8" as mount(8) takes it: the flags it knows, the rest for vfat.
bool mountVfat(const QString &device, const QString &folder, const QString &options, QString &error)
{
    static const QMap<QString, unsigned long> kFlags{{QStringLiteral("ro"), MS_RDONLY}, {QStringLiteral("rw"), 0},
        {QStringLiteral("sync"), MS_SYNCHRONOUS}, {QStringLiteral("dirsync"), MS_DIRSYNC},
        {QStringLiteral("noatime"), MS_NOATIME}, {QStringLiteral("nodiratime"), MS_NODIRATIME}};
    unsigned long flags = 0;
    QStringList data;
    for (const QString &option : options.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (kFlags.contains(option))
            flags |= kFlags.value(option);
        else
            data << option;
    }
    const QByteArray text = data.join(QLatin1Char(',')).toLocal8Bit();
    if (::mount(QFile::encodeName(device).constData(), QFile::encodeName(folder).constData(), "vfat", flags,
            text.isEmpty() ? nullptr : text.constData())
        == 0)
        return true;
    error = QStringLiteral("mount %1 on %2 (%3): %4")
                .arg(device, folder, options, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

void unmount(const QString &folder)
{
    if (::umount2(QFile::encodeName(folder).constData(), 0) != 0)
        ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
}
} // namespace

bool isGuest()
{
    return qEnvironmentVariableIsSet(kGuestVariable);
}

int runInsideUserModeLinux(int &argc, char **&argv)
{
    if (isGuest())
        return becomeTheHostsTest(argc, argv);
    if (!QFileInfo(kKernel).isExecutable())
        return skip(QStringLiteral("%1 is missing (Debian's user-mode-linux)").arg(kKernel));
    if (kernelModules().isEmpty())
        return skip(QStringLiteral("no vfat module below %1").arg(kModules));
    // Not below /tmp, which the guest covers with a tmpfs of its own; the
    // test's build folder is on the host's disk, which the guest sees.
    QTemporaryDir work(QDir::currentPath() + QStringLiteral("/fat-stick-XXXXXX"));
    if (!work.isValid())
        return skip(QStringLiteral("no work folder in %1").arg(QDir::currentPath()));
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
        return skip(QStringLiteral("the work folder %1 could not be laid out").arg(dir));

    QProcess kernel;
    kernel.setProcessChannelMode(QProcess::MergedChannels);
    kernel.setStandardInputFile(QProcess::nullDevice());
    // UML's memory file; the guest's own environment is the init's.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), dir);
    kernel.setProcessEnvironment(environment);
    kernel.start(kKernel,
        {QStringLiteral("mem=640M"), QStringLiteral("rootfstype=hostfs"), QStringLiteral("rootflags=/"),
            QStringLiteral("rw"), QStringLiteral("ubd0=") + image.fileName(),
            QStringLiteral("init=") + dir + QStringLiteral("/init"), QStringLiteral("con=null"),
            QStringLiteral("con0=null,fd:1"), QStringLiteral("quiet"), QStringLiteral("VELTRIN_UML_GUEST=") + dir});
    if (!kernel.waitForStarted(-1))
        return skip(QStringLiteral("%1 did not start: %2").arg(kKernel, kernel.errorString()));
    kernel.waitForFinished(-1);
    const QByteArray console = kernel.readAll();
    if (!QFileInfo::exists(dir + QStringLiteral("/started"))) {
        work.setAutoRemove(false);
        return skip(
            QStringLiteral("the user-mode kernel did not boot (its console, and the work folder %1, follow)\n%2")
                .arg(dir, QString::fromLocal8Bit(console.right(3000))));
    }
    std::fwrite(readBytes(dir + QStringLiteral("/output")).constData(), 1,
        size_t(readBytes(dir + QStringLiteral("/output")).size()), stdout);
    bool statusRead = false;
    const int status = readBytes(dir + QStringLiteral("/status")).trimmed().toInt(&statusRead);
    if (!statusRead) {
        std::printf("FAIL!  : the test did not end inside the user-mode kernel; its console:\n%s\n",
            console.right(3000).constData());
        return 1;
    }
    return status;
}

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
    dev_t device = 0;
    const QByteArray linear = QFile::encodeName(kBlockDevice) + " 0";
    const bool made = mapper(DM_DEV_CREATE, name, 0, m_error)
        && mapper(DM_TABLE_LOAD, name, 0, m_error, error ? "error" : "linear", error ? QByteArray() : linear,
            m_sectors)
        && mapper(DM_DEV_SUSPEND, name, 0, m_error, nullptr, QByteArray(), 0, &device);
    if (!made)
        return false;
    ::mkdir(kMapperFolder, 0755);
    ::unlink(nodeOf(name).constData());
    if (::mknod(nodeOf(name).constData(), S_IFBLK | 0600, device) == 0)
        return true;
    m_error = QStringLiteral("mknod %1: %2").arg(QString::fromLocal8Bit(nodeOf(name)),
        QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

void Stick::removeDevice(const QString &name)
{
    QString ignored;
    mapper(DM_DEV_REMOVE, name, 0, ignored);
    ::unlink(nodeOf(name).constData());
}

bool Stick::insert(const QString &mountFolder, const Format &format)
{
    static int serial = 0;
    if (!isGuest()) {
        m_error = QStringLiteral("no real FAT outside the user-mode kernel");
        return false;
    }
    remove();
    m_sectors = qint64(format.sizeMiB) * 2048;
    m_device = QStringLiteral("veltrin-stick-%1").arg(++serial);
    m_mountFolder = mountFolder;
    QStringList mkfs;
    if (format.fatBits)
        mkfs << QStringLiteral("-F") << QString::number(format.fatBits);
    if (format.sectorsPerCluster)
        mkfs << QStringLiteral("-s") << QString::number(format.sectorsPerCluster);
    mkfs << QStringLiteral("-n") << QStringLiteral("STICK") << QStringLiteral("/dev/mapper/") + m_device;
    return QDir().mkpath(mountFolder) && createDevice(m_device, false) && run(QStringLiteral("mkfs.vfat"), mkfs)
        && mountVfat(QStringLiteral("/dev/mapper/") + m_device, mountFolder, format.options, m_error);
}

bool Stick::cut()
{
    // --nolockfs: a suspend would otherwise freeze the file system, which
    // writes out what the cut is to lose.
    return mapper(DM_DEV_SUSPEND, m_device, DM_SUSPEND_FLAG | DM_SKIP_LOCKFS_FLAG | DM_NOFLUSH_FLAG, m_error)
        && mapper(DM_TABLE_LOAD, m_device, 0, m_error, "error", QByteArray(), m_sectors)
        && mapper(DM_DEV_SUSPEND, m_device, 0, m_error);
}

void Stick::remove()
{
    if (m_device.isEmpty())
        return;
    unmount(m_mountFolder);
    // A device a lazily unmounted file system still holds stays behind,
    // dead or not: the next stick gets a device of its own.
    removeDevice(m_device);
    m_device.clear();
}

bool Stick::view(const QString &folder)
{
    closeView();
    m_viewDevice = m_device + QStringLiteral("-view");
    m_viewFolder = folder;
    return QDir().mkpath(folder) && createDevice(m_viewDevice, false)
        && mountVfat(QStringLiteral("/dev/mapper/") + m_viewDevice, folder, QStringLiteral("ro"), m_error);
}

void Stick::closeView()
{
    if (m_viewDevice.isEmpty())
        return;
    unmount(m_viewFolder);
    removeDevice(m_viewDevice);
    m_viewDevice.clear();
}

QStringList Stick::fsckProblems()
{
    const bool viewed = !m_viewDevice.isEmpty();
    const QString device = viewed ? m_viewDevice : m_device + QStringLiteral("-check");
    if (!viewed && !createDevice(device, false))
        return {m_error};
    QByteArray output;
    run(QStringLiteral("fsck.vfat"), {QStringLiteral("-n"), QStringLiteral("/dev/mapper/") + device}, &output);
    if (!viewed)
        removeDevice(device);
    // What every stick pulled while mounted shows, and the summary lines.
    static const QRegularExpression harmless(QStringLiteral(
        "^(fsck\\.fat |There are differences between boot sector and its backup|This is mostly harmless|"
        "Differences: |\\s+[0-9]+:[0-9a-f]+/[0-9a-f]+$|\\s*Not automatically fixing this|Dirty bit is set|"
        "\\s*Automatically removing dirty bit|Leaving filesystem unchanged|/dev/mapper/.*: [0-9]+ files|"
        "Free cluster summary wrong|\\s*Auto-correcting|$)"));
    QStringList problems;
    for (const QByteArray &line : output.split('\n')) {
        const QString text = QString::fromLocal8Bit(line);
        if (!harmless.match(text).hasMatch())
            problems << text;
    }
    return problems;
}

} // namespace FatStick
