// The accumulators' refresh and updates, the output layer, and the stack
// that keeps them along the search's path. Each loop exists in one body;
// the processor paths are that body compiled for AVX2 or SSE4.1 (and the
// output's dot product written out in their instructions), so every path
// computes the same integers: 16-bit sums that wrap, and the output's
// clamp, 16-bit product and 32-bit sum of products.
#include "eval/nnue/accumulator.h"

#include <cstring>

#include "base/invariant.h"
#include "board/board.h"
#include "board/castling.h"
#include "board/make_move.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace network {

namespace {

// What each view's own king on the board decides for its rows.
struct KingViews {
    KingView view[2];
};

[[gnu::always_inline]] inline KingViews king_views(const Network& net, const Board& board) {
    KingViews kings{};
    if (net.layout == 0) return kings;  // one bucket, no flip
    const KingLayout& layout = king_layout_of(net);
    for (int view = 0; view < 2; view++) {
        const int colour_code = 2 - view;
        kings.view[view] = king_view(layout, view, SQUARE_TO_64[king_square(board, colour_code)]);
    }
    return kings;
}

// A piece code on a Square cell, as the rows of the kings' views.
[[gnu::always_inline]] inline Feature feature_of(const KingViews& kings, int piece, int square) {
    const int colour = network_colour(piece & 3);
    const int kind = PIECE_TO_INDEX[piece] >> 1;
    const int s = SQUARE_TO_64[square];
    return {{static_cast<std::uint16_t>(feature_row(kings.view[0], 0, colour, kind, s)),
             static_cast<std::uint16_t>(feature_row(kings.view[1], 1, colour, kind, s))}};
}

// Whether the mover's own view must be refreshed after its king went from
// one square to another (Square cells).
int king_move_refresh(const Network& net, int mover_code, int from, int to) {
    if (net.layout == 0) return 0;
    const KingLayout& layout = king_layout_of(net);
    const int view = network_colour(mover_code);
    const KingView a = king_view(layout, view, SQUARE_TO_64[from]);
    const KingView b = king_view(layout, view, SQUARE_TO_64[to]);
    return a.row_base != b.row_base || a.flip != b.flip ? 1 << view : 0;
}

}  // namespace

int change_of_move(const Network& net, const Board& after, int move, const UndoRecord& undo, MoveChange& change) {
    const int from = move_from_square(move);
    const int to = move_to_square(move);
    if (net.layout != 0) {
        change.king_square[0] = static_cast<std::uint8_t>(king_square(after, WHITE));
        change.king_square[1] = static_cast<std::uint8_t>(king_square(after, BLACK));
    }
    // A castling's target is the rook's square on a Chess960 board, so both
    // pieces come from the board's own table.
    if (move_is_castle(move)) {
        const Castling& c = after.castlings[castling_index(from, to)];
        const auto king = static_cast<std::uint8_t>(KING_FLAG | undo.side);
        const auto rook = static_cast<std::uint8_t>(ROOK_FLAG | undo.side);
        change.removed_count = 2;
        change.added_count = 2;
        change.removed_piece[0] = king;
        change.removed_square[0] = static_cast<std::uint8_t>(c.king_from);
        change.added_piece[0] = king;
        change.added_square[0] = static_cast<std::uint8_t>(c.king_to);
        change.removed_piece[1] = rook;
        change.removed_square[1] = static_cast<std::uint8_t>(c.rook_from);
        change.added_piece[1] = rook;
        change.added_square[1] = static_cast<std::uint8_t>(c.rook_to);
        return king_move_refresh(net, undo.side, c.king_from, c.king_to);
    }
    const int now = after.squares[to];
    change.removed_piece[0] = static_cast<std::uint8_t>(move_is_promotion(move) ? PAWN_OF_COLOUR[undo.side] : now);
    change.removed_square[0] = static_cast<std::uint8_t>(from);
    change.added_piece[0] = static_cast<std::uint8_t>(now);
    change.added_square[0] = static_cast<std::uint8_t>(to);
    change.added_count = 1;
    change.removed_count = 1;
    if (undo.captured) {
        change.removed_piece[1] = undo.captured_piece;
        change.removed_square[1] = undo.capture_square;
        change.removed_count = 2;
    }
    return (now & KING_FLAG) != 0 ? king_move_refresh(net, undo.side, from, to) : 0;
}

