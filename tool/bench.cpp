// korvel-tool bench [depth] [threads]: the engine's bench (shell/bench.h).
#include "shell/bench.h"

#include "tool/commands.h"

int tool_bench(int argc, char** argv) {
    return run_bench(argc > 0 ? argv[0] : nullptr, argc > 1 ? argv[1] : nullptr, "korvel-tool", false);
}
