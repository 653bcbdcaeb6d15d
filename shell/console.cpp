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
#include "base/memory.h"
#include "shell/line_reader.h"
#include "shell/log_file.h"

namespace {

// A sent line holds at most OUTPUT_BUFFER_SIZE - 1 characters.
constexpr int OUTPUT_BUFFER_SIZE = 4096;

// The lines read past a waiting "go", each ended by a NUL byte, in order:
// [head, end) are still to run. The lines handed out (running) stay in place,
// so the buffer only starts again at its front when none runs.
struct LineQueue {
    char* buffer;
    std::size_t capacity;
    std::size_t head;
    std::size_t end;
    int running;
};

// Room for two lines of the ceiling's length; untouched until used.
constexpr std::size_t QUEUE_CAPACITY = 2 * (LINE_CEILING + 1);
// The pin of a queued line handed out: no reader offset is this large.
constexpr std::size_t QUEUED_PIN = ~std::size_t{0};

// Standard input, read by the command loop and by the poll of a running
// search, and the lines queued from it.
struct ConsoleInput {
    LineReader reader;
    LineQueue queue;
};
ConsoleInput console_input;

void report_dropped_line() {
    send_line("info string input line longer than %zu characters ignored", console_input.reader.ceiling);
}

[[noreturn]] void read_failed() {
    fatal_error("my_file_read_line(): fgets(): %s\n", std::strerror(console_input.reader.error));
}

char* pop_queued_line(std::size_t& pin) {
    LineQueue& q = console_input.queue;
    char* text = q.buffer + q.head;
    q.head += std::strlen(text) + 1;
    q.running++;
    pin = QUEUED_PIN;
    return text;
}

void queued_line_done() {
    LineQueue& q = console_input.queue;
    q.running--;
    if (q.running == 0 && q.head == q.end) q.head = q.end = 0;
}

}  // namespace

void init_console_io() {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::fflush(nullptr);
    line_reader_init(console_input.reader, STDIN_FILENO);
    console_input.queue = {static_cast<char*>(my_malloc(QUEUE_CAPACITY)), QUEUE_CAPACITY, 0, 0, 0};
}

char* console_read_line(std::size_t& pin) {
    if (console_has_queued_line()) return pop_queued_line(pin);
    for (;;) {
        char* text = nullptr;
        std::size_t length = 0;
        switch (line_reader_find(console_input.reader, true, text, length)) {
            case LineStatus::LINE:
                pin = line_reader_take(console_input.reader);
                log_line("< ", text, length);
                return text;
            case LineStatus::DROPPED:
                report_dropped_line();
                continue;
            case LineStatus::FAILED:
                read_failed();
            case LineStatus::END:
            case LineStatus::NOT_YET:  // not with a wait
                return nullptr;
        }
    }
}

void console_line_done(std::size_t pin) {
    if (pin == QUEUED_PIN)
        queued_line_done();
    else
        line_reader_release(console_input.reader, pin);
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
    log_line("> ", buffer, static_cast<std::size_t>(length));
}

bool stdin_has_input() {
    if (console_has_queued_line()) return true;
    for (;;) {
        char* text = nullptr;
        std::size_t length = 0;
        switch (line_reader_find(console_input.reader, false, text, length)) {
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
    if (console_has_queued_line()) return console_input.queue.buffer + console_input.queue.head;
    char* text = nullptr;
    std::size_t length = 0;
    return line_reader_find(console_input.reader, false, text, length) == LineStatus::LINE ? text : nullptr;
}

Incoming console_incoming(const char*& text) {
    for (;;) {
        char* found = nullptr;
        std::size_t length = 0;
        switch (line_reader_find(console_input.reader, false, found, length)) {
            case LineStatus::LINE:
                text = found;
                return Incoming::LINE;
            case LineStatus::DROPPED:
                report_dropped_line();
                continue;
            case LineStatus::NOT_YET:
                return Incoming::NONE;
            case LineStatus::FAILED:
                read_failed();
            case LineStatus::END:
                return Incoming::END;
        }
    }
}

char* console_take_incoming(std::size_t& pin) {
    char* text = nullptr;
    std::size_t length = 0;
    line_reader_find(console_input.reader, false, text, length);  // the line found before, again
    pin = line_reader_take(console_input.reader);
    log_line("< ", text, length);
    return text;
}

bool console_queue_incoming() {
    char* text = nullptr;
    std::size_t length = 0;
    line_reader_find(console_input.reader, false, text, length);  // the line found before, again
    LineQueue& q = console_input.queue;
    if (q.running == 0 && q.head > 0) {
        // Nothing handed out runs: the lines still to run move to the front.
        std::memmove(q.buffer, q.buffer + q.head, q.end - q.head);
        q.end -= q.head;
        q.head = 0;
    }
    if (q.capacity - q.end < length + 1) return false;
    char* copy = q.buffer + q.end;
    std::memcpy(copy, text, length + 1);
    q.end += length + 1;
    line_reader_release(console_input.reader, line_reader_take(console_input.reader));
    log_line("< ", copy, length);
    return true;
}

bool console_has_queued_line() { return console_input.queue.head < console_input.queue.end; }
