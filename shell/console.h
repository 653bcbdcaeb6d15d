// Console input and output, the log, fatal errors and the input poll.
#pragma once

#include <cstddef>

void init_console_io();
// Blocks for one line; ends the process at end of input.
void my_file_read_line(char* buffer, int size);
void send_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void fatal_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
void* my_malloc(std::size_t size);
// Zero-filled memory, fatal on failure like my_malloc. A large block comes as
// untouched zero pages, so it costs nothing until it is used.
void* my_calloc(std::size_t size);
// Whether a read of standard input would return at once (data, end of input or error).
bool stdin_has_input();
