// Korvel: a UCI chess engine. Start-up in its fixed order, then the command
// loop; or, with the argument "bench", the bench.
#include <cstring>

#include "shell/bench.h"
#include "shell/console.h"
#include "shell/engine.h"
#include "shell/identity.h"
#include "shell/options.h"
#include "shell/startup.h"
#include "shell/uci.h"

namespace {

// The shell's whole state; too large for the stack, and zeroed as engine_init wants.
Engine engine;

}  // namespace

int main(int argc, char** argv) {
    // "korvel bench [depth] [threads] [classic|modern]": the bench instead of the protocol, as testing
    // frameworks run it to check a build and measure its speed.
    if (argc >= 2 && std::strcmp(argv[1], "bench") == 0) {
        init_engine_tables();
        return run_bench(argc - 2, argv + 2, "korvel", true);
    }
    init_console_io();
    init_engine_tables();
    engine_init(engine);
    // GUIs that wait for the engine to speak first start at once.
    send_line("%s by %s", ENGINE_NAME, ENGINE_AUTHOR);
    for (;;) handle_command(engine);
}
