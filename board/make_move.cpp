// Making and unmaking moves and null moves: the piece-list primitives and the
// incremental keys and sums. Every operation is a bounded handful of stores.
#include "board/make_move.h"

#include "base/invariant.h"
#include "base/pst.h"
#include "board/keys.h"

namespace {

// Marks a square with no piece in list_index. Real list positions share the same 8-bit field, so
// they must stay below 255.
constexpr std::uint8_t NO_LIST_INDEX = 255;

// The 1 is widened before the shift, because a plain int could not reach squares 32 to 63. s must
// lie in 0..63.
constexpr std::uint64_t bit64(int s) { return std::uint64_t{1} << s; }

// Piece-square sums and keys for one piece of the given index appearing on
// (sign +1) or leaving (sign -1) the Square64 s.
void update_piece(Board& board, int index, int s, int code, int sign) {
    // The sums are signed by the caller, while the keys below need no sign: XOR with the same
    // number both adds and removes a piece.
    board.opening_sum += sign * PST[index][s].opening;
    board.endgame_sum += sign * PST[index][s].endgame;
    const std::uint64_t number = RANDOM64[64 * index + s];
    board.key ^= number;
    if (code & PAWN_FLAGS) board.pawn_key ^= number;
}

}  // namespace

namespace {

// The run's last entry moves into the hole, so the run stays contiguous.
// The table reads come before the stores, which the compiler must otherwise
// assume could change them.
[[gnu::always_inline]] inline void take_piece(Board& board, int sq, int code, bool update) {
    // The list position has to be read before the stores below overwrite it with NO_LIST_INDEX.
    const int i = board.list_index[sq];
    const int c = code & 3;
    const int index = PIECE_TO_INDEX[code];
    const int s = SQUARE_TO_64[sq];
    board.squares[sq] = EMPTY;
    board.list_index[sq] = NO_LIST_INDEX;
    if (code & SLIDER_FLAGS) board.slider_squares[c] &= ~bit64(s);
    if (code & KNIGHT_FLAG) board.knight_squares[c] &= ~bit64(s);
    // list_end is one past the colour's last entry, so after the decrement e is that last entry.
    // With entries 0..4 and i = 1, e becomes 4, the square in slot 4 moves to slot 1 and slot 4 is
    // cleared. When i == e the move must be skipped, or it would write i back into list_index[sq],
    // which has just been marked empty.
    const int e = --board.list_end[c];
    if (i != e) {
        board.piece_list[i] = board.piece_list[e];
        board.list_index[board.piece_list[i]] = static_cast<std::uint8_t>(i);
    }
    board.piece_list[e] = 0;
    board.piece_count[index]--;
    if (update) {
        update_piece(board, index, s, code, -1);
        // The count has already dropped, so it names the number of the piece that left: going from
        // 3 to 2 removes number 16 * index + 2. Only counts enter this key, never squares.
        board.material_key ^= RANDOM64[16 * index + board.piece_count[index]];
    }
}

// The piece takes list position i; whatever stood there moves to the end.
// Reversing take_piece with the old position restores the run exactly.
[[gnu::always_inline]] inline void put_piece(Board& board, int code, int sq, int i, bool update) {
    const int c = code & 3;
    const int index = PIECE_TO_INDEX[code];
    const int s = SQUARE_TO_64[sq];
    board.list_index[sq] = static_cast<std::uint8_t>(i);
    board.squares[sq] = static_cast<std::uint8_t>(code);
    if (code & SLIDER_FLAGS) board.slider_squares[c] |= bit64(s);
    if (code & KNIGHT_FLAG) board.knight_squares[c] |= bit64(s);
    // Mirrors take_piece: with entries 0..3 and i = 1, e is 4, so the square in slot 1 moves out
    // to slot 4 and the new piece gets slot 1. With i == e the piece is simply appended and
    // nothing has to move.
    const int e = board.list_end[c]++;
    if (i != e) {
        board.piece_list[e] = board.piece_list[i];
        board.list_index[board.piece_list[e]] = static_cast<std::uint8_t>(e);
    }
    board.piece_list[i] = static_cast<std::uint8_t>(sq);
    board.piece_count[index]++;
    if (update) {
        update_piece(board, index, s, code, +1);
        // The count has already risen, hence the -1: going from 2 to 3 toggles 16 * index + 2, the
        // same number take_piece toggles on the way back.
        board.material_key ^= RANDOM64[16 * index + board.piece_count[index] - 1];
    }
}

// Moves a piece without touching its list position, its colour's list_end or the piece counts, so
// the material key stays as it is. The target must be empty and differ from the origin; a captured
// piece has to be taken off first, or its list entry would be left behind.
[[gnu::always_inline]] inline void shift_piece(Board& board, int from, int to, int code, bool update) {
    const int i = board.list_index[from];
    const int index = PIECE_TO_INDEX[code];
    const int s_from = SQUARE_TO_64[from];
    const int s_to = SQUARE_TO_64[to];
    board.squares[from] = EMPTY;
    board.list_index[from] = NO_LIST_INDEX;
    board.list_index[to] = static_cast<std::uint8_t>(i);
    board.squares[to] = static_cast<std::uint8_t>(code);
    board.piece_list[i] = static_cast<std::uint8_t>(to);
    if (code & SLIDER_FLAGS) board.slider_squares[code & 3] ^= bit64(s_from) | bit64(s_to);
    if (code & KNIGHT_FLAG) board.knight_squares[code & 3] ^= bit64(s_from) | bit64(s_to);
    if (update) {
        const PstEntry& before = PST[index][s_from];
        const PstEntry& after = PST[index][s_to];
        board.opening_sum += after.opening - before.opening;
        board.endgame_sum += after.endgame - before.endgame;
        const std::uint64_t numbers = RANDOM64[64 * index + s_from] ^ RANDOM64[64 * index + s_to];
        board.key ^= numbers;
        if (code & PAWN_FLAGS) board.pawn_key ^= numbers;
    }
}

// King and rook of a castling both leave before either lands, since in
// Chess960 either may stand on the other's target. Each keeps its list
// position, so standard castling leaves the record as two shifts would.
void castle_pieces(Board& board, const Castling& c, int mover) {
    const int king = KING_FLAG | mover;
    const int rook = ROOK_FLAG | mover;
    // Both list positions are saved first, since clearing the origin squares erases them.
    const int king_i = board.list_index[c.king_from];
    const int rook_i = board.list_index[c.rook_from];
    board.squares[c.king_from] = EMPTY;
    board.squares[c.rook_from] = EMPTY;
    board.list_index[c.king_from] = NO_LIST_INDEX;
    board.list_index[c.rook_from] = NO_LIST_INDEX;
    board.squares[c.king_to] = static_cast<std::uint8_t>(king);
    board.squares[c.rook_to] = static_cast<std::uint8_t>(rook);
    board.list_index[c.king_to] = static_cast<std::uint8_t>(king_i);
    board.list_index[c.rook_to] = static_cast<std::uint8_t>(rook_i);
    board.piece_list[king_i] = static_cast<std::uint8_t>(c.king_to);
    board.piece_list[rook_i] = static_cast<std::uint8_t>(c.rook_to);
    // The two bits are joined with ^ and not |, because a Chess960 rook may already stand on its
    // target. Then they cancel to 0 and the rook's bit stays set, where | would clear it.
    board.slider_squares[mover] ^= bit64(SQUARE_TO_64[c.rook_from]) ^ bit64(SQUARE_TO_64[c.rook_to]);
}

// The reverse of castle_pieces, again lifting both pieces before setting either down. It leaves
// sums and keys alone, as unmake_move restores those from the undo record.
void uncastle_pieces(Board& board, const Castling& c, int mover) {
    const int king_i = board.list_index[c.king_to];
    const int rook_i = board.list_index[c.rook_to];
    board.squares[c.king_to] = EMPTY;
    board.squares[c.rook_to] = EMPTY;
    board.list_index[c.king_to] = NO_LIST_INDEX;
    board.list_index[c.rook_to] = NO_LIST_INDEX;
    board.squares[c.king_from] = static_cast<std::uint8_t>(KING_FLAG | mover);
    board.squares[c.rook_from] = static_cast<std::uint8_t>(ROOK_FLAG | mover);
    board.list_index[c.king_from] = static_cast<std::uint8_t>(king_i);
    board.list_index[c.rook_from] = static_cast<std::uint8_t>(rook_i);
    board.piece_list[king_i] = static_cast<std::uint8_t>(c.king_from);
    board.piece_list[rook_i] = static_cast<std::uint8_t>(c.rook_from);
    board.slider_squares[mover] ^= bit64(SQUARE_TO_64[c.rook_from]) ^ bit64(SQUARE_TO_64[c.rook_to]);
}

// The sums and keys of a piece moving from one cell to another.
void update_shift(Board& board, int code, int from, int to) {
    // Also right when from and to are equal, as can happen in Chess960 castling: the two updates
    // then cancel in the sums and in the keys.
    const int index = PIECE_TO_INDEX[code];
    update_piece(board, index, SQUARE_TO_64[from], code, -1);
    update_piece(board, index, SQUARE_TO_64[to], code, +1);
}

}  // namespace

