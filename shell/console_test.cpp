// The input poll: whether a read of standard input would return at once, for
// pipes, regular files, terminals and input the stdio layer has read ahead.
#include "shell/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// Puts a descriptor in place of standard input for one test and puts the
// original back afterwards.
class StdinPoll : public ::testing::Test {
protected:
    int saved_stdin = -1;
    void SetUp() override {
        saved_stdin = dup(STDIN_FILENO);
        ASSERT_GE(saved_stdin, 0);
    }
    void TearDown() override {
        std::clearerr(stdin);
        dup2(saved_stdin, STDIN_FILENO);
        close(saved_stdin);
    }
    void use_as_stdin(int fd) {
        ASSERT_GE(dup2(fd, STDIN_FILENO), 0);
        close(fd);
    }
};

TEST_F(StdinPoll, Pipe) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    use_as_stdin(fds[0]);
    EXPECT_FALSE(stdin_has_input());
    ASSERT_EQ(write(fds[1], "is", 2), 2);  // part of a line is enough
    EXPECT_TRUE(stdin_has_input());
    char drain[2];
    ASSERT_EQ(read(STDIN_FILENO, drain, 2), 2);
    EXPECT_FALSE(stdin_has_input());
    close(fds[1]);  // end of input: the next read returns at once
    EXPECT_TRUE(stdin_has_input());
}

TEST_F(StdinPoll, RegularFileIsAlwaysReady) {
    char path[] = "/tmp/korvel-poll-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    unlink(path);
    use_as_stdin(fd);
    EXPECT_TRUE(stdin_has_input());  // empty: the read meets end of file at once
}

TEST_F(StdinPoll, TerminalAfterALineIsTyped) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) GTEST_SKIP() << "no pseudo-terminal";
    int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    use_as_stdin(slave);
    EXPECT_FALSE(stdin_has_input());
    ASSERT_EQ(write(master, "isready\n", 8), 8);
    // The terminal layer hands typed input over asynchronously.
    bool ready = false;
    for (int i = 0; i < 200 && !ready; i++) {
        ready = stdin_has_input();
        if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(ready);
    close(master);
}

TEST_F(StdinPoll, InputReadAheadByTheStream) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    use_as_stdin(fds[0]);
    ASSERT_EQ(write(fds[1], "a\nb\n", 4), 4);
    // A buffered stream takes both lines from the pipe; the second one is
    // then waiting only in the stream's buffer.
    char line[16];
    ASSERT_NE(std::fgets(line, sizeof line, stdin), nullptr);
    EXPECT_STREQ(line, "a\n");
    EXPECT_TRUE(stdin_has_input());
    ASSERT_NE(std::fgets(line, sizeof line, stdin), nullptr);
    EXPECT_STREQ(line, "b\n");
    EXPECT_FALSE(stdin_has_input());
    close(fds[1]);
}

}  // namespace
