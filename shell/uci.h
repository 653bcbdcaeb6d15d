// The command handler: reads one line and executes it.
#pragma once

void handle_command();
// Executes one command line (without its line feed); the line may be modified.
void execute_command(char* line);
bool text_equal(const char* a, const char* b);
