// The UCI option table: each option's name, type, default and range or
// choices, in one place that the "uci" reply, the defaults and the readers
// all use, and the field of the search settings each search option binds
// to. Values are stored as text and converted by their readers.
#pragma once

#include <string>

#include "search/records.h"
#include "search/threads.h"
#include "search/tt.h"
#include "shell/strength.h"

// A BUTTON holds no value: "setoption" presses it.
enum class OptionType { CHECK, SPIN, COMBO, STRING, BUTTON };

inline constexpr int OPTION_MAX_CHOICES = 4;
inline constexpr const char NETWORK_BUILTIN_NAME[] = "<built-in>";

// Every option, in the order of the table below (a static_assert holds the two together).
enum class OptionId {
    HASH,
    OWN_BOOK,
    PONDER,
    LOG,
    LOG_FILE,
    ASPIRATION_SEARCH,
    ASPIRATION_WINDOW,
    COMPLETE_PV,
    NULL_MOVE,
    NULL_MOVE_REDUCTION,
    PAWN_PUSH_EXTENSION,
    SINGLE_REPLY_EXTENSION,
    CHECKS_IN_QUIESCENCE,
    MULTI_PV,
    CLEAR_HASH,
    THREADS,
    PLAYING_MODE,
    MODERN_LATE_MOVE_REDUCTIONS,
    MODERN_FUTILITY_PRUNING,
    MODERN_LATE_MOVE_PRUNING,
    MODERN_REVERSE_FUTILITY,
    MODERN_RAZORING,
    MODERN_ADAPTIVE_NULL_MOVE,
    MODERN_INTERNAL_ITERATIVE_REDUCTION,
    MODERN_HISTORY_MALUS,
    MODERN_PV_TABLE_CUTOFFS,
    MODERN_ASPIRATION,
    MODERN_EVALUATION,
    MODERN_TIME_USE,
    BOOK_FILE,
    BOOK_BEST_MOVE,
    MOVE_OVERHEAD,
    MODERN_NETWORK,
    EVAL_FILE,
    UCI_CHESS960,
    UCI_LIMIT_STRENGTH,
    UCI_ELO,
    STRENGTH_SEED,
    MODERN_IMPROVING,
    MODERN_SEE_PRUNING,
    MODERN_DELTA_PRUNING,
    MODERN_NODE_TIME,
    MODERN_HELPER_DEPTHS,
    MODERN_BEST_THREAD,
    MODERN_CONTINUATION_HISTORY,
    MODERN_CAPTURE_HISTORY,
    MODERN_CORRECTION_HISTORY,
    MODERN_TABLE_LINES,
    MODERN_DECISIVE_POSITIONS,
    MODERN_REDUCE_LOSING_CAPTURES,
    MODERN_MOVE_CORRECTION,
    MODERN_PIECE_CORRECTION,
    MODERN_KEEP_HISTORY,
};

bool text_equal_nocase(const char* a, const char* b);

// An option's stored value as a row's setter reads it: the text, the text
// read as a check, and as a number held inside a spin option's range.
struct OptionReading {
    const char* text;
    bool check;
    int number;
};
// Writes the option's field of the search settings.
using SettingSetter = void (*)(SearchSettings& settings, const OptionReading& value);

struct OptionSpec {
    OptionId id;
    const char* name;
    OptionType type;
    const char* default_value;
    int min, max;                             // SPIN only
    const char* choices[OPTION_MAX_CHOICES];  // COMBO only; unused places are null
    // Listed in the "uci" reply. An option that is not is still accepted by
    // "setoption" and read like any other.
    bool advertised;
    // The search setting the option binds to; null: the shell reads it.
    SettingSetter set = nullptr;
    // SPIN only, if set: the maximum depends on the machine, this function's
    // value held inside min..max.
    int (*machine_max)() = nullptr;
};

