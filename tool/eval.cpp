// korvel-tool eval: the evaluation of a position term by term, then its value.
#include <cstdio>

#include "board/board.h"
#include "eval/evaluate.h"
#include "tool/board_arg.h"
#include "tool/commands.h"

namespace {

// Board and cache are large; keep them out of the stack.
Board tool_board;
EvalCache tool_eval_cache;

// The name is padded to 34 columns and both numbers to 8, the same widths as the header row in
// tool_eval, so the two formats must change together. A longer name is not cut but pushes its
// numbers to the right.
void print_term(const char* name, int opening, int endgame) { std::printf("%-34s %8d %8d\n", name, opening, endgame); }

}  // namespace

int tool_eval(int argc, char** argv) {
    // main has already removed the program and subcommand names, so the FEN must arrive quoted as
    // one argument.
    if (argc != 1) {
        std::fprintf(stderr, "usage: korvel-tool eval \"<FEN>|startpos\"\n");
        return 2;
    }
    tool_board_from_arg(tool_board, argv[0]);
    EvalBreakdown t;
    const int value = evaluate_breakdown(tool_board, tool_eval_cache, t);

    std::printf("side to move: %s\n", tool_board.side == WHITE ? "white" : "black");
    std::printf("phase: %d of 256 (0 = all pieces on the board, 256 = none)\n", t.phase);
    std::printf("terms from White's point of view:\n");
    std::printf("%-34s %8s %8s\n", "", "opening", "endgame");
    print_term("material and bishop pair", t.material_opening, t.material_endgame);
    print_term("piece-square sums", t.pst_opening, t.pst_endgame);
    print_term("pawn structure", t.pawn_opening, t.pawn_endgame);
    print_term("white sliders behind own pawns", t.slider_opening[WHITE], t.slider_endgame[WHITE]);
    print_term("black sliders behind own pawns", t.slider_opening[BLACK], t.slider_endgame[BLACK]);
    print_term("white rook shut in by king", t.shut_rook_opening[WHITE], 0);
    print_term("black rook shut in by king", t.shut_rook_opening[BLACK], 0);
    print_term("total", t.opening, t.endgame);
    // With phase 64, opening 40 and endgame 80 this prints (192 * 40 + 64 * 80) / 256 = 50.
    std::printf("blend: ((256 - %d) * %d + %d * %d) / 256 = %d for White\n", t.phase, t.opening, t.phase, t.endgame,
                t.blended);
    // The blend is White's while t.value belongs to the side to move: with Black to move, a blend
    // of 50 should come back as -50. Any other value is reported as clamped.
    if (t.value != (tool_board.side == WHITE ? t.blended : -t.blended)) std::printf("clamped to the non-mate range\n");
    std::printf("eval %d\n", value);
    return 0;
}
