// The command handler: one whole line read and matched against the dispatch table,
// and the commands the shell answers itself ("uci", "isready", "quit").
#include "shell/uci.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell/console.h"
#include "shell/engine.h"
#include "shell/go.h"
#include "shell/identity.h"
#include "shell/options.h"
#include "shell/position.h"

namespace {

constexpr int OPTION_TAIL_SIZE = 256;

const char* type_word(OptionType type) {
    switch (type) {
        case OptionType::CHECK:
            return "check";
        case OptionType::SPIN:
            return "spin";
        case OptionType::COMBO:
            return "combo";
        case OptionType::BUTTON:
            return "button";
        case OptionType::STRING:
            break;
    }
    return "string";
}

// The range or the choices after the default, with a leading blank.
void write_option_tail(const OptionSpec& spec, char* tail, int size) {
    tail[0] = '\0';
    if (spec.type == OptionType::SPIN)
        std::snprintf(tail, static_cast<std::size_t>(size), " min %d max %d", spec.min, option_max(spec));
    if (spec.type != OptionType::COMBO) return;
    int n = 0;
    for (const char* choice : spec.choices) {
        if (choice == nullptr) break;
        n += std::snprintf(tail + n, static_cast<std::size_t>(size - n), " var %s", choice);
        if (n >= size) return;
    }
}

// The identity, then every advertised option with its current value as the default.
void uci_command(Engine& engine, char*) {
    send_line("id name %s", ENGINE_NAME);
    send_line("id author %s", ENGINE_AUTHOR);
    for (const OptionSpec& spec : OPTION_TABLE) {
        if (!spec.advertised) continue;
        if (spec.type == OptionType::BUTTON) {
            send_line("option name %s type button", spec.name);
            continue;
        }
        const char* value = option_value(engine.options, spec.id);
        char tail[OPTION_TAIL_SIZE];
        write_option_tail(spec, tail, OPTION_TAIL_SIZE);
        send_line("option name %s type %s default %s%s", spec.name, type_word(spec.type), value != nullptr ? value : "",
                  tail);
    }
    send_line("uciok");
}

void ignore_command(Engine&, char*) {}
void go_line(Engine& engine, char* line) { go_command(engine, line); }
void isready_command(Engine&, char*) { send_line("readyok"); }
void ponderhit_line(Engine& engine, char*) { ponderhit_command(engine); }
void position_line(Engine& engine, char* line) {
    position_command(engine.game_board, line, option_bool(engine.options, OptionId::UCI_CHESS960));
}
// The helper threads end before the process does.
[[noreturn]] void end_process(Engine& engine) {
    threads_shutdown(engine.threads);
    std::exit(0);
}
// A running search is stopped as by "stop" and sends its best move, as does
// a held one; the process ends once no search runs.
void quit_command(Engine& engine, char*) {
    stop_command(engine);
    if (engine.searching)
        engine.quit_requested = true;
    else
        end_process(engine);
}
void setoption_line(Engine& engine, char* line) {
    const OptionSpec* button = setoption_command(engine.options, line);
    engine_options_changed(engine);
    if (button != nullptr && button->id == OptionId::CLEAR_HASH) clear_hash_command(engine);
}
void stop_line(Engine& engine, char*) { stop_command(engine); }
// Modern starts each game from empty tables, so that a game does not depend
// on the ones before it; Classic keeps them.
void ucinewgame_command(Engine& engine, char*) {
    if (search_settings(engine.options).mode == PlayingMode::MODERN) clear_hash_command(engine);
}

enum class Match { BEGINS_WITH, IS };

struct CommandRow {
    Match match;
    const char* text;
    void (*run)(Engine& engine, char* line);
};

// Tried in this order; the first row that matches runs. Case-sensitive, and a
// "begins with" text includes its trailing blank; the white space around a
// line is no part of it.
constexpr CommandRow COMMAND_TABLE[] = {
    {Match::BEGINS_WITH, "debug ", ignore_command},
    {Match::BEGINS_WITH, "go ", go_line},
    {Match::IS, "go", go_line},  // a bare "go", as typed at a terminal: a search without limits
    {Match::IS, "isready", isready_command},
    {Match::IS, "ponderhit", ponderhit_line},
    {Match::BEGINS_WITH, "position ", position_line},
    {Match::IS, "quit", quit_command},
    {Match::BEGINS_WITH, "setoption ", setoption_line},
    {Match::IS, "stop", stop_line},
    {Match::IS, "uci", uci_command},
    {Match::IS, "ucinewgame", ucinewgame_command},
};

const char* skip_white_space(const char* text) {
    while (is_white_space(*text)) text++;
    return text;
}

// Whether the line, without its leading white space, is the word alone or
// the word and white space only.
bool line_is_word(const char* line, const char* word) {
    const std::size_t length = std::strlen(word);
    return std::strncmp(line, word, length) == 0 && *skip_white_space(line + length) == '\0';
}

bool row_matches(const CommandRow& row, const char* line) {
    if (row.match == Match::IS) return line_is_word(line, row.text);
    return std::strncmp(line, row.text, std::strlen(row.text)) == 0;
}

// Every white-space character becomes a blank, so that the commands, which
// split their words at blanks, split them at any white space. A "setoption"
// line changes only up to the white space after its first "value" word; the
// trailing white space of one without a value is cut, so that a button's
// name is matched whole. The line starts with its first word.
void blank_white_space(char* line) {
    constexpr char SETOPTION[] = "setoption";
    constexpr char VALUE[] = "value";
    constexpr std::size_t SETOPTION_LENGTH = sizeof SETOPTION - 1, VALUE_LENGTH = sizeof VALUE - 1;
    const bool setoption =
        std::strncmp(line, SETOPTION, SETOPTION_LENGTH) == 0 && is_white_space(line[SETOPTION_LENGTH]);
    char* end = line;  // just past the last word
    for (char* c = line; *c != '\0'; c++) {
        if (!is_white_space(*c)) {
            end = c + 1;
            continue;
        }
        *c = ' ';
        if (setoption && static_cast<std::size_t>(c - line) >= VALUE_LENGTH &&
            std::strncmp(c - VALUE_LENGTH, VALUE, VALUE_LENGTH) == 0)
            return;
    }
    if (setoption) *end = '\0';
}

}  // namespace

bool command_is_go(const char* line) {
    line = skip_white_space(line);
    return line[0] == 'g' && line[1] == 'o' && (line[2] == '\0' || is_white_space(line[2]));
}

bool command_acts_at_once(const char* line) {
    line = skip_white_space(line);
    return line_is_word(line, "isready") || line_is_word(line, "stop") || line_is_word(line, "ponderhit") ||
           line_is_word(line, "quit");
}

bool text_equal(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

void handle_command(Engine& engine) {
    // A search started by this line polls for input and calls handle_command
    // again; the pin keeps this line in place meanwhile.
    std::size_t pin = 0;
    char* line = console_read_line(pin);
    if (line == nullptr) {
        input_ended(engine);
        return;
    }
    execute_command(engine, line);
    console_line_done(pin);
    // The lines queued before "quit" run first.
    if (engine.quit_requested && !engine.searching && !console_has_queued_line()) end_process(engine);
}

void input_ended(Engine& engine) { quit_command(engine, nullptr); }

void execute_command(Engine& engine, char* line) {
    while (is_white_space(*line)) line++;
    blank_white_space(line);
    for (const CommandRow& row : COMMAND_TABLE) {
        if (row_matches(row, line)) {
            row.run(engine, line);
            return;
        }
    }
    // Anything else is ignored without a reply.
}
