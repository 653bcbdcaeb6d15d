// Console input and output, the log and the input poll.
#pragma once

#include <cstddef>

// Sets up the line reader of standard input and makes standard output unbuffered.
void init_console_io();
// The next command line: the first queued one (see below) if there is one,
// else one of standard input, for which it blocks until a whole line is
// there; logged when read from standard input. The line stays valid, also while the lines that follow are read,
// until console_line_done is given the pin. Null at the end of input; a read
// error is fatal.
char* console_read_line(std::size_t& pin);
void console_line_done(std::size_t pin);
void send_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Whether console_read_line would return at once: a line is queued or a
// whole line is waiting, or the input has ended or failed. Reads what
// standard input has without blocking; a partial line waits in the buffer.
bool stdin_has_input();
// After stdin_has_input: the line console_read_line would give, not yet
// read; null when the input has ended or failed.
const char* console_waiting_line();

// While a "go" waits behind a running search, the lines of standard input
// behind it are read on: those that act at once are taken and run, the others
// queued in order, and console_read_line gives the queued ones back before
// standard input's next.
enum class Incoming { NONE, LINE, END };
// The next whole line of standard input, found without waiting and not yet
// taken (LINE, with text pointing at it); END at the end of input, which also
// stands for a read error (fatal, as in console_read_line).
Incoming console_incoming(const char*& text);
// The line console_incoming found, taken and logged, to run now; released
// with console_line_done.
char* console_take_incoming(std::size_t& pin);
// Moves the line console_incoming found to the end of the queue, logged.
// False when the queue has no room for it: the line stays where it is.
bool console_queue_incoming();
bool console_has_queued_line();
