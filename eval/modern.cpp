// The modern evaluation. One template serves the search (weights summed as
// they are met) and the tuner and tools (every coefficient recorded), so the
// two cannot drift apart.
#include "eval/modern.h"

#include <array>
#include <cstring>

#include "board/board.h"

namespace {

namespace P = modern_param;

// These kinds double as array indices and as offsets from the first weight of a group, so their
// order must match the order of the weights.
constexpr int PAWN = 0, KNIGHT = 1, BISHOP = 2, ROOK = 3, QUEEN = 4, KING = 5, ALL = 6;

// King attacks count for more the more pieces join them; one attacker alone
// counts for little. In 1/MODERN_UNIT, by number of attacking pieces.
constexpr int KING_ATTACK_SCALE[8] = {0, 16, 40, 52, 58, 62, 64, 64};

// Where the weights go. The fast sink sums them; the trace sink also records
// every coefficient and the per-term breakdown. Counts are for one colour;
// the sink turns them into White minus Black.
struct FastSink {
    // Borrowed, not owned: the weights must outlive the sink.
    const Weight* w;
    int opening = 0, endgame = 0;      // whole weights
    int opening64 = 0, endgame64 = 0;  // weights times 1/MODERN_UNIT coefficients
    // Empty here, so marking the current term group costs the search nothing.
    void term(int) {}
    // Two isolated pawns of Black come in as count 2 and are added as -2 times the weight.
    [[gnu::always_inline]] void add(int colour, int index, int count) {
        const int c = colour == WHITE ? count : -count;
        opening += c * w[index].opening;
        endgame += c * w[index].endgame;
    }
    // Kept in separate sums so that whole counts need no factor of 64; evaluate joins the two at
    // the end.
    [[gnu::always_inline]] void add_scaled(int colour, int index, int count64) {
        const int c = colour == WHITE ? count64 : -count64;
        opening64 += c * w[index].opening;
        endgame64 += c * w[index].endgame;
    }
};

// The methods hide those of FastSink and are not virtual. Recording works because the templates
// take the sink by its own type; passed as a FastSink&, it would sum and record nothing.
struct TraceSink : FastSink {
    ModernTrace* trace = nullptr;
    ModernBreakdown* terms = nullptr;
    // Stays in force until the next call of term, so a block of terms must name its group before
    // its first add. Loops that mix groups name them again on each pass.
    int current = 0;
    void term(int t) { current = t; }
    void add(int colour, int index, int count) {
        FastSink::add(colour, index, count);
        // Coefficients are in 1/64, so a count of 1 is recorded as 64.
        record(colour, index, count * MODERN_UNIT);
    }
    void add_scaled(int colour, int index, int count64) {
        FastSink::add_scaled(colour, index, count64);
        record(colour, index, count64);
    }
    // The trace takes White minus Black, while the breakdown keeps the colours apart and leaves
    // Black's share unnegated. Either target may be null and is then skipped.
    void record(int colour, int index, int count64) {
        if (trace != nullptr) trace->coef[index] += colour == WHITE ? count64 : -count64;
        if (terms != nullptr) {
            terms->opening[current][colour] += static_cast<double>(count64) * w[index].opening / MODERN_UNIT;
            terms->endgame[current][colour] += static_cast<double>(count64) * w[index].endgame / MODERN_UNIT;
        }
    }
};

// Ranks run from 0 to 7 as the colour sees them: a2 (8) gives 1 for White, and a7 (48) gives 7 - 6
// = 1 for Black.
inline int relative_rank_of(int colour, int s) { return colour == WHITE ? s / 8 : 7 - s / 8; }
// There is no bounds check: the square must not be on the colour's last rank, which holds for
// pawns.
inline int forward_square(int colour, int s) { return colour == WHITE ? s + 8 : s - 8; }
inline Bits pawn_attacks_of(int colour, Bits pawns) {
    return colour == WHITE ? white_pawn_attacks(pawns) : black_pawn_attacks(pawns);
}
inline Bits relative_rank_bits(int colour, int r) { return rank_bits(colour == WHITE ? r : 7 - r); }
inline Bits push(int colour, Bits b) { return colour == WHITE ? shift_up(b) : shift_down(b); }

// Pawn-only terms for one colour; fills the colour's passed set and span.
template <typename Sink>
void pawn_colour(const ByColour<Bits>& pawns, int c, Sink& sink, ModernPawnEntry& entry) {
    // XOR with 3 turns one colour code into the other. Both pawn sets are read, but just the slots
    // of c in the entry are written, so the two calls do not disturb each other.
    const int o = c ^ 3;
    const int side = colour_slot(c);
    const Bits own = pawns[c], enemy = pawns[o];
    const Bits enemy_attacks = pawn_attacks_of(o, enemy);
    Bits passed = 0, span = 0;
    // Clearing the lowest set bit on each step visits each pawn once; an empty set skips the loop.
    for (Bits set = own; set != 0; set &= set - 1) {
        const int s = lowest_square(set);
        const int f = s & 7;
        const int r = relative_rank_of(c, s);
        const Bits ahead = RANKS_AHEAD[side][s];
        const Bits ahead_file = file_bits(f) & ahead;
        const bool isolated = (own & ADJACENT_FILES[f]) == 0;
        // Marks the rear pawn: with white pawns on e2 and e4, e2 is doubled and e4 is not.
        const bool doubled = (own & ahead_file) != 0;
        // A pawn of the other colour standing on s would attack just the squares from which own
        // pawns defend s. For a white pawn on e4 these are d3 and f3.
        const Bits supporters = pawn_attacks_of(o, bit(s)) & own;
        const Bits phalanx = own & ADJACENT_FILES[f] & rank_bits(s / 8);
        // Backward means that the neighbours have all gone ahead and an enemy pawn guards the stop
        // square. White pawns on d3 and c4 against a black pawn on e5 make d3 backward, as e5
        // attacks d4. A neighbour level with the pawn prevents it.
        const bool backward =
            !isolated && (own & ADJACENT_FILES[f] & ~ahead) == 0 && (enemy_attacks & bit(forward_square(c, s))) != 0;
        // For a white pawn on e4 this adds d5 to d8 and f5 to f8. The outpost test of the other
        // colour reads it.
        span |= ADJACENT_FILES[f] & ahead;
        sink.term(TERM_PAWNS);
        if (isolated) sink.add(c, P::PAWN_ISOLATED, 1);
        if (doubled) sink.add(c, P::PAWN_DOUBLED, 1);
        if (backward) sink.add(c, P::PAWN_BACKWARD, 1);
        if ((supporters | phalanx) != 0) sink.add(c, P::PAWN_CONNECTED + r, 1);
        // Of doubled pawns just the front one can be passed. An enemy pawn level with this one or
        // behind it does not count, since it is no longer ahead.
        if (!doubled && (enemy & (file_bits(f) | ADJACENT_FILES[f]) & ahead) == 0) {
            passed |= bit(s);
            sink.term(TERM_PASSED);
            sink.add(c, P::PASSED_RANK + r, 1);
        }
    }
    entry.passed[c] = passed;
    entry.attack_span[c] = span;
}

template <typename Sink>
void pawn_terms(const ByColour<Bits>& pawns, Sink& sink, ModernPawnEntry& entry) {
    pawn_colour(pawns, WHITE, sink, entry);
    pawn_colour(pawns, BLACK, sink, entry);
    // The copy lets evaluate take the pawn sets from the entry on a cache hit instead of walking
    // the piece list. The key and the sums are left to the caller.
    entry.pawns = pawns;
}

void pawns_from_board(const Board& board, ByColour<Bits>& pawns) {
    pawns[BLACK] = pawns[WHITE] = 0;
    for (int c = BLACK; c <= WHITE; c++) {
        // Each colour has its own run of board squares in the list, ended by 0, so 0 can never be
        // the number of a real square here.
        const std::uint8_t* run = board.piece_list + board.list_start[c];
        for (int sq; (sq = *run) != 0; run++)
            if (board.squares[sq] & PAWN_FLAGS) pawns[c] |= bit(SQUARE_TO_64[sq]);
    }
}

// The miss path, out of line so that the hit path stays small.
[[gnu::noinline]] void pawn_fill(const Board& board, const Weight* w, ModernPawnEntry& entry) {
    ByColour<Bits> pawns;
    pawns_from_board(board, pawns);
    // A fresh sink starts at zero, so the sums stored below hold the pawn terms and nothing else.
    FastSink sink{w};
    pawn_terms(pawns, sink, entry);
    entry.key = board.pawn_key;
    // Just the whole-weight sums are stored. A pawn term sent through add_scaled would be lost on
    // this path, so pawn terms must use add.
    entry.opening = sink.opening;
    entry.endgame = sink.endgame;
}

// The square sets of one position, per colour.
struct Sets {
    ByColour<std::array<Bits, 6>> of;  // by kind: pawn, knight, bishop, rook, queen, king
    ByColour<Bits> colour;
    Bits occupied;
    ByColour<int> king;
    ByColour<std::array<Bits, 7>> attacks;  // by kind of attacker, and ALL
    ByColour<Bits> twice;                   // attacked by at least two pieces
    ByColour<Bits> zone;                    // around the colour's king
    // Indexed by the colour of the king under attack, not by that of the attacker; the same goes
    // for zone_units.
    ByColour<int> zone_attackers;
    // A zone square hit by two knights counts twice, because each piece adds its own hits.
    ByColour<std::array<int, 4>> zone_units;  // attacked zone squares by attacker kind knight..queen
    // Squares that count towards the mobility of the colour's pieces.
    ByColour<Bits> mobility_area;
};

// The ALL set grows with each call. It is complete only after piece_terms has run for that colour,
// so code that reads it must come later.
inline void add_attacks(Sets& z, int c, int kind, Bits a) {
    z.attacks[c][kind] |= a;
    z.twice[c] |= z.attacks[c][ALL] & a;
    z.attacks[c][ALL] |= a;
}

// Mobility, outposts, files, and the attacks on the enemy king zone.
template <int c, typename Sink>
[[gnu::always_inline]] inline void piece_terms(const Board& board, Sets& z, const ModernPawnEntry& entry, Sink& sink) {
    // The colour is a template parameter, so colour choices are settled at compile time. The call
    // writes c's attack sets and the zone counters of the other colour.
    constexpr int o = c ^ 3;
    const Bits area = z.mobility_area[c];
    const Bits enemy_zone = z.zone[o];
    // Relative ranks 3 to 5 are White's fourth to sixth. The square must be defended by an own
    // pawn now, and no enemy pawn may be able to attack it now or after advancing.
    const Bits outpost = (relative_rank_bits(c, 3) | relative_rank_bits(c, 4) | relative_rank_bits(c, 5)) &
                         z.attacks[c][PAWN] & ~entry.attack_span[o];
    const Bits all_pawns = z.of[c][PAWN] | z.of[o][PAWN];
    // A piece counts as one attacker however many zone squares it hits. A knight hitting 2 and a
    // rook hitting 3 give 2 attackers, with 2 units for knights and 3 for rooks.
    auto king_attack = [&](int kind, Bits a) {
        const Bits hit = a & enemy_zone;
        if (hit != 0) {
            z.zone_attackers[o]++;
            z.zone_units[o][kind - KNIGHT] += count_bits(hit);
        }
    };

    for (Bits set = z.of[c][KNIGHT]; set != 0; set &= set - 1) {
        const int s = lowest_square(set);
        const Bits a = KNIGHT_REACH[s];
        add_attacks(z, c, KNIGHT, a);
        king_attack(KNIGHT, a);
        sink.term(TERM_MOBILITY);
        // The count of reachable squares picks one weight out of a row. A knight with no such
        // square still adds the entry for 0.
        sink.add(c, P::MOBILITY_KNIGHT + count_bits(a & area), 1);
        sink.term(TERM_PIECES);
        if (outpost & bit(s)) sink.add(c, P::KNIGHT_OUTPOST, 1);
        // A pawn of either colour directly in front counts.
        if (push(c, bit(s)) & all_pawns) sink.add(c, P::MINOR_BEHIND_PAWN, 1);
    }
    for (Bits set = z.of[c][BISHOP]; set != 0; set &= set - 1) {
        const int s = lowest_square(set);
        // The occupied set carries no colour, so an own piece that blocks the line is in the
        // attack set too. The defence tests in king_terms and threat_terms rely on this.
        const Bits a = bishop_attacks(s, z.occupied);
        add_attacks(z, c, BISHOP, a);
        king_attack(BISHOP, a);
        sink.term(TERM_MOBILITY);
        sink.add(c, P::MOBILITY_BISHOP + count_bits(a & area), 1);
        sink.term(TERM_PIECES);
        if (outpost & bit(s)) sink.add(c, P::BISHOP_OUTPOST, 1);
        if (push(c, bit(s)) & all_pawns) sink.add(c, P::MINOR_BEHIND_PAWN, 1);
        // Own pawns on the bishop's square colour are counted once per bishop, so two bishops on
        // that colour count them twice.
        const Bits same_colour = (bit(s) & DARK_SQUARE_BITS) ? DARK_SQUARE_BITS : ~DARK_SQUARE_BITS;
        sink.add(c, P::BISHOP_PAWNS, count_bits(z.of[c][PAWN] & same_colour));
    }
    for (Bits set = z.of[c][ROOK]; set != 0; set &= set - 1) {
        const int s = lowest_square(set);
        const Bits a = rook_attacks(s, z.occupied);
        add_attacks(z, c, ROOK, a);
        king_attack(ROOK, a);
        sink.term(TERM_MOBILITY);
        sink.add(c, P::MOBILITY_ROOK + count_bits(a & area), 1);
        sink.term(TERM_PIECES);
        const Bits file = file_bits(s & 7);
        // A file without own pawns is open if the enemy has none there either, otherwise
        // semi-open. With an own pawn on it the rook gets neither.
        if ((z.of[c][PAWN] & file) == 0)
            sink.add(c, (z.of[o][PAWN] & file) == 0 ? P::ROOK_OPEN_FILE : P::ROOK_SEMI_OPEN_FILE, 1);
        // Relative rank 6 is the seventh rank. The rook earns the term there only if the enemy
        // king is on its back rank or enemy pawns stand on the seventh.
        if (relative_rank_of(c, s) == 6 &&
            (relative_rank_of(c, z.king[o]) == 7 || (z.of[o][PAWN] & relative_rank_bits(c, 6)) != 0))
            sink.add(c, P::ROOK_SEVENTH, 1);
    }
    for (Bits set = z.of[c][QUEEN]; set != 0; set &= set - 1) {
        const int s = lowest_square(set);
        const Bits a = bishop_attacks(s, z.occupied) | rook_attacks(s, z.occupied);
        add_attacks(z, c, QUEEN, a);
        king_attack(QUEEN, a);
        sink.term(TERM_MOBILITY);
        sink.add(c, P::MOBILITY_QUEEN + count_bits(a & area), 1);
    }
    sink.term(TERM_PIECES);
    // Goes by the number of bishops, so two on squares of one colour also count as a pair.
    if (board.piece_count[c == WHITE ? INDEX_WHITE_BISHOP : INDEX_BLACK_BISHOP] >= 2) sink.add(c, P::BISHOP_PAIR, 1);
    if (const Bits defended = (z.of[c][KNIGHT] | z.of[c][BISHOP]) & z.attacks[c][PAWN]; defended != 0)
        sink.add(c, P::MINOR_DEFENDED, count_bits(defended));

    // Space: safe central squares on the own side, those behind own pawns
    // counted twice.
    constexpr Bits CENTRE_FILES = file_bits(2) | file_bits(3) | file_bits(4) | file_bits(5);
    // White's second to fourth ranks, or Black's seventh to fifth.
    const Bits own_side = relative_rank_bits(c, 1) | relative_rank_bits(c, 2) | relative_rank_bits(c, 3);
    const Bits safe = CENTRE_FILES & own_side & ~z.of[c][PAWN] & ~z.attacks[o][PAWN];
    const Bits own_pawns = z.of[c][PAWN];
    // The three squares behind each own pawn: for a white pawn on e4, e3, e2 and e1.
    const Bits behind = push(o, own_pawns) | push(o, push(o, own_pawns)) | push(o, push(o, push(o, own_pawns)));
    // With a lone white pawn on e4 and no black pawn attacks, 12 central squares less e4 leave 11
    // safe ones; e3 and e2 count again, giving 13.
    if (const int space = count_bits(safe) + count_bits(safe & behind); space != 0) sink.add(c, P::SPACE, space);

    // The king's way to the nearest pawn, for the endgame.
    if (all_pawns != 0) {
        // Searches outward ring by ring. No two squares are more than 7 king steps apart, so the
        // limit keeps the index in range and a pawn is still found.
        int d = 1;
        while (d < 7 && (DISTANCE_RINGS[z.king[c]][d] & all_pawns) == 0) d++;
        sink.add(c, P::KING_PAWN_DISTANCE, d);
    }
}

// The safety of colour d's king: attacks on its zone by the other colour,
// safe checks, and the pawns in front of it. Weights count for the attacker
// where it attacks, for the king's side where its pawns shield it.
template <int d, typename Sink>
[[gnu::always_inline]] inline void king_terms(const Sets& z, Sink& sink) {
    constexpr int a = d ^ 3;
    const int k = z.king[d];
    sink.term(TERM_KING);
    // The cap keeps the index inside the table of 8 when promotions add attackers. No attacker
    // gives 0, which skips the block below.
    const int scale = KING_ATTACK_SCALE[z.zone_attackers[d] < 7 ? z.zone_attackers[d] : 7];
    if (scale != 0) {
        // With two attackers the scale is 40; two zone squares hit by knights then give 80/64, or
        // 1.25 times the knight weight.
        for (int kind = KNIGHT; kind <= QUEEN; kind++)
            if (z.zone_units[d][kind - KNIGHT] != 0)
                sink.add_scaled(a, P::KING_ATTACK + kind - KNIGHT, scale * z.zone_units[d][kind - KNIGHT]);
        // The king's own attacks are left out on purpose of the sum: a square that just the king
        // guards still counts as weak.
        const Bits defended =
            z.attacks[d][PAWN] | z.attacks[d][KNIGHT] | z.attacks[d][BISHOP] | z.attacks[d][ROOK] | z.attacks[d][QUEEN];
        const Bits weak = z.zone[d] & z.attacks[a][ALL] & ~defended;
        if (weak != 0) sink.add_scaled(a, P::KING_WEAK_SQUARES, scale * count_bits(weak));
    }

    // Here the king's guard does count. The ALL sets of both colours are needed, so both
    // piece_terms calls must come before this.
    const Bits safe = ~z.colour[a] & ~z.attacks[d][ALL];
    // Looking out from the king as a bishop or rook finds the squares from which such a piece
    // would give check. Each kind adds at most 1, however many checking squares it has.
    const Bits bishop_lines = bishop_attacks(k, z.occupied);
    const Bits rook_lines = rook_attacks(k, z.occupied);
    if (KNIGHT_REACH[k] & z.attacks[a][KNIGHT] & safe) sink.add(a, P::KING_SAFE_CHECK + 0, 1);
    if (bishop_lines & z.attacks[a][BISHOP] & safe) sink.add(a, P::KING_SAFE_CHECK + 1, 1);
    if (rook_lines & z.attacks[a][ROOK] & safe) sink.add(a, P::KING_SAFE_CHECK + 2, 1);
    if ((bishop_lines | rook_lines) & z.attacks[a][QUEEN] & safe) sink.add(a, P::KING_SAFE_CHECK + 3, 1);

    // Shield and storm on the king's file and its neighbours (b to g for a
    // king on an edge file), by relative rank; 0 stands for no pawn.
    const int side = colour_slot(d);
    const int centre = (k & 7) < 1 ? 1 : ((k & 7) > 6 ? 6 : (k & 7));
    // The king's own rank is included, so a pawn beside the king is part of the shield or storm.
    const Bits in_front = RANKS_AHEAD[side][k] | rank_bits(k / 8);
    for (int f = centre - 1; f <= centre + 1; f++) {
        const Bits file = file_bits(f);
        const Bits own = z.of[d][PAWN] & file & in_front;
        const Bits enemy = z.of[a][PAWN] & file & in_front;
        int own_rank = 0;
        // Picks the pawn nearest the king's side of the board: the lowest square for White, the
        // highest for Black.
        if (own != 0) own_rank = relative_rank_of(d, d == WHITE ? lowest_square(own) : highest_square(own));
        // A pawn cannot stand on relative rank 0, so that entry is free to price a missing shield
        // pawn.
        sink.add(d, P::KING_SHIELD + own_rank, 1);
        if (enemy != 0) {
            const int nearest = d == WHITE ? lowest_square(enemy) : highest_square(enemy);
            const int enemy_rank = relative_rank_of(d, nearest);
            // Own pawn on f3 (rank 2) and enemy pawn on f4 (rank 3) give 2 == 3 - 1, a blocked
            // storm.
            const bool blocked = own_rank != 0 && own_rank == enemy_rank - 1;
            sink.add(d, (blocked ? P::KING_STORM_BLOCKED : P::KING_STORM) + enemy_rank, 1);
        }
        // Tests the whole file, so a pawn behind the king also keeps it from being open.
        if (((z.of[d][PAWN] | z.of[a][PAWN]) & file) == 0) sink.add(d, P::KING_OPEN_FILE, 1);
    }
}

// Pieces of colour d under attack by colour a.
template <int a, typename Sink>
[[gnu::always_inline]] inline void threat_terms(const Sets& z, Sink& sink) {
    constexpr int d = a ^ 3;
    sink.term(TERM_THREATS);
    // Most sets here are empty: each count is taken only behind a test.
    const Bits pawn_defended = z.attacks[d][PAWN];
    // The king is taken out, since attacks on it are scored in king_terms.
    const Bits targets = z.colour[d] & ~z.of[d][KING];
    const Bits pieces = targets & ~z.of[d][PAWN];
    if (const Bits hit = z.attacks[a][PAWN] & pieces; hit != 0) {
        for (int kind = KNIGHT; kind <= QUEEN; kind++)
            if (const Bits h = hit & z.of[d][kind]; h != 0)
                sink.add(a, P::THREAT_BY_PAWN + kind - KNIGHT, count_bits(h));
    }
    const Bits heavy = z.of[d][ROOK] | z.of[d][QUEEN];
    // A pawn's defence shields pawns and minor pieces from this term, but not rooks and queens,
    // which are worth more than the attacker.
    if (const Bits hit = (z.attacks[a][KNIGHT] | z.attacks[a][BISHOP]) & ((targets & ~pawn_defended) | heavy);
        hit != 0) {
        // This row of weights starts at the pawn, while the THREAT_BY_PAWN row starts at the
        // knight, hence the different offsets.
        for (int kind = PAWN; kind <= QUEEN; kind++)
            if (const Bits h = hit & z.of[d][kind]; h != 0) sink.add(a, P::THREAT_BY_MINOR + kind, count_bits(h));
    }
    if (const Bits hit = z.attacks[a][ROOK] & ((targets & ~pawn_defended) | z.of[d][QUEEN]); hit != 0) {
        for (int kind = PAWN; kind <= QUEEN; kind++)
            if (const Bits h = hit & z.of[d][kind]; h != 0) sink.add(a, P::THREAT_BY_ROOK + kind, count_bits(h));
    }
    const Bits undefended = targets & ~z.attacks[d][ALL];
    if (const Bits h = undefended & z.attacks[a][KING]; h != 0) sink.add(a, P::THREAT_BY_KING, count_bits(h));
    // An undefended piece attacked by the king is counted here as well as in the term above.
    if (const Bits h = undefended & z.attacks[a][ALL]; h != 0) sink.add(a, P::HANGING, count_bits(h));

    // Pawn pushes to safe squares that would attack a piece.
    const Bits pushes = push(a, z.of[a][PAWN]) & ~z.occupied;
    // A push is safe if no enemy pawn attacks its square and the square is either guarded by an
    // own piece or not attacked at all.
    const Bits safe_pushes = pushes & ~z.attacks[d][PAWN] & (z.attacks[a][ALL] | ~z.attacks[d][ALL]);
    // Pieces that a pawn already attacks were counted above and are left out. A piece that two
    // pushes would hit counts once, as this is a set.
    if (const Bits h = pawn_attacks_of(a, safe_pushes) & pieces & ~z.attacks[a][PAWN]; h != 0)
        sink.add(a, P::THREAT_PAWN_PUSH, count_bits(h));
}

// Passed pawns beyond the pawn-only part: blocked, free path, safe stop
// square, king distances, and the pawn the lone king cannot catch.
template <int c, typename Sink>
[[gnu::always_inline]] inline void passed_terms(const Board& board, const Sets& z, const ModernPawnEntry& entry,
                                                Sink& sink) {
    constexpr int o = c ^ 3;
    const int side = colour_slot(c);
    sink.term(TERM_PASSED);
    const bool enemy_pawns_only = (z.of[o][KNIGHT] | z.of[o][BISHOP] | z.of[o][ROOK] | z.of[o][QUEEN]) == 0;
    for (Bits set = entry.passed[c]; set != 0; set &= set - 1) {
        const int s = lowest_square(set);
        const int r = relative_rank_of(c, s);
        const int stop = forward_square(c, s);
        const Bits path = file_bits(s & 7) & RANKS_AHEAD[side][s];
        // The first case that holds is the one scored. A fully free path therefore does not also
        // earn the safe-stop term.
        if (z.occupied & bit(stop))
            sink.add(c, P::PASSED_BLOCKED + r, 1);
        else if ((path & (z.occupied | z.attacks[o][ALL])) == 0)
            sink.add(c, P::PASSED_FREE_PATH + r, 1);
        else if ((z.attacks[o][ALL] & bit(stop)) == 0)
            sink.add(c, P::PASSED_SAFE_STOP + r, 1);
        const Bits file_behind = file_bits(s & 7) & ~path & ~bit(s);
        if ((z.attacks[c][ROOK] & bit(s)) != 0 && (z.of[c][ROOK] & file_behind) != 0)
            sink.add(c, P::ROOK_BEHIND_PASSER, 1);
        // Both distances are measured to the square in front of the pawn, not to the pawn.
        sink.add(c, P::PASSED_OWN_KING + r, square_distance(z.king[c], stop));
        sink.add(c, P::PASSED_ENEMY_KING + r, square_distance(z.king[o], stop));
        if (enemy_pawns_only && (path & z.occupied) == 0) {
            const int promotion = (s & 7) + (c == WHITE ? 56 : 0);
            // The side to move gains a step. A white pawn on e5 needs 7 - 4 = 3 moves; a black
            // king 4 steps from e8 catches it if Black is to move (3) but not otherwise (4).
            const int king_steps = square_distance(z.king[o], promotion) - (board.side == o ? 1 : 0);
            if (king_steps > 7 - r) sink.add(c, P::PASSED_UNSTOPPABLE, 1);
        }
    }
}

// The half-board piece-square index of each square, by side (0 white,
// 1 black): files mirrored onto a-d, ranks from the colour's own side.
constexpr std::array<std::array<std::uint8_t, 64>, 2> PSQT_INDEX = [] {
    std::array<std::array<std::uint8_t, 64>, 2> t{};
    for (int side = 0; side < 2; side++)
        for (int s = 0; s < 64; s++) {
            // XOR with 56 flips the rank and keeps the file. Thus g1 for White and g8 for Black
            // both become 6, which folds to index 1, the same as b1.
            const int rel = side == 0 ? s : s ^ 56;
            const int f = rel & 7;
            t[side][s] = static_cast<std::uint8_t>((rel >> 3) * 4 + (f < 4 ? f : 7 - f));
        }
    return t;
}();

template <int c, typename Sink>
[[gnu::always_inline]] inline void material_psqt(const Board& board, const Sets& z, Sink& sink) {
    // The piece indices of the two colours alternate, so a step of 2 moves to the next kind of the
    // same colour.
    constexpr int first_index = c == WHITE ? INDEX_WHITE_PAWN : INDEX_BLACK_PAWN;
    const auto& squares = PSQT_INDEX[colour_slot(c)];
    sink.term(TERM_MATERIAL);
    for (int kind = PAWN; kind <= QUEEN; kind++) {
        const int n = board.piece_count[first_index + 2 * kind];
        if (n != 0) sink.add(c, P::MATERIAL + kind, n);
    }
    const int pawns = board.piece_count[first_index];
    // A product of counts: 2 knights with 8 pawns give a coefficient of 16. The value stays linear
    // in the weights, which the trace depends on.
    sink.add(c, P::IMBALANCE_KNIGHT_PAWNS, board.piece_count[first_index + 2 * KNIGHT] * pawns);
    sink.add(c, P::IMBALANCE_ROOK_PAWNS, board.piece_count[first_index + 2 * ROOK] * pawns);
    sink.term(TERM_PSQT);
    for (int kind = PAWN; kind <= KING; kind++)
        for (Bits set = z.of[c][kind]; set != 0; set &= set - 1)
            sink.add(c, P::PSQT_PAWN + 32 * kind + squares[lowest_square(set)], 1);
}

constexpr int PIECE_UNITS[6] = {0, 3, 3, 5, 9, 0};

int non_pawn_units(const Sets& z, int c) {
    int units = 0;
    for (int kind = KNIGHT; kind <= QUEEN; kind++) units += PIECE_UNITS[kind] * count_bits(z.of[c][kind]);
    return units;
}

// The endgame scale: positions where the side ahead can rarely win.
int endgame_scale(const Sets& z, int strong) {
    const int weak = strong ^ 3;
    // Halves the scale when each side has one bishop, on opposite square colours, and no other
    // piece but pawns. This is tested first, so it also wins over the rule for a side without
    // pawns.
    const bool only_bishops = (z.of[WHITE][KNIGHT] | z.of[WHITE][ROOK] | z.of[WHITE][QUEEN] | z.of[BLACK][KNIGHT] |
                               z.of[BLACK][ROOK] | z.of[BLACK][QUEEN]) == 0;
    if (only_bishops && count_bits(z.of[WHITE][BISHOP]) == 1 && count_bits(z.of[BLACK][BISHOP]) == 1 &&
        ((z.of[WHITE][BISHOP] & DARK_SQUARE_BITS) != 0) != ((z.of[BLACK][BISHOP] & DARK_SQUARE_BITS) != 0))
        return MODERN_SCALE_MAX / 2;
    // Without pawns a lead of at most 3 units is rarely enough. Rook against knight (5 - 3) gives
    // a quarter, a lone minor piece gives 0, and rook against bare king (5 - 0) keeps the full
    // scale.
    if (z.of[strong][PAWN] == 0) {
        const int units = non_pawn_units(z, strong);
        if (units - non_pawn_units(z, weak) <= 3) return units <= 3 ? 0 : MODERN_SCALE_MAX / 4;
    }
    return MODERN_SCALE_MAX;
}

// The starting pieces make 8 + 8 + 8 = 24 units, which is phase 0; no pieces give 256. Adding FULL
// / 2 rounds to nearest, so one knight gives 256 - 11 = 245. Extra promoted pieces are capped.
int game_phase(const Board& board) {
    const int units = board.piece_count[INDEX_WHITE_KNIGHT] + board.piece_count[INDEX_BLACK_KNIGHT] +
                      board.piece_count[INDEX_WHITE_BISHOP] + board.piece_count[INDEX_BLACK_BISHOP] +
                      2 * (board.piece_count[INDEX_WHITE_ROOK] + board.piece_count[INDEX_BLACK_ROOK]) +
                      4 * (board.piece_count[INDEX_WHITE_QUEEN] + board.piece_count[INDEX_BLACK_QUEEN]);
    constexpr int FULL = 24;
    const int present = units < FULL ? units : FULL;
    return MODERN_PHASE_MAX - (present * MODERN_PHASE_MAX + FULL / 2) / FULL;
}

// Divides once at the end, in 64 bits, so nothing is rounded on the way. Sums of 6400 and 12800 at
// phase 128 and scale 64 give 150. Truncation toward zero keeps mirrored positions exact
// opposites.
int blend(std::int64_t opening64, std::int64_t endgame64, int phase, int scale) {
    constexpr std::int64_t DIVISOR = std::int64_t{MODERN_PHASE_MAX} * MODERN_UNIT * MODERN_SCALE_MAX;
    const std::int64_t mixed = (opening64 * (MODERN_PHASE_MAX - phase) + endgame64 * phase) * scale;
    std::int64_t value = mixed / DIVISOR;
    if (value > MODERN_SCORE_LIMIT) value = MODERN_SCORE_LIMIT;
    if (value < -MODERN_SCORE_LIMIT) value = -MODERN_SCORE_LIMIT;
    return static_cast<int>(value);
}

template <typename Sink>
[[gnu::always_inline]] inline int evaluate(const Board& board, ModernPawnEntry& entry, Sink& sink, int& phase_out,
                                           int& scale_out) {
    // Left uninitialised for speed of setup: the loop below clears what is built up by |= or ++,
    // and the other fields are assigned before they are read. A new accumulating field must be
    // cleared there too.
    Sets z;
    for (int c = BLACK; c <= WHITE; c++) {
        z.of[c][BISHOP] = z.of[c][ROOK] = z.of[c][QUEEN] = 0;
        for (Bits& a : z.attacks[c]) a = 0;
        z.twice[c] = 0;
        z.zone_attackers[c] = 0;
        for (int& u : z.zone_units[c]) u = 0;
    }
    for (int c = BLACK; c <= WHITE; c++) {
        // The entry must belong to this very position, since the pawns are not read from the board
        // again.
        z.of[c][PAWN] = entry.pawns[c];
        z.of[c][KNIGHT] = board.knight_squares[c];
        for (Bits set = board.slider_squares[c]; set != 0; set &= set - 1) {
            const int s = lowest_square(set);
            const int code = board.squares[SQUARE_FROM_64[s]];
            // A queen carries both slider flags, so both must be tested before settling on a rook.
            const int kind = (code & ROOK_FLAG) ? ((code & BISHOP_FLAG) ? QUEEN : ROOK) : BISHOP;
            z.of[c][kind] |= bit(s);
        }
        z.king[c] = SQUARE_TO_64[king_square(board, c)];
        z.of[c][KING] = bit(z.king[c]);
        z.colour[c] = z.of[c][PAWN] | z.of[c][KNIGHT] | board.slider_squares[c] | z.of[c][KING];
    }
    z.occupied = z.colour[WHITE] | z.colour[BLACK];

    // Material and piece-square values.
    material_psqt<WHITE>(board, z, sink);
    material_psqt<BLACK>(board, z, sink);

    // Pawn and king attacks first: the pieces' mobility areas need them.
    for (int c = BLACK; c <= WHITE; c++) {
        const int o = c ^ 3;
        add_attacks(z, c, PAWN, pawn_attacks_of(c, z.of[c][PAWN]));
        add_attacks(z, c, KING, KING_REACH[z.king[c]]);
        const Bits around = KING_REACH[z.king[c]] | z.of[c][KING];
        // For a king on g1 the zone is f1 to h1, f2 to h2 and, through the push, f3 to h3.
        z.zone[c] = around | push(c, around);
        // Moving the occupied set one step back finds own pawns with any piece directly in front.
        // These, pawns on their second and third ranks and the king's square do not count for
        // mobility.
        const Bits blocked = z.of[c][PAWN] & push(o, z.occupied);
        const Bits low = relative_rank_bits(c, 1) | relative_rank_bits(c, 2);
        z.mobility_area[c] = ~((z.of[c][PAWN] & (blocked | low)) | z.of[c][KING]);
    }
    // A loop of its own, because it needs the pawn attacks of both colours from the loop above.
    for (int c = BLACK; c <= WHITE; c++) z.mobility_area[c] &= ~z.attacks[c ^ 3][PAWN];

    // Both colours must finish here before the king, threat and passed-pawn terms, which read the
    // full attack sets and zone counters of either side.
    piece_terms<WHITE>(board, z, entry, sink);
    piece_terms<BLACK>(board, z, entry, sink);
    king_terms<WHITE>(z, sink);
    king_terms<BLACK>(z, sink);
    threat_terms<WHITE>(z, sink);
    threat_terms<BLACK>(z, sink);
    if (entry.passed[WHITE] | entry.passed[BLACK]) {
        passed_terms<WHITE>(board, z, entry, sink);
        passed_terms<BLACK>(board, z, entry, sink);
    }
    sink.term(TERM_TEMPO);
    sink.add(board.side, P::TEMPO, 1);

    // Brings the whole-weight sums to 1/64 units, widened first so that the product cannot
    // overflow an int.
    const std::int64_t opening64 = std::int64_t{sink.opening} * MODERN_UNIT + sink.opening64;
    const std::int64_t endgame64 = std::int64_t{sink.endgame} * MODERN_UNIT + sink.endgame64;
    const int phase = game_phase(board);
    // The side ahead by the endgame sum, or by the opening sum on a tie (when
    // both are 0 so is the value, whatever the scale).
    const bool white_ahead = endgame64 != 0 ? endgame64 > 0 : opening64 > 0;
    // The scale depends on who is ahead, so it must wait until both sums are complete.
    const int scale = endgame_scale(z, white_ahead ? WHITE : BLACK);
    phase_out = phase;
    scale_out = scale;
    const int white = blend(opening64, endgame64, phase, scale);
    return board.side == WHITE ? white : -white;
}

// Bypasses the cache so that the pawn terms pass through the caller's sink and are recorded. The
// sums in the local entry stay 0 and are not read.
template <typename Sink>
int evaluate_traced(const Board& board, Sink& sink, int& phase, int& scale) {
    ByColour<Bits> pawns;
    pawns_from_board(board, pawns);
    ModernPawnEntry entry{};
    pawn_terms(pawns, sink, entry);
    return evaluate(board, entry, sink, phase, scale);
}

}  // namespace

