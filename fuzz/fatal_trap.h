// The fuzz targets' own fatal_error: instead of aborting, it records the
// message and jumps back to the harness, so that one process can go on past
// the engine's fatal paths.
#pragma once

#include <csetjmp>
#include <string>

// The message of the last fatal error caught by run_trapped.
extern std::string fatal_trap_message;

// Runs the call; false when it ended in fatal_error (message in
// fatal_trap_message). Outside run_trapped, fatal_error aborts as usual.
// The engine holds nothing that needs cleaning up on the way out: its
// records are plain, and the jump leaves only frames of plain data.
bool run_trapped(void (*call)(void*), void* context);