namespace {

const std::int16_t* weights_of(const Network& net, int row) { return net.feature_weights + row * HIDDEN; }

// dst = src + the added rows - the removed rows, for NA added and NR removed.
template <int NA, int NR>
[[gnu::always_inline]] inline void update_body(const std::int16_t* __restrict src, std::int16_t* __restrict dst,
                                               const std::int16_t* const* add, const std::int16_t* const* sub) {
    for (int i = 0; i < HIDDEN; i++) {
        int x = src[i];
        for (int a = 0; a < NA; a++) x += add[a][i];
        for (int r = 0; r < NR; r++) x -= sub[r][i];
        dst[i] = static_cast<std::int16_t>(x);
    }
}

// In place: acc += row.
[[gnu::always_inline]] inline void add_body(std::int16_t* __restrict acc, const std::int16_t* __restrict row) {
    for (int i = 0; i < HIDDEN; i++) acc[i] = static_cast<std::int16_t>(acc[i] + row[i]);
}

// Any other counts (none that a move makes; kept for completeness).
[[gnu::always_inline]] inline void update_any(const std::int16_t* src, std::int16_t* dst,
                                              const std::int16_t* const* add, const std::int16_t* const* sub, int na,
                                              int nr) {
    for (int i = 0; i < HIDDEN; i++) {
        int x = src[i];
        for (int a = 0; a < na; a++) x += add[a][i];
        for (int r = 0; r < nr; r++) x -= sub[r][i];
        dst[i] = static_cast<std::int16_t>(x);
    }
}

inline int clamp_qa(int x) { return x < 0 ? 0 : x > QA ? QA : x; }

std::int32_t dot_plain(const std::int16_t* us, const std::int16_t* them, const std::int16_t* w) {
    std::uint32_t sum = 0;  // wraps as the vector sums do
    for (int i = 0; i < HIDDEN; i++) {
        const int c = clamp_qa(us[i]);
        sum += static_cast<std::uint32_t>(c * static_cast<std::int16_t>(c * w[i]));
    }
    for (int i = 0; i < HIDDEN; i++) {
        const int c = clamp_qa(them[i]);
        sum += static_cast<std::uint32_t>(c * static_cast<std::int16_t>(c * w[HIDDEN + i]));
    }
    return static_cast<std::int32_t>(sum);
}

// The update of one view, compiled once per path.
#define KORVEL_UPDATE_DISPATCH                                \
    if (na == 1 && nr == 1)                                   \
        update_body<1, 1>(src, dst, add, sub);                \
    else if (na == 1 && nr == 2)                              \
        update_body<1, 2>(src, dst, add, sub);                \
    else if (na == 2 && nr == 2)                              \
        update_body<2, 2>(src, dst, add, sub);                \
    else if (na == 0 && nr == 0)                              \
        std::memcpy(dst, src, sizeof(std::int16_t) * HIDDEN); \
    else                                                      \
        update_any(src, dst, add, sub, na, nr)

void update_plain(const std::int16_t* src, std::int16_t* dst, const std::int16_t* const* add,
                  const std::int16_t* const* sub, int na, int nr) {
    KORVEL_UPDATE_DISPATCH;
}

// Both views of an entry in one call: the rows of view v are add[v], sub[v].
struct EntryRows {
    const std::int16_t* add[2][2];  // by view
    const std::int16_t* sub[2][2];
};

#define KORVEL_UPDATE_BOTH_VIEWS                         \
    for (int view = 0; view < 2; view++) {               \
        const std::int16_t* src = from.v[view];          \
        std::int16_t* dst = to.v[view];                  \
        const std::int16_t* const* add = rows.add[view]; \
        const std::int16_t* const* sub = rows.sub[view]; \
        KORVEL_UPDATE_DISPATCH;                          \
    }

void update_both_plain(const Accumulator& from, Accumulator& to, const EntryRows& rows, int na, int nr) {
    KORVEL_UPDATE_BOTH_VIEWS
}

void refresh_plain(std::int16_t* acc, const std::int16_t* const* rows, int n) {
    for (int k = 0; k < n; k++) add_body(acc, rows[k]);
}

#if defined(__x86_64__)

[[gnu::target("avx2")]] void update_avx2(const std::int16_t* src, std::int16_t* dst, const std::int16_t* const* add,
                                         const std::int16_t* const* sub, int na, int nr) {
    KORVEL_UPDATE_DISPATCH;
}

[[gnu::target("sse4.1")]] void update_sse41(const std::int16_t* src, std::int16_t* dst, const std::int16_t* const* add,
                                            const std::int16_t* const* sub, int na, int nr) {
    KORVEL_UPDATE_DISPATCH;
}

[[gnu::target("avx2")]] void update_both_avx2(const Accumulator& from, Accumulator& to, const EntryRows& rows, int na,
                                              int nr) {
    KORVEL_UPDATE_BOTH_VIEWS
}

[[gnu::target("sse4.1")]] void update_both_sse41(const Accumulator& from, Accumulator& to, const EntryRows& rows,
                                                 int na, int nr) {
    KORVEL_UPDATE_BOTH_VIEWS
}

[[gnu::target("avx2")]] void refresh_avx2(std::int16_t* acc, const std::int16_t* const* rows, int n) {
    for (int k = 0; k < n; k++) add_body(acc, rows[k]);
}

[[gnu::target("sse4.1")]] void refresh_sse41(std::int16_t* acc, const std::int16_t* const* rows, int n) {
    for (int k = 0; k < n; k++) add_body(acc, rows[k]);
}

[[gnu::target("avx2")]] std::int32_t dot_avx2(const std::int16_t* us, const std::int16_t* them, const std::int16_t* w) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i qa = _mm256_set1_epi16(QA);
    __m256i sum = _mm256_setzero_si256();
    for (int half = 0; half < 2; half++) {
        const std::int16_t* acc = half == 0 ? us : them;
        const std::int16_t* weights = w + half * HIDDEN;
        for (int i = 0; i < HIDDEN; i += 16) {
            const __m256i x = _mm256_load_si256(reinterpret_cast<const __m256i*>(acc + i));
            const __m256i c = _mm256_min_epi16(_mm256_max_epi16(x, zero), qa);
            const __m256i wv = _mm256_load_si256(reinterpret_cast<const __m256i*>(weights + i));
            sum = _mm256_add_epi32(sum, _mm256_madd_epi16(c, _mm256_mullo_epi16(c, wv)));
        }
    }
    __m128i s = _mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4E));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xB1));
    return _mm_cvtsi128_si32(s);
}

