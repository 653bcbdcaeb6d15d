// korvel-tool bench [depth] [threads] [classic|modern]: the engine's bench (shell/bench.h).
#include "shell/bench.h"

#include "tool/commands.h"

int tool_bench(int argc, char** argv) { return run_bench(argc, argv, "korvel-tool", false); }
