#include "FatStick.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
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
    const QString table = error ? QStringLiteral("0 %1 error").arg(m_sectors)
                                : QStringLiteral("0 %1 linear %2 0").arg(m_sectors).arg(kBlockDevice);
    return run(QStringLiteral("dmsetup"), {QStringLiteral("create"), name, QStringLiteral("--table"), table});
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
    QStringList mount{QStringLiteral("-t"), QStringLiteral("vfat")};
    if (!format.options.isEmpty())
        mount << QStringLiteral("-o") << format.options;
    mount << QStringLiteral("/dev/mapper/") + m_device << mountFolder;
    return QDir().mkpath(mountFolder) && createDevice(m_device, false) && run(QStringLiteral("mkfs.vfat"), mkfs)
        && run(QStringLiteral("mount"), mount);
}

bool Stick::cut()
{
    // --nolockfs: a suspend would otherwise freeze the file system, which
    // writes out what the cut is to lose.
    return run(QStringLiteral("dmsetup"),
               {QStringLiteral("suspend"), QStringLiteral("--nolockfs"), QStringLiteral("--noflush"), m_device})
        && run(QStringLiteral("dmsetup"),
            {QStringLiteral("load"), m_device, QStringLiteral("--table"), QStringLiteral("0 %1 error").arg(m_sectors)})
        && run(QStringLiteral("dmsetup"), {QStringLiteral("resume"), m_device});
}

void Stick::remove()
{
    if (m_device.isEmpty())
        return;
    if (!run(QStringLiteral("umount"), {m_mountFolder}))
        run(QStringLiteral("umount"), {QStringLiteral("-l"), m_mountFolder});
    // A device a lazily unmounted file system still holds stays behind,
    // dead or not: the next stick gets a device of its own.
    run(QStringLiteral("dmsetup"), {QStringLiteral("remove"), m_device});
    m_device.clear();
}

bool Stick::view(const QString &folder)
{
    closeView();
    m_viewDevice = m_device + QStringLiteral("-view");
    m_viewFolder = folder;
    return QDir().mkpath(folder) && createDevice(m_viewDevice, false)
        && run(QStringLiteral("mount"),
            {QStringLiteral("-t"), QStringLiteral("vfat"), QStringLiteral("-o"), QStringLiteral("ro"),
                QStringLiteral("/dev/mapper/") + m_viewDevice, folder});
}

void Stick::closeView()
{
    if (m_viewDevice.isEmpty())
        return;
    run(QStringLiteral("umount"), {m_viewFolder});
    run(QStringLiteral("dmsetup"), {QStringLiteral("remove"), m_viewDevice});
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
        run(QStringLiteral("dmsetup"), {QStringLiteral("remove"), device});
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
