// The modern evaluation: material and piece-square values of its own,
// pawn structure, passed pawns, mobility, king safety, threats and piece
// terms, tapered by game phase. From the side to move's point of view, on
// the classic evaluation's centipawn scale.
//
// Its value is a tapered linear function of the weights in one
// ModernParams record; modern_trace gives the feature vector (the
// coefficient of every weight) of a position, and the tuner fits the
// weights to game results through it.
#pragma once

#include <array>
#include <cstdint>

#include "attack/square_sets.h"
#include "board/types.h"
#include "eval/modern_params.h"

struct Board;

// The one conversion from a colour code (WHITE, BLACK) to the index of a
// per-colour array of the modern evaluation: white 0, black 1, as the
// square-set tables by side (RANKS_AHEAD) have it.
constexpr int colour_slot(int colour) { return colour == WHITE ? 0 : 1; }

// White's squares ahead of a2 lie up the board, Black's down: the slot
// agrees with the tables by side.
static_assert((RANKS_AHEAD[colour_slot(WHITE)][8] & bit(16)) != 0 &&
              (RANKS_AHEAD[colour_slot(BLACK)][8] & bit(0)) != 0);

// A value per colour, read and written by colour code, never by index.
template <typename T>
struct ByColour {
    T slot[2];
    constexpr T& operator[](int colour) { return slot[colour_slot(colour)]; }
    constexpr const T& operator[](int colour) const { return slot[colour_slot(colour)]; }
};

// The pawn-structure cache, keyed by the board's pawn key. An all-zero entry
// is the valid entry of the position without pawns (pawn key 0).
struct alignas(64) ModernPawnEntry {  // one cache line
    std::uint64_t key;
    ByColour<Bits> passed;       // passed pawns
    ByColour<Bits> attack_span;  // squares the colour's pawns attack now or after advancing
    ByColour<Bits> pawns;
    std::int32_t opening;  // pawn-only terms, White minus Black
    std::int32_t endgame;
};

inline constexpr int MODERN_PAWN_CACHE_SIZE = 16384;  // entries, a power of two

// The per-thread record of the evaluation's caches: whoever runs a search
// owns one (about 1 MiB; allocate it, do not put it on the stack). A
// value-initialised record is empty.
struct ModernEvalCache {
    ModernPawnEntry pawns[MODERN_PAWN_CACHE_SIZE];
};

void modern_cache_clear(ModernEvalCache& cache);

inline constexpr int MODERN_SCORE_LIMIT = 20000;  // |value| stays below this, far from the mate range

int evaluate_modern(const Board& board, ModernEvalCache& cache);
// The same evaluation with other weights (the tuner, tests).
int evaluate_modern_with(const Board& board, ModernEvalCache& cache, const ModernParams& params);

// The value is computed in 1/64 units of each weight, so that the count-scaled
// king-attack terms stay exact: value_white =
//   (opening64 * (256 - phase) + endgame64 * phase) * scale / (256 * 64 * 64)
// truncated toward zero, then clamped, then negated for Black to move.
inline constexpr int MODERN_PHASE_MAX = 256;
inline constexpr int MODERN_UNIT = 64;       // coefficient units per weight
inline constexpr int MODERN_SCALE_MAX = 64;  // scale of a normal position; less in drawish endgames

// The feature vector of a position: coefficients (White minus Black, in
// 1/MODERN_UNIT) of every weight, the phase and the endgame scale.
struct ModernTrace {
    int coef[MODERN_PARAM_COUNT];
    int phase;
    int scale;
    int side;  // colour code of the side to move
};

// Fills the trace and returns the value, which equals evaluate_modern_with's.
// The endgame scale depends on which side the endgame sum favours, so it is
// taken as found with these weights and held fixed in the trace.
int modern_trace(const Board& board, const ModernParams& params, ModernTrace& trace);
// The value of a feature vector under a set of weights: the same formula.
int modern_value_from_trace(const ModernTrace& trace, const ModernParams& params);

// Term groups of the breakdown that `korvel-tool eval --modern` prints.
enum ModernTerm : int {
    TERM_MATERIAL,
    TERM_PSQT,
    TERM_PAWNS,
    TERM_PASSED,
    TERM_MOBILITY,
    TERM_KING,
    TERM_THREATS,
    TERM_PIECES,
    TERM_TEMPO,
    TERM_COUNT
};
inline constexpr const char* MODERN_TERM_NAMES[TERM_COUNT] = {
    "material",    "piece-square", "pawn structure", "passed pawns", "mobility",
    "king safety", "threats",      "pieces",         "tempo",
};

// Per term and colour, in centipawns (already divided by MODERN_UNIT, so
// rounding may make the sums differ from the totals).
struct ModernBreakdown {
    ByColour<double> opening[TERM_COUNT];
    ByColour<double> endgame[TERM_COUNT];
    int phase;
    int scale;
    int value;
};

int modern_breakdown(const Board& board, ModernBreakdown& terms);
