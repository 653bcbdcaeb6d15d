// The option values and "setoption". Values are kept as the text the GUI
// sent; each reader converts it when it reads it.
#include "shell/options.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/memory.h"

namespace {

int clamp(int value, int low, int high) { return value < low ? low : value > high ? high : value; }

// Changes A to Z only, whatever the locale; other bytes pass through unchanged.
char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Any other text, "on" and the empty text included, reads as false.
bool text_is_true(const char* value) {
    return text_equal_nocase(value, "true") || text_equal_nocase(value, "yes") || text_equal_nocase(value, "1");
}

// strtol rather than atoi: the same reading, but an overflow saturates
// instead of being undefined.
int text_to_int(const char* value) {
    // Where long is wider than int, a number such as 99999999999 fits it and has to be cut to
    // INT_MAX here. Reading stops at the first non-digit: "12abc" gives 12.
    const long number = std::strtol(value, nullptr, 10);
    if (number > INT_MAX) return INT_MAX;
    if (number < INT_MIN) return INT_MIN;
    return static_cast<int>(number);
}

// Only spin rows have a real range. The others carry 0 and 0, so clamping them would turn every
// number into 0.
int held_in_range(const OptionSpec& spec, int value) {
    if (spec.type != OptionType::SPIN) return value;
    return clamp(value, spec.min, option_max(spec));
}

}  // namespace

void options_init(OptionStore& store) {
    for (int i = 0; i < OPTION_COUNT; i++) store.values[i] = OPTION_TABLE[i].default_value;
}

const OptionSpec* option_spec(const char* name) {
    if (name == nullptr) return nullptr;
    for (const OptionSpec& spec : OPTION_TABLE) {
        if (text_equal_nocase(spec.name, name)) return &spec;
    }
    return nullptr;
}

// The pointer leads into the store's own string, so it must not be kept across a change of that
// option.
const char* option_value(const OptionStore& store, OptionId id) { return store.values[static_cast<int>(id)].c_str(); }

bool option_bool(const OptionStore& store, OptionId id) { return text_is_true(option_value(store, id)); }

int option_int(const OptionStore& store, OptionId id) { return text_to_int(option_value(store, id)); }

// The stored text stays as sent and only the reading is limited: "0" for "MultiPV" reads as 1.
int option_spin(const OptionStore& store, OptionId id) { return held_in_range(option_spec(id), option_int(store, id)); }

// The machine's figure is itself held in the row's range, so the result never drops below min: if
// hardware_threads gave 0, the maximum of "Threads" would be 1.
int option_max(const OptionSpec& spec) {
    if (spec.machine_max == nullptr) return spec.max;
    return clamp(spec.machine_max(), spec.min, spec.max);
}

bool text_equal_nocase(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; a++, b++) {
        if (ascii_lower(*a) != ascii_lower(*b)) return false;
    }
    // At least one text has ended here; they are equal only if both have, so "Hash" does not match
    // "Hash Size".
    return *a == *b;
}

char* copy_string(const char* text) {
    std::size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(my_malloc(size));
    std::memcpy(copy, text, size);
    return copy;
}

// Cuts the name out by writing a terminator into line, so the caller's text is changed.
const OptionSpec* setoption_command(OptionStore& store, char* line) {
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
        // In "setoption name Hash value 64" the blank after "Hash" becomes the terminator, which
        // leaves "Hash" as the name and "64" as the value.
        value_word[-1] = '\0';
    }

    const OptionSpec* spec = option_spec(name);
    if (spec == nullptr) return nullptr;
    if (spec->type == OptionType::BUTTON) return spec;
    // Stored unchecked, even when out of range or not among the choices; the readers deal with
    // that. The string keeps its own copy, so line may be reused.
    store.values[static_cast<int>(spec->id)] = value;
    return nullptr;
}

SearchSettings search_settings(const OptionStore& store) {
    SearchSettings settings;
    for (const OptionSpec& spec : OPTION_TABLE) {
        if (spec.set == nullptr) continue;
        const char* text = option_value(store, spec.id);
        // Every setter gets all three readings and picks the one that suits its type; for a text
        // such as "Always" the number is simply 0.
        spec.set(settings, {text, text_is_true(text), held_in_range(spec, text_to_int(text))});
    }
    return settings;
}
