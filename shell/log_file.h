// The log: a copy of every line read and sent while "Log" is on, appended to
// the regular file that "LogFile" names.
#pragma once

#include <cstddef>

// Appends prefix, the length characters of text and a line feed when "Log"
// is true. The file is opened and closed per line, so that it can be renamed,
// removed or switched at any time; it is created when missing. A path that
// cannot be opened is skipped silently. A path that is no regular file (a
// FIFO, a terminal, a device, a directory) is refused once with an "info
// string" and then left alone until "LogFile" names another path or "Log"
// has been off; opening never blocks.
void log_line(const char* prefix, const char* text, std::size_t length);
// "Log" and "LogFile" as the options now say: set at start-up and after
// every "setoption". Turning the log off forgets a refused path.
void log_configure(bool on, const char* path);
