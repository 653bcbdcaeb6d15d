// The option values and "setoption". Values are kept as the text the GUI
// sent; each reader converts it when it reads it.
#include "shell/options.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/memory.h"

namespace {

// The end entry (null name) stops every scan.
OptionEntry option_values[OPTION_COUNT + 1];

void store_value(OptionEntry& entry, const char* value) {
    std::free(entry.value);
    entry.value = copy_string(value);
}

int clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

void options_init() {
    for (int i = 0; i < OPTION_COUNT; i++) {
        option_values[i].name = OPTION_TABLE[i].name;
        store_value(option_values[i], OPTION_TABLE[i].default_value);
    }
}

const OptionSpec* option_spec(const char* name) {
    if (name == nullptr) return nullptr;
    for (const OptionSpec& spec : OPTION_TABLE) {
        if (text_equal_nocase(spec.name, name)) return &spec;
    }
    return nullptr;
}

OptionEntry* option_lookup(const char* name) {
    if (name == nullptr) return nullptr;
    for (OptionEntry* entry = option_values; entry->name != nullptr; entry++) {
        if (text_equal_nocase(entry->name, name)) return entry;
    }
    return nullptr;
}

const char* option_value(const char* name) {
    const OptionEntry* entry = option_lookup(name);
    return entry != nullptr ? entry->value : nullptr;
}

bool option_bool(const char* name) {
    const char* value = option_value(name);
    if (value == nullptr) return false;
    return text_equal_nocase(value, "true") || text_equal_nocase(value, "yes") || text_equal_nocase(value, "1");
}

int option_int(const char* name) {
    const char* value = option_value(name);
    if (value == nullptr) return 0;
    // strtol rather than atoi: the same reading, but an overflow saturates
    // instead of being undefined.
    long number = std::strtol(value, nullptr, 10);
    if (number > INT_MAX) return INT_MAX;
    if (number < INT_MIN) return INT_MIN;
    return static_cast<int>(number);
}

int option_spin(const char* name) {
    const OptionSpec* spec = option_spec(name);
    const int value = option_int(name);
    if (spec == nullptr || spec->type != OptionType::SPIN) return value;
    return clamp(value, spec->min, option_max(*spec));
}

int option_max(const OptionSpec& spec) {
    if (spec.machine_max == nullptr) return spec.max;
    return clamp(spec.machine_max(), spec.min, spec.max);
}

bool text_equal_nocase(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; a++, b++) {
        if (ascii_lower(*a) != ascii_lower(*b)) return false;
    }
    return *a == *b;
}

char* copy_string(const char* text) {
    std::size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(my_malloc(size));
    std::memcpy(copy, text, size);
    return copy;
}

const OptionSpec* setoption_command(char* line) {
    static constexpr char NAME_WORD[] = "name ";
    static constexpr char VALUE_WORD[] = "value ";
    char* name_word = std::strstr(line, NAME_WORD);
    char* value_word = std::strstr(line, VALUE_WORD);
    if (name_word != nullptr && value_word == nullptr) {
        const OptionSpec* spec = option_spec(name_word + (sizeof NAME_WORD - 1));
        return spec != nullptr && spec->type == OptionType::BUTTON ? spec : nullptr;
    }
    if (name_word == nullptr || value_word == nullptr || value_word < name_word) return nullptr;

    char* name = name_word + (sizeof NAME_WORD - 1);
    const char* value = value_word + (sizeof VALUE_WORD - 1);
    // The name ends just before "value ", normally at the separating blank.
    // In "name value ..." that character is the blank of "name " itself: the
    // name is then empty, not the rest of the line.
    if (value_word == name) {
        name = value_word - 1;
        *name = '\0';
    } else {
        value_word[-1] = '\0';
    }

    OptionEntry* entry = option_lookup(name);
    if (entry == nullptr) return nullptr;
    const OptionSpec* spec = option_spec(name);
    if (spec != nullptr && spec->type == OptionType::BUTTON) return spec;
    store_value(*entry, value);
    return nullptr;
}

SearchSettings search_settings_from_options() {
    SearchSettings s;
    s.aspiration_search = option_bool("Aspiration Search");
    s.aspiration_window = option_spin("Aspiration Window");
    s.complete_pv = option_bool("Complete PV");

    const char* null_move = option_value("NullMove");
    if (text_equal_nocase(null_move, "Always"))
        s.null_move = NullMoveMode::ALWAYS;
    else if (text_equal_nocase(null_move, "Never"))
        s.null_move = NullMoveMode::NEVER;
    else
        s.null_move = NullMoveMode::FAIL_HIGH;
    s.null_move_reduction = option_spin("NullMove Reduction");

    s.pawn_push_extension = option_bool("PawnPush Extension");
    s.single_reply_extension = option_bool("SingleReply Extension");

    // Unrecognised text behaves as "Always".
    const char* checks = option_value("Checks in Quiescence");
    const bool after_null_only = text_equal_nocase(checks, "After NullMove");
    const bool never = text_equal_nocase(checks, "Never");
    s.checks_at_depth_zero = (after_null_only || never) ? 0 : 1;
    s.checks_below_null = never ? 0 : 1;
    s.multi_pv = option_spin("MultiPV");
    s.move_overhead_ms = option_spin("Move Overhead");

    s.mode = text_equal_nocase(option_value("Playing Mode"), "Modern") ? PlayingMode::MODERN : PlayingMode::CLASSIC;
    ModernFeatures& f = s.modern;
    f.late_move_reductions = option_bool("Modern Late Move Reductions");
    f.futility_pruning = option_bool("Modern Futility Pruning");
    f.late_move_pruning = option_bool("Modern Late Move Pruning");
    f.reverse_futility = option_bool("Modern Reverse Futility");
    f.razoring = option_bool("Modern Razoring");
    f.adaptive_null_move = option_bool("Modern Adaptive NullMove");
    f.internal_iterative_reduction = option_bool("Modern Internal Iterative Reduction");
    f.history_malus = option_bool("Modern History Malus");
    f.pv_table_cutoffs = option_bool("Modern PV Table Cutoffs");
    f.aspiration = option_bool("Modern Aspiration");
    f.evaluation = option_bool("Modern Evaluation");
    f.time_use = option_bool("Modern Time Use");
    f.network_evaluation = option_bool("Modern Network");
    if (s.mode == PlayingMode::MODERN && f.pv_table_cutoffs) s.complete_pv = false;
    return s;
}
