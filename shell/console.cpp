// Console input and output: whole command lines from standard input, sent
// replies, the log copy of both, and the non-blocking input poll.
#include "shell/console.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/fatal_error.h"
#include "shell/line_reader.h"
#include "shell/log_file.h"

namespace {

// A sent line holds at most OUTPUT_BUFFER_SIZE - 1 characters.
constexpr int OUTPUT_BUFFER_SIZE = 4096;

// Standard input, read by the command loop and by the poll of a running search.
LineReader console_input;

void report_dropped_line() {
    send_line("info string input line longer than %zu characters ignored", console_input.ceiling);
}

}  // namespace

void init_console_io() {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::fflush(nullptr);
    line_reader_init(console_input, STDIN_FILENO);
}

char* console_read_line(std::size_t& pin) {
    for (;;) {
        char* text = nullptr;
        std::size_t length = 0;
        switch (line_reader_find(console_input, true, text, length)) {
            case LineStatus::LINE:
                pin = line_reader_take(console_input);
                log_line("< ", text, length);
                return text;
            case LineStatus::DROPPED:
                report_dropped_line();
                continue;
            case LineStatus::FAILED:
                fatal_error("my_file_read_line(): fgets(): %s\n", std::strerror(console_input.error));
            case LineStatus::END:
            case LineStatus::NOT_YET:  // not with a wait
                return nullptr;
        }
    }
}

void console_line_done(std::size_t pin) { line_reader_release(console_input, pin); }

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
    log_line("> ", buffer, static_cast<std::size_t>(length));
}

bool stdin_has_input() {
    for (;;) {
        char* text = nullptr;
        std::size_t length = 0;
        switch (line_reader_find(console_input, false, text, length)) {
            case LineStatus::NOT_YET:
                return false;
            case LineStatus::DROPPED:
                report_dropped_line();
                continue;
            case LineStatus::LINE:
            case LineStatus::END:
            case LineStatus::FAILED:
                return true;
        }
    }
}

const char* console_waiting_line() {
    char* text = nullptr;
    std::size_t length = 0;
    return line_reader_find(console_input, false, text, length) == LineStatus::LINE ? text : nullptr;
}
