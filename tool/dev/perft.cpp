// korvel-tool perft: leaf counts per legal root move, in generation order,
// counted with the search's own generators and legality tests.
#include "movegen/perft.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/board.h"
#include "board/make_move.h"
#include "board/move_text.h"
#include "movegen/move_list.h"
#include "tool/commands.h"
#include "tool/dev/board_arg.h"

namespace {

constexpr int MOVE_TEXT_BUFFER = 8;
constexpr int MAX_PERFT_DEPTH = 20;

// Board records are large; the tool keeps its one board out of the stack.
Board perft_board;

}  // namespace

int tool_perft(int argc, char** argv) {
    // "--960" first: the position is Chess960's, castling written as king takes rook.
    const bool chess960 = argc > 0 && std::strcmp(argv[0], "--960") == 0;
    if (chess960) {
        argc--;
        argv++;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: korvel-tool perft [--960] \"<FEN>|startpos\" <depth>\n");
        return 2;
    }
    char* end = nullptr;
    const long depth = std::strtol(argv[1], &end, 10);
    if (end == argv[1] || *end != '\0' || depth < 1 || depth > MAX_PERFT_DEPTH) {
        std::fprintf(stderr, "korvel-tool perft: depth must be 1..%d\n", MAX_PERFT_DEPTH);
        return 2;
    }
    tool_board_from_arg(perft_board, argv[0], chess960);

    MoveList root;
    perft_legal_moves(perft_board, root);
    std::uint64_t total = 0;
    for (int i = 0; i < root.count; i++) {
        const int move = root.moves[i];
        UndoRecord undo;
        make_move(perft_board, undo, move);
        const std::uint64_t nodes = perft(perft_board, static_cast<int>(depth) - 1);
        unmake_move(perft_board, move, undo);
        total += nodes;
        char text[MOVE_TEXT_BUFFER];
        move_to_text(move, text, sizeof text);
        std::printf("%s: %llu\n", text, static_cast<unsigned long long>(nodes));
    }
    std::printf("\nNodes searched: %llu\n", static_cast<unsigned long long>(total));
    return 0;
}
