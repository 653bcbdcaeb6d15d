// Clearing the board record, completing it from its cell contents, the
// from-scratch piece-square sums, the bound on a game's key history, and a
// full consistency check for tests.
#include "board/board.h"

#include <cstring>

#include "base/pst.h"
#include "board/keys.h"

namespace {

constexpr std::uint8_t NO_LIST_INDEX = 255;

// The game board keeps at most this many history keys, which leaves room for
// the plies a search adds on its copy (far fewer than 256).
constexpr int GAME_HISTORY_LIMIT = KEY_HISTORY_CAPACITY - 256;
// When the limit is passed, the most recent keys are kept: more than the
// repetition test can read back, since it looks back at most fifty_count plies.
constexpr int GAME_HISTORY_KEPT = KEY_HISTORY_CAPACITY / 2;
static_assert(GAME_HISTORY_KEPT >= FIFTY_COUNT_LIMIT && GAME_HISTORY_KEPT < GAME_HISTORY_LIMIT);

// Appends the pieces of one colour, king first, then the others from a1 to h8.
void build_run(Board& board, int colour, int start) {
    int n = start;
    for (int pass = 0; pass < 2; pass++) {
        for (int s = 0; s < 64; s++) {
            const int sq = SQUARE_FROM_64[s];
            const int code = board.squares[sq];
            if ((code & colour) == 0) continue;  // EDGE never reaches here: playing cells only
            if (((code & KING_FLAG) != 0) != (pass == 0)) continue;
            board.list_index[sq] = static_cast<std::uint8_t>(n);
            board.piece_list[n] = static_cast<std::uint8_t>(sq);
            board.piece_count[PIECE_TO_INDEX[code]]++;
            n++;
        }
    }
    board.piece_list[n] = 0;
    board.list_start[colour] = static_cast<std::uint8_t>(start);
    board.list_end[colour] = static_cast<std::uint8_t>(n);
}

int compute_sum(const Board& board, bool opening) {
    int sum = 0;
    for (int colour : {BLACK, WHITE}) {
        for (int i = board.list_start[colour]; i < board.list_end[colour]; i++) {
            const int sq = board.piece_list[i];
            const PstEntry& e = PST[PIECE_TO_INDEX[board.squares[sq]]][SQUARE_TO_64[sq]];
            sum += opening ? e.opening : e.endgame;
        }
    }
    return sum;
}

int compute_opening_sum(const Board& board) { return compute_sum(board, true); }
int compute_endgame_sum(const Board& board) { return compute_sum(board, false); }

// The from-scratch slider squares and knight squares of one colour.
std::uint64_t compute_slider_squares(const Board& board, int colour) {
    std::uint64_t set = 0;
    for (int s = 0; s < 64; s++) {
        const int code = board.squares[SQUARE_FROM_64[s]];
        if ((code & colour) && (code & SLIDER_FLAGS)) set |= std::uint64_t{1} << s;
    }
    return set;
}

std::uint64_t compute_knight_squares(const Board& board, int colour) {
    std::uint64_t set = 0;
    for (int s = 0; s < 64; s++)
        if (board.squares[SQUARE_FROM_64[s]] == (KNIGHT_FLAG | colour)) set |= std::uint64_t{1} << s;
    return set;
}

constexpr std::uint8_t ALL_RIGHTS = 0x0F;

constexpr std::uint64_t bit_of_cell(int sq) { return std::uint64_t{1} << (8 * rank_of(sq) + file_of(sq)); }

// The cells from a to b, both included, on one rank.
constexpr std::uint64_t rank_span(int a, int b) {
    std::uint64_t set = 0;
    for (int sq = a < b ? a : b; sq <= (a < b ? b : a); sq++) set |= bit_of_cell(sq);
    return set;
}
static_assert(rank_span(SQ_G1, SQ_E1) == 0x70);

int back_rank_king(const Board& board, int colour) {
    const int first = colour == WHITE ? SQ_A1 : SQ_A8;
    for (int sq = first; sq < first + 8; sq++)
        if (board.squares[sq] == (KING_FLAG | colour)) return sq;
    return 0;
}

}  // namespace

