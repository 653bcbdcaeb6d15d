// Test helper: runs the real engine binary as a child process through pipes,
// for one-shot transcripts and for interactive sessions (send, read until a
// reply, send more, close input, collect the exit status and standard error).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#ifndef KORVEL_BINARY
#error "engine_process.h needs KORVEL_BINARY, the path of the engine under test"
#endif

inline constexpr int ENGINE_DEFAULT_TIMEOUT_MS = 10000;
// The first line the engine writes, before it reads anything.
inline const std::string ENGINE_STARTUP_LINE = "Korvel 1.0 by Tavelmoor\n";

struct EngineStart {
    const char* binary = KORVEL_BINARY;
    std::vector<std::string> arguments;
    std::string work_dir;    // empty: the test's own working directory
    std::string stdin_path;  // non-empty: standard input is this file, not a pipe
};

struct EngineExit {
    bool timed_out = false;  // did not end in time and was killed
    bool exited = false;     // ended through exit(); exit_code is valid
    int exit_code = -1;
    int signal_number = 0;  // the signal that ended it, else 0
};

// One child engine. Owns its descriptors; the destructor kills and reaps a
// child that is still running, so a failed assertion leaves nothing behind.
struct EngineProcess {
    pid_t pid = -1;
    int input_fd = -1;       // write end of the child's standard input
    int output_fd = -1;      // read end of its standard output, -1 after end of file
    int error_fd = -1;       // read end of its standard error, -1 after end of file
    std::string output;      // standard output read but not yet taken as lines
    std::string error_text;  // all of standard error so far
    bool reaped = false;
    EngineExit exit_info;

    EngineProcess() = default;
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;
    ~EngineProcess();
};

