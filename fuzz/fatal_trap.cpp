// fatal_error for the fuzz targets: record, then unwind to the harness.
#include "fuzz/fatal_trap.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "base/fatal_error.h"

// run_trapped sets a jump target and fatal_error formats its message, stores it and jumps there,
// so the trapped call returns false. The previous target is put back on both ways out, which lets
// trapped calls nest.
std::string fatal_trap_message;

namespace {

constexpr int MESSAGE_SIZE = 512;
std::jmp_buf* active_jump = nullptr;

}  // namespace

bool run_trapped(void (*call)(void*), void* context) {
    std::jmp_buf jump;
    // Not changed after setjmp, so its value is still defined when the jump comes back.
    std::jmp_buf* outer = active_jump;
    active_jump = &jump;
    if (setjmp(jump) != 0) {
        active_jump = outer;
        return false;
    }
    call(context);
    active_jump = outer;
    return true;
}

void fatal_error(const char* format, ...) {
    char message[MESSAGE_SIZE];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (active_jump == nullptr) {
        std::fputs(message, stderr);
        std::abort();
    }
    // Must be copied before the jump, which abandons this frame and its buffer.
    fatal_trap_message = message;
    std::longjmp(*active_jump, 1);
}
