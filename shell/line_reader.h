// Command lines from a descriptor: read in blocks into a buffer of the
// reader's own and handed out one whole line at a time, with a wait or
// without one.
#pragma once

#include <cstddef>

// Longest command line kept, in characters: far above the longest legal game
// as one "position" line (about 88 kB of moves).
inline constexpr std::size_t LINE_CEILING = std::size_t{16} << 20;
// Bytes asked for by one read.
inline constexpr std::size_t LINE_READ_BLOCK = std::size_t{1} << 16;

struct LineReader {
    int fd;
    std::size_t ceiling;
    std::size_t block;  // bytes asked for by one read
    char* buffer;
    std::size_t capacity;
    // The bytes read are [0, end). Below pinned lie lines handed out that are
    // still being executed; they never move. Unread input is [start, end),
    // and from start up to scanned it holds no line feed.
    std::size_t pinned;
    std::size_t start;
    std::size_t scanned;
    std::size_t end;
    // The line found and terminated in place but not yet taken: it ends
    // before found_next (0: none).
    std::size_t found_next;
    std::size_t found_length;
    bool dropping;  // inside a line longer than the ceiling; its bytes are discarded
    bool at_end;    // the descriptor has reported end of input
    int error;      // errno of a failed read, 0 while none has failed
};

enum class LineStatus {
    LINE,     // a command line is there
    DROPPED,  // a line longer than the ceiling has been thrown away whole
    NOT_YET,  // no whole line yet, and nothing more to read without waiting
    END,      // end of input, every line taken
    FAILED,   // the read failed (error holds errno)
};

// Memory for the buffer comes from my_malloc: room for one pinned line and one
// unread line of ceiling characters and a read block, untouched until used.
void line_reader_init(LineReader& reader, int fd, std::size_t ceiling = LINE_CEILING,
                      std::size_t block = LINE_READ_BLOCK);

// Finds the next command line without taking it: text points into the
// buffer, ended by a NUL byte (the line feed and a carriage return before it
// removed). A line that holds a NUL byte is no command and is skipped. With
// wait false no read blocks; the bytes available are read and a partial line
// stays in the buffer. After DROPPED or a line, the next call looks further.
LineStatus line_reader_find(LineReader& reader, bool wait, char*& text, std::size_t& length);
// Takes the line that line_reader_find found; it stays where it is until the
// pin is released, while further lines are read and taken behind it.
// Returns the pin to hand back to line_reader_release.
std::size_t line_reader_take(LineReader& reader);
void line_reader_release(LineReader& reader, std::size_t pin);
