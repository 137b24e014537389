/*
 * Keeps one process-wide hook in an atomic and asks it, step by step, whether that step is to
 * fail.
 */
#include "FileFaults.h"

#include <atomic>
#include <cerrno>

namespace FileFaults {

namespace {
std::atomic<Hook> g_hook{nullptr};
} // namespace

void setHook(Hook hook)
{
    g_hook.store(hook);
}

int injected(Step step, int fd, const char *name)
{
    const Hook hook = g_hook.load();
    const int error = hook ? hook(step, fd, name) : 0;
    if (error)
        errno = error;
    return error;
}

} // namespace FileFaults
