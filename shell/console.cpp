// Console input and output: reading command lines, sending replies, the log
// copy of both, and the non-blocking input poll.
#include "shell/console.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/fatal_error.h"
#include "shell/options.h"

namespace {

// A sent line holds at most OUTPUT_BUFFER_SIZE - 1 characters.
constexpr int OUTPUT_BUFFER_SIZE = 4096;

// Appends one line to the log file named by "LogFile" when "Log" is true. The
// file is opened and closed per line so that it can be renamed, removed or
// switched at any time; a file that cannot be opened is silently skipped.
void log_line(const char* prefix, const char* text) {
    if (!option_bool("Log")) return;
    const char* path = option_value("LogFile");
    if (path == nullptr) return;
    std::FILE* file = std::fopen(path, "a");
    if (file == nullptr) return;
    std::fprintf(file, "%s%s\n", prefix, text);
    std::fclose(file);
}

// Characters the stdio layer has taken from the descriptor but not yet handed
// out. glibc exposes its read pointers in the public FILE record.
bool stdin_has_buffered_input() {
#if defined(__GLIBC__)
    return stdin->_IO_read_ptr < stdin->_IO_read_end;
#else
    return false;
#endif
}

}  // namespace

void init_console_io() {
    // Unbuffered input is what makes the poll of descriptor 0 truthful: the
    // stdio layer never reads past the line feed that ends the current line,
    // so every byte not yet handed to the engine is still in the descriptor.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    std::fflush(nullptr);
}

void my_file_read_line(char* buffer, int size) {
    if (std::fgets(buffer, size, stdin) == nullptr) {
        if (std::ferror(stdin)) fatal_error("my_file_read_line(): fgets(): %s\n", std::strerror(errno));
        std::exit(0);  // end of input
    }
    char* line_feed = std::strchr(buffer, '\n');
    if (line_feed != nullptr) {
        if (line_feed > buffer && line_feed[-1] == '\r') line_feed--;
        *line_feed = '\0';
    }
    log_line("< ", buffer);
}

void send_line(const char* format, ...) {
    // One extra byte for the line feed, so the line goes out in one write.
    char buffer[OUTPUT_BUFFER_SIZE + 1];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(buffer, OUTPUT_BUFFER_SIZE, format, args);
    va_end(args);
    if (length < 0) length = 0;
    if (length > OUTPUT_BUFFER_SIZE - 1) length = OUTPUT_BUFFER_SIZE - 1;
    buffer[length] = '\n';
    std::fwrite(buffer, 1, static_cast<std::size_t>(length) + 1, stdout);
    buffer[length] = '\0';
    log_line("> ", buffer);
}

bool stdin_has_input() {
    // With the unbuffered stream set up at start-up this is always false after
    // a line has been read; it keeps the answer right for a buffered stream.
    if (stdin_has_buffered_input()) return true;

    // Pipes, regular files (always readable) and terminals (readable once a
    // whole line is typed in canonical mode) all answer through poll. A hang-up
    // or error means the next read returns at once, with end of input or the
    // error that ends the engine.
    pollfd request = {STDIN_FILENO, POLLIN, 0};
    int ready;
    do {
        ready = poll(&request, 1, 0);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) return true;
    return ready > 0 && (request.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
}
