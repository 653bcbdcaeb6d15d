// korvel-tool see (not written yet).
#include <cstdio>

#include "tool/commands.h"

int tool_see(int, char**) {
    std::fprintf(stderr, "korvel-tool see: not available yet\n");
    return 2;
}