void modern_cache_clear(ModernEvalCache& cache) { std::memset(cache.pawns, 0, sizeof cache.pawns); }

// Two versions on x86-64, chosen once by the processor: with its population
// count instruction (counts are a large part of the work) and without.
// Sanitizer builds keep one: their checks must be set up before anything
// runs, and the choice runs at load time.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KORVEL_ONE_VERSION 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(KORVEL_SANITIZED)
#define KORVEL_ONE_VERSION 1
#endif
#if defined(__x86_64__) && !defined(KORVEL_ONE_VERSION)
// The always-inline helpers are compiled into each version, so their bit counts use the
// instruction too. pawn_fill is kept out of line and does not take part.
#define POPCOUNT_VERSIONS [[gnu::target_clones("popcnt", "default")]]
#else
#define POPCOUNT_VERSIONS
#endif

POPCOUNT_VERSIONS int evaluate_modern_with(const Board& board, ModernEvalCache& cache, const ModernParams& params) {
    // The mask works because the size is a power of two. Keys that share a slot replace each
    // other. The key does not cover the weights, so a cache must be cleared before it is used with
    // other ones.
    ModernPawnEntry& entry = cache.pawns[board.pawn_key & (MODERN_PAWN_CACHE_SIZE - 1)];
    if (entry.key != board.pawn_key) [[unlikely]]
        pawn_fill(board, params.w, entry);
    FastSink sink{params.w};
    // Starts from the stored pawn sums, which is why evaluate must not add the pawn-only terms
    // itself.
    sink.opening = entry.opening;
    sink.endgame = entry.endgame;
    int phase, scale;
    return evaluate(board, entry, sink, phase, scale);
}

