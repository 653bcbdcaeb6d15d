// Helpers shared by the attack, move generation and draw tests: table set-up,
// boards from FEN, move text, and the perft suite kept in the repository.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "attack/attack_tables.h"
#include "board/board.h"
#include "board/fen.h"
#include "board/keys.h"
#include "board/make_move.h"
#include "board/move_text.h"
#include "eval/pst.h"
#include "movegen/move_list.h"
#include "testing/board_support.h"
#include "testing/test_environment.h"

// The moves of a list as space-separated coordinate text, in list order.
inline std::string list_text(const MoveList& list) {
    std::string out;
    for (int i = 0; i < list.count; i++) {
        if (i) out += ' ';
        out += move_text(list.moves[i]);
    }
    return out;
}

inline std::vector<int> list_moves(const MoveList& list) { return {list.moves, list.moves + list.count}; }

struct PerftCase {
    std::string fen;
    std::vector<std::uint64_t> counts;  // counts[d - 1] for depth d
};

// A suite file of the source tree: "<FEN> ;D1 n ;D2 n ...", lines without
// counts skipped.
inline std::vector<PerftCase> read_perft_suite(const char* file = "movegen/perft_suite.epd") {
    std::vector<PerftCase> cases;
    std::ifstream in(std::string(KORVEL_SOURCE_DIR) + "/" + file);
    std::string line;
    while (std::getline(in, line)) {
        const auto semicolon = line.find(';');
        if (semicolon == std::string::npos) continue;
        PerftCase c;
        c.fen = line.substr(0, line.find_last_not_of(' ', semicolon - 1) + 1);
        std::istringstream fields(line.substr(semicolon));
        std::string depth;
        std::uint64_t count;
        while (fields >> depth >> count) c.counts.push_back(count);
        cases.push_back(c);
    }
    return cases;
}
