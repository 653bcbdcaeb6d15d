// The command handler: reads one whole line and executes it.
#pragma once

struct Engine;

// Reads one line (a queued one first, see console.h) and executes it; the
// end of input counts as "quit". After "quit" the process ends as soon as no
// search is running and no queued line is left.
void handle_command(Engine& engine);
// The end of input: "quit".
void input_ended(Engine& engine);
// Executes one command line (without its line feed); the line may be modified:
// its white space becomes blanks (a "setoption" value after its "value"
// word is kept as sent). White space before and after the command is no part
// of it.
void execute_command(Engine& engine, char* line);
// White space: the protocol splits its words at any of these characters.
inline bool is_white_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
// Whether the line is a "go" command.
bool command_is_go(const char* line);
// Whether the line is one of the commands that act on a running search or
// answer at once ("isready", "stop", "ponderhit", "quit"), which a waiting
// "go" does not hold up.
bool command_acts_at_once(const char* line);
bool text_equal(const char* a, const char* b);
