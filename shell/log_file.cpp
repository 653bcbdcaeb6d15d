// The log file: one line appended per call, to regular files only.
#include "shell/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "shell/console.h"

namespace {

// The path refused last; empty when none is.
char refused_path[PATH_MAX + 1];
// "Log" and "LogFile" as last configured.
bool log_on = false;
char log_path[PATH_MAX + 1];

bool is_refused(const char* path) { return refused_path[0] != '\0' && std::strcmp(path, refused_path) == 0; }

void refuse(const char* path) {
    const std::size_t length = std::strlen(path);
    if (length >= sizeof refused_path) return;  // the system refuses to open such a path anyway
    std::memcpy(refused_path, path, length + 1);
    // Logged lines are skipped from here on, this one included.
    send_line("info string LogFile %s is not a regular file; nothing is logged", path);
}

// Writes all of the pieces, resuming after partial writes.
void write_all(int fd, iovec* pieces, int count) {
    while (count > 0) {
        const ssize_t put = writev(fd, pieces, count);
        if (put < 0) {
            if (errno == EINTR) continue;
            return;  // a full disk or the like: the line is lost, as a failed open would lose it
        }
        std::size_t left = static_cast<std::size_t>(put);
        while (count > 0 && left >= pieces->iov_len) {
            left -= pieces->iov_len;
            pieces++;
            count--;
        }
        if (count > 0) {
            pieces->iov_base = static_cast<char*>(pieces->iov_base) + left;
            pieces->iov_len -= left;
        }
    }
}

}  // namespace

void log_line(const char* prefix, const char* text, std::size_t length) {
    if (!log_on) return;
    const char* path = log_path;
    if (path[0] == '\0' || is_refused(path)) return;

    // A special file is not even opened: opening one can block (a FIFO
    // without a reader) or have effects of its own (a device).
    struct stat status;
    if (stat(path, &status) == 0 && !S_ISREG(status.st_mode)) {
        refuse(path);
        return;
    }
    // The path may have changed since; non-blocking, and the kind checked again.
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        refuse(path);
        return;
    }
    char feed = '\n';
    iovec pieces[3] = {{const_cast<char*>(prefix), std::strlen(prefix)}, {const_cast<char*>(text), length}, {&feed, 1}};
    write_all(fd, pieces, 3);
    close(fd);
}

void log_configure(bool on, const char* path) {
    log_on = on;
    if (!on) refused_path[0] = '\0';
    const std::size_t length = std::strlen(path);
    // A path the system would refuse to open anyway is no log file.
    if (length >= sizeof log_path) {
        log_path[0] = '\0';
        return;
    }
    std::memcpy(log_path, path, length + 1);
}
