// Pawn-structure table: doubled, isolated, backward, passed and candidate
// pawns and centre levers, computed from the pawns alone and cached by pawn key.
#include "eval/pawn.h"

#include "base/invariant.h"
#include "board/board.h"

namespace {

constexpr int PAWN_SLOT_MASK = PAWN_TABLE_SIZE - 1;

// Relative ranks; NO_PAWN_MIN / NO_PAWN_MAX stand in for a file without pawns.
constexpr int LAST_RANK = 7;
constexpr int NO_PAWN_MIN = 7;
constexpr int NO_PAWN_MAX = 0;

// a + (b - a) (r - 1)^2 / 25 on the relative ranks between the first and the
// last, rounded to the nearest integer; 0 on those two.
constexpr std::array<int, 8> rank_bonus(int a, int b) {
    std::array<int, 8> table{};
    for (int r = 1; r < LAST_RANK; r++) table[r] = (50 * a + 2 * (r - 1) * (r - 1) * (b - a) + 25) / 50;
    return table;
}

constexpr int BACKWARD_OPENING = -8;
constexpr int BACKWARD_OPENING_UNOPPOSED = -16;
constexpr int BACKWARD_ENDGAME = -10;
constexpr int DOUBLED_OPENING = -10;
constexpr int DOUBLED_ENDGAME = -20;
constexpr int ISOLATED_OPENING = -10;
constexpr int ISOLATED_OPENING_UNOPPOSED = -20;
constexpr int ISOLATED_ENDGAME = -20;
constexpr int LEVER_OPENING = 10;

}  // namespace

constexpr std::array<int, 8> RANK_BONUS_SMALL = rank_bonus(5, 25);
constexpr std::array<int, 8> RANK_BONUS_MEDIUM = rank_bonus(10, 50);
constexpr std::array<int, 8> RANK_BONUS_LARGE = rank_bonus(20, 100);

namespace {

// Files -1 and 8 are always empty, so neighbours need no bounds test.
constexpr int FILE_SLOTS = 10;

struct PawnFiles {
    int min_rank[3][FILE_SLOTS];  // by colour, file + 1
    int max_rank[3][FILE_SLOTS];
};

struct Lever {
    int own_square;
    int enemy_square;
};

// Own pawn attacking an enemy centre pawn, seen from each side.
constexpr Lever WHITE_LEVERS[] = {
    {square_at(2, 2), square_at(3, 3)},  // c3 against d4
    {square_at(2, 3), square_at(3, 4)},  // c4 against d5
    {square_at(5, 2), square_at(4, 3)},  // f3 against e4
    {square_at(5, 3), square_at(4, 4)},  // f4 against e5
};
constexpr Lever BLACK_LEVERS[] = {
    {square_at(2, 5), square_at(3, 4)},  // c6 against d5
    {square_at(2, 4), square_at(3, 3)},  // c5 against d4
    {square_at(5, 5), square_at(4, 4)},  // f6 against e5
    {square_at(5, 4), square_at(4, 3)},  // f5 against e4
};

int relative_rank(int colour, int sq) { return colour == WHITE ? rank_of(sq) : LAST_RANK - rank_of(sq); }

// The pawns are visited through their square sets rather than the piece runs,
// which hold the other pieces too; every term here is a sum or an extreme,
// so the order of the visit does not matter.
void fill_files(const PawnSquares& pawns, PawnFiles& files) {
    for (int c = BLACK; c <= WHITE; c++) {
        for (int f = 0; f < FILE_SLOTS; f++) {
            files.min_rank[c][f] = NO_PAWN_MIN;
            files.max_rank[c][f] = NO_PAWN_MAX;
        }
        for (std::uint64_t set = pawns[c]; set != 0; set &= set - 1) {
            const int sq = SQUARE_FROM_64[__builtin_ctzll(set)];
            const int f = file_of(sq) + 1;
            const int r = relative_rank(c, sq);
            if (r < files.min_rank[c][f]) files.min_rank[c][f] = r;
            if (r > files.max_rank[c][f]) files.max_rank[c][f] = r;
        }
    }
}

// For an unopposed front pawn that is not passed: whether it can be helped
// through, i.e. it has at least as many direct defenders as attackers, and
// the neighbouring files hold at least as many own pawns that can come up
// as enemy pawns ahead of it (at most two of each per file).
bool is_candidate(const Board& board, const PawnFiles& files, int c, int sq, int fs, int r) {
    const int o = c ^ 3;
    const int own = PAWN_OF_COLOUR[c];
    const int enemy = PAWN_OF_COLOUR[o];
    const int forward = c == WHITE ? 16 : -16;
    const int behind = -forward;
    const int d = (board.squares[sq + behind - 1] == own) + (board.squares[sq + behind + 1] == own) -
                  (board.squares[sq + forward - 1] == enemy) - (board.squares[sq + forward + 1] == enemy);
    if (d < 0) return false;
    int s = 0;
    for (int g = fs - 1; g <= fs + 1; g += 2) {
        const int own_min = files.min_rank[c][g];
        const int own_max = files.max_rank[c][g];
        if (own_min <= r) {
            s++;
            if (own_max != own_min && own_max <= r) s++;
        }
    }
    for (int g = fs - 1; g <= fs + 1; g += 2) {
        const int far = LAST_RANK - files.min_rank[o][g];
        const int near = LAST_RANK - files.max_rank[o][g];
        if (far > r) {
            s--;
            if (near != far && near > r) s--;
        }
    }
    return s >= 0;
}

void score_colour(const Board& board, const PawnSquares& pawns, const PawnFiles& files, int c, int& opening,
                  int& endgame) {
    const int o = c ^ 3;
    for (std::uint64_t set = pawns[c]; set != 0; set &= set - 1) {
        const int sq = SQUARE_FROM_64[__builtin_ctzll(set)];
        const int fs = file_of(sq) + 1;
        const int r = relative_rank(c, sq);
        const int* own_min = files.min_rank[c];
        const int far_here = LAST_RANK - files.min_rank[o][fs];

        const bool doubled = r != own_min[fs];
        const bool isolated = own_min[fs - 1] == NO_PAWN_MIN && own_min[fs + 1] == NO_PAWN_MIN;
        const bool backward = !isolated && own_min[fs - 1] > r && own_min[fs + 1] > r;
        const bool unopposed = r > far_here;
        const bool front = r == files.max_rank[c][fs];
        bool passed = false;
        bool candidate = false;
        if (unopposed && front) {
            passed = r >= LAST_RANK - files.min_rank[o][fs - 1] && r >= LAST_RANK - files.min_rank[o][fs + 1];
            if (!passed) candidate = is_candidate(board, files, c, sq, fs, r);
        }

        if (backward) {
            opening += unopposed ? BACKWARD_OPENING_UNOPPOSED : BACKWARD_OPENING;
            endgame += BACKWARD_ENDGAME;
        }
        if (candidate) {
            opening += RANK_BONUS_SMALL[r];
            endgame += RANK_BONUS_MEDIUM[r];
        }
        if (doubled) {
            opening += DOUBLED_OPENING;
            endgame += DOUBLED_ENDGAME;
        }
        if (isolated) {
            opening += unopposed ? ISOLATED_OPENING_UNOPPOSED : ISOLATED_OPENING;
            endgame += ISOLATED_ENDGAME;
        }
        if (passed) {
            opening += RANK_BONUS_MEDIUM[r];
            endgame += RANK_BONUS_LARGE[r];
        }
    }
}

int lever_bonus(const Board& board, const Lever (&levers)[4], int own, int enemy) {
    int bonus = 0;
    for (const Lever& l : levers)
        if (board.squares[l.own_square] == own && board.squares[l.enemy_square] == enemy) bonus += LEVER_OPENING;
    return bonus;
}

}  // namespace

