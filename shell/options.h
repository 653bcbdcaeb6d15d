// The UCI option table: values stored as text, converted by their readers.
#pragma once

#include "search/records.h"

struct OptionEntry {
    const char* name;
    char* value;
};

void options_init();
OptionEntry* option_lookup(const char* name);
const char* option_value(const char* name);
bool option_bool(const char* name);
// The value read as a decimal integer (leading blanks, sign, digits; 0 without digits).
int option_int(const char* name);
bool text_equal_nocase(const char* a, const char* b);
char* copy_string(const char* text);
void setoption_command(char* line);

// The search options as a search reads them, integers clamped to their ranges.
SearchSettings search_settings_from_options();
