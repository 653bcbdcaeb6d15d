// Pipes to a child process: start, line-wise reading with deadlines, ending.
#include "tool/match/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

void close_fd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

bool reap(ChildProcess& child, bool block) {
    if (child.pid < 0) return true;
    int status = 0;
    pid_t got;
    do {
        got = waitpid(child.pid, &status, block ? 0 : WNOHANG);
    } while (got < 0 && errno == EINTR);
    if (got == child.pid || (got < 0 && errno == ECHILD)) {
        child.pid = -1;
        return true;
    }
    return false;
}

// The program's path: as given when it holds a slash, else the first
// executable of that name in PATH (found before the fork, since the search
// may allocate, which a child of a threaded process must not).
std::string program_path(const std::string& name) {
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = dirs.find(':', start);
        std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        if (end == std::string::npos) return name;
        start = end + 1;
    }
}

}  // namespace

ChildProcess::~ChildProcess() { child_stop(*this); }

bool child_start(ChildProcess& child, const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    // A child that dies while we write must give EPIPE, not end the match.
    signal(SIGPIPE, SIG_IGN);
    int in[2], out[2];
    // Close-on-exec, so that no engine inherits another engine's pipes (which
    // would keep them open after their owner ends).
    if (pipe2(in, O_CLOEXEC) != 0) return false;
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        return false;
    }
    const std::string program = program_path(argv[0]);
    if (access(program.c_str(), X_OK) != 0) return false;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = fork();
    if (pid < 0) {
        for (int fd : {in[0], in[1], out[0], out[1], null_fd})
            if (fd >= 0) close(fd);
        return false;
    }
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec. A process
        // group of its own keeps a terminal's Ctrl-C away from the child: the
        // parent decides how its children end.
        setpgid(0, 0);
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        if (null_fd >= 0) dup2(null_fd, STDERR_FILENO);
        execv(program.c_str(), args.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    if (null_fd >= 0) close(null_fd);
    child.pid = pid;
    child.input_fd = in[1];
    child.output_fd = out[0];
    child.pending.clear();
    return true;
}

bool child_send_line(ChildProcess& child, std::string_view line) {
    std::string text(line);
    text += '\n';
    std::string_view rest = text;
    while (!rest.empty()) {
        if (child.input_fd < 0) return false;
        const ssize_t put = write(child.input_fd, rest.data(), rest.size());
        if (put > 0) {
            rest.remove_prefix(static_cast<std::size_t>(put));
        } else if (put < 0 && errno != EINTR) {
            close_fd(child.input_fd);
            return false;
        }
    }
    return true;
}

ReadStatus child_read_line(ChildProcess& child, std::string& line, SteadyClock::time_point deadline) {
    for (;;) {
        const std::size_t end = child.pending.find('\n');
        if (end != std::string::npos) {
            line.assign(child.pending, 0, end);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            child.pending.erase(0, end + 1);
            return ReadStatus::LINE;
        }
        if (child.output_fd < 0) return ReadStatus::CLOSED;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
        if (left <= 0) return ReadStatus::TIMEOUT;
        pollfd p = {child.output_fd, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left > 1000000 ? 1000000 : left));
        if (ready < 0 && errno != EINTR) {
            close_fd(child.output_fd);
        } else if (ready > 0) {
            char chunk[65536];
            const ssize_t got = read(child.output_fd, chunk, sizeof chunk);
            if (got > 0) {
                child.pending.append(chunk, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close_fd(child.output_fd);  // a last unterminated piece is dropped: it is no whole command
            }
        }
    }
}

bool child_running(ChildProcess& child) { return child.pid >= 0 && !reap(child, false); }

void child_stop(ChildProcess& child) {
    if (child.pid >= 0 && !reap(child, false)) {
        kill(child.pid, SIGKILL);
        reap(child, true);
    }
    close_fd(child.input_fd);
    close_fd(child.output_fd);
    child.pending.clear();
}

void child_quit(ChildProcess& child, int wait_ms) {
    close_fd(child.input_fd);
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(wait_ms);
    while (child.pid >= 0 && !reap(child, false) && SteadyClock::now() < deadline) usleep(2000);
    child_stop(child);
}
