// The UCI option table: each option's name, type, default and range or
// choices, in one place that the "uci" reply, the defaults and the readers
// all use. Values are stored as text and converted by their readers.
#pragma once

#include "search/records.h"
#include "search/threads.h"
#include "search/tt.h"
#include "shell/strength.h"

// A BUTTON holds no value: "setoption" presses it.
enum class OptionType { CHECK, SPIN, COMBO, STRING, BUTTON };

inline constexpr int OPTION_MAX_CHOICES = 4;
inline constexpr const char NETWORK_BUILTIN_NAME[] = "<built-in>";

struct OptionSpec {
    const char* name;
    OptionType type;
    const char* default_value;
    int min, max;                             // SPIN only
    const char* choices[OPTION_MAX_CHOICES];  // COMBO only; unused places are null
    // Listed in the "uci" reply. An option that is not is still accepted by
    // "setoption" and read like any other.
    bool advertised;
    // SPIN only, if set: the maximum depends on the machine, this function's
    // value held inside min..max.
    int (*machine_max)() = nullptr;
};

// In the order of the "uci" reply.
inline constexpr OptionSpec OPTION_TABLE[] = {
    {"Hash", OptionType::SPIN, "16", HASH_MIN_MEGABYTES, HASH_MAX_MEGABYTES, {}, true},
    {"OwnBook", OptionType::CHECK, "false", 0, 0, {}, true},
    {"Ponder", OptionType::CHECK, "false", 0, 0, {}, true},
    {"Log", OptionType::CHECK, "false", 0, 0, {}, true},
    {"LogFile", OptionType::STRING, "korvel.log", 0, 0, {}, true},
    {"Aspiration Search", OptionType::CHECK, "false", 0, 0, {}, true},
    {"Aspiration Window", OptionType::SPIN, "50", 1, 300, {}, true},
    {"Complete PV", OptionType::CHECK, "true", 0, 0, {}, true},
    {"NullMove", OptionType::COMBO, "Fail High", 0, 0, {"Always", "Fail High", "Never"}, true},
    {"NullMove Reduction", OptionType::SPIN, "3", 1, 3, {}, true},
    {"PawnPush Extension", OptionType::CHECK, "false", 0, 0, {}, true},
    {"SingleReply Extension", OptionType::CHECK, "false", 0, 0, {}, true},
    {"Checks in Quiescence", OptionType::COMBO, "Always", 0, 0, {"Always", "After NullMove", "Never"}, true},
    {"MultiPV", OptionType::SPIN, "1", 1, MAX_MULTI_PV, {}, true},
    // Empties the transposition, pawn and material tables, killers and history.
    {"Clear Hash", OptionType::BUTTON, "", 0, 0, {}, true},
    {"Threads", OptionType::SPIN, "1", 1, MAX_SEARCH_THREADS, {}, true, hardware_threads},
    {"Playing Mode", OptionType::COMBO, "Classic", 0, 0, {"Classic", "Modern"}, true},
    // Modern mode's features one by one, for measuring each in games; not
    // listed, since a GUI user wants the mode as a whole.
    {"Modern Late Move Reductions", OptionType::CHECK, "true", 0, 0, {}, false},
    {"Modern Futility Pruning", OptionType::CHECK, "true", 0, 0, {}, false},
    {"Modern Late Move Pruning", OptionType::CHECK, "true", 0, 0, {}, false},
    {"Modern Reverse Futility", OptionType::CHECK, "true", 0, 0, {}, false},
    {"Modern Razoring", OptionType::CHECK, "true", 0, 0, {}, false},
    {"Modern Adaptive NullMove", OptionType::CHECK, "true", 0, 0, {}, false},
    {"Modern Internal Iterative Reduction", OptionType::CHECK, "true", 0, 0, {}, false},
    {"Modern History Malus", OptionType::CHECK, "true", 0, 0, {}, false},
    {"Modern PV Table Cutoffs", OptionType::CHECK, "true", 0, 0, {}, false},
    {"Modern Aspiration", OptionType::CHECK, "true", 0, 0, {}, false},
    {"Modern Evaluation", OptionType::CHECK, "true", 0, 0, {}, false},
    {"Modern Time Use", OptionType::CHECK, "true", 0, 0, {}, false},
    // The PolyGlot book that "OwnBook" plays from; empty: none.
    {"Book File", OptionType::STRING, "", 0, 0, {}, true},
    // The heaviest book move instead of a choice in proportion to the weights.
    {"Book Best Move", OptionType::CHECK, "false", 0, 0, {}, true},
    // Milliseconds Modern's clock keeps in hand on every move, for the time
    // between the GUI's clock and the engine (a slow GUI, a network, ssh).
    {"Move Overhead", OptionType::SPIN, "50", 0, 5000, {}, true},
    // Off: Modern evaluates with the hand-written modern evaluation instead of the network.
    {"Modern Network", OptionType::CHECK, "true", 0, 0, {}, false},
    // Modern's network file; empty or "<built-in>": the one built into the engine.
    {"EvalFile", OptionType::STRING, NETWORK_BUILTIN_NAME, 0, 0, {}, true},
    // Chess960: castling fields of X-FEN and Shredder-FEN, castling as king takes rook.
    {"UCI_Chess960", OptionType::CHECK, "false", 0, 0, {}, true},
    // A level of play: Classic's search under a node budget, choosing at
    // random among its best root lines (see shell/strength.h).
    {"UCI_LimitStrength", OptionType::CHECK, "false", 0, 0, {}, true},
    {"UCI_Elo", OptionType::SPIN, "1500", STRENGTH_ELO_MIN, STRENGTH_ELO_MAX, {}, true},
    // The limited play's random choice: 0 draws anew on every move; another
    // value repeats each position's choice (for tests).
    {"Strength Seed", OptionType::SPIN, "0", 0, 2147483647, {}, false},
};
inline constexpr int OPTION_COUNT = static_cast<int>(sizeof OPTION_TABLE / sizeof OPTION_TABLE[0]);

struct OptionEntry {
    const char* name;
    char* value;
};

// Every option back to its default.
void options_init();
// The table row of an option, found without regard to case; null if none.
const OptionSpec* option_spec(const char* name);
OptionEntry* option_lookup(const char* name);
const char* option_value(const char* name);
bool option_bool(const char* name);
// The value read as a decimal integer (leading blanks, sign, digits; 0 without digits).
int option_int(const char* name);
// option_int held inside the option's range.
int option_spin(const char* name);
// The largest value of a spin option on this machine.
int option_max(const OptionSpec& spec);
bool text_equal_nocase(const char* a, const char* b);
char* copy_string(const char* text);
// Stores the value a "setoption" line gives its option. A button is not
// stored but returned, for the caller to press; it is pressed by its name
// alone or with any value. Anything else returns null.
const OptionSpec* setoption_command(char* line);

// The search options as a search reads them, integers held inside their ranges.
SearchSettings search_settings_from_options();
