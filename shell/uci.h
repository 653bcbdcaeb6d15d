// The command handler: reads one whole line and executes it.
#pragma once

struct Engine;

void handle_command(Engine& engine);
// Executes one command line (without its line feed); the line may be modified.
void execute_command(Engine& engine, char* line);
bool text_equal(const char* a, const char* b);