void pawn_squares_compute(const Board& board, PawnSquares& squares) {
    squares = {};
    for (int c = BLACK; c <= WHITE; c++) {
        const std::uint8_t* run = board.piece_list + board.list_start[c];
        for (int sq; (sq = *run) != 0; run++)
            if (board.squares[sq] & PAWN_FLAGS) squares[c] |= std::uint64_t{1} << SQUARE_TO_64[sq];
    }
}

namespace {

void pawn_compute_from(const Board& board, const PawnSquares& pawns, int& opening, int& endgame) {
    PawnFiles files;
    fill_files(pawns, files);
    int white_opening = 0, white_endgame = 0, black_opening = 0, black_endgame = 0;
    score_colour(board, pawns, files, WHITE, white_opening, white_endgame);
    score_colour(board, pawns, files, BLACK, black_opening, black_endgame);
    white_opening += lever_bonus(board, WHITE_LEVERS, WHITE_PAWN, BLACK_PAWN);
    black_opening += lever_bonus(board, BLACK_LEVERS, BLACK_PAWN, WHITE_PAWN);
    opening = white_opening - black_opening;
    endgame = white_endgame - black_endgame;
}

}  // namespace

void pawn_compute(const Board& board, int& opening, int& endgame) {
    PawnSquares pawns;
    pawn_squares_compute(board, pawns);
    pawn_compute_from(board, pawns, opening, endgame);
}

namespace {

// The miss path, kept out of line so that the hit path stays small enough to
// be inlined into the evaluation.
[[gnu::noinline]] void pawn_fill_slot(const Board& board, PawnEntry& slot, PawnSquares& pawns) {
    pawn_squares_compute(board, pawns);
    int o = 0, e = 0;
    pawn_compute_from(board, pawns, o, e);
    slot.key_low = static_cast<std::uint32_t>(board.pawn_key);
    slot.key_high = static_cast<std::uint32_t>(board.pawn_key >> 32);
    slot.opening = static_cast<std::int16_t>(o);
    slot.endgame = static_cast<std::int16_t>(e);
}

}  // namespace

const PawnSquares& pawn_probe_squares(PawnTable& table, const Board& board, int& opening, int& endgame) {
    const auto key_low = static_cast<std::uint32_t>(board.pawn_key);
    const auto key_high = static_cast<std::uint32_t>(board.pawn_key >> 32);
    const int index = static_cast<int>(key_low & PAWN_SLOT_MASK);
    KORVEL_INVARIANT(index >= 0 && index < PAWN_TABLE_SIZE);
    PawnEntry& slot = table.entries[index];
    if (slot.key_low != key_low || slot.key_high != key_high) [[unlikely]]
        pawn_fill_slot(board, slot, table.squares[index]);
    opening = slot.opening;
    endgame = slot.endgame;
    return table.squares[index];
}