inline constexpr OptionSpec OPTION_TABLE[] = {
    {OptionId::HASH, "Hash", OptionType::SPIN, "16", HASH_MIN_MEGABYTES, HASH_MAX_MEGABYTES, {}, true},
    {OptionId::OWN_BOOK, "OwnBook", OptionType::CHECK, "false", 0, 0, {}, true},
    {OptionId::PONDER, "Ponder", OptionType::CHECK, "false", 0, 0, {}, true},
    {OptionId::LOG, "Log", OptionType::CHECK, "false", 0, 0, {}, true},
    {OptionId::LOG_FILE, "LogFile", OptionType::STRING, "korvel.log", 0, 0, {}, true},
    {OptionId::ASPIRATION_SEARCH,
     "Aspiration Search",
     OptionType::CHECK,
     "false",
     0,
     0,
     {},
     true,
     [](SearchSettings& s, const OptionReading& v) { s.aspiration_search = v.check; }},
    {OptionId::ASPIRATION_WINDOW,
     "Aspiration Window",
     OptionType::SPIN,
     "50",
     1,
     300,
     {},
     true,
     [](SearchSettings& s, const OptionReading& v) { s.aspiration_window = v.number; }},
    {OptionId::COMPLETE_PV,
     "Complete PV",
     OptionType::CHECK,
     "true",
     0,
     0,
     {},
     true,
     [](SearchSettings& s, const OptionReading& v) { s.complete_pv = v.check; }},
    {OptionId::NULL_MOVE,
     "NullMove",
     OptionType::COMBO,
     "Fail High",
     0,
     0,
     {"Always", "Fail High", "Never"},
     true,
     [](SearchSettings& s, const OptionReading& v) {
         s.null_move = text_equal_nocase(v.text, "Always")  ? NullMoveMode::ALWAYS
                       : text_equal_nocase(v.text, "Never") ? NullMoveMode::NEVER
                                                            : NullMoveMode::FAIL_HIGH;
     }},
    {OptionId::NULL_MOVE_REDUCTION,
     "NullMove Reduction",
     OptionType::SPIN,
     "3",
     1,
     3,
     {},
     true,
     [](SearchSettings& s, const OptionReading& v) { s.null_move_reduction = v.number; }},
    {OptionId::PAWN_PUSH_EXTENSION,
     "PawnPush Extension",
     OptionType::CHECK,
     "false",
     0,
     0,
     {},
     true,
     [](SearchSettings& s, const OptionReading& v) { s.pawn_push_extension = v.check; }},
    {OptionId::SINGLE_REPLY_EXTENSION,
     "SingleReply Extension",
     OptionType::CHECK,
     "false",
     0,
     0,
     {},
     true,
     [](SearchSettings& s, const OptionReading& v) { s.single_reply_extension = v.check; }},
    {OptionId::CHECKS_IN_QUIESCENCE,
     "Checks in Quiescence",
     OptionType::COMBO,
     "Always",
     0,
     0,
     {"Always", "After NullMove", "Never"},
     true,
     [](SearchSettings& s, const OptionReading& v) {
         // Unrecognised text behaves as "Always".
         const bool after_null_only = text_equal_nocase(v.text, "After NullMove");
         const bool never = text_equal_nocase(v.text, "Never");
         s.checks_at_depth_zero = (after_null_only || never) ? 0 : 1;
         s.checks_below_null = never ? 0 : 1;
     }},
    {OptionId::MULTI_PV,
     "MultiPV",
     OptionType::SPIN,
     "1",
     1,
     MAX_MULTI_PV,
     {},
     true,
     [](SearchSettings& s, const OptionReading& v) { s.multi_pv = v.number; }},
    // Empties the transposition, pawn and material tables, killers and history.
    {OptionId::CLEAR_HASH, "Clear Hash", OptionType::BUTTON, "", 0, 0, {}, true},
    {OptionId::THREADS, "Threads", OptionType::SPIN, "1", 1, MAX_SEARCH_THREADS, {}, true, nullptr, hardware_threads},
    {OptionId::PLAYING_MODE,
     "Playing Mode",
     OptionType::COMBO,
     "Classic",
     0,
     0,
     {"Classic", "Modern"},
     true,
     [](SearchSettings& s, const OptionReading& v) {
         s.mode = text_equal_nocase(v.text, "Modern") ? PlayingMode::MODERN : PlayingMode::CLASSIC;
     }},
    // Modern mode's features one by one, for measuring each in games; not
    // listed, since a GUI user wants the mode as a whole.
    {OptionId::MODERN_LATE_MOVE_REDUCTIONS,
     "Modern Late Move Reductions",
     OptionType::CHECK,
     "true",
     0,
     0,
     {},
     false,
     [](SearchSettings& s, const OptionReading& v) { s.modern.late_move_reductions = v.check; }},
    {OptionId::MODERN_FUTILITY_PRUNING,
     "Modern Futility Pruning",
     OptionType::CHECK,
     "true",
     0,
     0,
     {},
     false,
     [](SearchSettings& s, const OptionReading& v) { s.modern.futility_pruning = v.check; }},
    {OptionId::MODERN_LATE_MOVE_PRUNING,
     "Modern Late Move Pruning",
     OptionType::CHECK,
     "true",
     0,
     0,
     {},
     false,
     [](SearchSettings& s, const OptionReading& v) { s.modern.late_move_pruning = v.check; }},
    {OptionId::MODERN_REVERSE_FUTILITY,
     "Modern Reverse Futility",
     OptionType::CHECK,
     "true",
     0,
     0,
     {},
     false,
     [](SearchSettings& s, const OptionReading& v) { s.modern.reverse_futility = v.check; }},
    {OptionId::MODERN_RAZORING,
     "Modern Razoring",
     OptionType::CHECK,
     "true",
     0,
     0,
     {},
     false,
     [](SearchSettings& s, const OptionReading& v) { s.modern.razoring = v.check; }},
    {OptionId::MODERN_ADAPTIVE_NULL_MOVE,
     "Modern Adaptive NullMove",
     OptionType::CHECK,
     "true",
     0,
     0,
     {},
     false,
     [](SearchSettings& s, const OptionReading& v) { s.modern.adaptive_null_move = v.check; }},
    {OptionId::MODERN_INTERNAL_ITERATIVE_REDUCTION,
     "Modern Internal Iterative Reduction",
     OptionType::CHECK,
     "true",
     0,
     0,
     {},
     false,
     [](SearchSettings& s, const OptionReading& v) { s.modern.internal_iterative_reduction = v.check; }},
    {OptionId::MODERN_HISTORY_MALUS,
     "Modern History Malus",
     OptionType::CHECK,
     "true",
     0,
     0,
     {},
     false,
     [](SearchSettings& s, const OptionReading& v) { s.modern.history_malus = v.check; }},
    {OptionId::MODERN_PV_TABLE_CUTOFFS,
     "Modern PV Table Cutoffs",
     OptionType::CHECK,
     "true",
     0,
     0,
     {},
     false,
     [](SearchSettings& s, const OptionReading& v) { s.modern.pv_table_cutoffs = v.check; }},
    {OptionId::MODERN_ASPIRATION,
     "Modern Aspiration",
     OptionType::CHECK,
     "true",
     0,
     0,
     {},
     false,
     [](SearchSettings& s, const OptionReading& v) { s.modern.aspiration = v.check; }},
    {OptionId::MODERN_EVALUATION,
     "Modern Evaluation",
     OptionType::CHECK,
     "true",
     0,
     0,
     {},
     false,
     [](SearchSettings& s, const OptionReading& v) { s.modern.evaluation = v.check; }},
    {OptionId::MODERN_TIME_USE,
     "Modern Time Use",
     OptionType::CHECK,
     "true",
     0,
     0,
     {},
     false,
     [](SearchSettings& s, const OptionReading& v) { s.modern.time_use = v.check; }},
    // The PolyGlot book that "OwnBook" plays from; empty: none.
    {OptionId::BOOK_FILE, "Book File", OptionType::STRING, "", 0, 0, {}, true},
    // The heaviest book move instead of a choice in proportion to the weights.
    {OptionId::BOOK_BEST_MOVE, "Book Best Move", OptionType::CHECK, "false", 0, 0, {}, true},
    // Milliseconds Modern's clock keeps in hand on every move, for the time
    // between the GUI's clock and the engine (a slow GUI, a network, ssh).
    {OptionId::MOVE_OVERHEAD,
     "Move Overhead",
     OptionType::SPIN,
     "50",
     0,
     5000,
     {},
     true,
     [](SearchSettings& s, const OptionReading& v) { s.move_overhead_ms = v.number; }},
    // Off: Modern evaluates with the hand-written modern evaluation instead of the network.
    {OptionId::MODERN_NETWORK,
     "Modern Network",
     OptionType::CHECK,
     "true",
     0,
     0,
     {},
     false,
     [](SearchSettings& s, const OptionReading& v) { s.modern.network_evaluation = v.check; }},
    // Modern's network file; empty or "<built-in>": the one built into the engine.
    {OptionId::EVAL_FILE, "EvalFile", OptionType::STRING, NETWORK_BUILTIN_NAME, 0, 0, {}, true},
    // Chess960: castling fields of X-FEN and Shredder-FEN, castling as king takes rook.
    {OptionId::UCI_CHESS960, "UCI_Chess960", OptionType::CHECK, "false", 0, 0, {}, true},
    // A level of play: Classic's search under a node budget, choosing at
    // random among its best root lines (see shell/strength.h).
    {OptionId::UCI_LIMIT_STRENGTH, "UCI_LimitStrength", OptionType::CHECK, "false", 0, 0, {}, true},
    {OptionId::UCI_ELO, "UCI_Elo", OptionType::SPIN, "1500", STRENGTH_ELO_MIN, STRENGTH_ELO_MAX, {}, true},
    // The limited play's random choice: 0 draws anew on every move; another
    // value repeats each position's choice (for tests).
    {OptionId::STRENGTH_SEED, "Strength Seed", OptionType::SPIN, "0", 0, 2147483647, {}, false},
    {OptionId::MODERN_IMPROVING,
     "Modern Improving",
     OptionType::CHECK,
     "true",
     0,
     0,
     {},
     false,
     [](SearchSettings& s, const OptionReading& v) { s.modern.improving = v.check; }},
    {OptionId::MODERN_SEE_PRUNING,
     "Modern SEE Pruning",
     OptionType::CHECK,
     "true",
     0,
     0,
     {},
     false,
     [](SearchSettings& s, const OptionReading& v) { s.modern.see_pruning = v.check; }},
    {OptionId::MODERN_DELTA_PRUNING,
     "Modern Delta Pruning",
     OptionType::CHECK,
     "true",
     0,
     0,
     {},
     false,
     [](SearchSettings& s, const OptionReading& v) { s.modern.delta_pruning = v.check; }},
    {OptionId::MODERN_NODE_TIME,
     "Modern Node Time",
     OptionType::CHECK,
     "false",
     0,
     0,
     {},
     false,
     [](SearchSettings& s, const OptionReading& v) { s.modern.node_time = v.check; }},
    {OptionId::MODERN_HELPER_DEPTHS,
     "Modern Helper Depths",
     OptionType::CHECK,
     "true",
     0,
     0,
     {},
     false,
     [](SearchSettings& s, const OptionReading& v) { s.modern.helper_depths = v.check; }},
    {OptionId::MODERN_BEST_THREAD,
     "Modern Best Thread",
     OptionType::CHECK,
     "true",
     0,
     0,
     {},
     false,
     [](SearchSettings& s, const OptionReading& v) { s.modern.best_thread = v.check; }},
    {OptionId::MODERN_CONTINUATION_HISTORY,
     "Modern Continuation History",
     OptionType::CHECK,
     "true",
     0,
     0,
     {},
     false,
     [](SearchSettings& s, const OptionReading& v) { s.modern.continuation_history = v.check; }},
    {OptionId::MODERN_CAPTURE_HISTORY,
     "Modern Capture History",
     OptionType::CHECK,
     "true",
     0,
     0,
     {},
     false,
     [](SearchSettings& s, const OptionReading& v) { s.modern.capture_history = v.check; }},
    {OptionId::MODERN_CORRECTION_HISTORY,
     "Modern Correction History",
     OptionType::CHECK,
     "true",
     0,
     0,
     {},
     false,
     [](SearchSettings& s, const OptionReading& v) { s.modern.correction_history = v.check; }},
    {OptionId::MODERN_TABLE_LINES,
     "Modern Table Lines",
     OptionType::CHECK,
     "true",
     0,
     0,
     {},
     false,
     [](SearchSettings& s, const OptionReading& v) { s.modern.table_lines = v.check; }},
    {OptionId::MODERN_DECISIVE_POSITIONS,
     "Modern Decisive Positions",
     OptionType::CHECK,
     "true",
     0,
     0,
     {},
     false,
     [](SearchSettings& s, const OptionReading& v) { s.modern.decisive_positions = v.check; }},
    {OptionId::MODERN_REDUCE_LOSING_CAPTURES,
     "Modern Reduce Losing Captures",
     OptionType::CHECK,
     "true",
     0,
     0,
     {},
     false,
     [](SearchSettings& s, const OptionReading& v) { s.modern.reduce_losing_captures = v.check; }},
    {OptionId::MODERN_MOVE_CORRECTION,
     "Modern Move Correction",
     OptionType::CHECK,
     "true",
     0,
     0,
     {},
     false,
     [](SearchSettings& s, const OptionReading& v) { s.modern.move_correction = v.check; }},
    {OptionId::MODERN_PIECE_CORRECTION,
     "Modern Piece Correction",
     OptionType::CHECK,
     "true",
     0,
     0,
     {},
     false,
     [](SearchSettings& s, const OptionReading& v) { s.modern.piece_correction = v.check; }},
    {OptionId::MODERN_KEEP_HISTORY,
     "Modern Keep History",
     OptionType::CHECK,
     "true",
     0,
     0,
     {},
     false,
     [](SearchSettings& s, const OptionReading& v) { s.modern.keep_history = v.check; }},
};
inline constexpr int OPTION_COUNT = static_cast<int>(sizeof OPTION_TABLE / sizeof OPTION_TABLE[0]);