[[gnu::target("sse4.1")]] std::int32_t dot_sse41(const std::int16_t* us, const std::int16_t* them,
                                                 const std::int16_t* w) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i qa = _mm_set1_epi16(QA);
    __m128i sum = _mm_setzero_si128();
    for (int half = 0; half < 2; half++) {
        const std::int16_t* acc = half == 0 ? us : them;
        const std::int16_t* weights = w + half * HIDDEN;
        for (int i = 0; i < HIDDEN; i += 8) {
            const __m128i x = _mm_load_si128(reinterpret_cast<const __m128i*>(acc + i));
            const __m128i c = _mm_min_epi16(_mm_max_epi16(x, zero), qa);
            const __m128i wv = _mm_load_si128(reinterpret_cast<const __m128i*>(weights + i));
            sum = _mm_add_epi32(sum, _mm_madd_epi16(c, _mm_mullo_epi16(c, wv)));
        }
    }
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1));
    return _mm_cvtsi128_si32(sum);
}

#endif

#undef KORVEL_UPDATE_BOTH_VIEWS
#undef KORVEL_UPDATE_DISPATCH

void update_both(Path path, const Accumulator& from, Accumulator& to, const EntryRows& rows, int na, int nr) {
#if defined(__x86_64__)
    if (path == Path::AVX2) return update_both_avx2(from, to, rows, na, nr);
    if (path == Path::SSE41) return update_both_sse41(from, to, rows, na, nr);
#endif
    (void)path;
    update_both_plain(from, to, rows, na, nr);
}

void update_view(Path path, const std::int16_t* src, std::int16_t* dst, const std::int16_t* const* add,
                 const std::int16_t* const* sub, int na, int nr) {
#if defined(__x86_64__)
    if (path == Path::AVX2) return update_avx2(src, dst, add, sub, na, nr);
    if (path == Path::SSE41) return update_sse41(src, dst, add, sub, na, nr);
#endif
    (void)path;
    update_plain(src, dst, add, sub, na, nr);
}

void refresh_view(Path path, std::int16_t* acc, const std::int16_t* const* rows, int n) {
#if defined(__x86_64__)
    if (path == Path::AVX2) return refresh_avx2(acc, rows, n);
    if (path == Path::SSE41) return refresh_sse41(acc, rows, n);
#endif
    (void)path;
    refresh_plain(acc, rows, n);
}

// A view's rows from its own king: feature_row as base + piece part +
// (square64 ^ mask), the mask joining the view's rank flip and the king's
// file flip, both within the square's six bits that the piece part leaves free.
struct ViewRows {
    int base;
    int mask;
};

[[gnu::always_inline]] inline ViewRows view_rows(const Network& net, const MoveChange& change, int view) {
    // A null move's change has no king squares, and needs no rows.
    if (net.layout == 0 || change.added_count + change.removed_count == 0) return {0, view == 0 ? 0 : 56};
    const KingView king = king_view(king_layout_of(net), view, SQUARE_TO_64[change.king_square[view]]);
    return {king.row_base, (view == 0 ? 0 : 56) ^ king.flip};
}

