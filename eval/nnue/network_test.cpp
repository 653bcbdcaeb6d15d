// The network evaluation: accumulators kept move by move equal the ones
// computed from scratch, every processor path gives the plain path's
// integers, a position and its colour-mirrored twin are worth the same, and
// the loader refuses every malformed file.
#include "eval/nnue/network.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "board/castling.h"
#include "eval/nnue/accumulator.h"
#include "movegen/legality.h"
#include "testing/eval_support.h"

namespace {

using namespace network;

// Weights far larger than a trained network's, so that sums leave 0..QA on
// both sides, 16-bit sums wrap, and (with wide output weights) the 16-bit
// product of the output layer wraps too: the paths must agree there as well.
std::unique_ptr<Network> random_network(std::uint32_t seed, int feature_range, int output_range) {
    TestRandom random{seed};
    auto net = std::make_unique<Network>();
    auto draw = [&](int range) {
        return static_cast<std::int16_t>(static_cast<int>(random.next() % (2 * range + 1)) - range);
    };
    for (std::int16_t& w : net->feature_weights) w = draw(feature_range);
    for (std::int16_t& b : net->feature_biases) b = draw(feature_range);
    for (auto& row : net->output_weights)
        for (std::int16_t& w : row) w = draw(output_range);
    for (std::int32_t& b : net->output_biases) b = static_cast<std::int32_t>(random.next() % 2000001) - 1000000;
    net->hash = seed;
    net->path = Path::PLAIN;
    return net;
}

// What kinds of change a walk has met, so the test can say it met them all.
struct Coverage {
    int castles[4] = {};  // by CASTLINGS entry
    int en_passant = 0;
    int promotions[4] = {};  // by promotion kind
    int promotion_captures = 0;
    int captures[6][6] = {};  // by the capturing kind and the captured kind
    int null_moves = 0;
    int positions = 0;
};

void note(Coverage& seen, const Board& before, int move) {
    const int from = move_from_square(move), to = move_to_square(move);
    const int mover = PIECE_TO_INDEX[before.squares[from]] >> 1;
    if (move_is_castle(move)) {
        seen.castles[castling_index(from, to)]++;
        return;  // a Chess960 castling's target holds the own rook, which is no capture
    }
    if (move_is_en_passant(move)) seen.en_passant++;
    if (move_is_promotion(move)) {
        seen.promotions[(move >> 12) & 3]++;
        if (before.squares[to] != EMPTY) seen.promotion_captures++;
    }
    const int victim = move_is_en_passant(move) ? before.squares[to ^ 16] : before.squares[to];
    if (victim != EMPTY) seen.captures[mover][PIECE_TO_INDEX[victim] >> 1]++;
}

bool special(const Board& board, int move) {
    return move_is_castle(move) || move_is_en_passant(move) || move_is_promotion(move) ||
           board.squares[move_to_square(move)] != EMPTY;
}

// Random walks that go down and come back up, as a search does: after every
// move (and null move) one stack is read at once and another only now and
// then (so its entries are computed several plies at a time, from entries
// that earlier siblings overwrote), and both must equal the sums from scratch.
// Chess960 boards, where a castling is written as the king taking its own
// rook and either piece may land on the other's square.
const char* const CHESS960_FENS[] = {
    "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
    "1r2k1r1/pbppnp1p/1b3P2/8/Q7/B1PB1q2/2R3PP/2K1R3 w Gb - 0 1",
    "rkr5/8/8/8/8/8/8/RKR5 w CAca - 0 1",
};

TEST(NetworkAccumulator, IncrementalEqualsFromScratchAlongRandomWalks) {
    const std::unique_ptr<Network> wide = random_network(7, 3000, 127);
    const Network* nets[] = {&builtin_network(), wide.get()};
    auto eager = std::make_unique<AccumulatorStack>();
    auto lazy = std::make_unique<AccumulatorStack>();
    auto board = std::make_unique<Board>();
    Accumulator fresh;
    Coverage seen;
    TestRandom random{20};
#ifdef KORVEL_SANITIZED
    const int steps = 300;
#else
    const int steps = 1500;
#endif
    for (const Network* net : nets) {
        std::vector<std::pair<const char*, bool>> starts;
        for (const char* fen : PLAYOUT_FENS) starts.push_back({fen, false});
        for (const char* fen : CHESS960_FENS) starts.push_back({fen, true});
        for (const auto& [fen, chess960] : starts) {
            board_from_fen(*board, fen, chess960);
            stack_set_root(*eager, *net, *board, 0);
            stack_set_root(*lazy, *net, *board, 0);
            const auto choose = [&](const Board& b, const MoveList& list, int step) {
                int move = list.moves[random.next() % list.count];
                // Half the time the walk prefers the moves with changes of their own.
                if (random.next() % 2 == 0)
                    for (int i = 0; i < list.count; i++)
                        if (special(b, list.moves[(i + step) % list.count])) {
                            move = list.moves[(i + step) % list.count];
                            break;
                        }
                note(seen, b, move);
                return move;
            };
            const auto made = [&](int height, int move, const UndoRecord& undo) {
                if (move == MOVE_NULL) {
                    stack_push_null(*eager, height);
                    stack_push_null(*lazy, height);
                    seen.null_moves++;
                } else {
                    stack_push_move(*eager, *net, height, *board, move, undo);
                    stack_push_move(*lazy, *net, height, *board, move, undo);
                }
            };
            const auto check = [&](int height, int step) {
                accumulator_refresh(*net, *board, fresh);
                ASSERT_TRUE(stack_accumulator(*eager, *net, *board, height) == fresh) << fen << " step " << step;
                if (random.next() % 5 == 0) {
                    ASSERT_TRUE(stack_accumulator(*lazy, *net, *board, height) == fresh) << fen << " step " << step;
                }
                ASSERT_EQ(stack_evaluate(*eager, *net, *board, height), evaluate_board(*net, *board));
                seen.positions++;
            };
            search_like_walk(*board, random, steps, STACK_SIZE - 2, choose, made, [&](int height, int step) {
                check(height, step);
                return !HasFatalFailure();
            });
            if (HasFatalFailure()) return;
        }
    }
    for (int c = 0; c < 4; c++) EXPECT_GT(seen.castles[c], 0) << "castling " << c;
    EXPECT_GT(seen.en_passant, 0);
    for (int k = 0; k < 4; k++) EXPECT_GT(seen.promotions[k], 0) << "promotion kind " << k;
    EXPECT_GT(seen.promotion_captures, 0);
    for (int by = 0; by < 6; by++)
        for (int of = 0; of < 5; of++) EXPECT_GT(seen.captures[by][of], 0) << "kind " << by << " takes kind " << of;
    EXPECT_GT(seen.null_moves, 0);
}

// Every path the processor has against the plain one: sums from scratch,
// updates, and every bucket's output sum, over many positions.
TEST(NetworkPaths, EveryPathGivesThePlainPathsIntegers) {
    const std::unique_ptr<Network> nets[] = {random_network(1, 40, 127), random_network(2, 3000, 127),
                                             random_network(3, 3000, 32767)};
    int compared = 0;
    for (Path path : {Path::SSE41, Path::AVX2}) {
        if (!path_supported(path)) continue;
        for (const auto& net : nets) {
            TestRandom random{11};
            for (const char* fen : PLAYOUT_FENS) {
                Accumulator parent_plain, parent_fast;
                bool have_parent = false;
                random_playout(fen, random, 120, [&](const Board& b) {
                    Accumulator plain, fast;
                    net->path = Path::PLAIN;
                    accumulator_refresh(*net, b, plain);
                    std::int32_t plain_sums[OUTPUT_BUCKETS];
                    for (int k = 0; k < OUTPUT_BUCKETS; k++) plain_sums[k] = output_sum(*net, plain, b.side, k);
                    net->path = path;
                    accumulator_refresh(*net, b, fast);
                    ASSERT_TRUE(fast == plain) << PATH_NAMES[static_cast<int>(path)] << " " << fen;
                    for (int k = 0; k < OUTPUT_BUCKETS; k++)
                        ASSERT_EQ(output_sum(*net, fast, b.side, k), plain_sums[k])
                            << PATH_NAMES[static_cast<int>(path)];
                    // An update by a made-up delta: two rows on and two off, then one and one.
                    if (have_parent) {
                        FeatureDelta delta{2, 2, {{{1, 700}}, {{300, 5}}}, {{{17, 400}}, {{767, 0}}}};
                        for (int n = 1; n <= 2; n++) {
                            delta.added_count = delta.removed_count = static_cast<std::uint8_t>(n);
                            net->path = Path::PLAIN;
                            accumulator_update(*net, parent_plain, delta, plain);
                            net->path = path;
                            accumulator_update(*net, parent_fast, delta, fast);
                            ASSERT_TRUE(fast == plain);
                        }
                    }
                    net->path = Path::PLAIN;
                    accumulator_refresh(*net, b, parent_plain);
                    parent_fast = parent_plain;
                    have_parent = true;
                    compared++;
                });
            }
        }
    }
    if (compared == 0) GTEST_SKIP() << "no vector path on this processor";
}

// The mapping of each view mirrors the board for Black, so a position and
// its twin with colours swapped and ranks flipped give one value, under any
// weights.
TEST(NetworkEvaluation, ColourMirroredTwinsAreWorthTheSame) {
    const std::unique_ptr<Network> wide = random_network(5, 3000, 127);
    const Network* nets[] = {&builtin_network(), wide.get()};
    auto mirrored = std::make_unique<Board>();
    TestRandom random{3};
    int positions = 0;
    for (const Network* net : nets)
        for (const char* fen : PLAYOUT_FENS)
            random_playout(fen, random, 100, [&](const Board& b) {
                mirror_board(b, *mirrored);
                const int value = evaluate_board(*net, b);
                ASSERT_EQ(evaluate_board(*net, *mirrored), value) << fen;
                ASSERT_LT(value, SCORE_LIMIT);
                ASSERT_GT(value, -SCORE_LIMIT);
                positions++;
            });
    EXPECT_GT(positions, 1000);
}

// A position that counts material: the placeholder and trained networks
// alike must see a queen up as much better for the side that has it.
TEST(NetworkEvaluation, BuiltInNetworkSeesAQueenUp) {
    auto board = std::make_unique<Board>();
    board_from_fen(*board, "rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_GT(evaluate_board(builtin_network(), *board), 300);
    board_from_fen(*board, "rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
    EXPECT_LT(evaluate_board(builtin_network(), *board), -300);
}

std::vector<unsigned char> builtin_bytes() {
    return std::vector<unsigned char>(builtin_network_bytes(), builtin_network_bytes() + builtin_network_size());
}

void put_u32(std::vector<unsigned char>& bytes, int offset, std::uint32_t v) {
    for (int i = 0; i < 4; i++) bytes[offset + i] = static_cast<unsigned char>(v >> (8 * i));
}

// The committed file, the bytes built in and the pinned hash all agree (a
// build that missed a changed file, or a file changed without its hash).
TEST(NetworkFile, BuiltInNetworkIsTheCommittedFileWithThePinnedHash) {
    std::ifstream hash_file(KORVEL_SOURCE_DIR "/eval/nets/default.hash");
    std::string pinned;
    hash_file >> pinned;
    ASSERT_FALSE(pinned.empty());
    EXPECT_EQ(hash_text(builtin_network().hash), pinned);
    std::ifstream file(KORVEL_SOURCE_DIR "/eval/nets/default.knn", std::ios::binary);
    const std::vector<unsigned char> on_disk{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    EXPECT_TRUE(on_disk == builtin_bytes());
    const int layout = builtin_network().layout;
    EXPECT_EQ(builtin_network_size(),
              file_bytes(layout == 0 ? FILE_VERSION : FILE_VERSION_LAYOUT, KING_LAYOUTS[layout].buckets));
    EXPECT_EQ(builtin_network().hash, content_hash(on_disk.data(), on_disk.size()));
}

TEST(NetworkFile, MalformedFilesAreRefusedAndTheRecordStays) {
    struct Case {
        const char* what;
        int field_offset;  // -1: no header field changed
        std::uint32_t value;
        long long size_change;
        const char* reason_part;
    };
    const Case cases[] = {
        {"empty", -1, 0, -static_cast<long long>(FILE_BYTES), "too short"},
        {"header cut", -1, 0, -static_cast<long long>(FILE_BYTES) + 20, "too short"},
        {"header only", -1, 0, -static_cast<long long>(FILE_BYTES) + 32, "bytes, expected"},
        {"last byte missing", -1, 0, -1, "bytes, expected"},
        {"one byte too many", -1, 0, 1, "bytes, expected"},
        {"magic", 0, 0x12345678, 0, "magic"},
        {"version", 4, FILE_VERSION_LAYOUT + 1, 0, "version"},
        {"inputs", 8, 2 * INPUTS, 0, "inputs"},
        {"hidden", 12, 512, 0, "hidden"},
        {"buckets", 16, 1, 0, "buckets"},
        {"qa", 20, 127, 0, "QA"},
        {"qb", 24, 128, 0, "QB"},
        {"scale", 28, 600, 0, "scale"},
    };
    auto net = std::make_unique<Network>();
    ASSERT_EQ(network_from_bytes(*net, builtin_network_bytes(), builtin_network_size()), "");
    const std::uint64_t good_hash = net->hash;
    for (const Case& c : cases) {
        std::vector<unsigned char> bytes = builtin_bytes();
        if (c.field_offset >= 0) put_u32(bytes, c.field_offset, c.value);
        bytes.resize(static_cast<std::size_t>(static_cast<long long>(bytes.size()) + c.size_change));
        const std::string reason = network_from_bytes(*net, bytes.data(), bytes.size());
        EXPECT_NE(reason.find(c.reason_part), std::string::npos) << c.what << ": " << reason;
        EXPECT_EQ(net->hash, good_hash) << c.what;
    }
    EXPECT_NE(network_from_file(*net, "/nonexistent/korvel.knn"), "");
    EXPECT_EQ(net->hash, good_hash);
}

}  // namespace