constexpr bool option_ids_in_table_order() {
    for (int i = 0; i < OPTION_COUNT; i++)
        if (static_cast<int>(OPTION_TABLE[i].id) != i) return false;
    return true;
}
static_assert(option_ids_in_table_order(), "OptionId and OPTION_TABLE list the options in the same order");

inline const OptionSpec& option_spec(OptionId id) { return OPTION_TABLE[static_cast<int>(id)]; }

// The values of the options as the GUI sent them, one per row of the table;
// owned by the engine (or by a tool or a test that reads options).
struct OptionStore {
    std::string values[OPTION_COUNT];
};

// Every option back to its default.
void options_init(OptionStore& store);
// The table row of an option, found without regard to case; null if none.
const OptionSpec* option_spec(const char* name);
const char* option_value(const OptionStore& store, OptionId id);
// The text read as a check: "true", "yes" or "1", without regard to case.
bool option_bool(const OptionStore& store, OptionId id);
// The value read as a decimal integer (leading blanks, sign, digits; 0 without digits).
int option_int(const OptionStore& store, OptionId id);
// option_int held inside a spin option's range.
int option_spin(const OptionStore& store, OptionId id);
// The largest value of a spin option on this machine.
int option_max(const OptionSpec& spec);
char* copy_string(const char* text);
// Stores the value a "setoption" line gives its option. A button is not
// stored but returned, for the caller to press; it is pressed by its name
// alone or with any value. Anything else returns null.
const OptionSpec* setoption_command(OptionStore& store, char* line);

// The search settings of the options: each bound row's setter in turn, on
// the settings' own defaults.
SearchSettings search_settings(const OptionStore& store);