// The row of a piece code on a Square cell.
[[gnu::always_inline]] inline int change_row(ViewRows rows, int view, int piece, int square) {
    const int own = network_colour(piece & 3) == view ? 0 : 6;
    return rows.base + (own + (PIECE_TO_INDEX[piece] >> 1)) * 64 + (SQUARE_TO_64[square] ^ rows.mask);
}

// One view's sums from entry `from` to entry `to` by a move's change.
void update_one_view(const Network& net, const Accumulator& from, const MoveChange& change, int view, Accumulator& to) {
    const ViewRows rows = view_rows(net, change, view);
    const std::int16_t* add[2];
    const std::int16_t* sub[2];
    for (int a = 0; a < change.added_count; a++)
        add[a] = weights_of(net, change_row(rows, view, change.added_piece[a], change.added_square[a]));
    for (int r = 0; r < change.removed_count; r++)
        sub[r] = weights_of(net, change_row(rows, view, change.removed_piece[r], change.removed_square[r]));
    update_view(net.path, from.v[view], to.v[view], add, sub, change.added_count, change.removed_count);
}

// Both views' sums from entry `from` to entry `to` by a move's change: each
// piece's kind and square are read once for the two views' rows.
void update_entry(const Network& net, const Accumulator& from, const MoveChange& change, Accumulator& to) {
    const ViewRows white = view_rows(net, change, 0);
    const ViewRows black = view_rows(net, change, 1);
    const auto rows_of = [&](int piece, int square, const std::int16_t** view_rows_out) {
        view_rows_out[0] = weights_of(net, change_row(white, 0, piece, square));
        view_rows_out[1] = weights_of(net, change_row(black, 1, piece, square));
    };
    EntryRows rows;
    const std::int16_t* pair[2];
    for (int a = 0; a < change.added_count; a++) {
        rows_of(change.added_piece[a], change.added_square[a], pair);
        rows.add[0][a] = pair[0];
        rows.add[1][a] = pair[1];
    }
    for (int r = 0; r < change.removed_count; r++) {
        rows_of(change.removed_piece[r], change.removed_square[r], pair);
        rows.sub[0][r] = pair[0];
        rows.sub[1][r] = pair[1];
    }
    update_both(net.path, from, to, rows, change.added_count, change.removed_count);
}

// One view's sums from entry `from` to entry `to` by the delta.
void update_one_view(const Network& net, const Accumulator& from, const FeatureDelta& delta, int view,
                     Accumulator& to) {
    const std::int16_t* add[2];
    const std::int16_t* sub[2];
    for (int a = 0; a < delta.added_count; a++) add[a] = weights_of(net, delta.added[a].row[view]);
    for (int r = 0; r < delta.removed_count; r++) sub[r] = weights_of(net, delta.removed[r].row[view]);
    update_view(net.path, from.v[view], to.v[view], add, sub, delta.added_count, delta.removed_count);
}

// The rows of every piece on the board in both views.
int board_rows(const Network& net, const Board& board, const std::int16_t* (&rows)[2][32]) {
    const KingViews kings = king_views(net, board);
    int n = 0;
    for (int c = BLACK; c <= WHITE; c++) {
        for (int i = board.list_start[c]; i < board.list_end[c] && n < 32; i++) {
            const int sq = board.piece_list[i];
            const Feature f = feature_of(kings, board.squares[sq], sq);
            rows[0][n] = weights_of(net, f.row[0]);
            rows[1][n] = weights_of(net, f.row[1]);
            n++;
        }
    }
    return n;
}

}  // namespace

void accumulator_refresh(const Network& net, const Board& board, Accumulator& acc) {
    const std::int16_t* rows[2][32];
    const int n = board_rows(net, board, rows);
    for (int view = 0; view < 2; view++) {
        std::memcpy(acc.v[view], net.feature_biases, sizeof acc.v[view]);
        refresh_view(net.path, acc.v[view], rows[view], n);
    }
}

