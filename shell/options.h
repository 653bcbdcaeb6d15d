// The UCI option table: values stored as text, converted by their readers.
#pragma once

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
