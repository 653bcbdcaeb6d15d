// King layouts of the first layer: along random games in which kings cross
// buckets and the d/e boundary, the lazy stack's sums equal the sums from
// scratch in every layout and on every processor path; the flip makes a
// position and its file-mirrored twin worth the same; version-2 files load,
// a layout-0 one as the version-1 file, and bad layouts are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "board/castling.h"
#include "eval/nnue/accumulator.h"
#include "eval/nnue/network.h"
#include "movegen/legality.h"
#include "testing/eval_support.h"

namespace {

using namespace network;

// Weights far beyond a trained network's, so that the sums wrap and clip.
std::unique_ptr<Network> random_layout_network(std::uint32_t seed, int layout) {
    TestRandom random{seed};
    auto net = std::make_unique<Network>();
    auto draw = [&](int range) {
        return static_cast<std::int16_t>(static_cast<int>(random.next() % (2 * range + 1)) - range);
    };
    for (std::int16_t& w : net->feature_weights) w = draw(3000);
    for (std::int16_t& b : net->feature_biases) b = draw(3000);
    for (auto& row : net->output_weights)
        for (std::int16_t& w : row) w = draw(127);
    for (std::int32_t& b : net->output_biases) b = static_cast<std::int32_t>(random.next() % 2000001) - 1000000;
    net->hash = seed;
    net->path = Path::PLAIN;
    net->layout = layout;
    return net;
}

// Open boards where kings walk about (and cross files d/e and the rank
// groups), beside the usual starting points and Chess960 castling.
const char* const KING_WALK_FENS[] = {
    "8/8/3k4/8/8/4K3/8/8 w - - 0 1",
    "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1",
    "r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1",
    "8/2k2p2/8/3K4/8/8/6P1/8 w - - 0 1",
};
const char* const CHESS960_FENS[] = {
    "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 2 9",
    "1r2k1r1/pbppnp1p/1b3P2/8/Q7/B1PB1q2/2R3PP/2K1R3 w Gb - 0 1",
    "rkr5/8/8/8/8/8/8/RKR5 w CAca - 0 1",
    "rk5r/8/8/8/8/8/8/RK5R w HAha - 0 1",
};

struct Seen {
    int refreshes[2] = {};  // by view: moves that changed the view's king rows
    int flips = 0;          // king moves across the d/e boundary
    int bucket_only = 0;    // king moves that changed the bucket, not the flip
    int castles[4] = {};    // by CASTLINGS entry
    int chess960_castles = 0;
    int en_passant = 0;
    int promotions = 0;
    int null_moves = 0;
    int lazy_reads = 0;
};

void note_move(Seen& seen, const Network& net, const Board& before, int move, bool chess960) {
    const int from = move_from_square(move), to = move_to_square(move);
    if (move_is_en_passant(move)) seen.en_passant++;
    if (move_is_promotion(move)) seen.promotions++;
    if (move_is_castle(move)) {
        seen.castles[castling_index(from, to)]++;
        if (chess960) seen.chess960_castles++;
    }
    if (!(before.squares[from] & KING_FLAG)) return;
    int king_to = to;
    if (move_is_castle(move)) king_to = before.castlings[castling_index(from, to)].king_to;
    const int view = network_colour(before.side);
    const KingView a = king_view(king_layout_of(net), view, SQUARE_TO_64[from]);
    const KingView b = king_view(king_layout_of(net), view, SQUARE_TO_64[king_to]);
    if (a.flip != b.flip) seen.flips++;
    if (a.flip == b.flip && a.row_base != b.row_base) seen.bucket_only++;
    if (a.flip != b.flip || a.row_base != b.row_base) seen.refreshes[view]++;
}

// A walk that goes down and comes back up as a search does. The eager stack
// is read after every move; the lazy one only now and then, so that its
// entries are computed several plies at a time, across refreshes of either
// view, from entries that earlier siblings overwrote. `fast` is the same
// network on a vector path.
void walk_and_compare(const Network& net, const Network& fast, const char* fen, bool chess960, TestRandom& random,
                      int steps, Seen& seen) {
    auto eager = std::make_unique<AccumulatorStack>();
    auto lazy = std::make_unique<AccumulatorStack>();
    auto lazy_fast = std::make_unique<AccumulatorStack>();
    auto board = std::make_unique<Board>();
    board_from_fen(*board, fen, chess960);
    stack_set_root(*eager, net, *board, 0);
    stack_set_root(*lazy, net, *board, 0);
    stack_set_root(*lazy_fast, fast, *board, 0);
    Accumulator fresh;
    const auto choose = [&](const Board& b, const MoveList& list, int step) {
        int move = list.moves[random.next() % list.count];
        if (random.next() % 2 == 0) {
            // Half the time a castling if there is one, else a king move or
            // another move with changes of its own.
            for (int i = 0; i < list.count; i++)
                if (move_is_castle(list.moves[i])) move = list.moves[i];
            for (int i = 0; i < list.count && !move_is_castle(move); i++) {
                const int m = list.moves[(i + step) % list.count];
                if ((b.squares[move_from_square(m)] & KING_FLAG) || move_is_castle(m) || move_is_en_passant(m) ||
                    move_is_promotion(m) || b.squares[move_to_square(m)] != EMPTY) {
                    move = m;
                    break;
                }
            }
        }
        note_move(seen, net, b, move, chess960);
        return move;
    };
    const auto made = [&](int height, int move, const UndoRecord& undo) {
        if (move == MOVE_NULL) {
            for (AccumulatorStack* s : {eager.get(), lazy.get(), lazy_fast.get()}) stack_push_null(*s, height);
            seen.null_moves++;
        } else {
            stack_push_move(*eager, net, height, *board, move, undo);
            stack_push_move(*lazy, net, height, *board, move, undo);
            stack_push_move(*lazy_fast, fast, height, *board, move, undo);
        }
    };
    const auto check = [&](int height, int step) {
        accumulator_refresh(net, *board, fresh);
        ASSERT_TRUE(stack_accumulator(*eager, net, *board, height) == fresh) << fen << " step " << step;
        ASSERT_EQ(stack_evaluate(*eager, net, *board, height), evaluate_board(net, *board)) << fen;
        if (random.next() % 5 == 0) {
            ASSERT_TRUE(stack_accumulator(*lazy, net, *board, height) == fresh) << fen << " step " << step;
            const Accumulator& f = stack_accumulator(*lazy_fast, fast, *board, height);
            ASSERT_TRUE(f == fresh) << PATH_NAMES[static_cast<int>(fast.path)] << " " << fen << " step " << step;
            ASSERT_EQ(accumulator_evaluate(fast, f, board->side, board_piece_count(*board)),
                      evaluate_board(net, *board));
            seen.lazy_reads++;
        }
    };
    search_like_walk(*board, random, steps, STACK_SIZE - 2, choose, made, [&](int height, int step) {
        check(height, step);
        return !::testing::Test::HasFatalFailure();
    });
}

TEST(KingLayoutStack, IncrementalEqualsFromScratchInEveryLayoutAndPath) {
#ifdef KORVEL_SANITIZED
    const int steps = 200;
#else
    const int steps = 900;
#endif
    for (int layout = 0; layout < KING_LAYOUT_COUNT; layout++) {
        SCOPED_TRACE("layout " + std::to_string(layout));
        const std::unique_ptr<Network> net = random_layout_network(40 + layout, layout);
        auto fast = std::make_unique<Network>(*net);
        TestRandom random{static_cast<std::uint64_t>(100 + layout)};
        Seen seen;
        std::vector<std::pair<const char*, bool>> starts;
        for (const char* fen : PLAYOUT_FENS) starts.push_back({fen, false});
        for (const char* fen : KING_WALK_FENS) starts.push_back({fen, false});
        for (const char* fen : CHESS960_FENS) starts.push_back({fen, true});
        for (int round = 0; round < 3; round++) {
            // The first round on SSE4.1, the others on the fastest path.
            fast->path = round == 0 && path_supported(Path::SSE41) ? Path::SSE41 : best_path();
            for (const auto& [fen, chess960] : starts) {
                walk_and_compare(*net, *fast, fen, chess960, random, steps, seen);
                if (HasFatalFailure()) return;
            }
        }
        for (int c = 0; c < 4; c++) EXPECT_GT(seen.castles[c], 0) << "castling " << c;
        EXPECT_GT(seen.chess960_castles, 0);
        EXPECT_GT(seen.en_passant, 0);
        EXPECT_GT(seen.promotions, 0);
        EXPECT_GT(seen.null_moves, 0);
        EXPECT_GT(seen.lazy_reads, 1000);
        if (layout > 0) {
            EXPECT_GT(seen.refreshes[0], 20);
            EXPECT_GT(seen.refreshes[1], 20);
            EXPECT_GT(seen.flips, 20);
        } else {
            EXPECT_EQ(seen.refreshes[0] + seen.refreshes[1], 0);
        }
        if (KING_LAYOUTS[layout].buckets > 1) {
            EXPECT_GT(seen.bucket_only, 20);
        }
    }
}

// Files a<->h swapped; castling rights and en passant dropped (the network
// sees neither).
void file_mirror(const Board& source, Board& mirrored) {
    board_empty(mirrored);
    for (int i = 0; i < 64; i++) {
        const int code = source.squares[SQUARE_FROM_64[i]];
        if (code != EMPTY) mirrored.squares[SQUARE_FROM_64[i ^ 7]] = code;
    }
    mirrored.side = source.side;
    mirrored.castle_rights = 0;
    mirrored.ep_square = 0;
    mirrored.fifty_count = 0;
    board_init_from_squares(mirrored);
}

// With the flip each view sees its king on files a-d, and the layouts'
// buckets fold alike, so a position and its twin with files swapped are one
// position to the network; without the flip (layout 0) they are not.
TEST(KingLayoutEvaluation, FlippedLayoutsGiveFileMirroredTwinsOneValue) {
    for (int layout = 0; layout < KING_LAYOUT_COUNT; layout++) {
        const std::unique_ptr<Network> net = random_layout_network(60 + layout, layout);
        auto mirrored = std::make_unique<Board>();
        TestRandom random{9};
        int positions = 0, differ = 0;
        for (const char* fen : PLAYOUT_FENS)
            random_playout(fen, random, 80, [&](const Board& b) {
                file_mirror(b, *mirrored);
                const int value = evaluate_board(*net, b);
                if (KING_LAYOUTS[layout].mirrored) {
                    ASSERT_EQ(evaluate_board(*net, *mirrored), value) << "layout " << layout;
                } else {
                    differ += evaluate_board(*net, *mirrored) != value;
                }
                positions++;
            });
        EXPECT_GT(positions, 400);
        if (!KING_LAYOUTS[layout].mirrored) {
            EXPECT_GT(differ, positions / 2);
        }
    }
}

// Every layout's buckets are in range and all used, and a flipped layout's
// buckets are the same on both halves of the board (which the flip needs).
TEST(KingLayoutTable, BucketsAreInRangeUsedAndFoldedByTheFlip) {
    for (int layout = 0; layout < KING_LAYOUT_COUNT; layout++) {
        const KingLayout& k = KING_LAYOUTS[layout];
        ASSERT_LE(k.buckets, MAX_KING_BUCKETS);
        std::vector<int> used(k.buckets, 0);
        for (int sq = 0; sq < 64; sq++) {
            ASSERT_LT(k.bucket_of[sq], k.buckets) << layout;
            used[k.bucket_of[sq]]++;
            if (k.mirrored) {
                EXPECT_EQ(k.bucket_of[sq], k.bucket_of[sq ^ 7]) << layout << " square " << sq;
            }
        }
        for (int b = 0; b < k.buckets; b++) EXPECT_GT(used[b], 0) << layout << " bucket " << b;
    }
}

void put_u32(std::vector<unsigned char>& bytes, std::size_t offset, std::uint32_t v) {
    for (int i = 0; i < 4; i++) bytes[offset + i] = static_cast<unsigned char>(v >> (8 * i));
}

// A version-1 network: the fourth generation's file.
const std::vector<unsigned char>& v1_bytes() {
    static const std::vector<unsigned char> bytes = [] {
        std::ifstream file(KORVEL_SOURCE_DIR "/eval/nets/gen4.knn", std::ios::binary);
        return std::vector<unsigned char>{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }();
    return bytes;
}

const Network& v1_network() {
    static const std::unique_ptr<Network> net = [] {
        auto n = std::make_unique<Network>();
        EXPECT_EQ(network_from_bytes(*n, v1_bytes().data(), v1_bytes().size()), "");
        return n;
    }();
    return *net;
}

// That network written as version 2 with the given layout and bucket
// count, its rows repeated in every bucket.
std::vector<unsigned char> as_version_2(std::uint32_t layout, std::uint32_t buckets, int body_buckets) {
    const unsigned char* v1 = v1_bytes().data();
    const std::size_t rows = std::size_t{2} * INPUTS * HIDDEN;
    std::vector<unsigned char> out(v1, v1 + sizeof(FileHeader));
    put_u32(out, 4, FILE_VERSION_LAYOUT);
    out.resize(out.size() + LAYOUT_HEADER_BYTES);
    put_u32(out, sizeof(FileHeader), layout);
    put_u32(out, sizeof(FileHeader) + 4, buckets);
    for (int b = 0; b < body_buckets; b++)
        out.insert(out.end(), v1 + sizeof(FileHeader), v1 + sizeof(FileHeader) + rows);
    out.insert(out.end(), v1 + sizeof(FileHeader) + rows, v1 + v1_bytes().size());
    return out;
}

TEST(KingLayoutFile, Version2LoadsAndBadLayoutsAreRefused) {
    auto net = std::make_unique<Network>();
    // Layout 0 in version 2 is the version-1 network.
    const std::vector<unsigned char> zero = as_version_2(0, 1, 1);
    ASSERT_EQ(zero.size(), file_bytes(FILE_VERSION_LAYOUT, 1));
    ASSERT_EQ(network_from_bytes(*net, zero.data(), zero.size()), "");
    EXPECT_EQ(net->layout, 0);
    TestRandom random{4};
    for (const char* fen : PLAYOUT_FENS)
        random_playout(fen, random, 60,
                       [&](const Board& b) { ASSERT_EQ(evaluate_board(*net, b), evaluate_board(v1_network(), b)); });
    // Layout 2 with the same rows in every bucket: the flip alone changes
    // values, so a position with both kings on files a-d is worth the same.
    const std::vector<unsigned char> two = as_version_2(2, 4, 4);
    ASSERT_EQ(network_from_bytes(*net, two.data(), two.size()), "");
    EXPECT_EQ(net->layout, 2);
    auto board = std::make_unique<Board>();
    board_from_fen(*board, "2kr1bnr/ppp1pppp/2n5/3q4/3P4/2N5/PPP2PPP/2KR1BNR w - - 0 6");
    EXPECT_EQ(evaluate_board(*net, *board), evaluate_board(v1_network(), *board));

    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        const char* reason_part;
    };
    std::vector<unsigned char> cut_header = two;
    cut_header.resize(sizeof(FileHeader) + 4);
    std::vector<unsigned char> one_short = two;
    one_short.pop_back();
    const Case cases[] = {
        {"layout past the table", as_version_2(KING_LAYOUT_COUNT, 1, 1), "king layout is"},
        {"layout far out", as_version_2(0xFFFFFFFFu, 1, 1), "king layout is"},
        {"bucket count of another layout", as_version_2(1, 4, 4), "king buckets is 4, expected 1"},
        {"bucket count short", as_version_2(3, 4, 4), "king buckets is 4, expected 8"},
        {"bucket count zero", as_version_2(0, 0, 1), "king buckets is 0"},
        {"rows of fewer buckets", as_version_2(2, 4, 1), "bytes, expected"},
        {"last byte missing", one_short, "bytes, expected"},
        {"layout header cut", cut_header, "too short"},
    };
    ASSERT_EQ(network_from_bytes(*net, v1_bytes().data(), v1_bytes().size()), "");
    const std::uint64_t good_hash = net->hash;
    for (const Case& c : cases) {
        const std::string reason = network_from_bytes(*net, c.bytes.data(), c.bytes.size());
        EXPECT_NE(reason.find(c.reason_part), std::string::npos) << c.what << ": " << reason;
        EXPECT_EQ(net->hash, good_hash) << c.what;
        EXPECT_EQ(net->layout, 0) << c.what;
    }
}

}  // namespace
