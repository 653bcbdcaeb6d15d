// The line reader under standard input: whole lines whatever the pieces they
// arrive in, the ceiling, NUL bytes, lines held while later ones are read,
// and the poll that never waits for the rest of a partial line, on pipes,
// regular files and terminals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "shell/line_reader.h"

namespace {

struct Pipe {
    int read_end = -1, write_end = -1;
    Pipe() {
        int fds[2];
        if (pipe(fds) == 0) read_end = fds[0], write_end = fds[1];
    }
    ~Pipe() {
        close_writer();
        if (read_end >= 0) close(read_end);
    }
    void put(const std::string& bytes) const {
        ASSERT_EQ(write(write_end, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void close_writer() {
        if (write_end >= 0) close(write_end);
        write_end = -1;
    }
};

// A reader whose buffer is given back at the end of the test.
struct Reader : LineReader {
    Reader() : LineReader{} {}
    ~Reader() { std::free(buffer); }
};

// One result of the reader: a line's text, or "<dropped>", "<not yet>",
// "<end>", "<failed>". A line found is taken at once.
std::string next(LineReader& reader, bool wait) {
    char* text = nullptr;
    std::size_t length = 0;
    switch (line_reader_find(reader, wait, text, length)) {
        case LineStatus::LINE: {
            std::string line(text, length);
            EXPECT_EQ(text[length], '\0');
            line_reader_release(reader, line_reader_take(reader));
            return line;
        }
        case LineStatus::DROPPED:
            return "<dropped>";
        case LineStatus::NOT_YET:
            return "<not yet>";
        case LineStatus::END:
            return "<end>";
        case LineStatus::FAILED:
            return "<failed>";
    }
    return "";
}

// What the reader must return for an input, read to its end.
std::vector<std::string> expected_results(const std::string& input, std::size_t ceiling) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < input.size()) {
        std::size_t feed = input.find('\n', at);
        const bool ended = feed != std::string::npos;
        std::string line = input.substr(at, (ended ? feed : input.size()) - at);
        at = ended ? feed + 1 : input.size();
        if (ended && !line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > ceiling)
            out.push_back("<dropped>");
        else if (line.find('\0') == std::string::npos)
            out.push_back(line);
    }
    out.push_back("<end>");
    return out;
}

TEST(LineReader, PartialLineWaitsWithoutBlockingThePoll) {
    Pipe pipe;
    Reader reader;
    line_reader_init(reader, pipe.read_end);
    EXPECT_EQ(next(reader, false), "<not yet>");
    pipe.put("isr");
    EXPECT_EQ(next(reader, false), "<not yet>");  // the bytes are read, the line is not whole
    pipe.put("eady\r\nstop\nu");
    EXPECT_EQ(next(reader, false), "isready");
    EXPECT_EQ(next(reader, false), "stop");
    EXPECT_EQ(next(reader, false), "<not yet>");
    pipe.put("ci");
    pipe.close_writer();
    EXPECT_EQ(next(reader, false), "uci");  // the last line needs no line feed
    EXPECT_EQ(next(reader, false), "<end>");
    EXPECT_EQ(next(reader, true), "<end>");
}

TEST(LineReader, FoundLineStaysUntilTaken) {
    Pipe pipe;
    Reader reader;
    line_reader_init(reader, pipe.read_end);
    pipe.put("go depth 3\nisready\n");
    char* text = nullptr;
    std::size_t length = 0;
    ASSERT_EQ(line_reader_find(reader, false, text, length), LineStatus::LINE);
    EXPECT_EQ(std::string(text, length), "go depth 3");
    ASSERT_EQ(line_reader_find(reader, false, text, length), LineStatus::LINE);
    EXPECT_EQ(std::string(text, length), "go depth 3");
    line_reader_release(reader, line_reader_take(reader));
    EXPECT_EQ(next(reader, false), "isready");
}

// Inputs of every shape, given in random pieces through a pipe with polls
// in between, or read from a regular file, against the plain splitting above.
TEST(LineReader, AgreesWithPlainSplittingWhateverThePieces) {
    std::mt19937 random(20261222);
    for (int round = 0; round < 300; round++) {
        SCOPED_TRACE(round);
        const std::size_t ceiling = 1 + random() % 40;
        std::string input;
        const int lines = static_cast<int>(random() % 30);
        for (int i = 0; i < lines; i++) {
            const std::size_t length = random() % 4 == 0 ? ceiling + random() % 3 - 1 : random() % (3 * ceiling);
            for (std::size_t c = 0; c < length; c++) {
                const unsigned roll = random() % 60;
                input += roll == 0 ? '\0' : roll == 1 ? '\r' : static_cast<char>('a' + roll % 26);
            }
            if (random() % 3 == 0) input += '\r';
            if (i + 1 < lines || random() % 2) input += '\n';
        }
        const std::vector<std::string> expected = expected_results(input, ceiling);
        std::vector<std::string> got;
        Reader reader;
        const bool from_file = round % 5 == 0;
        Pipe pipe;
        int fd = pipe.read_end;
        char path[] = "/tmp/korvel-reader-XXXXXX";
        if (from_file) {
            fd = mkstemp(path);
            ASSERT_GE(fd, 0);
            unlink(path);
            ASSERT_EQ(write(fd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
            lseek(fd, 0, SEEK_SET);
        }
        // Small blocks, so that reads end inside lines and the buffer is compacted often.
        line_reader_init(reader, fd, ceiling, 1 + random() % 9);
        if (!from_file) {
            std::size_t at = 0;
            while (at < input.size()) {
                const std::size_t piece = std::min<std::size_t>(1 + random() % 17, input.size() - at);
                pipe.put(input.substr(at, piece));
                at += piece;
                for (std::string r; (r = next(reader, false)) != "<not yet>";) got.push_back(r);
            }
            pipe.close_writer();
        }
        for (std::string r; (r = next(reader, true)) != "<end>";) got.push_back(r);
        got.push_back("<end>");
        EXPECT_EQ(got, expected);
        if (from_file) close(fd);
    }
}

// A line handed out stays intact while many later lines, long ones among
// them, are read, taken and released behind it, wherever in the buffer the
// earlier lines have left it.
TEST(LineReader, HeldLineSurvivesTheLinesReadBehindIt) {
    constexpr std::size_t CEILING = 30;
    for (int before = 0; before < 40; before++) {
        SCOPED_TRACE(before);
        std::vector<std::string> lines;
        for (int i = 0; i < 240; i++)
            lines.push_back(
                std::string(static_cast<std::size_t>((i * 7 + before) % 31), static_cast<char>('a' + i % 26)));
        const std::size_t held_at = static_cast<std::size_t>(before);
        lines[held_at] = "go infinite and more words";
        std::string input;
        for (const std::string& line : lines) input += line + "\n";
        Pipe pipe;
        Reader reader;
        line_reader_init(reader, pipe.read_end, CEILING, 5);
        pipe.put(input);
        pipe.close_writer();

        for (std::size_t i = 0; i < held_at; i++) ASSERT_EQ(next(reader, true), lines[i]);
        char* held = nullptr;
        std::size_t length = 0;
        ASSERT_EQ(line_reader_find(reader, true, held, length), LineStatus::LINE);
        const std::size_t pin = line_reader_take(reader);
        for (std::size_t i = held_at + 1; i < lines.size(); i++) ASSERT_EQ(next(reader, true), lines[i]);
        EXPECT_EQ(std::string(held, length), lines[held_at]);
        EXPECT_EQ(next(reader, true), "<end>");
        line_reader_release(reader, pin);
    }
}

TEST(LineReader, ReadErrorIsReported) {
    char path[] = "/tmp/korvel-reader-dir-XXXXXX";
    ASSERT_NE(mkdtemp(path), nullptr);
    const int fd = open(path, O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    Reader reader;
    line_reader_init(reader, fd);
    EXPECT_EQ(next(reader, true), "<failed>");
    EXPECT_EQ(reader.error, EISDIR);
    EXPECT_EQ(next(reader, false), "<failed>");
    close(fd);
    rmdir(path);
}

TEST(LineReader, TerminalLineArrivesAfterItIsTyped) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) GTEST_SKIP() << "no pseudo-terminal";
    int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    Reader reader;
    line_reader_init(reader, slave);
    EXPECT_EQ(next(reader, false), "<not yet>");
    ASSERT_EQ(write(master, "isready\n", 8), 8);
    // The terminal layer hands typed input over asynchronously.
    std::string got = "<not yet>";
    for (int i = 0; i < 200 && got == "<not yet>"; i++) {
        got = next(reader, false);
        if (got == "<not yet>") std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(got, "isready");
    close(slave);
    close(master);
}

}  // namespace
