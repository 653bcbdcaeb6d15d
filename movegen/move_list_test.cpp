// The pick and sort tie-breaks of the move list, and the canonical score.
#include "testing/movegen_support.h"

namespace {

// Moves 1, 2, 3, ... stand for a, b, c, ...; only their identity matters here.
MoveList list_of(std::vector<int> scores) {
    // MoveList has no initialisers, which keeps it trivially copyable, so a local one starts with
    // an indeterminate count that must be set before the first add.
    MoveList list;
    list.count = 0;
    for (std::size_t i = 0; i < scores.size(); i++) {
        // The score is written at the current count, before move_list_add advances it; the other
        // way round, each score would land one slot past its move.
        list.scores[list.count] = static_cast<std::int16_t>(scores[i]);
        // Entry i carries move i + 1, so a test can find the score a move was given at index move
        // - 1, wherever the move ends up.
        move_list_add(list, static_cast<int>(i) + 1);
    }
    return list;
}

// Takes the list by value because picking empties it. The loop ends at MOVE_NONE, so no entry may
// hold that value.
std::vector<int> picks(MoveList list) {
    std::vector<int> out;
    for (int m; (m = move_list_pick_best(list)) != MOVE_NONE;) out.push_back(m);
    return out;
}

std::vector<int> entries(const MoveList& list) { return list_moves(list); }

TEST(MoveList, PickBestOrderAndHoleFilling) {
    struct Case {
        std::vector<int> scores;
        std::vector<int> picks;
    };
    // In the row of four zeros, picking 1 moves 4 into its slot and leaves 4, 2, 3; picking 4 then
    // leaves 3, 2.
    const Case cases[] = {
        {{}, {}},
        {{7}, {1}},
        {{0, 0, 0, 0}, {1, 4, 3, 2}},  // the last entry fills each hole
        {{5, 9, 9, 1}, {2, 3, 1, 4}},
        {{-32768, 32767, -1}, {2, 3, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(picks(list_of(c.scores)), c.picks);

    MoveList list = list_of({5, 9, 9, 1});
    EXPECT_EQ(move_list_pick_best(list), 2);
    // Move 2 left slot 1 and move 4 filled it, bringing its score of 1 along.
    EXPECT_EQ(entries(list), (std::vector<int>{1, 4, 3}));
    EXPECT_EQ(std::vector<int>(list.scores, list.scores + list.count), (std::vector<int>{5, 1, 9}));

    MoveList empty = list_of({});
    EXPECT_EQ(move_list_pick_best(empty), MOVE_NONE);
    EXPECT_EQ(empty.count, 0);
}

// The picker reads eight scores at a time; it must pick as the plain rule
// does (the first entry with the greatest score, the last entry into the
// hole) for every length around the chunk edges, with many ties, with the
// extreme scores, and with stale scores past the end.
TEST(MoveList, PickBestAgreesWithThePlainRule) {
    std::uint64_t seed = 0x9e3779b97f4a7c15ull;
    const auto next = [&seed] {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return seed;
    };
    const int ranges[] = {1, 3, 65536};  // all equal, few values, any value
    for (int count = 1; count <= 70; count++) {
        for (const int range : ranges) {
            for (int trial = 0; trial < 20; trial++) {
                MoveList list;
                list.count = 0;
                std::vector<int> moves, scores;
                for (int i = 0; i < MOVE_LIST_CAPACITY; i++)  // stale cells past the end hold the largest score
                    list.scores[i] = 32767;
                for (int i = 0; i < count; i++) {
                    const int score = range == 65536 ? static_cast<int>(next() % 65536) - 32768
                                                     : static_cast<int>(next() % range) * 20000 - 32768;
                    list.scores[i] = static_cast<std::int16_t>(score);
                    move_list_add(list, i + 1);
                    moves.push_back(i + 1);
                    scores.push_back(score);
                }
                std::vector<int> expected;
                while (!moves.empty()) {
                    std::size_t best = 0;
                    for (std::size_t i = 1; i < scores.size(); i++)
                        if (scores[i] > scores[best]) best = i;
                    expected.push_back(moves[best]);
                    moves[best] = moves.back();
                    scores[best] = scores.back();
                    moves.pop_back();
                    scores.pop_back();
                }
                EXPECT_EQ(picks(list), expected) << count << " " << range;
            }
        }
    }
}

TEST(MoveList, SortIsStableAndDescending) {
    struct Case {
        std::vector<int> scores;
        std::vector<int> order;
    };
    const Case cases[] = {
        {{}, {}},
        {{4}, {1}},
        {{3, 7, 3, 7}, {2, 4, 1, 3}},
        {{2, 2, 2}, {1, 2, 3}},
        {{1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}},
        {{-5, 0, -5, 10, 0}, {4, 2, 5, 1, 3}},
    };
    for (const Case& c : cases) {
        MoveList list = list_of(c.scores);
        move_list_sort(list);
        EXPECT_EQ(entries(list), c.order);
        // The order alone would not show a score left behind by its move, so each score is looked
        // up again through the move's number.
        for (int i = 0; i < list.count; i++) EXPECT_EQ(list.scores[i], c.scores[list.moves[i] - 1]);
    }
}

TEST(MoveList, CanonicalScoreOrdersBySquaresThenPromotion) {
    auto board = board_of("4k3/P7/8/8/8/8/4P3/4K1NR w K - 0 1");
    const char* texts[] = {"g1f3", "e2e3", "e2e4", "e1g1", "a7a8n", "a7a8q", "a7a8b", "a7a8r"};
    MoveList list;
    list.count = 0;
    for (const char* t : texts) move_list_add(list, move_from_text(t, *board));
    move_list_score_canonical(list);
    // The canonical score is minus (from * 256 + to * 4 + low bits), with squares counted from a1
    // = 0: g1 is 6 and f3 is 21, giving -1620.
    EXPECT_EQ(list.scores[0], -(6 * 256 + 21 * 4));
    EXPECT_EQ(list.scores[1], -(12 * 256 + 20 * 4));
    EXPECT_EQ(list.scores[2], -(12 * 256 + 28 * 4 + 1));
    EXPECT_EQ(list.scores[3], -(4 * 256 + 6 * 4));
    EXPECT_EQ(list.scores[4], -(48 * 256 + 56 * 4));
    // The promotion piece sits in the low two bits, knight 0 up to queen 3, so the queen promotion
    // scores three below the knight's and sorts last.
    EXPECT_EQ(list.scores[5], -(48 * 256 + 56 * 4) - 3);
    move_list_sort(list);
    EXPECT_EQ(list_text(list), "e1g1 g1f3 e2e3 e2e4 a7a8n a7a8b a7a8r a7a8q");
}

TEST(MoveList, CopyTakesOnlyTheCountedEntries) {
    MoveList source = list_of({3, 1, 2});
    // The destination starts longer than the source, so that slots 3 and 4 can show whether the
    // copy went past the count.
    MoveList destination = list_of({9, 9, 9, 9, 9});
    move_list_copy(destination, source);
    EXPECT_EQ(entries(destination), entries(source));
    EXPECT_EQ(destination.scores[2], 2);
    EXPECT_EQ(destination.moves[4], 5);  // slots past the count are not written

    move_list_copy(destination, list_of({}));
    EXPECT_EQ(destination.count, 0);
}

}  // namespace
