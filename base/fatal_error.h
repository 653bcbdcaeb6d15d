// The engine's one way of failing hard, shared by every layer.
#pragma once

// Writes the message to standard error and ends the process. Never returns.
[[noreturn]] void fatal_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
