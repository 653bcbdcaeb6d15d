// Pseudo-legal move generation: piece moves, en passant, castling, and the
// captures-and-promotions pass of the quiescence search. The order of output
// follows the piece run and the direction tables, and is part of the search's
// move order.
#include "movegen/generate.h"

#include "attack/attack_tables.h"
#include "board/board.h"
#include "movegen/castling.h"
#include "movegen/move_list.h"

namespace {

// Ranks count from 0 at White's side, so a white pawn on its second rank has rank_of 1 and a black
// pawn on its own has 6.
constexpr int RANK_2 = 1;
constexpr int RANK_7 = 6;

// The move generators write through a local cursor and store the count once:
// the count and the moves share a type, so appending through the list would
// reload and store the count for every move.
struct Cursor {
    // The next free slot. It is moved on without a check against the end of the list, so the array
    // must hold whatever one pass can produce.
    Move* out;
};

// A Move is 16 bits wide, as the list's count is, so squares and flags together must fit in 16
// bits for this cast to lose nothing.
inline void put(Cursor& c, int move) { *c.out++ = static_cast<Move>(move); }

// Serves pushes and captures alike. Testing the target alone is enough for both colours, since a
// pawn only moves forward and can reach only its own far rank.
inline void put_pawn_move(Cursor& c, int from, int to) {
    const int move = make_move_code(from, to);
    if (PROMOTION_SQUARE[to]) {
        put(c, move | MOVE_PROMOTE_QUEEN);
        put(c, move | MOVE_PROMOTE_KNIGHT);
        put(c, move | MOVE_PROMOTE_ROOK);
        put(c, move | MOVE_PROMOTE_BISHOP);
    } else {
        put(c, move);
    }
}

// Cells beyond the edge are neither EMPTY nor marked with a colour bit, so this one test drops
// them together with the mover's own pieces.
template <std::size_t N>
inline void step_moves_to(const Board& board, Cursor& c, int s, const std::array<std::int8_t, N>& steps, int them) {
    // A plain move is the origin in bits 6 to 11 and the target in bits 0 to 5: origin 12 and
    // target 28 give 12 * 64 + 28 = 796. The origin half is worked out once for the whole piece.
    const int origin = SQUARE_TO_64[s] << 6;
    for (std::size_t i = 0; i + 1 < N; i++) {
        const int t = s + steps[i];
        const int cell = board.squares[t];
        if (cell == EMPTY || (cell & them) != 0) put(c, origin | SQUARE_TO_64[t]);
    }
}

template <std::size_t N>
inline void slide_moves_to(const Board& board, Cursor& c, int s, const std::array<std::int8_t, N>& dirs, int them) {
    const int origin = SQUARE_TO_64[s] << 6;
    for (std::size_t i = 0; i + 1 < N; i++) {
        const int d = dirs[i];
        int t = s + d;
        // No bound is tested here: the walk ends because the cells around the board are not EMPTY.
        // The cell it stops on is then a capture, an own piece or the border, and only the first
        // carries an enemy bit.
        while (board.squares[t] == EMPTY) {
            put(c, origin | SQUARE_TO_64[t]);
            t += d;
        }
        if ((board.squares[t] & them) != 0) put(c, origin | SQUARE_TO_64[t]);
    }
}

// Steps of a direction table in order, up to its closing 0.
template <std::size_t N>
inline void step_captures(const Board& board, Cursor& c, int s, const std::array<std::int8_t, N>& steps, int them) {
    const int origin = SQUARE_TO_64[s] << 6;
    for (std::size_t i = 0; i + 1 < N; i++) {
        const int t = s + steps[i];
        if ((board.squares[t] & them) != 0) put(c, origin | SQUARE_TO_64[t]);
    }
}

template <std::size_t N>
inline void slide_captures(const Board& board, Cursor& c, int s, const std::array<std::int8_t, N>& dirs, int them) {
    const int origin = SQUARE_TO_64[s] << 6;
    for (std::size_t i = 0; i + 1 < N; i++) {
        // Only the first occupied cell of each direction matters here, so the empty cells before
        // it yield no moves.
        const int t = first_occupied(board, s, dirs[i]);
        if ((board.squares[t] & them) != 0) put(c, origin | SQUARE_TO_64[t]);
    }
}

// For callers that already know the pawn reaches its last rank. The order queen, knight, rook,
// bishop matches put_pawn_move and add_promotions, and the tests fix it.
inline void put_promotions(Cursor& c, int move) {
    put(c, move | MOVE_PROMOTE_QUEEN);
    put(c, move | MOVE_PROMOTE_KNIGHT);
    put(c, move | MOVE_PROMOTE_ROOK);
    put(c, move | MOVE_PROMOTE_BISHOP);
}

void add_promotions(MoveList& list, int move) {
    move_list_add(list, move | MOVE_PROMOTE_QUEEN);
    move_list_add(list, move | MOVE_PROMOTE_KNIGHT);
    move_list_add(list, move | MOVE_PROMOTE_ROOK);
    move_list_add(list, move | MOVE_PROMOTE_BISHOP);
}

}  // namespace

