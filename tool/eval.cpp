// korvel-tool eval (not written yet).
#include <cstdio>

#include "tool/commands.h"

int tool_eval(int, char**) {
    std::fprintf(stderr, "korvel-tool eval: not available yet\n");
    return 2;
}
