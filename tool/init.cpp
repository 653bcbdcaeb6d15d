// The engine's start-up tables and records, built for the tool's subcommands.
#include "shell/startup.h"
#include "tool/commands.h"

void tool_init() { init_engine_tables(); }
