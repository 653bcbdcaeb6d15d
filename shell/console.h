// Console input and output, the log and the input poll.
#pragma once

void init_console_io();
// Blocks for one line; ends the process at end of input.
void my_file_read_line(char* buffer, int size);
void send_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Whether a read of standard input would return at once (data, end of input or error).
bool stdin_has_input();
