#include "DevelopmentResetMenu.h"

#include "AreYouSureDialogSoftKey.h"
#include "CommandRunner.h"
#include "CpfLog.h"
#include "Ctl_MgrIf.h"
#include "DeviceRoot.h"
#include "MessageDialog.h"
#include "PatientDatabase.h"
#include "StoredFiles.h"

#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const char *const kLog = "DevelopmentResetMenu";
const char *const kScript = "/tmp/reset.sh";
const char *const kTelinit = "/sbin/telinit";

// The links of run level 4, each as its target (a path on the unit) and the
// link's own path: the script last, after the application's stop and the
// splash screen.
struct RunLevelLink {
    const char *target;
    const char *link;
};
const RunLevelLink kLinks[] = {
    {"/tmp/reset.sh", "/etc/rc4.d/S99reset"},
    {"/etc/init.d/veltrin.sh", "/etc/rc4.d/K01veltrin"},
    {"/etc/init.d/psplash", "/etc/rc4.d/S02psplash"},
};

// Writes the script anew. It lies in a folder everyone may write to and
// init runs it as root: whatever stands at the name (a planted link, a file
// someone else owns) is removed, never followed or written through; the new
// file is ours alone and on the disk before anything points at it.
bool writeScript(const QString &path, const QByteArray &content)
{
    const QByteArray file = QFile::encodeName(path);
    if (::unlink(file.constData()) != 0 && errno != ENOENT)
        return false;
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (fd < 0)
        return false;
    bool ok = true;
    qsizetype written = 0;
    while (ok && written < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + written, size_t(content.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok = false;
        else
            written += n;
    }
    // On the open file: the creation mode passed the process's umask.
    ok = ok && ::fchmod(fd, 0700) == 0 && ::fsync(fd) == 0;
    if (::close(fd) != 0)
        ok = false;
    if (!ok)
        ::unlink(file.constData());
    return ok;
}

// What "ln -sf target link" does: whatever link names (but a folder) gives
// way to a symbolic link to target.
bool forceLink(const QString &target, const QString &link)
{
    const QByteArray name = QFile::encodeName(link);
    if (::unlink(name.constData()) != 0 && errno != ENOENT)
        return false;
    return ::symlink(QFile::encodeName(target).constData(), name.constData()) == 0;
}
} // namespace

DevRKey_Probe::DevRKey_Probe() : SoftKey(QStringLiteral("Probe"), SoftKey::PLAIN_KEY)
{
}

void DevRKey_Probe::clicked()
{
    Ctl_MgrIf::Instance()->resetProbeSettings();
}

DevelopmentResetMenu::DevelopmentResetMenu() : SoftKeyBar(true)
{
    const QString title = QStringLiteral("Are you sure?");
    add(new DevRKey_Probe);
    add(new AreYouSureDialogSoftKey(
        QStringLiteral("Database"), QStringLiteral("Really clear *Entire* database?"), SLOT(resetDatabase()), title));
    add(new AreYouSureDialogSoftKey(QStringLiteral("System"),
        QStringLiteral("%1\n%2\n%3")
            .arg(QStringLiteral("Really clear *Entire* system?"),
                QStringLiteral("Note: This will stop running applications and can take several minutes."),
                QStringLiteral("   The system will reboot upon completion.")),
        SLOT(resetSystem()), title));
}

bool DevelopmentResetMenu::helpPage(QString &topic, QString &anchor) const
{
    topic = QStringLiteral("DevelopmentResetMenu");
    anchor.clear();
    return true;
}

QString DevelopmentResetMenu::resetScriptPath()
{
    return QString::fromLatin1(kScript);
}

QByteArray DevelopmentResetMenu::resetScript()
{
    const QStringList lines{
        QStringLiteral("/etc/init.d/veltrin.sh stop"),
        QStringLiteral("rm /etc/rc4.d/S99reset"),
        QStringLiteral("sleep 10"),
        QStringLiteral("/etc/init.d/smb.sh stop"),
        QStringLiteral("/etc/init.d/syslog stop"),
        QStringLiteral("umount /private"),
        QStringLiteral("umount /etc"),
        QStringLiteral("fuser -m -k -KILL /usr/local/veltrin"),
        QStringLiteral("umount /usr/local/veltrin"),
        QStringLiteral("rm -rf ") + StoredFiles::rootDir() + QStringLiteral("/.local*"),
        QStringLiteral("dd if=/dev/zero of=/dev/mmcblk0 count=512;"),
        QStringLiteral("flash_erase /dev/mtd7  0 0;"),
        QStringLiteral("/sbin/telinit 6"),
        QString(),
    };
    return QByteArrayLiteral("#!/bin/sh\n\n") + lines.join(QLatin1Char('\n')).toUtf8();
}

void DevelopmentResetMenu::resetDatabase()
{
    PatientDatabase::Recreate();
}

bool DevelopmentResetMenu::resetSystem()
{
    // Under a device root everything lands below it and the root's telinit
    // runs, so a development machine is never wiped. The links keep the
    // unit's own paths: init follows them on the unit.
    if (!writeScript(DeviceRoot::path(resetScriptPath()), resetScript()))
        return refuse(QStringLiteral("Failed to write the factory-reset script."));
    // Run level 4 without all three links may stop the application and then
    // neither wipe nor reboot, leaving the screen black until the power is
    // cut: a link that cannot be made ends the reset here.
    for (const RunLevelLink &link : kLinks) {
        if (!forceLink(QString::fromLatin1(link.target), DeviceRoot::path(QString::fromLatin1(link.link)))) {
            const QString why = QString::fromLocal8Bit(std::strerror(errno));
            CPF_LOG(ERROR, kLog) << "Failed to link " << link.link << " to " << link.target << ": " << why;
            return refuse(QStringLiteral("Failed to link the factory reset into run level 4."));
        }
    }
    const CommandResult telinit = CommandRunner::run(QString::fromLatin1(kTelinit), {QStringLiteral("4")});
    if (!telinit.ok())
        return refuse(QStringLiteral("Failed to switch to run level 4."));
    return true;
}

bool DevelopmentResetMenu::refuse(const QString &text)
{
    // No wipe stays armed for a later entry into run level 4.
    const QByteArray scriptLink = QFile::encodeName(DeviceRoot::path(QString::fromLatin1(kLinks[0].link)));
    struct stat st {
    };
    if (::lstat(scriptLink.constData(), &st) == 0 && S_ISLNK(st.st_mode) && ::unlink(scriptLink.constData()) != 0)
        CPF_LOG(ERROR, kLog) << "Failed to remove " << kLinks[0].link;
    CPF_LOG(ERROR, kLog) << text;
    MessageDialog::createError(text, QStringLiteral("ERROR!"));
    return false;
}
