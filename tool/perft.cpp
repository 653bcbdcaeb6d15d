// korvel-tool perft (not written yet).
#include <cstdio>

#include "tool/commands.h"

int tool_perft(int, char**) {
    std::fprintf(stderr, "korvel-tool perft: not available yet\n");
    return 2;
}
