// korvel-tool see: the static exchange value of one legal move.
#include "attack/see.h"

#include <cstdio>

#include "board/board.h"
#include "board/move_text.h"
#include "movegen/legal_move.h"
#include "tool/commands.h"
#include "tool/dev/board_arg.h"

namespace {

// Board is large (its key history); keep it out of the stack.
Board tool_board;

}  // namespace

// Sets up the board, reads one move against it and prints the move, the piece it takes and its
// static exchange value. The board has to be set first, as both the parsing and the legality test
// depend on the position. Bad input ends with status 2 before anything reaches standard output.
int tool_see(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: korvel-tool see \"<FEN>|startpos\" <uci move>\n");
        return 2;
    }
    tool_board_from_arg(tool_board, argv[0]);
    const int move = move_from_text(argv[1], tool_board);
    if (move == MOVE_NONE) {
        std::fprintf(stderr, "korvel-tool see: \"%s\" is not a move in coordinate notation\n", argv[1]);
        return 2;
    }
    if (!move_is_legal(tool_board, move)) {
        std::fprintf(stderr, "korvel-tool see: %s is not a legal move in this position\n", argv[1]);
        return 2;
    }
    const int from = move_from_square(move);
    const int to = move_to_square(move);
    // In an en passant capture the target square is empty, so the victim is taken to be the other
    // side's pawn.
    const int victim = move_is_en_passant(move) ? PAWN_OF_COLOUR[tool_board.side ^ 3] : tool_board.squares[to];
    std::printf("move: %s, %c from %c%c to %c%c", argv[1], PIECE_LETTERS[PIECE_TO_INDEX[tool_board.squares[from]]],
                'a' + file_of(from), '1' + rank_of(from), 'a' + file_of(to), '1' + rank_of(to));
    if (victim != EMPTY) std::printf(", takes %c", PIECE_LETTERS[PIECE_TO_INDEX[victim]]);
    std::printf("\n");
    std::printf("see %d\n", static_exchange(tool_board, move));
    return 0;
}
