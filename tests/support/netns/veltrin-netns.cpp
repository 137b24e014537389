// Runs a test in a network namespace of its own, with its loopback up: the
// programs it starts bind the unit's fixed ports (the control manager's, the
// hardware monitor's, the command server's) without meeting those of a test
// running beside it. Needs the right to make a namespace (root); the build
// checks that once and takes a lock on those ports instead where it cannot.
//
//   veltrin-netns PROGRAM [ARGUMENT...]

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: veltrin-netns PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    if (::unshare(CLONE_NEWNET) != 0) {
        std::fprintf(stderr,
            "veltrin-netns: cannot make a network namespace (%s); configure with -DVELTRIN_NETNS=OFF to run the "
            "tests on the unit's ports one at a time instead\n",
            std::strerror(errno));
        return 1;
    }
    // A new namespace has its loopback down.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    if (fd < 0 || ::ioctl(fd, SIOCGIFFLAGS, &request) != 0
        || (request.ifr_flags |= IFF_UP, ::ioctl(fd, SIOCSIFFLAGS, &request) != 0)) {
        std::fprintf(stderr, "veltrin-netns: cannot bring the loopback up: %s\n", std::strerror(errno));
        return 1;
    }
    ::close(fd);
    ::execvp(argv[1], argv + 1);
    std::fprintf(stderr, "veltrin-netns: cannot run %s: %s\n", argv[1], std::strerror(errno));
    return 127;
}