void accumulator_refresh_view(const Network& net, const Board& board, int view, Accumulator& acc) {
    // The rows of one view only: a king's move refreshes its own view alone.
    const int colour_code = 2 - view;
    const KingView king = king_view(king_layout_of(net), view, SQUARE_TO_64[king_square(board, colour_code)]);
    const std::int16_t* rows[32];
    int n = 0;
    for (int c = BLACK; c <= WHITE; c++) {
        const int colour = network_colour(c);
        for (int i = board.list_start[c]; i < board.list_end[c] && n < 32; i++) {
            const int sq = board.piece_list[i];
            const int kind = PIECE_TO_INDEX[board.squares[sq]] >> 1;
            rows[n++] = weights_of(net, feature_row(king, view, colour, kind, SQUARE_TO_64[sq]));
        }
    }
    std::memcpy(acc.v[view], net.feature_biases, sizeof acc.v[view]);
    refresh_view(net.path, acc.v[view], rows, n);
}

void accumulator_update(const Network& net, const Accumulator& from, const FeatureDelta& delta, Accumulator& to) {
    if (&from == &to) {
        // The one-pass bodies must not read what they write.
        const Accumulator copy = from;
        accumulator_update(net, copy, delta, to);
        return;
    }
    for (int view = 0; view < 2; view++) update_one_view(net, from, delta, view, to);
}

std::int32_t output_sum(const Network& net, const Accumulator& acc, int side, int bucket) {
    const int us = network_colour(side);
    const std::int16_t* w = net.output_weights[bucket];
#if defined(__x86_64__)
    if (net.path == Path::AVX2) return dot_avx2(acc.v[us], acc.v[us ^ 1], w);
    if (net.path == Path::SSE41) return dot_sse41(acc.v[us], acc.v[us ^ 1], w);
#endif
    return dot_plain(acc.v[us], acc.v[us ^ 1], w);
}

int accumulator_evaluate(const Network& net, const Accumulator& acc, int side, int piece_count) {
    const int bucket = output_bucket(piece_count);
    const int value = output_value(output_sum(net, acc, side, bucket), net.output_biases[bucket]);
    return value >= SCORE_LIMIT ? SCORE_LIMIT - 1 : value <= -SCORE_LIMIT ? -(SCORE_LIMIT - 1) : value;
}

int board_piece_count(const Board& board) {
    return board.list_end[WHITE] - board.list_start[WHITE] + board.list_end[BLACK] - board.list_start[BLACK];
}

int evaluate_board(const Network& net, const Board& board) {
    Accumulator acc;
    accumulator_refresh(net, board, acc);
    return accumulator_evaluate(net, acc, board.side, board_piece_count(board));
}

void stack_set_root(AccumulatorStack& stack, const Network& net, const Board& board, int height) {
    accumulator_refresh(net, board, stack.entries[height]);
    stack.computed[height] = REFRESH_WHITE | REFRESH_BLACK;
}

const Accumulator& stack_accumulator(AccumulatorStack& stack, const Network& net, const Board& board, int height) {
    KORVEL_INVARIANT(height >= 0 && height < STACK_SIZE);
    // Each view down to its nearest computed entry, noting whether a move on
    // the way changed the view's king bucket or flip.
    int base[2];
    bool refresh[2];
    for (int view = 0; view < 2; view++) {
        const int bit = 1 << view;
        int b = height;
        bool r = false;
        while (b >= 0 && !(stack.computed[b] & bit)) {
            r |= (stack.refresh[b] & bit) != 0;
            b--;
        }
        // No root below (a search entered without stack_set_root) counts as
        // a refresh: from the board.
        base[view] = b;
        refresh[view] = r || b < 0;
    }
    // The usual case, both views walked together from one entry.
    if (base[0] == base[1] && !refresh[0] && !refresh[1]) {
        for (int h = base[0] + 1; h <= height; h++) {
            update_entry(net, stack.entries[h - 1], stack.changes[h], stack.entries[h]);
            stack.computed[h] = REFRESH_WHITE | REFRESH_BLACK;
        }
        return stack.entries[height];
    }
    for (int view = 0; view < 2; view++) {
        const auto bit = static_cast<std::uint8_t>(1 << view);
        if (refresh[view]) {
            accumulator_refresh_view(net, board, view, stack.entries[height]);
            stack.computed[height] |= bit;
            continue;
        }
        for (int h = base[view] + 1; h <= height; h++) {
            update_one_view(net, stack.entries[h - 1], stack.changes[h], view, stack.entries[h]);
            stack.computed[h] |= bit;
        }
    }
    return stack.entries[height];
}

int stack_evaluate(AccumulatorStack& stack, const Network& net, const Board& board, int height) {
    const Accumulator& acc = stack_accumulator(stack, net, board, height);
#ifdef KORVEL_ASSERT
    Accumulator fresh;
    accumulator_refresh(net, board, fresh);
    KORVEL_INVARIANT(fresh == acc);
#endif
    return accumulator_evaluate(net, acc, board.side, board_piece_count(board));
}

}  // namespace network