// The list-based counterpart of put_pawn_move, which the check evasions use as well; both must
// give promotions in the same order.
void add_pawn_move(MoveList& list, int from, int to) {
    const int move = make_move_code(from, to);
    if (PROMOTION_SQUARE[to]) {
        add_promotions(list, move);
    } else {
        move_list_add(list, move);
    }
}

// Appends after the moves already in the list and does not clear it, so the count must be set
// beforehand. Whether a move leaves the own king attacked is not tested.
void gen_piece_moves(const Board& board, MoveList& list) {
    const int us = board.side;
    // The colours are the bits 1 and 2, so XOR with 3 swaps them, and the result doubles as a mask
    // for enemy pieces.
    const int them = us ^ 3;
    Cursor c{list.moves + list.count};
    // The run starts with the king, whose moves therefore come first, and ends at a 0 entry, which
    // is why 0 can never be a piece's square.
    const std::uint8_t* run = board.piece_list + board.list_start[us];
    for (int s; (s = *run) != 0; run++) {
        switch (board.squares[s] & KIND_MASK) {
            case WHITE_PAWN_FLAG:
                // A rank is 16 cells apart, so +15 is one rank up towards the a-file and +17 one
                // up towards the h-file.
                if ((board.squares[s + 15] & them) != 0) put_pawn_move(c, s, s + 15);
                if ((board.squares[s + 17] & them) != 0) put_pawn_move(c, s, s + 17);
                // Leaves the switch, not the loop over the pieces. A blocked single step also
                // rules out the double step, so the test below need only look at the farther cell.
                if (board.squares[s + 16] != EMPTY) break;
                put_pawn_move(c, s, s + 16);
                if (rank_of(s) == RANK_2 && board.squares[s + 32] == EMPTY)
                    put(c, make_move_code(s, s + 32) | MOVE_DOUBLE_STEP);
                break;
            case BLACK_PAWN_FLAG:
                // Black's captures mirror White's, with -17 first so that the a-file side still
                // leads.
                if ((board.squares[s - 17] & them) != 0) put_pawn_move(c, s, s - 17);
                if ((board.squares[s - 15] & them) != 0) put_pawn_move(c, s, s - 15);
                if (board.squares[s - 16] != EMPTY) break;
                put_pawn_move(c, s, s - 16);
                if (rank_of(s) == RANK_7 && board.squares[s - 32] == EMPTY)
                    put(c, make_move_code(s, s - 32) | MOVE_DOUBLE_STEP);
                break;
            case KNIGHT_FLAG:
                step_moves_to(board, c, s, KNIGHT_DELTAS, them);
                break;
            case BISHOP_FLAG:
                slide_moves_to(board, c, s, BISHOP_DIRECTIONS, them);
                break;
            case ROOK_FLAG:
                slide_moves_to(board, c, s, ROOK_DIRECTIONS, them);
                break;
            // A queen carries both slider bits and so matches neither of the single-bit cases
            // above.
            case BISHOP_FLAG | ROOK_FLAG:
                slide_moves_to(board, c, s, QUEEN_DIRECTIONS, them);
                break;
            case KING_FLAG:
                step_moves_to(board, c, s, KING_DELTAS, them);
                break;
            default:
                break;
        }
    }
    // The count is stale until this store, so nothing may append through the list while the cursor
    // is in use.
    list.count = static_cast<std::uint16_t>(c.out - list.moves);
}

