#include "hw_fatal_p.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void hw_fatal(const char *format, ...)
{
    const int saved = errno;
    char message[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    // What was printed before the failure belongs to it; abort() would drop it.
    std::fflush(stdout);
    errno = saved;
    std::perror(message);
    std::abort();
}