void board_set_castling(Board& board, const std::array<int, 4>& rook_files, bool chess960) {
    board.chess960 = chess960;
    for (std::uint8_t& mask : board.castle_mask) mask = ALL_RIGHTS;
    for (int i = 0; i < 4; i++) {
        Castling c = CASTLINGS[i];
        if (chess960 && (board.castle_rights & c.right)) {
            c.king_from = back_rank_king(board, c.colour);
            c.rook_from = square_at(rook_files[i], c.colour == WHITE ? 0 : 7);
        }
        const int to = chess960 ? c.rook_from : c.king_to;
        c.move =
            ((8 * rank_of(c.king_from) + file_of(c.king_from)) << 6) | (8 * rank_of(to) + file_of(to)) | MOVE_CASTLE;
        c.must_be_empty = (rank_span(c.king_from, c.king_to) | rank_span(c.rook_from, c.rook_to)) &
                          ~bit_of_cell(c.king_from) & ~bit_of_cell(c.rook_from);
        c.must_be_safe = rank_span(c.king_from, c.king_to);
        c.step = c.rook_from > c.king_from ? 1 : -1;
        c.pass_square = chess960 ? c.king_to : c.rook_to;
        board.castlings[i] = c;
        // A move from or to the king's or the rook's home square ends the right.
        board.castle_mask[c.king_from] &= static_cast<std::uint8_t>(~c.right);
        board.castle_mask[c.rook_from] &= static_cast<std::uint8_t>(~c.right);
    }
}

void board_empty(Board& board) {
    for (int sq = 0; sq < BOARD_CELLS; sq++) {
        board.squares[sq] = EDGE;
        board.list_index[sq] = NO_LIST_INDEX;
    }
    for (int s = 0; s < 64; s++) board.squares[SQUARE_FROM_64[s]] = EMPTY;
    for (std::uint8_t& entry : board.piece_list) entry = 0;
    board.list_start[0] = board.list_end[0] = 0;
    board.list_start[BLACK] = board.list_end[BLACK] = BLACK_LIST_START;
    board.list_start[WHITE] = board.list_end[WHITE] = WHITE_LIST_START;
    for (std::uint8_t& count : board.piece_count) count = 0;
    board.side = 0;
    board.castle_rights = 0;
    board.ep_square = 0;
    board.fifty_count = 0;
    board.history_size = 0;
    board.opening_sum = 0;
    board.endgame_sum = 0;
    board.key = 0;
    board.pawn_key = 0;
    board.material_key = 0;
    for (std::uint64_t& set : board.slider_squares) set = 0;
    for (std::uint64_t& set : board.knight_squares) set = 0;
    board_set_castling(board, {7, 0, 7, 0}, false);
}

// The caller guarantees one king and at most 16 pieces per colour, and a
// fifty_count of at most FIFTY_COUNT_LIMIT (board_from_fen checks both).
void board_init_from_squares(Board& board) {
    for (int s = 0; s < 64; s++) board.list_index[SQUARE_FROM_64[s]] = NO_LIST_INDEX;
    for (std::uint8_t& count : board.piece_count) count = 0;
    build_run(board, WHITE, WHITE_LIST_START);
    build_run(board, BLACK, BLACK_LIST_START);
    board.opening_sum = compute_opening_sum(board);
    board.endgame_sum = compute_endgame_sum(board);
    // Zero keys stand for the positions before the set-up, so the repetition
    // test, which looks back at most fifty_count plies, never reads stale keys.
    for (int i = 0; i < board.fifty_count; i++) board.key_history[i] = 0;
    board.history_size = board.fifty_count;
    board.key = compute_key(board);
    board.pawn_key = compute_pawn_key(board);
    board.material_key = compute_material_key(board);
    board.slider_squares[0] = 0;
    board.slider_squares[BLACK] = compute_slider_squares(board, BLACK);
    board.slider_squares[WHITE] = compute_slider_squares(board, WHITE);
    board.knight_squares[0] = 0;
    board.knight_squares[BLACK] = compute_knight_squares(board, BLACK);
    board.knight_squares[WHITE] = compute_knight_squares(board, WHITE);
}