// Plays a pseudo-legal move of the side to move; legality is not checked here. The filled undo
// record must go back to unmake_move with the same move, and moves must be unmade in reverse
// order, because list positions and the history depend on it.
void make_move(Board& board, UndoRecord& undo, int move) {
    // 1. Save the state that unmake restores wholesale.
    undo.captured = 0;
    undo.side = static_cast<std::uint8_t>(board.side);
    undo.castle_rights = static_cast<std::uint8_t>(board.castle_rights);
    undo.ep_square = static_cast<std::uint8_t>(board.ep_square);
    undo.fifty_count = static_cast<std::uint16_t>(board.fifty_count);
    // The sums are stored in 16 bits, so they must stay within -32768..32767 for unmake to bring
    // back the same values.
    undo.opening_sum = static_cast<std::int16_t>(board.opening_sum);
    undo.endgame_sum = static_cast<std::int16_t>(board.endgame_sum);
    undo.key = board.key;
    undo.pawn_key = board.pawn_key;
    undo.material_key = board.material_key;

    // 2. Squares and the moving piece.
    const int from = move_from_square(move);
    const int to = move_to_square(move);
    const int piece = board.squares[from];

    // 3. History.
    board.key_history[board.history_size++] = board.key;

    // 4. Side.
    board.key ^= side_key();
    const int mover = board.side;
    board.side = mover ^ 3;

    // 5. Castling rights.
    const int rights = board.castle_rights;
    // The mask of the target counts as well as that of the origin, so a rook captured at home
    // loses its side the right just as a rook that moves away does.
    board.castle_rights = rights & board.castle_mask[from] & board.castle_mask[to];
    // Only the rights that were lost are toggled. Going from 15 to 12 uses entry 3, which equals
    // entry 15 XOR entry 12; with nothing lost, entry 0 is an empty XOR and changes nothing.
    board.key ^= CASTLE_KEYS[rights ^ board.castle_rights];

    // 6. The old en passant square lapses.
    if (board.ep_square != 0) {
        board.key ^= en_passant_key(board.ep_square);
        board.ep_square = 0;
    }

    // 7. A double step sets one only when an enemy pawn could take.
    if (move_is_double_step(move)) {
        // board.side was switched in step 4, so it already names the opponent here.
        const int enemy_pawn = PAWN_OF_COLOUR[board.side];
        if (board.squares[to - 1] == enemy_pawn || board.squares[to + 1] == enemy_pawn) {
            // The midpoint is the square passed over: ranks are 16 apart, so from and from + 32
            // give from + 16.
            board.ep_square = (from + to) / 2;
            board.key ^= en_passant_key(board.ep_square);
        }
    }

    // 8. Fifty-move counter.
    board.fifty_count++;
    if (piece & PAWN_FLAGS) board.fifty_count = 0;

    // 9. Castling moves king and rook and captures nothing.
    if (move_is_castle(move)) {
        const Castling& c = board.castlings[castling_index(from, to)];
        castle_pieces(board, c, mover);
        update_shift(board, KING_FLAG | mover, c.king_from, c.king_to);
        update_shift(board, ROOK_FLAG | mover, c.rook_from, c.rook_to);
        KORVEL_INVARIANT(board_is_consistent(board));
        // Leaving here matters in Chess960, where the move is written as king takes own rook and
        // the capture step could mistake a piece on the target for a victim.
        return;
    }

    // 10. Capture.
    const int cs = move_is_en_passant(move) ? to ^ 16 : to;
    const int victim = board.squares[cs];
    if (victim != EMPTY) {
        undo.capture_square = static_cast<std::uint8_t>(cs);
        undo.captured = 1;
        undo.captured_piece = static_cast<std::uint8_t>(victim);
        // Read before take_piece erases it. unmake_move needs this position to put the victim back
        // in the same slot.
        undo.capture_index = board.list_index[cs];
        take_piece(board, cs, victim, true);
        board.fifty_count = 0;
    }

    // 11. The piece itself; a promoted piece takes the pawn's list position.
    if (move_is_promotion(move)) {
        // Taking the pawn and putting the new piece at the same position cancel out for the rest
        // of the run: the last entry moves into the hole and then back to the end.
        const int i = board.list_index[from];
        take_piece(board, from, piece, true);
        put_piece(board, PROMOTION_KINDS[(move >> 12) & 3] | mover, to, i, true);
    } else {
        shift_piece(board, from, to, piece, true);
    }

    // A king taken (tests make every pseudo-legal move of positions where the
    // side not to move stands in check) leaves a board without one.
    KORVEL_INVARIANT(board_is_consistent(board) || (undo.captured && (undo.captured_piece & KING_FLAG)));
}