namespace engine_process_detail {

using Clock = std::chrono::steady_clock;

inline Clock::time_point deadline_after(int timeout_ms) { return Clock::now() + std::chrono::milliseconds(timeout_ms); }

inline int remaining_ms(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

inline void close_fd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// Reads what one descriptor has; closes it at end of file or on error.
inline void drain_fd(int& fd, std::string& into) {
    char chunk[65536];
    ssize_t got = read(fd, chunk, sizeof chunk);
    if (got > 0) {
        into.append(chunk, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
        close_fd(fd);
    }
}

// Waits up to timeout_ms for output, error text or (when want_write) room in
// the input pipe, and reads whatever output has arrived. True when the input
// pipe can take more bytes.
inline bool pump(EngineProcess& engine, int timeout_ms, bool want_write) {
    pollfd fds[3];
    int count = 0;
    int output_slot = -1, error_slot = -1, input_slot = -1;
    if (engine.output_fd >= 0) {
        output_slot = count;
        fds[count++] = {engine.output_fd, POLLIN, 0};
    }
    if (engine.error_fd >= 0) {
        error_slot = count;
        fds[count++] = {engine.error_fd, POLLIN, 0};
    }
    if (want_write && engine.input_fd >= 0) {
        input_slot = count;
        fds[count++] = {engine.input_fd, POLLOUT, 0};
    }
    if (count == 0) {
        if (timeout_ms > 0) usleep(static_cast<useconds_t>(timeout_ms) * 1000);
        return false;
    }
    int ready = poll(fds, static_cast<nfds_t>(count), timeout_ms);
    if (ready <= 0) return false;
    if (output_slot >= 0 && fds[output_slot].revents != 0) drain_fd(engine.output_fd, engine.output);
    if (error_slot >= 0 && fds[error_slot].revents != 0) drain_fd(engine.error_fd, engine.error_text);
    return input_slot >= 0 && fds[input_slot].revents != 0;
}

inline bool try_reap(EngineProcess& engine, bool block) {
    if (engine.reaped || engine.pid < 0) return engine.reaped;
    int status = 0;
    pid_t got;
    do {
        got = waitpid(engine.pid, &status, block ? 0 : WNOHANG);
    } while (got < 0 && errno == EINTR);
    if (got != engine.pid) return false;
    engine.reaped = true;
    if (WIFEXITED(status)) {
        engine.exit_info.exited = true;
        engine.exit_info.exit_code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        engine.exit_info.signal_number = WTERMSIG(status);
    }
    return true;
}

}  // namespace engine_process_detail

// Starts the child. False (with nothing running) when a pipe, the input file or
// the fork fails; a binary that cannot be executed exits with status 127.
inline bool engine_start(EngineProcess& engine, const EngineStart& start = {}) {
    // A child that exits while we write must give EPIPE, not kill the test.
    signal(SIGPIPE, SIG_IGN);
    // Close-on-exec everywhere: a second child must not inherit the first
    // one's input pipe, or that pipe would never reach end of file.
    int input_pipe[2] = {-1, -1}, output_pipe[2] = {-1, -1}, error_pipe[2] = {-1, -1};
    int stdin_file = -1;
    auto give_up = [&] {
        for (int* fd : {&input_pipe[0], &input_pipe[1], &output_pipe[0], &output_pipe[1], &error_pipe[0],
                        &error_pipe[1], &stdin_file})
            engine_process_detail::close_fd(*fd);
        return false;
    };
    if (start.stdin_path.empty()) {
        if (pipe2(input_pipe, O_CLOEXEC) != 0) return give_up();
    } else {
        stdin_file = open(start.stdin_path.c_str(), O_RDONLY | O_CLOEXEC);
        if (stdin_file < 0) return give_up();
    }
    if (pipe2(output_pipe, O_CLOEXEC) != 0 || pipe2(error_pipe, O_CLOEXEC) != 0) return give_up();

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(start.binary));
    for (const std::string& argument : start.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid < 0) return give_up();
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        dup2(stdin_file >= 0 ? stdin_file : input_pipe[0], STDIN_FILENO);
        dup2(output_pipe[1], STDOUT_FILENO);
        dup2(error_pipe[1], STDERR_FILENO);
        if (!start.work_dir.empty() && chdir(start.work_dir.c_str()) != 0) _exit(126);
        execv(start.binary, argv.data());
        _exit(127);
    }
    engine.pid = pid;
    engine.input_fd = input_pipe[1];
    engine.output_fd = output_pipe[0];
    engine.error_fd = error_pipe[0];
    if (input_pipe[0] >= 0) close(input_pipe[0]);
    if (stdin_file >= 0) close(stdin_file);
    close(output_pipe[1]);
    close(error_pipe[1]);
    if (engine.input_fd >= 0) fcntl(engine.input_fd, F_SETFL, O_NONBLOCK);
    return true;
}

// Writes the bytes as they are, reading the child's output meanwhile so that
// a child blocked on a full output pipe cannot stall us. False when the input
// is closed, the child has gone, or the time ran out.
inline bool engine_send(EngineProcess& engine, std::string_view bytes, int timeout_ms = ENGINE_DEFAULT_TIMEOUT_MS) {
    using namespace engine_process_detail;
    Clock::time_point deadline = deadline_after(timeout_ms);
    while (!bytes.empty()) {
        if (engine.input_fd < 0) return false;
        ssize_t put = write(engine.input_fd, bytes.data(), bytes.size());
        if (put > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(put));
            continue;
        }
        if (put < 0 && errno != EAGAIN && errno != EINTR) return false;
        if (remaining_ms(deadline) == 0) return false;
        pump(engine, remaining_ms(deadline), true);
    }
    return true;
}

inline bool engine_send_line(EngineProcess& engine, std::string_view line) {
    std::string text(line);
    text += '\n';
    return engine_send(engine, text);
}

// The child sees end of input.
inline void engine_close_input(EngineProcess& engine) { engine_process_detail::close_fd(engine.input_fd); }

