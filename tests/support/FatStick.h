#pragma once

// Real FAT sticks for the tests of the stored-file road. This machine's
// kernel may have no vfat, so a test that needs one runs itself again inside
// a user-mode Linux kernel (Debian's user-mode-linux: vfat, device-mapper and
// its error target as modules, the host's file system as its root, so the
// built test runs there unchanged) and reports what it did there.
//
// Inside, a stick is a device-mapper device over one block device of the
// user-mode kernel, formatted with mkfs.vfat and mounted where the test asks.
// Pulling it (or cutting the unit's power) switches that device's table to
// the error target: whatever the kernel had not written by then never
// reaches the medium, and the dead mount can never write again. The test
// then looks at what the medium holds through a second device over the same
// blocks: fsck.vfat, and a fresh read-only mount.

#include <QString>
#include <QStringList>

namespace FatStick {

// The exit status of a test that cannot run here (CTest's SKIP_RETURN_CODE):
// given only on the host, before any guest starts, and only where the kernel
// or its modules are missing and no CI machine asks for the tests. Whatever
// the guest ends with, the host never passes it on as this status (QTest's
// count of 77 failures would read as a skip).
constexpr int kSkipped = 77;

// How long the host lets a guest run before it stops it as hung: the entries
// of tests/fat have 1,200 s, and the guest is stopped a minute before them,
// so that the failure names the hang and no guest outlives its test. A guest
// is many times slower on a loaded machine (every system call of its
// programs is a round of the host's scheduler): a real-FAT test that takes
// 30 s on a quiet machine took up to 480 s in a run at twice the cores
// beside a load.
constexpr int kGuestLimitSeconds = 1140;

// The register keeper built with the tests (Host::registerKeeper).
QString builtRegisterKeeper();

// Where the host finds the user-mode kernel, and how long it lets it run;
// the defaults are Debian's user-mode-linux (tests of this file change them).
struct Host {
    QString kernel = QStringLiteral("/usr/bin/linux.uml");
    QString modules = QStringLiteral("/usr/lib/uml/modules");
    int limitSeconds = kGuestLimitSeconds;
    // Preloaded into the kernel: keeps each guest thread's vector registers
    // whole where the processor's register area is larger than the kernel's
    // copy of it (tests/support/uml/XstateKeeper.cpp). Built with the tests;
    // a missing one is a failure, never a skip.
    QString registerKeeper = builtRegisterKeeper();
};

// Why this machine cannot run a guest at all (the kernel or its vfat module
// missing), empty when it can.
QString whyNoGuest(const Host &host = Host());

// Whether the real-FAT tests, and the others that need what a machine may
// lack (tst_stickmounts: a mount namespace of its own), must run here: on a
// CI machine (CI set to anything but empty, "0" or "false", as CI services
// set it and .ci/run does), where a machine that cannot run them fails
// instead of skipping.
bool mustRun();

// In a QTest function that runs the real kernel itself: skips it where
// whyNoGuest() says why, and fails it instead where mustRun().
#define FATSTICK_NEEDS_GUEST()                                                                                         \
    do {                                                                                                               \
        const QString fatStickWhy = FatStick::whyNoGuest();                                                            \
        if (!fatStickWhy.isEmpty() && FatStick::mustRun())                                                             \
            QFAIL(qPrintable(QStringLiteral("the user-mode kernel must run on a CI machine: ") + fatStickWhy));        \
        if (!fatStickWhy.isEmpty())                                                                                    \
            QSKIP(qPrintable(fatStickWhy));                                                                            \
    } while (false)

// Call first in main(), before the QCoreApplication. On the host: runs this
// same program with the same arguments and environment inside the
// user-mode kernel and returns 0 when it passed there and 1 when it failed,
// did not boot or did not end in time (the reason printed); kSkipped, with
// the reason printed, only when whyNoGuest() says why and mustRun() does not
// hold. Inside the kernel: sets argc and argv to the host's and returns -1;
// the caller goes on to run its tests as root on a machine with vfat.
int runInsideUserModeLinux(int &argc, char **&argv, const Host &host = Host());

// Whether this process runs inside the user-mode kernel.
bool isGuest();

struct Format {
    int sizeMiB = 48;
    // mkfs.vfat's sectors per cluster (512-byte sectors): 0 lets it choose.
    int sectorsPerCluster = 0;
    // 12, 16, 32, or 0 to let mkfs.vfat choose by size.
    int fatBits = 0;
    // Mount options beside the kernel's defaults (codepage 437, iocharset
    // iso8859-1, as an automounter mounts a stick).
    QString options;
};

// One stick at a time, in the guest only.
class Stick
{
public:
    Stick() = default;
    ~Stick();
    Stick(const Stick &) = delete;
    Stick &operator=(const Stick &) = delete;

    // Formats a fresh stick and mounts it at mountFolder (made when
    // missing); false with error() set.
    bool insert(const QString &mountFolder, const Format &format = Format());
    // The stick pulled, or the power cut: nothing more reaches the medium.
    // The mount stays, dead (every access fails), until remove().
    bool cut();
    // The stick cut after the kernel wrote out everything the mounted file
    // system held but the stick's top folder, which the medium keeps as it
    // was (FAT12 and FAT16 only, where that folder has an area of its own):
    // the write-back in the worst order for a name in that folder. The
    // top folder's writes fail, as after a pull, so a flush the run makes
    // afterwards fails too.
    bool cutWithAllButTheTopFolderWritten();
    // The stick seated again after a cut, as a PC that checks it would hand
    // it back: the medium as the cut left it, repaired with fsck.vfat -a,
    // mounted at the same folder with the same options. What fsck said goes
    // into *report (when given); false with error() set.
    bool reinsertRepaired(QString *report = nullptr);
    // Unmounts the stick (lazily when it was cut and files are still open).
    void remove();

    // What the medium holds now, mounted read-only at folder (made when
    // missing) through a device of its own; false with error() set.
    bool view(const QString &folder);
    void closeView();
    // fsck.vfat -n of the medium: the problems it reports, less the dirty
    // flag a cut always leaves; empty for a sound file system. With
    // LostClustersAllowed, clusters taken that no entry reaches are no
    // problem either: a cut after a file was made, before its folder was
    // written, leaves them (space lost, no entry on it), whatever the
    // writer does.
    enum Strictness { Sound, LostClustersAllowed };
    QStringList fsckProblems(Strictness strictness = Sound);

    QString error() const { return m_error; }
    QString mountFolder() const { return m_mountFolder; }

private:
    bool run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr);
    bool createDevice(const QString &name, bool error);

    QString m_device; // the stick's device-mapper name
    QString m_node; // its device node
    QString m_viewDevice;
    QString m_viewNode;
    QString m_mountFolder;
    QString m_viewFolder;
    qint64 m_sectors = 0;
    QString m_options;
    QString m_error;
};

} // namespace FatStick
