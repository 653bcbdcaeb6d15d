// The engine's one way of failing hard: the message to standard error, then
// abort. In a file of its own so that a harness (the fuzz targets) can link
// its own version, which records the message and unwinds instead.
#include "base/fatal_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void fatal_error(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::abort();
}