int evaluate_modern(const Board& board, ModernEvalCache& cache) {
    return evaluate_modern_with(board, cache, MODERN_WEIGHTS);
}

int modern_trace(const Board& board, const ModernParams& params, ModernTrace& trace) {
    // Needed because record adds to the coefficients rather than setting them.
    std::memset(&trace, 0, sizeof trace);
    TraceSink sink;
    sink.w = params.w;
    sink.trace = &trace;
    const int value = evaluate_traced(board, sink, trace.phase, trace.scale);
    trace.side = board.side;
    return value;
}

// With the weights the trace was made with, this gives the same value as modern_trace: the sums
// are exact integers and go through the same blend. With other weights the stored scale is kept.
int modern_value_from_trace(const ModernTrace& trace, const ModernParams& params) {
    std::int64_t opening64 = 0, endgame64 = 0;
    for (int i = 0; i < MODERN_PARAM_COUNT; i++) {
        opening64 += std::int64_t{trace.coef[i]} * params.w[i].opening;
        endgame64 += std::int64_t{trace.coef[i]} * params.w[i].endgame;
    }
    const int white = blend(opening64, endgame64, trace.phase, trace.scale);
    return trace.side == WHITE ? white : -white;
}

int modern_breakdown(const Board& board, ModernBreakdown& terms) {
    std::memset(&terms, 0, sizeof terms);
    TraceSink sink;
    // Uses the built-in weights. The trace pointer stays null, so just the per-term shares are
    // recorded.
    sink.w = MODERN_WEIGHTS.w;
    sink.terms = &terms;
    terms.value = evaluate_traced(board, sink, terms.phase, terms.scale);
    return terms.value;
}
