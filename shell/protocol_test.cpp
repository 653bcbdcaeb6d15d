// The engine binary driven through its standard input: exact replies, silence,
// line endings, end of input, "quit", the log file and hostile lines: long
// ones, lines over the ceiling, NUL bytes, special files as the log.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "search/threads.h"
#include "testing/engine_process.h"

namespace {

// Runs the engine as a child process and compares what it writes, byte for byte, with a table of
// expected transcripts. The table starts from this default "uci" reply: scenarios that change
// options derive their reply from it through uci_reply_with, and a logging scenario prefixes it
// through logged_replies. The Scenarios test then gives each table row its own temporary
// directory, feeds the input, waits for the exit and checks output, error text, exit status and
// files. A second test holds a dialogue instead, reading each reply before it sends the next line.
const std::string DEFAULT_UCI_REPLY =
    "id name Korvel 1.0\n"
    "id author Tavelmoor\n"
    "option name Hash type spin default 16 min 1 max 1024\n"
    "option name OwnBook type check default false\n"
    "option name Ponder type check default false\n"
    "option name Log type check default false\n"
    "option name LogFile type string default korvel.log\n"
    "option name Aspiration Search type check default false\n"
    "option name Aspiration Window type spin default 50 min 1 max 300\n"
    "option name Complete PV type check default true\n"
    "option name NullMove type combo default Fail High var Always var Fail High var Never\n"
    "option name NullMove Reduction type spin default 3 min 1 max 3\n"
    "option name PawnPush Extension type check default false\n"
    "option name SingleReply Extension type check default false\n"
    "option name Checks in Quiescence type combo default Always var Always var After NullMove var Never\n"
    "option name MultiPV type spin default 1 min 1 max 256\n"
    "option name Clear Hash type button\n"
    // The most threads is the machine's count of hardware threads.
    "option name Threads type spin default 1 min 1 max " +
    std::to_string(hardware_threads()) +
    "\n"
    "option name Playing Mode type combo default Classic var Classic var Modern\n"
    "option name Book File type string default \n"
    "option name Book Best Move type check default false\n"
    "option name Move Overhead type spin default 50 min 0 max 5000\n"
    "option name EvalFile type string default <built-in>\n"
    "option name UCI_Chess960 type check default false\n"
    "option name UCI_LimitStrength type check default false\n"
    "option name UCI_Elo type spin default 1500 min 1320 max 1850\n"
    "uciok\n";

// The "uci" reply with some of its lines replaced (whole lines, old -> new).
std::string uci_reply_with(const std::vector<std::pair<std::string, std::string>>& changes) {
    // Works on a copy, since DEFAULT_UCI_REPLY itself is the expected output of several scenarios.
    std::string reply = DEFAULT_UCI_REPLY;
    // Changes apply in order, each to the text the earlier ones left, so a later "from" must match
    // the already changed reply.
    for (const auto& [from, to] : changes) {
        // The added line feed makes the match run to the end of a line. An old line ending in "max
        // 10" therefore cannot match inside "max 1024".
        std::size_t at = reply.find(from + "\n");
        // An option line edited in DEFAULT_UCI_REPLY but not in a scenario ends up here. The
        // failure is recorded without stopping the test, and the reply stays as it was for that
        // pair.
        if (at == std::string::npos) {
            ADD_FAILURE() << "not in the uci reply: " << from;
        } else {
            // Replaces from.size() characters, one fewer than were searched for, so the line feed
            // stays and "to" must come without one.
            reply.replace(at, from.size(), to);
        }
    }
    return reply;
}

// The reply as the log holds it: every line with the "> " prefix.
std::string logged_replies(const std::string& reply) {
    // getline drops the line feed and the loop puts it back, so a reply ending in "uciok\n" yields
    // "> uciok\n" as its last line and no empty "> " line after it.
    std::istringstream lines(reply);
    std::string line, out;
    while (std::getline(lines, line)) out += "> " + line + "\n";
    return out;
}

// How the child gets its standard input. The two pipe kinds differ only in whether the test closes
// its end after writing; the other two name a path for the child to open, and nothing is sent
// through a pipe.
enum class Stdin {
    PIPE,            // input written, then the pipe is closed
    PIPE_LEFT_OPEN,  // input written, the pipe stays open: only "quit" ends the engine
    REGULAR_FILE,    // input read from a file
    DIRECTORY,       // a descriptor that cannot be read: a read error
};

// A file checked after the engine has exited, with its name relative to the scenario's working
// directory. The content is compared only when exists is true, so rows for absent files leave it
// empty.
struct ExpectedFile {
    std::string name;
    bool exists;
    std::string content;
};

// One row of the table, filled by position: a new field belongs at the end with a default, or the
// existing rows shift. A row that needs a late field must spell out those before it, as the FIFO
// row does to reach fifos.
struct Scenario {
    const char* title;
    std::string input;
    // Standard output without the start-up line, which the test puts in front before comparing.
    std::string output;
    // Only the files listed are checked; others the engine leaves in the directory go unnoticed.
    std::vector<ExpectedFile> files = {};
    Stdin stdin_kind = Stdin::PIPE;
    // Compared exactly, so with the default any output on standard error fails the scenario.
    std::string error_text = "";
    int abort_signal = 0;                 // 0: a normal exit with status 0
    std::vector<std::string> fifos = {};  // made in the working directory before the start
};

// Must stay equal to the Hash line in DEFAULT_UCI_REPLY, because uci_reply_with looks it up there
// as a whole line.
const std::string HASH_16 = "option name Hash type spin default 16 min 1 max 1024";

// Builds the table anew on each call. Inputs holding NUL bytes pass an explicit length to
// std::string, because a plain literal would end at the first NUL: "\0isready\n" is 1 + 7 + 1 = 9
// bytes. Whoever edits such a literal must recount its length.
std::vector<Scenario> scenarios() {
    // Used twice in one row: as sent on standard output, and with "> " prefixes in the log. The
    // values appear as typed, so Log reads TRUE and not true.
    const std::string logging_reply =
        uci_reply_with({{HASH_16, "option name Hash type spin default 8 min 1 max 1024"},
                        {"option name Log type check default false", "option name Log type check default TRUE"}});
    // The long lines are sized by arithmetic. The ceiling is 16 * 1024 * 1024 = 16777216: one row
    // sends 16777213 x's plus "quit", one character too many, and another sends 16777208 blanks
    // plus the 8 characters of " isready", exactly the ceiling. Ending the x lines in "quit" or
    // "isready" exposes a split line, since a tail run as a command would end the engine early or
    // add a "readyok". In the log rows, the line that switches logging on is not logged, and a
    // LogFile line still goes to the old file.
    return {
        {"uci right after start lists the defaults in order", "uci\n", DEFAULT_UCI_REPLY},
        {"uci after setoption advertises the values verbatim",
         "setoption name hash value 32\n"
         "setoption name LogFile value my  game.log \n"
         "setoption name nullmove value never\n"
         "setoption name Ponder value \n"
         "uci\n",
         uci_reply_with({
             {HASH_16, "option name Hash type spin default 32 min 1 max 1024"},
             {"option name LogFile type string default korvel.log",
              "option name LogFile type string default my  game.log "},
             {"option name NullMove type combo default Fail High var Always var Fail High var Never",
              "option name NullMove type combo default never var Always var Fail High var Never"},
             {"option name Ponder type check default false", "option name Ponder type check default "},
         })},
        {"isready is answered whatever white space surrounds it, in lower case only",
         "isready\nisready \nIsready\n isready\nISREADY\n\t isready\t\f\nisready x\nisready\n",
         "readyok\nreadyok\nreadyok\nreadyok\nreadyok\n"},
        {"debug, unknown, empty and misspelled lines are silent",
         "debug on\ndebug\nucinewgame\nregister later\nxyzzy\n\n   \n\t\nuci x\nUCI\nquit now\nQuit\nisready\n",
         "readyok\n"},
        {"one-word commands with white space around them: uci, isready, stop, ponderhit",
         " uci\t\nstop \n\tponderhit\nisready\r\r\n\v isready \r\n", DEFAULT_UCI_REPLY + "readyok\nreadyok\n"},
        {"quit with white space around it exits with the input still open",
         "isready\n \tquit \r\nisready\n",
         "readyok\n",
         {},
         Stdin::PIPE_LEFT_OPEN},
        {"a command after leading white space: setoption and its button",
         "  setoption name Hash value 32\n\tsetoption name Clear Hash \t\nuci\n",
         uci_reply_with({{HASH_16, "option name Hash type spin default 32 min 1 max 1024"}})},
        {"position and setoption without their blank are ignored", "position\nsetoption\nsetoption name Hash\nuci\n",
         DEFAULT_UCI_REPLY},
        {"CRLF lines read like LF lines; further CRs at the end are white space", "uci\r\nisready\r\nisready\r\r\n",
         DEFAULT_UCI_REPLY + "readyok\nreadyok\n"},
        {"a last line without line feed runs, then end of input exits 0", "isready\nisready", "readyok\nreadyok\n"},
        {"no input at all exits 0", "", ""},
        {"quit exits 0 with the input still open and later lines unread",
         "isready\nquit\nisready\n",
         "readyok\n",
         {},
         Stdin::PIPE_LEFT_OPEN},
        {"standard input may be a regular file",
         "uci\nisready\n",
         DEFAULT_UCI_REPLY + "readyok\n",
         {},
         Stdin::REGULAR_FILE},
        {"log: TRUE in capitals starts it with the next line; < and > in order, no CR",
         "setoption name Log value TRUE\nisready\r\nsetoption name Hash value 8\nuci\n",
         "readyok\n" + logging_reply,
         {{"korvel.log", true,
           "< isready\n> readyok\n< setoption name Hash value 8\n< uci\n" + logged_replies(logging_reply)}}},
        {"log: a new LogFile takes the following lines; an unknown word switches it off",
         "setoption name Log value yes\nisready\nsetoption name LogFile value second.log\nisready\n"
         "setoption name Log value maybe\nisready\n",
         "readyok\nreadyok\nreadyok\n",
         {{"korvel.log", true, "< isready\n> readyok\n< setoption name LogFile value second.log\n"},
          {"second.log", true, "< isready\n> readyok\n< setoption name Log value maybe\n"}}},
        {"log: no file while Log is false",
         "isready\nsetoption name LogFile value other.log\nsetoption name Log value false\nuci\nisready\n",
         "readyok\n" +
             uci_reply_with({{"option name LogFile type string default korvel.log",
                              "option name LogFile type string default other.log"}}) +
             "readyok\n",
         {{"korvel.log", false, ""}, {"other.log", false, ""}}},
        {"log: a file that cannot be opened is skipped silently",
         "setoption name LogFile value no-such-dir/k.log\nsetoption name Log value 1\nisready\n",
         "readyok\n",
         {{"no-such-dir", false, ""}}},
        {"log: a FIFO without a reader is refused at once and nothing blocks; a regular file named next is logged",
         "setoption name LogFile value pipe\nsetoption name Log value true\nisready\nisready\n"
         "setoption name LogFile value k.log\nisready\n",
         "info string LogFile pipe is not a regular file; nothing is logged\nreadyok\nreadyok\nreadyok\n",
         {{"k.log", true, "< isready\n> readyok\n"}},
         Stdin::PIPE,
         "",
         0,
         {"pipe"}},
        {"log: the engine's own input and output and a directory are refused, again after Log was off",
         "setoption name LogFile value /dev/stdout\nsetoption name Log value true\nisready\n"
         "setoption name LogFile value /dev/stdin\nisready\nsetoption name LogFile value .\nisready\n"
         "setoption name Log value false\nsetoption name Log value true\nisready\n",
         "info string LogFile /dev/stdout is not a regular file; nothing is logged\nreadyok\n"
         "info string LogFile /dev/stdin is not a regular file; nothing is logged\nreadyok\n"
         "info string LogFile . is not a regular file; nothing is logged\nreadyok\n"
         "info string LogFile . is not a regular file; nothing is logged\nreadyok\n"},
        {"words split at any white space; a setoption value after its value word is kept as sent",
         "setoption\tname\vHash\fvalue\t8\nsetoption name LogFile value my\tgame.log\r\nisready\t\nuci\r\n",
         "readyok\n" + uci_reply_with({{HASH_16, "option name Hash type spin default 8 min 1 max 1024"},
                                       {"option name LogFile type string default korvel.log",
                                        "option name LogFile type string default my\tgame.log"}})},
        {"a line of binary bytes, NUL included, is ignored",
         std::string("\x01\x02\xff\xfe\x00uci\x1b[0m\x7f\n", 14) + "isready\n", "readyok\n"},
        {"a 100,000-character line is ignored", std::string(100000, 'x') + "\nisready\n", "readyok\n"},
        {"a long line is one command, however long: its tail is no command of its own",
         std::string(65535, 'x') + "quit\n" + std::string(65535, 'x') + "isready\n" + std::string(200000, ' ') +
             "isready\nisready\n",
         "readyok\nreadyok\n"},
        {"a line holding a NUL byte is no command, whatever comes before the NUL",
         std::string("quit\0x\nisready\0junk\nisready\n", 28) + std::string("\0isready\n", 9) + "isready\n",
         "readyok\nreadyok\n"},
        {"a line over the ceiling is dropped whole with an info string; the next line runs",
         "isready\n" + std::string(16 * 1024 * 1024 + 1 - 4, 'x') + "quit\nisready\n",
         "readyok\ninfo string input line longer than 16777216 characters ignored\nreadyok\n"},
        {"a line of exactly the ceiling counts; a CR before its line feed is not part of it",
         std::string(16 * 1024 * 1024 - 8, ' ') + " isready\r\n" + "isready\n", "readyok\nreadyok\n"},
        {"a read error is fatal with its message",
         "",
         "",
         {},
         Stdin::DIRECTORY,
         "my_file_read_line(): fgets(): Is a directory\n",
         SIGABRT},
    };
}

// Opened in binary so that the comparison sees the bytes unchanged. A file that cannot be opened
// reads as an empty string, which is why the caller checks existence separately.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh working directory per scenario, so that the log lands there.
struct TempDir {
    // Empty when the directory could not be made; the test checks this before it uses the path.
    std::filesystem::path path;
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvel-protocol-XXXXXX").string();
        // mkdtemp overwrites the six X's in the buffer it is given, so the pattern has to be a
        // writable string, and after success it holds the real name.
        if (mkdtemp(pattern.data()) != nullptr) path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        // The error_code overload reports failure without throwing, which matters in a destructor.
        // The test for an empty path skips removal when no directory was made.
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

// The EXPECT checks let the remaining scenarios run after a mismatch. A failed ASSERT, used for
// the set-up steps, returns from the test and skips the scenarios still to come.
TEST(Protocol, Scenarios) {
    for (const Scenario& s : scenarios()) {
        SCOPED_TRACE(s.title);
        // Declared before the engine, so it is destroyed after it and the directory outlives the
        // EngineProcess object that works in it.
        TempDir dir;
        ASSERT_FALSE(dir.path.empty());
        EngineStart start;
        // Relative names in the input, such as "korvel.log" or "no-such-dir/k.log", resolve in
        // this directory, where the file checks below look for them.
        start.work_dir = dir.path.string();

        // Has to come before the start: the scenario depends on the engine finding a FIFO under
        // the name it is given as LogFile.
        for (const std::string& fifo : s.fifos) ASSERT_EQ(mkfifo((dir.path / fifo).c_str(), 0600), 0) << fifo;
        EngineProcess engine;
        if (s.stdin_kind == Stdin::REGULAR_FILE) {
            start.stdin_path = (dir.path / "input.txt").string();
            // The unnamed stream is destroyed at the end of this statement, which flushes and
            // closes the file before the engine opens it.
            std::ofstream(start.stdin_path, std::ios::binary) << s.input;
        } else if (s.stdin_kind == Stdin::DIRECTORY) {
            // The working directory doubles as the unreadable input: it opens, but reading from it
            // fails with "Is a directory", the text the scenario expects on standard error.
            start.stdin_path = dir.path.string();
        }
        ASSERT_TRUE(engine_start(engine, start));
        // Input goes through a pipe only when there is a descriptor for one.
        if (engine.input_fd >= 0) {
            EXPECT_TRUE(engine_send(engine, s.input));
            // Closing gives the engine its end of input. With PIPE_LEFT_OPEN the pipe stays open
            // through the wait below, so an engine that ignored "quit" would show up as a timeout.
            if (s.stdin_kind == Stdin::PIPE) engine_close_input(engine);
        }
        EngineExit result = engine_wait(engine);

        EXPECT_FALSE(result.timed_out);
        // A normal exit must have status 0. For an expected abort only the signal number is
        // compared, as there is no exit status to check.
        if (s.abort_signal == 0) {
            EXPECT_TRUE(result.exited);
            EXPECT_EQ(result.exit_code, 0);
        } else {
            EXPECT_EQ(result.signal_number, s.abort_signal);
        }
        // Every transcript starts with the start-up line, written before any input is read.
        EXPECT_EQ(engine.output, ENGINE_STARTUP_LINE + s.output);
        EXPECT_EQ(engine.error_text, s.error_text);
        for (const ExpectedFile& file : s.files) {
            std::filesystem::path path = dir.path / file.name;
            // Checked in both directions: a log that should not exist fails the scenario just as a
            // missing one does.
            EXPECT_EQ(std::filesystem::exists(path), file.exists) << file.name;
            if (file.exists) {
                EXPECT_EQ(read_file(path), file.content) << file.name;
            }
        }
    }
}

// Interactive use: each reply arrives while the input stays open, so nothing
// waits for end of input to be flushed.
TEST(Protocol, RepliesArriveWhileInputStaysOpen) {
    EngineProcess engine;
    ASSERT_TRUE(engine_start(engine));
    std::string first;
    // Read before anything is sent, which shows that the start-up line does not wait for input.
    ASSERT_TRUE(engine_read_line(engine, first));
    // The line comes back without its line feed, while the constant includes it.
    EXPECT_EQ(first + "\n", ENGINE_STARTUP_LINE);
    std::vector<std::string> lines;
    ASSERT_TRUE(engine_send_line(engine, "uci"));
    ASSERT_TRUE(engine_read_until(engine, "uciok", ENGINE_DEFAULT_TIMEOUT_MS, &lines));
    // Compares only the number of lines, "uciok" included; the text itself is covered by the first
    // scenario of the table.
    EXPECT_EQ(lines.size(),
              static_cast<std::size_t>(std::count(DEFAULT_UCI_REPLY.begin(), DEFAULT_UCI_REPLY.end(), '\n')));
    ASSERT_TRUE(engine_send_line(engine, "isready"));
    std::string line;
    ASSERT_TRUE(engine_read_line(engine, line));
    EXPECT_EQ(line, "readyok");
    // The input is still open here, so the exit must come from "quit" and not from end of input.
    ASSERT_TRUE(engine_send_line(engine, "quit"));
    EngineExit result = engine_wait(engine);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exit_code, 0);
    // The reads above have taken their lines out of the buffer, so this holds only if nothing
    // followed "readyok": neither an extra reply nor an answer to "quit".
    EXPECT_EQ(engine.output, "");
}

}  // namespace
