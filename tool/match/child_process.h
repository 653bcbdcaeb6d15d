// A child process spoken to through pipes, line by line: the match tool's link
// to a UCI engine. Standard error is dropped so that a chatty child can never
// block on it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

using SteadyClock = std::chrono::steady_clock;

enum class ReadStatus { LINE, TIMEOUT, CLOSED };

struct ChildProcess {
    pid_t pid = -1;
    int input_fd = -1;    // the child's standard input
    int output_fd = -1;   // its standard output, -1 after end of file
    std::string pending;  // output read but not yet taken as lines

    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();
};

// Starts argv[0] (searched in PATH when it has no slash) with the arguments.
// False when there is no such executable or the pipes or the fork fail.
bool child_start(ChildProcess& child, const std::vector<std::string>& argv);
// False when the child no longer reads its input.
bool child_send_line(ChildProcess& child, std::string_view line);
// The next output line without its line end, waiting until the deadline.
ReadStatus child_read_line(ChildProcess& child, std::string& line, SteadyClock::time_point deadline);
bool child_running(ChildProcess& child);
// Kills the child (if still there) and reaps it; the descriptors are closed.
void child_stop(ChildProcess& child);
// Closes its input and gives it up to wait_ms to end by itself before the kill.
void child_quit(ChildProcess& child, int wait_ms);
