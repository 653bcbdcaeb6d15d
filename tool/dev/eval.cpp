// korvel-tool eval: the evaluation of a position term by term, then its value.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "board/board.h"
#include "eval/evaluate.h"
#include "eval/modern.h"
#include "eval/nnue/accumulator.h"
#include "eval/nnue/network.h"
#include "tool/commands.h"
#include "tool/dev/board_arg.h"

namespace {

// Board and cache are large; keep them out of the stack.
Board tool_board;
EvalCache tool_eval_cache;

void print_term(const char* name, int opening, int endgame) { std::printf("%-34s %8d %8d\n", name, opening, endgame); }

// The modern evaluation's terms, per colour and their difference.
int print_modern() {
    ModernBreakdown t;
    const int value = modern_breakdown(tool_board, t);
    std::printf("modern evaluation\n");
    std::printf("side to move: %s\n", tool_board.side == WHITE ? "white" : "black");
    std::printf("phase: %d of 256 (0 = all pieces on the board, 256 = none)\n", t.phase);
    std::printf("endgame scale: %d of %d\n", t.scale, MODERN_SCALE_MAX);
    std::printf("%-16s %9s %9s %9s %9s %9s %9s\n", "", "white op", "white eg", "black op", "black eg", "diff op",
                "diff eg");
    // Totals of White's figure less Black's: 30.0 against 25.5 adds 4.5. Neither the phase nor the
    // endgame scale is applied to them here.
    double opening = 0, endgame = 0;
    for (int term = 0; term < TERM_COUNT; term++) {
        const double diff_opening = t.opening[term][WHITE] - t.opening[term][BLACK];
        const double diff_endgame = t.endgame[term][WHITE] - t.endgame[term][BLACK];
        opening += diff_opening;
        endgame += diff_endgame;
        std::printf("%-16s %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f\n", MODERN_TERM_NAMES[term], t.opening[term][WHITE],
                    t.endgame[term][WHITE], t.opening[term][BLACK], t.endgame[term][BLACK], diff_opening, diff_endgame);
    }
    std::printf("%-16s %9s %9s %9s %9s %9.1f %9.1f\n", "total", "", "", "", "", opening, endgame);
    // A new cache holds nothing from an earlier evaluation, so evaluate_modern has to work the
    // value out for itself. A mismatch only prints the warning: the value shown stays the
    // breakdown's and the status stays 0.
    std::unique_ptr<ModernEvalCache> cache = std::make_unique<ModernEvalCache>();
    if (evaluate_modern(tool_board, *cache) != value) std::printf("warning: the fast path disagrees\n");
    std::printf("eval %d\n", value);
    return 0;
}

// The network's value of the position, and what each output bucket would give.
int print_network(const char* file) {
    // Owns a network read from a file and stays null for the built-in one. net below refers into
    // it, so it has to live until the function returns.
    std::unique_ptr<network::Network> loaded;
    if (file != nullptr) {
        loaded = std::make_unique<network::Network>();
        const std::string reason = network::network_from_file(*loaded, file);
        if (!reason.empty()) {
            std::fprintf(stderr, "eval: %s refused: %s\n", file, reason.c_str());
            return 1;
        }
    }
    const network::Network& net = loaded != nullptr ? *loaded : network::builtin_network();
    network::Accumulator acc;
    network::accumulator_refresh(net, tool_board, acc);
    const int pieces = network::board_piece_count(tool_board);
    std::printf("network %s %s (%s path)\n", file != nullptr ? file : "built-in", network::hash_text(net.hash).c_str(),
                network::PATH_NAMES[static_cast<int>(net.path)]);
    // Only bucketed networks say which rows their kings chose.
    if (net.layout != 0) {
        std::printf("king layout %d:", net.layout);
        for (int view = 0; view < 2; view++) {
            // View 0 is printed as White and view 1 as Black, so 2 - view asks for the king of
            // colour 2, then of colour 1.
            const network::KingView k =
                network::king_view(network::king_layout_of(net), view, SQUARE_TO_64[king_square(tool_board, 2 - view)]);
            // row_base is divided by INPUTS to get the bucket number, so a row_base of 3 * INPUTS
            // prints bucket 3.
            std::printf(" %s king bucket %d%s", view == 0 ? "white" : "black", k.row_base / network::INPUTS,
                        k.flip ? " (files flipped)" : "");
        }
        std::printf("\n");
    }
    std::printf("side to move: %s, pieces: %d, bucket %d\n", tool_board.side == WHITE ? "white" : "black", pieces,
                network::output_bucket(pieces));
    // One accumulator serves every bucket, since only the bucket's output sum and bias differ. The
    // arrow marks the bucket that the piece count selects.
    for (int b = 0; b < network::OUTPUT_BUCKETS; b++) {
        const int v = network::output_value(network::output_sum(net, acc, tool_board.side, b), net.output_biases[b]);
        std::printf("bucket %d: %6d%s\n", b, v, b == network::output_bucket(pieces) ? "  <-" : "");
    }
    std::printf("eval %d\n", network::accumulator_evaluate(net, acc, tool_board.side, pieces));
    return 0;
}

}  // namespace

// Options come first and the position last. Returns 2 with the usage text for a wrong set of
// arguments, 1 for a refused network file, otherwise 0. A bad FEN ends the process inside
// tool_board_from_arg, before a network file is opened.
int tool_eval(int argc, char** argv) {
    const bool modern = argc == 2 && std::strcmp(argv[0], "--modern") == 0;
    const bool net = argc >= 2 && std::strcmp(argv[0], "--network") == 0;
    // The number of words tells a file from a position: "--network X" reads X as the position,
    // "--network X Y" reads X as the file and Y as the position.
    const bool net_file = net && argc == 3;
    // A lone word that starts with "-" is refused, so "--modern" without a position gives the
    // usage text instead of being read as a FEN.
    if ((argc != 1 && !modern && !(net && argc == 2) && !net_file) || (argc == 1 && argv[0][0] == '-')) {
        std::fprintf(stderr, "usage: korvel-tool eval [--modern | --network [FILE]] \"<FEN>|startpos\"\n");
        return 2;
    }
    tool_board_from_arg(tool_board, argv[argc - 1]);
    if (modern) return print_modern();
    if (net) return print_network(net_file ? argv[1] : nullptr);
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
    // With phase 64, opening 40 and endgame 80 the formula reads (192 * 40 + 64 * 80) / 256 = 50.
    std::printf("blend: ((256 - %d) * %d + %d * %d) / 256 = %d for White\n", t.phase, t.opening, t.phase, t.endgame,
                t.blended);
    // t.blended is White's view and t.value the mover's, so the sign turns for Black: a blend of
    // 503 with Black to move should give -503. Any other value means that the limit took effect.
    if (t.value != (tool_board.side == WHITE ? t.blended : -t.blended)) std::printf("clamped to the non-mate range\n");
    // This has to stay the last line, since the tests read the value from there.
    std::printf("eval %d\n", value);
    return 0;
}
