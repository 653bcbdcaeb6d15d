// The "go" command (placeholder until the search lands).
#include "shell/go.h"

bool hold_bestmove = false;
bool bestmove_pending = false;

void parse_go(const char*) {}
void stop_command() {}
void ponderhit_command() {}