// Pieces are moved back one by one, but sums, keys, rights and counters are copied from the
// record. That is why the piece primitives are called with update false here; they still keep the
// lists, counts and bitboards right.
void unmake_move(Board& board, int move, const UndoRecord& undo) {
    const int from = move_from_square(move);
    const int to = move_to_square(move);
    // Used only by the branches that are not castling, since after a Chess960 castling this square
    // need not hold the king.
    const int piece = board.squares[to];
    const int mover = undo.side;

    if (move_is_castle(move)) {
        uncastle_pieces(board, board.castlings[castling_index(from, to)], mover);
    } else if (move_is_promotion(move)) {
        const int i = board.list_index[to];
        take_piece(board, to, piece, false);
        put_piece(board, PAWN_OF_COLOUR[mover], from, i, false);
    } else {
        const int i = board.list_index[to];
        board.squares[to] = EMPTY;
        board.list_index[to] = NO_LIST_INDEX;
        board.squares[from] = static_cast<std::uint8_t>(piece);
        board.list_index[from] = static_cast<std::uint8_t>(i);
        board.piece_list[i] = static_cast<std::uint8_t>(from);
        // move_from and move_to give the 0..63 numbering the bitboards use, unlike the board cells
        // in from and to.
        if (piece & SLIDER_FLAGS) board.slider_squares[mover] ^= bit64(move_from(move)) | bit64(move_to(move));
        if (piece & KNIGHT_FLAG) board.knight_squares[mover] ^= bit64(move_from(move)) | bit64(move_to(move));
    }

    // Has to follow the mover's return: in an ordinary capture the victim goes back to the very
    // square the mover has just left.
    if (undo.captured) put_piece(board, undo.captured_piece, undo.capture_square, undo.capture_index, false);

    board.side = undo.side;
    board.castle_rights = undo.castle_rights;
    board.ep_square = undo.ep_square;
    board.fifty_count = undo.fifty_count;
    board.opening_sum = undo.opening_sum;
    board.endgame_sum = undo.endgame_sum;
    board.key = undo.key;
    board.pawn_key = undo.pawn_key;
    board.material_key = undo.material_key;
    board.history_size--;
    KORVEL_INVARIANT(board_is_consistent(board));
}