void bound_game_history(Board& board) {
    if (board.fifty_count > FIFTY_COUNT_LIMIT) board.fifty_count = FIFTY_COUNT_LIMIT;
    if (board.history_size <= GAME_HISTORY_LIMIT) return;
    const int dropped = board.history_size - GAME_HISTORY_KEPT;
    std::memmove(board.key_history, board.key_history + dropped, GAME_HISTORY_KEPT * sizeof board.key_history[0]);
    board.history_size = GAME_HISTORY_KEPT;
}

bool board_is_consistent(const Board& board) {
    if (board.side != WHITE && board.side != BLACK) return false;
    if (board.castle_rights < 0 || board.castle_rights > 15) return false;
    if (board.fifty_count < 0 || board.history_size < 0 || board.history_size > KEY_HISTORY_CAPACITY) return false;
    if (board.list_start[WHITE] != WHITE_LIST_START || board.list_start[BLACK] != BLACK_LIST_START) return false;

    // Cells: border, contents, and the list index of every cell.
    int counts[12] = {};
    int pieces[3] = {};
    for (int sq = 0; sq < BOARD_CELLS; sq++) {
        const int code = board.squares[sq];
        if (SQUARE_TO_64[sq] < 0) {
            if (code != EDGE || board.list_index[sq] != NO_LIST_INDEX) return false;
            continue;
        }
        if (code == EMPTY) {
            if (board.list_index[sq] != NO_LIST_INDEX) return false;
            continue;
        }
        if (PIECE_TO_INDEX[code] < 0) return false;
        const int c = code & 3;
        const int i = board.list_index[sq];
        if (i < board.list_start[c] || i >= board.list_end[c] || board.piece_list[i] != sq) return false;
        counts[PIECE_TO_INDEX[code]]++;
        pieces[c]++;
    }

    // Runs: their length, the king first, and zeros up to the end of their space.
    for (int c : {BLACK, WHITE}) {
        const int start = board.list_start[c];
        const int end = board.list_end[c];
        if (end - start != pieces[c] || pieces[c] > 16) return false;
        const int space_end = c == WHITE ? BLACK_LIST_START : PIECE_LIST_SIZE;
        for (int i = end; i < space_end; i++)
            if (board.piece_list[i] != 0) return false;
        if (pieces[c] == 0 || board.squares[board.piece_list[start]] != (KING_FLAG | c)) return false;
    }
    for (int i = 0; i < 12; i++)
        if (board.piece_count[i] != counts[i]) return false;
    if (counts[INDEX_WHITE_KING] != 1 || counts[INDEX_BLACK_KING] != 1) return false;

    // Every right held has its king and rook at home.
    for (const Castling& c : board.castlings)
        if ((board.castle_rights & c.right) && (board.squares[c.king_from] != (KING_FLAG | c.colour) ||
                                                board.squares[c.rook_from] != (ROOK_FLAG | c.colour)))
            return false;

    if (board.ep_square != 0 && (board.ep_square < 0 || board.ep_square >= BOARD_CELLS ||
                                 SQUARE_TO_64[board.ep_square] < 0 || board.squares[board.ep_square] != EMPTY))
        return false;

    return board.opening_sum == compute_opening_sum(board) && board.endgame_sum == compute_endgame_sum(board) &&
           board.key == compute_key(board) && board.pawn_key == compute_pawn_key(board) &&
           board.material_key == compute_material_key(board) && board.slider_squares[0] == 0 &&
           board.slider_squares[BLACK] == compute_slider_squares(board, BLACK) &&
           board.slider_squares[WHITE] == compute_slider_squares(board, WHITE) && board.knight_squares[0] == 0 &&
           board.knight_squares[BLACK] == compute_knight_squares(board, BLACK) &&
           board.knight_squares[WHITE] == compute_knight_squares(board, WHITE);
}
