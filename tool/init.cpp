// The engine's start-up tables, built for the tool's subcommands.
#include "tool/commands.h"

void tool_init() {}
