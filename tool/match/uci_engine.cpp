// The UCI conversation of the match tool with one engine.
#include "tool/match/uci_engine.h"

#include <cctype>
#include <sstream>

namespace {

constexpr int QUIT_WAIT_MS = 500;
// Spent up to twice by uci_recover, for bestmove and then for readyok, so a recovery can last
// about 4 seconds.
constexpr int RECOVER_WAIT_MS = 2000;

SteadyClock::time_point after_ms(long long ms) { return SteadyClock::now() + std::chrono::milliseconds(ms); }

// rfind from position 0 can match only at the start, so the rest of the string is not searched.
bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Reads until a line that is exactly the word (engines may pad it with blanks).
bool wait_for(UciEngine& engine, const char* word, long long ms, std::vector<std::string>* lines = nullptr) {
    // One deadline covers the whole wait, so an engine that keeps printing lines cannot extend it.
    const auto deadline = after_ms(ms);
    std::string line;
    while (child_read_line(engine.process, line, deadline) == ReadStatus::LINE) {
        std::istringstream in(line);
        std::string first;
        in >> first;
        // Only the first word is compared, which lets uci_recover match "bestmove e2e4". The
        // matching line itself is not added to lines.
        if (first == word) return true;
        if (lines != nullptr) lines->push_back(line);
    }
    return false;
}

// "option name <name> type ...": the name, which may hold blanks.
std::string option_name(const std::string& line) {
    const std::string head = "option name ";
    if (!starts_with(line, head.c_str())) return "";
    // "option name Clear Hash type button" gives "Clear Hash"; without " type " the rest of the
    // line is the name.
    const std::size_t type = line.find(" type ", head.size());
    std::string name = line.substr(head.size(), type == std::string::npos ? std::string::npos : type - head.size());
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

}  // namespace

// Fields change only when a line carries them, so the report keeps the last score through lines
// without one. Words it does not know are skipped one at a time: "info depth 12 nodes 900 score cp
// 34 pv e2e4" sets depth 12 and value 34, then stops at pv.
void uci_read_info(const std::string& line, SearchReport& report) {
    std::istringstream in(line);
    std::string word;
    if (!(in >> word) || word != "info") return;
    while (in >> word) {
        if (word == "depth") {
            in >> report.depth;
        } else if (word == "score") {
            std::string kind;
            int value = 0;
            if (in >> kind >> value && (kind == "cp" || kind == "mate")) {
                report.has_score = true;
                report.mate = kind == "mate";
                report.value = value;
            }
        } else if (word == "pv" || word == "string") {
            return;  // the rest is moves or free text
        }
    }
}

// spec.command needs at least one entry, since command[0] goes into the error texts. A failure
// after the program has started stops the process again.
bool uci_start(UciEngine& engine, const EngineSpec& spec) {
    engine.spec = spec;
    engine.id_name.clear();
    engine.error.clear();
    child_stop(engine.process);
    if (!child_start(engine.process, spec.command)) {
        engine.error = "cannot start " + spec.command[0] + " (no such executable?)";
        return false;
    }
    std::vector<std::string> lines;
    if (!child_send_line(engine.process, "uci") || !wait_for(engine, "uciok", UCI_HANDSHAKE_MS, &lines)) {
        engine.error = spec.command[0] + " did not answer \"uci\" with \"uciok\"";
        child_stop(engine.process);
        return false;
    }
    std::vector<std::string> known;
    for (const std::string& line : lines) {
        if (starts_with(line, "id name ")) engine.id_name = line.substr(8);
        const std::string name = option_name(line);
        if (!name.empty()) known.push_back(lower(name));
    }
    while (!engine.id_name.empty() && engine.id_name.back() == ' ') engine.id_name.pop_back();
    for (const auto& [name, value] : spec.options) {
        bool listed = false;
        // Names are compared in lower case, but the option is sent spelled as the spec has it.
        for (const std::string& k : known) listed = listed || k == lower(name);
        if (!listed) {
            // A mistyped option would otherwise be ignored in silence and the
            // whole match played with the wrong settings.
            engine.error = spec.command[0] + " has no option \"" + name + "\"";
            child_stop(engine.process);
            return false;
        }
        child_send_line(engine.process, "setoption name " + name + " value " + value);
    }
    for (const auto& [name, value] : spec.hidden_options)
        child_send_line(engine.process, "setoption name " + name + " value " + value);
    // isready follows the options so that readyok marks the point where the engine has worked
    // through them.
    if (!child_send_line(engine.process, "isready") || !wait_for(engine, "readyok", UCI_HANDSHAKE_MS)) {
        engine.error = spec.command[0] + " did not answer \"isready\"";
        child_stop(engine.process);
        return false;
    }
    return true;
}

bool uci_new_game(UciEngine& engine) {
    return child_send_line(engine.process, "ucinewgame") && child_send_line(engine.process, "isready") &&
           wait_for(engine, "readyok", UCI_HANDSHAKE_MS);
}

GoResult uci_go(UciEngine& engine, const std::string& position, const std::string& go, long long limit_ms) {
    GoResult result;
    // A failed write returns the default result: status CLOSED, no move, zero time.
    if (!child_send_line(engine.process, position)) return result;
    // The clock starts once the whole "go" line is written.
    const bool sent = child_send_line(engine.process, go);
    const auto start = SteadyClock::now();
    if (!sent) return result;
    const auto deadline = start + std::chrono::milliseconds(limit_ms);
    std::string line;
    for (;;) {
        const ReadStatus status = child_read_line(engine.process, line, deadline);
        const auto now = SteadyClock::now();
        // Updated after each read, so a TIMEOUT or CLOSED result carries its time too. Part
        // milliseconds are dropped: 12.9 ms counts as 12.
        result.elapsed_ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
        if (status == ReadStatus::TIMEOUT) {
            // The engine may still be searching here. Unless uci_recover reads its late bestmove
            // away, the next uci_go would take that as its own answer.
            result.status = GoStatus::TIMEOUT;
            return result;
        }
        if (status == ReadStatus::CLOSED) {
            result.status = GoStatus::CLOSED;
            return result;
        }
        std::istringstream in(line);
        std::string first;
        in >> first;
        if (first == "bestmove") {
            in >> result.bestmove;
            result.status = GoStatus::BESTMOVE;
            return result;
        }
        uci_read_info(line, result.report);
    }
}

// Meant for an engine that still owes a bestmove; if none is due, the first wait runs out and the
// result is false.
bool uci_recover(UciEngine& engine) {
    if (!child_send_line(engine.process, "stop")) return false;
    if (!wait_for(engine, "bestmove", RECOVER_WAIT_MS)) return false;
    return child_send_line(engine.process, "isready") && wait_for(engine, "readyok", RECOVER_WAIT_MS);
}

void uci_quit(UciEngine& engine) {
    if (engine.process.pid < 0) return;
    child_send_line(engine.process, "quit");
    child_quit(engine.process, QUIT_WAIT_MS);
}

std::string uci_display_name(const UciEngine& engine) {
    if (!engine.spec.name.empty()) return engine.spec.name;
    if (!engine.id_name.empty()) return engine.id_name;
    const std::string& program = engine.spec.command[0];
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is
    // kept.
    return program.substr(program.find_last_of('/') + 1);
}
