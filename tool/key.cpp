// korvel-tool key (not written yet).
#include <cstdio>

#include "tool/commands.h"

int tool_key(int, char**) {
    std::fprintf(stderr, "korvel-tool key: not available yet\n");
    return 2;
}
