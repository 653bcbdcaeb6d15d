// The command handler: reads one line and executes it.
#pragma once

void handle_command();
bool text_equal(const char* a, const char* b);
