// PGN text of match games, and a reader for the move text of any PGN.
#include "tool/match/pgn.h"

#include <cctype>
#include <cstdio>
#include <ctime>

namespace {

// Converts between game records and PGN text. Writing goes through game_to_pgn, which emits the
// tag lines first and then feeds move numbers, moves, comments, reason and result to a Wrapper
// that breaks the lines. Reading goes through read_pgn_game, a scanner that takes one game per
// call from a stream and leaves the stream at the start of the next one. Its comment and variation
// state carries over line ends, so both may span several lines.
constexpr std::size_t LINE_WIDTH = 80;

// The date is in UTC, so it does not depend on the machine's time zone.
std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[16];
    std::snprintf(text, sizeof text, "%04d.%02d.%02d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday);
    return text;
}

// Quotes and backslashes get a backslash in front, which read_pgn_game takes off again.
std::string quoted(const std::string& value) {
    std::string s;
    for (char c : value) {
        if (c == '"' || c == '\\') s += '\\';
        s += c;
    }
    return s;
}

std::string move_comment(const PlayedMove& move) {
    char text[64];
    std::string score;
    if (move.report.has_score) {
        if (move.report.mate) {
            // The sign is printed apart from the absolute value so that the M can stand between
            // them: -3 becomes "-M3".
            std::snprintf(text, sizeof text, "%sM%d", move.report.value > 0 ? "+" : "-", std::abs(move.report.value));
        } else {
            std::snprintf(text, sizeof text, "%+.2f", move.report.value / 100.0);
        }
        score = std::string(text) + "/" + std::to_string(move.report.depth) + " ";
    }
    // The buffer is used again here; the score was already copied into its own string.
    std::snprintf(text, sizeof text, "%.3fs", move.elapsed_ms / 1000.0);
    return "{" + score + text + "}";
}

// Appends words, breaking lines before they pass the width.
struct Wrapper {
    std::string text;
    std::size_t line_length = 0;
    void add(const std::string& word) {
        // The added 1 is the space before the word. Words are never split, so one longer than the
        // width gets a line of its own, and a move comment stays whole.
        if (line_length > 0 && line_length + 1 + word.size() > LINE_WIDTH) {
            text += '\n';
            line_length = 0;
        } else if (line_length > 0) {
            text += ' ';
            line_length++;
        }
        text += word;
        line_length += word.size();
    }
};

}  // namespace

std::string game_to_pgn(const GameRecord& game, const PgnTags& tags) {
    std::string pgn;
    auto tag = [&pgn](const char* name, const std::string& value) {
        pgn += std::string("[") + name + " \"" + quoted(value) + "\"]\n";
    };
    tag("Event", tags.event);
    tag("Site", tags.site);
    tag("Date", tags.date.empty() ? today() : tags.date);
    tag("Round", tags.round);
    tag("White", game.white);
    tag("Black", game.black);
    tag("Result", result_text(game.result));
    if (game.chess960) tag("Variant", "chess960");
    tag("FEN", game.start_fen);
    tag("SetUp", "1");
    tag("TimeControl", tags.time_control);
    if (!tags.limit.empty()) tag("Limit", tags.limit);
    if (!tags.white_control.empty()) tag("WhiteTimeControl", tags.white_control);
    if (!tags.black_control.empty()) tag("BlackTimeControl", tags.black_control);
    tag("Termination", termination_tag(game.termination));
    tag("PlyCount", std::to_string(game.moves.size()));
    pgn += '\n';

    Wrapper body;
    // Spaces on both sides limit the match to the side-to-move field, since a "b" in the piece
    // placement has none around it.
    const bool black_first = game.start_fen.find(" b ") != std::string::npos;
    int number = game.start_fullmove;
    for (std::size_t i = 0; i < game.moves.size(); i++) {
        // Even plies belong to the side that starts. With Black first, i = 0 gives true != true,
        // so it is Black's move.
        const bool white_moves = (i % 2 == 0) != black_first;
        if (white_moves) {
            body.add(std::to_string(number) + ".");
        } else if (i == 0) {
            body.add(std::to_string(number) + "...");
        }
        body.add(game.moves[i].san);
        body.add(move_comment(game.moves[i]));
        // The number rises after Black's move, whichever side started.
        if (!white_moves) number++;
    }
    body.add("{" + game.reason + "}");
    body.add(result_text(game.result));
    return pgn + body.text + "\n\n";
}