// ep_square is trusted as it stands; make_move sets it only after a double step.
void gen_en_passant(const Board& board, MoveList& list) {
    const int e = board.ep_square;
    // 0 stands for no en passant square, as it ends the piece run.
    if (e == 0) return;
    if (board.side == WHITE) {
        // The capturing pawns stand one rank behind the target, beside the pawn that moved. With
        // the target on e6, white pawns on d5 and f5 give d5e6, then f5e6. For a target on an edge
        // file one of the two cells is off the board and holds no pawn.
        if (board.squares[e - 17] == WHITE_PAWN) move_list_add(list, make_move_code(e - 17, e) | MOVE_EN_PASSANT);
        if (board.squares[e - 15] == WHITE_PAWN) move_list_add(list, make_move_code(e - 15, e) | MOVE_EN_PASSANT);
    } else {
        if (board.squares[e + 15] == BLACK_PAWN) move_list_add(list, make_move_code(e + 15, e) | MOVE_EN_PASSANT);
        if (board.squares[e + 17] == BLACK_PAWN) move_list_add(list, make_move_code(e + 17, e) | MOVE_EN_PASSANT);
    }
}

// Must not be called in check, since the king's own square goes untested; an attacked destination
// is left to the legality test.
void gen_castling(const Board& board, MoveList& list) {
    for_each_castling(board, [&list](int move) { move_list_add(list, move); });
}

// The one generator here that clears the list. As it includes castling, it too is for positions
// not in check.
void gen_pseudo_legal(const Board& board, MoveList& list) {
    list.count = 0;
    gen_piece_moves(board, list);
    gen_en_passant(board, list);
    gen_castling(board, list);
}

// Appends without clearing, like gen_piece_moves. En passant captures are not included; a caller
// that wants them calls gen_en_passant afterwards, as the tests do.
void gen_tactical(const Board& board, MoveList& list) {
    const int us = board.side;
    const int them = us ^ 3;
    Cursor c{list.moves + list.count};
    const std::uint8_t* run = board.piece_list + board.list_start[us];
    for (int s; (s = *run) != 0; run++) {
        switch (board.squares[s] & KIND_MASK) {
            case WHITE_PAWN_FLAG:
                if ((board.squares[s + 15] & them) != 0) put_pawn_move(c, s, s + 15);
                if ((board.squares[s + 17] & them) != 0) put_pawn_move(c, s, s + 17);
                // The only quiet moves of this pass. A white pawn on e7 with e8 empty gives four
                // promotions, while one on e6 gives no push; promotions by capture come from the
                // two lines above.
                if (rank_of(s) == RANK_7 && board.squares[s + 16] == EMPTY)
                    put_promotions(c, make_move_code(s, s + 16));
                break;
            case BLACK_PAWN_FLAG:
                if ((board.squares[s - 17] & them) != 0) put_pawn_move(c, s, s - 17);
                if ((board.squares[s - 15] & them) != 0) put_pawn_move(c, s, s - 15);
                // For Black the rank before promotion is White's second, so the two rank constants
                // swap roles compared with the double steps.
                if (rank_of(s) == RANK_2 && board.squares[s - 16] == EMPTY)
                    put_promotions(c, make_move_code(s, s - 16));
                break;
            case KNIGHT_FLAG:
                step_captures(board, c, s, KNIGHT_DELTAS, them);
                break;
            case BISHOP_FLAG:
                slide_captures(board, c, s, BISHOP_DIRECTIONS, them);
                break;
            case ROOK_FLAG:
                slide_captures(board, c, s, ROOK_DIRECTIONS, them);
                break;
            case BISHOP_FLAG | ROOK_FLAG:
                slide_captures(board, c, s, QUEEN_DIRECTIONS, them);
                break;
            case KING_FLAG:
                // Captures of defended pieces are included; the legality test has to remove them.
                step_captures(board, c, s, KING_DELTAS, them);
                break;
            default:
                break;
        }
    }
    list.count = static_cast<std::uint16_t>(c.out - list.moves);
}