// Works out the key make_move would leave, without changing the board. Each key change in
// make_move needs its counterpart here, or the two will disagree.
std::uint64_t key_after(const Board& board, int move) {
    const int from = move_from_square(move);
    const int to = move_to_square(move);
    const int piece = board.squares[from];
    const int mover = board.side;
    std::uint64_t key = board.key ^ side_key();
    key ^= CASTLE_KEYS[board.castle_rights ^ (board.castle_rights & board.castle_mask[from] & board.castle_mask[to])];
    if (board.ep_square != 0) key ^= en_passant_key(board.ep_square);
    const auto number = [](int code, int sq) { return RANDOM64[64 * PIECE_TO_INDEX[code] + SQUARE_TO_64[sq]]; };
    if (move_is_double_step(move)) {
        // The side has not been switched on this board, so the enemy is mover ^ 3 and not
        // board.side as in make_move.
        const int enemy_pawn = PAWN_OF_COLOUR[mover ^ 3];
        if (board.squares[to - 1] == enemy_pawn || board.squares[to + 1] == enemy_pawn)
            key ^= en_passant_key((from + to) / 2);
    }
    if (move_is_castle(move)) {
        const Castling& c = board.castlings[castling_index(from, to)];
        return key ^ number(KING_FLAG | mover, c.king_from) ^ number(KING_FLAG | mover, c.king_to) ^
               number(ROOK_FLAG | mover, c.rook_from) ^ number(ROOK_FLAG | mover, c.rook_to);
    }
    const int cs = move_is_en_passant(move) ? to ^ 16 : to;
    if (board.squares[cs] != EMPTY) key ^= number(board.squares[cs], cs);
    // The number removed is the pawn's and the one added is the promoted piece's; for other moves
    // both belong to the same piece.
    const int landing = move_is_promotion(move) ? PROMOTION_KINDS[(move >> 12) & 3] | mover : piece;
    return key ^ number(piece, from) ^ number(landing, to);
}

// Passes the turn. Only the fields a pass changes are saved, and the capture fields keep whatever
// they held, so the record suits unmake_null_move and not unmake_move.
void make_null_move(Board& board, UndoRecord& undo) {
    undo.side = static_cast<std::uint8_t>(board.side);
    undo.ep_square = static_cast<std::uint8_t>(board.ep_square);
    undo.fifty_count = static_cast<std::uint16_t>(board.fifty_count);
    undo.key = board.key;
    board.key_history[board.history_size++] = board.key;
    board.key ^= side_key();
    board.side ^= 3;
    if (board.ep_square != 0) {
        board.key ^= en_passant_key(board.ep_square);
        board.ep_square = 0;
    }
    board.fifty_count = 0;
    KORVEL_INVARIANT(board_is_consistent(board));
}

// No piece moved, so the lists, sums, castling rights and the pawn and material keys are still
// those from before the pass.
void unmake_null_move(Board& board, const UndoRecord& undo) {
    board.side = undo.side;
    board.ep_square = undo.ep_square;
    board.fifty_count = undo.fifty_count;
    board.key = undo.key;
    board.history_size--;
    KORVEL_INVARIANT(board_is_consistent(board));
}
