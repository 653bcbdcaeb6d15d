// Command lines from a descriptor, read in blocks and handed out whole.
#include "shell/line_reader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/memory.h"

namespace {

// A partial line may hold a carriage return as well before its line feed
// arrives, and the line feed itself.
constexpr std::size_t LINE_END_BYTES = 2;

// Whether a read would return at once: data, end of input or an error.
bool readable_now(int fd) {
    pollfd request = {fd, POLLIN, 0};
    int ready;
    do {
        ready = poll(&request, 1, 0);
    } while (ready < 0 && errno == EINTR);
    return ready != 0;  // an error of poll itself: let the read report it
}

void wait_readable(int fd) {
    pollfd request = {fd, POLLIN, 0};
    while (poll(&request, 1, -1) < 0 && errno == EINTR) {
    }
}

// Moves the unread bytes down to the pinned ones when the room behind them
// is short of a block.
void make_room(LineReader& r) {
    if (r.capacity - r.end >= r.block || r.start == r.pinned) return;
    const std::size_t shift = r.start - r.pinned;
    std::memmove(r.buffer + r.pinned, r.buffer + r.start, r.end - r.start);
    r.start -= shift;
    r.scanned -= shift;
    r.end -= shift;
}

// One read into the buffer. False when nothing came: end of input, an error,
// or (without wait) no data ready.
bool read_more(LineReader& r, bool wait) {
    make_room(r);
    if (r.end == r.capacity) {
        // Only lines held further down could leave no room: the unread line
        // cannot grow, so it counts as too long.
        r.dropping = true;
        return true;
    }
    for (;;) {
        if (!wait && !readable_now(r.fd)) return false;
        const std::size_t room = r.capacity - r.end;
        const ssize_t got = read(r.fd, r.buffer + r.end, room < r.block ? room : r.block);
        if (got > 0) {
            r.end += static_cast<std::size_t>(got);
            return true;
        }
        if (got == 0) {
            r.at_end = true;
            return false;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // Someone made the descriptor non-blocking.
            if (!wait) return false;
            wait_readable(r.fd);
            continue;
        }
        r.error = errno;
        return false;
    }
}

// Drops the unread bytes of an over-long line.
void discard_unread(LineReader& r) {
    r.start = r.end;
    r.scanned = r.end;
}

}  // namespace

void line_reader_init(LineReader& reader, int fd, std::size_t ceiling, std::size_t block) {
    reader = {};
    reader.fd = fd;
    reader.ceiling = ceiling;
    reader.block = block;
    reader.capacity = 2 * (ceiling + LINE_END_BYTES) + block;
    reader.buffer = static_cast<char*>(my_malloc(reader.capacity + 1));
}

LineStatus line_reader_find(LineReader& r, bool wait, char*& text, std::size_t& length) {
    for (;;) {
        if (r.found_next != 0) {
            // Found before and not taken: the same line again.
            text = r.buffer + r.start;
            length = r.found_length;
            return LineStatus::LINE;
        }
        char* feed = static_cast<char*>(std::memchr(r.buffer + r.scanned, '\n', r.end - r.scanned));
        const bool input_over = r.at_end || r.error != 0;
        if (feed == nullptr) {
            r.scanned = r.end;
            if (!r.dropping && r.end - r.start > r.ceiling + 1) r.dropping = true;
            if (r.dropping) discard_unread(r);
            // At the end of input the last bytes form a line without a line feed.
            if (input_over && (r.dropping || r.end == r.start)) {
                if (!r.dropping) return r.at_end ? LineStatus::END : LineStatus::FAILED;
                r.dropping = false;
                return LineStatus::DROPPED;
            }
            if (!input_over) {
                if (!read_more(r, wait) && !r.at_end && r.error == 0) return LineStatus::NOT_YET;
                continue;
            }
        }
        const std::size_t line_end = feed != nullptr ? static_cast<std::size_t>(feed - r.buffer) : r.end;
        std::size_t next = feed != nullptr ? line_end + 1 : r.end;
        std::size_t n = line_end - r.start;
        if (feed != nullptr && n > 0 && r.buffer[line_end - 1] == '\r') n--;
        if (r.dropping || n > r.ceiling) {
            r.dropping = false;
            r.start = r.scanned = next;
            return LineStatus::DROPPED;
        }
        if (std::memchr(r.buffer + r.start, '\0', n) != nullptr) {
            r.start = r.scanned = next;
            continue;
        }
        // A line handed out stays put while it runs, so it must leave room
        // behind it for a whole unread line: failing that, it moves down to
        // the lines held before it (rarely: once per buffer's worth of input).
        if (r.start > r.pinned && r.capacity - next < r.ceiling + LINE_END_BYTES + r.block) {
            const std::size_t shift = r.start - r.pinned;
            std::memmove(r.buffer + r.pinned, r.buffer + r.start, r.end - r.start);
            r.start -= shift;
            r.end -= shift;
            next -= shift;
        }
        r.scanned = next;
        r.buffer[r.start + n] = '\0';  // the last piece's terminator goes into the spare byte
        r.found_next = next;
        r.found_length = n;
        text = r.buffer + r.start;
        length = n;
        return LineStatus::LINE;
    }
}

std::size_t line_reader_take(LineReader& r) {
    const std::size_t previous = r.pinned;
    if (r.found_next != 0) {
        r.start = r.scanned = r.found_next;
        r.found_next = 0;
    }
    r.pinned = r.start;
    return previous;
}

void line_reader_release(LineReader& r, std::size_t pin) {
    r.pinned = pin;
    // Nothing held and nothing unread: start again at the front.
    if (r.pinned == 0 && r.start == r.end) r.start = r.scanned = r.end = 0;
}
