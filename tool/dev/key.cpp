// korvel-tool key: the position key after a FEN (or startpos) and moves,
// set up exactly as the engine's "position" command does.
#include <cinttypes>
#include <cstdio>
#include <string>

#include "board/board.h"
#include "shell/position.h"
#include "tool/commands.h"

namespace {

Board board;  // large, kept off the stack

}  // namespace

int tool_key(int argc, char** argv) {
    if (argc < 1) {
        std::fprintf(stderr, "usage: korvel-tool key \"<FEN>|startpos\" [uci moves...]\n");
        return 2;
    }
    // One "position" line, so that the FEN reading, the move tokens and the
    // legality checks are the engine's own.
    std::string line = "position ";
    if (std::string(argv[0]) == "startpos") {
        line.append("startpos");
    } else {
        line.append("fen ").append(argv[0]);
    }
    if (argc > 1) {
        line.append(" moves");
        for (int i = 1; i < argc; i++) line.append(" ").append(argv[i]);
    }
    position_command(board, line.c_str());
    std::printf("%016" PRIx64 "\n", board.key);
    return 0;
}
