// The weights of the modern evaluation: one record of (opening, endgame)
// pairs, laid out as named groups in one flat array so that the tuner can
// treat every weight alike and write the record back as source.
#pragma once

#include <cstdint>

struct Weight {
    int opening;
    int endgame;
};

// name, number of weights. The order is the layout of the record.
#define MODERN_PARAM_GROUPS(X)   \
    X(MATERIAL, 5)               \
    X(PSQT_PAWN, 32)             \
    X(PSQT_KNIGHT, 32)           \
    X(PSQT_BISHOP, 32)           \
    X(PSQT_ROOK, 32)             \
    X(PSQT_QUEEN, 32)            \
    X(PSQT_KING, 32)             \
    X(PAWN_ISOLATED, 1)          \
    X(PAWN_DOUBLED, 1)           \
    X(PAWN_BACKWARD, 1)          \
    X(PAWN_CONNECTED, 8)         \
    X(PASSED_RANK, 8)            \
    X(PASSED_BLOCKED, 8)         \
    X(PASSED_SAFE_STOP, 8)       \
    X(PASSED_FREE_PATH, 8)       \
    X(PASSED_OWN_KING, 8)        \
    X(PASSED_ENEMY_KING, 8)      \
    X(PASSED_UNSTOPPABLE, 1)     \
    X(MOBILITY_KNIGHT, 9)        \
    X(MOBILITY_BISHOP, 14)       \
    X(MOBILITY_ROOK, 15)         \
    X(MOBILITY_QUEEN, 28)        \
    X(KING_ATTACK, 4)            \
    X(KING_WEAK_SQUARES, 1)      \
    X(KING_SAFE_CHECK, 4)        \
    X(KING_SHIELD, 8)            \
    X(KING_STORM, 8)             \
    X(KING_STORM_BLOCKED, 8)     \
    X(KING_OPEN_FILE, 1)         \
    X(THREAT_BY_PAWN, 4)         \
    X(THREAT_PAWN_PUSH, 1)       \
    X(THREAT_BY_MINOR, 5)        \
    X(THREAT_BY_ROOK, 5)         \
    X(THREAT_BY_KING, 1)         \
    X(HANGING, 1)                \
    X(BISHOP_PAIR, 1)            \
    X(BISHOP_PAWNS, 1)           \
    X(KNIGHT_OUTPOST, 1)         \
    X(BISHOP_OUTPOST, 1)         \
    X(MINOR_BEHIND_PAWN, 1)      \
    X(ROOK_OPEN_FILE, 1)         \
    X(ROOK_SEMI_OPEN_FILE, 1)    \
    X(ROOK_SEVENTH, 1)           \
    X(IMBALANCE_KNIGHT_PAWNS, 1) \
    X(IMBALANCE_ROOK_PAWNS, 1)   \
    X(MINOR_DEFENDED, 1)         \
    X(ROOK_BEHIND_PASSER, 1)     \
    X(SPACE, 1)                  \
    X(KING_PAWN_DISTANCE, 1)     \
    X(TEMPO, 1)

namespace modern_param {
// The first index of each group in the flat array, and the total.
enum : int {
#define MODERN_PARAM_START(name, size) name, name##_END_ = name + (size)-1,
    MODERN_PARAM_GROUPS(MODERN_PARAM_START)
#undef MODERN_PARAM_START
        COUNT
};
}  // namespace modern_param

inline constexpr int MODERN_PARAM_COUNT = modern_param::COUNT;

struct ModernParams {
    Weight w[MODERN_PARAM_COUNT];
};

struct ModernParamGroup {
    const char* name;
    int start;
    int size;
};

inline constexpr ModernParamGroup MODERN_PARAM_GROUP_LIST[] = {
#define MODERN_PARAM_ENTRY(name, size) {#name, modern_param::name, size},
    MODERN_PARAM_GROUPS(MODERN_PARAM_ENTRY)
#undef MODERN_PARAM_ENTRY
};

// The weights the engine plays with (eval/modern_weights.cpp, written by
// `korvel-tool tune`).
extern const ModernParams MODERN_WEIGHTS;