std::string pgn_tag(const PgnGame& game, const std::string& name) {
    for (const auto& [key, value] : game.tags)
        if (key == name) return value;
    return "";
}

bool read_pgn_game(std::istream& in, PgnGame& game) {
    game = PgnGame{};
    bool in_moves = false;
    int comment_depth = 0, variation_depth = 0;
    std::string line;
    while (std::getline(in, line)) {
        // The length is taken before the carriage return is dropped, because seeking back must
        // cover every byte that was read.
        const std::size_t read_length = line.size() + 1;  // with its line feed
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Inside a comment or variation, a line starting with '[' is ordinary text and not a tag.
        if (comment_depth == 0 && variation_depth == 0 && !line.empty() && line[0] == '[') {
            if (in_moves) {
                // A tag after move text starts the next game: the result
                // marker was missing. Put the line back for the next call.
                in.seekg(-static_cast<std::streamoff>(read_length), std::ios::cur);
                return true;
            }
            const std::size_t space = line.find(' ');
            const std::size_t open = line.find('"');
            const std::size_t close = line.rfind('"');
            if (space != std::string::npos && open != std::string::npos && close > open) {
                std::string value;
                for (std::size_t i = open + 1; i < close; i++) {
                    // A backslash is skipped and the character after it is taken as it stands,
                    // which undoes quoted.
                    if (line[i] == '\\' && i + 1 < close) i++;
                    value += line[i];
                }
                game.tags.emplace_back(line.substr(1, space - 1), value);
            }
            continue;
        }
        if (!line.empty() && line[0] == '%') continue;
        std::size_t i = 0;
        while (i < line.size()) {
            const char c = line[i];
            if (comment_depth > 0) {
                // Brace comments do not nest: the first closing brace ends the comment, whatever
                // was opened inside it.
                if (c == '}') comment_depth = 0;
                i++;
            } else if (c == '{') {
                comment_depth = 1;
                i++;
            } else if (c == ';') {
                break;  // comment to the end of the line
            } else if (c == '(') {
                variation_depth++;
                i++;
            } else if (c == ')') {
                if (variation_depth > 0) variation_depth--;
                i++;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                i++;
            } else {
                std::size_t end = i;
                while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end])) && line[end] != '{' &&
                       line[end] != '(' && line[end] != ')' && line[end] != ';')
                    end++;
                std::string token = line.substr(i, end - i);
                i = end;
                // Tokens in variations are dropped before the result test, so a marker inside a
                // variation does not end the game.
                if (variation_depth > 0) continue;
                in_moves = true;
                if (token == "1-0" || token == "0-1" || token == "1/2-1/2" || token == "*") {
                    game.result = token;
                    return true;
                }
                if (token[0] == '$') continue;  // numeric annotation glyph
                // Move numbers: "12." "12..." or "12.e4".
                std::size_t digits = 0;
                while (digits < token.size() && std::isdigit(static_cast<unsigned char>(token[digits]))) digits++;
                // The point is required, so a token that merely starts with a digit is left whole.
                // "12.e4" becomes "e4", while "12..." leaves nothing and is skipped.
                if (digits > 0 && digits < token.size() && token[digits] == '.') {
                    while (digits < token.size() && token[digits] == '.') digits++;
                    token = token.substr(digits);
                    if (token.empty()) continue;
                }
                game.moves.push_back(token);
            }
        }
    }
    // At the end of the input, a game without a result marker still counts if it had tags or
    // moves.
    return in_moves || !game.tags.empty();
}
