// Console input and output, the log and the input poll.
#pragma once

#include <cstddef>

// Sets up the line reader of standard input and makes standard output unbuffered.
void init_console_io();
// Blocks until a whole command line of standard input is there and returns
// it, logged. The line stays valid, also while the lines that follow are read,
// until console_line_done is given the pin. Null at the end of input; a read
// error is fatal.
char* console_read_line(std::size_t& pin);
void console_line_done(std::size_t pin);
void send_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Whether console_read_line would return at once: a whole line is waiting,
// or the input has ended or failed. Reads what standard input has without
// blocking; a partial line waits in the buffer.
bool stdin_has_input();
// After stdin_has_input: the whole line waiting, not yet read; null when the
// input has ended or failed.
const char* console_waiting_line();