// The next whole line of standard output, without its line feed. At end of
// output a last unterminated piece counts as a line. False on timeout or when
// nothing is left.
inline bool engine_read_line(EngineProcess& engine, std::string& line, int timeout_ms = ENGINE_DEFAULT_TIMEOUT_MS) {
    using namespace engine_process_detail;
    Clock::time_point deadline = deadline_after(timeout_ms);
    for (;;) {
        std::size_t end = engine.output.find('\n');
        if (end != std::string::npos) {
            line.assign(engine.output, 0, end);
            engine.output.erase(0, end + 1);
            return true;
        }
        if (engine.output_fd < 0) {
            if (engine.output.empty()) return false;
            line = std::move(engine.output);
            engine.output.clear();
            return true;
        }
        int left = remaining_ms(deadline);
        if (left == 0) return false;
        pump(engine, left, false);
    }
}

// Reads lines until one begins with prefix (that line included). Every line
// read is appended to *lines when given. False on timeout or end of output.
inline bool engine_read_until(EngineProcess& engine, std::string_view prefix,
                              int timeout_ms = ENGINE_DEFAULT_TIMEOUT_MS, std::vector<std::string>* lines = nullptr) {
    using namespace engine_process_detail;
    Clock::time_point deadline = deadline_after(timeout_ms);
    std::string line;
    while (engine_read_line(engine, line, remaining_ms(deadline))) {
        if (lines != nullptr) lines->push_back(line);
        if (line.compare(0, prefix.size(), prefix) == 0) return true;
    }
    return false;
}

// Collects the child's output for timeout_ms without expecting anything, for
// checking that the engine stays silent.
inline void engine_idle(EngineProcess& engine, int timeout_ms) {
    using namespace engine_process_detail;
    Clock::time_point deadline = deadline_after(timeout_ms);
    while (remaining_ms(deadline) > 0 && (engine.output_fd >= 0 || engine.error_fd >= 0)) {
        pump(engine, remaining_ms(deadline), false);
    }
}

// Waits for the child to end (it is killed after timeout_ms) and reads its
// output to the end. The unread standard output stays in engine.output.
inline EngineExit engine_wait(EngineProcess& engine, int timeout_ms = ENGINE_DEFAULT_TIMEOUT_MS) {
    using namespace engine_process_detail;
    constexpr int REAP_POLL_MS = 10;
    Clock::time_point deadline = deadline_after(timeout_ms);
    while (!try_reap(engine, false)) {
        if (remaining_ms(deadline) == 0) {
            kill(engine.pid, SIGKILL);
            try_reap(engine, true);
            engine.exit_info.timed_out = true;
            break;
        }
        pump(engine, REAP_POLL_MS < remaining_ms(deadline) ? REAP_POLL_MS : remaining_ms(deadline), false);
    }
    // The child is gone, so both pipes reach end of file promptly.
    while (engine.output_fd >= 0 || engine.error_fd >= 0) pump(engine, REAP_POLL_MS, false);
    close_fd(engine.input_fd);
    return engine.exit_info;
}

inline EngineProcess::~EngineProcess() {
    if (pid > 0 && !reaped) {
        kill(pid, SIGKILL);
        engine_process_detail::try_reap(*this, true);
    }
    engine_process_detail::close_fd(input_fd);
    engine_process_detail::close_fd(output_fd);
    engine_process_detail::close_fd(error_fd);
}

struct EngineRun {
    bool started = false;
    std::string output;
    std::string error_text;
    EngineExit exit_info;
};

// One-shot: starts the child, sends all of input, closes its input, waits for
// the end and returns everything it wrote.
inline EngineRun engine_run(std::string_view input, const EngineStart& start = {},
                            int timeout_ms = ENGINE_DEFAULT_TIMEOUT_MS) {
    EngineRun run;
    EngineProcess engine;
    if (!engine_start(engine, start)) return run;
    run.started = true;
    engine_send(engine, input, timeout_ms);  // a child that quits early stops reading; that is fine
    engine_close_input(engine);
    run.exit_info = engine_wait(engine, timeout_ms);
    run.output = std::move(engine.output);
    run.error_text = std::move(engine.error_text);
    return run;
}
