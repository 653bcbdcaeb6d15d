// korvel-tool bench (not written yet).
#include <cstdio>

#include "tool/commands.h"

int tool_bench(int, char**) {
    std::fprintf(stderr, "korvel-tool bench: not available yet\n");
    return 2;
}
