// Helpers shared by the trainer's tests: random games to compare the engine
// and the trainer on, record files written from memory, and the tool run as
// a command.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/fen.h"
#include "board/make_move.h"
#include "movegen/legal_move.h"
#include "movegen/move_list.h"
#include "tool/nnue/synthetic_data.h"

// Random games from the start, up to 200 plies each (the kings walk about in
// the endings); visit(board, ply) on every position before its move.
template <typename Visit>
void random_games(int games, std::uint64_t seed, Visit visit) {
    std::uint64_t state = seed;
    for (int game = 0; game < games; game++) {
        Board board;
        board_from_fen(board, START_FEN);
        for (int ply = 0; ply < 200; ply++) {
            visit(board, ply);
            MoveList list;
            gen_legal_moves(board, list);
            if (list.count == 0) break;
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            UndoRecord undo;
            make_move(board, undo, list.moves[(state >> 33) % list.count]);
        }
    }
}

inline void write_records(const std::string& path, const std::vector<TrainingPosition>& data) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size() * sizeof(TrainingPosition)));
}

// The command's output, its standard error included; status as pclose gives it.
inline std::string run_command(const std::string& command, int& status) {
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    std::string output;
    status = -1;
    if (pipe == nullptr) return output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    status = pclose(pipe);
    return output;
}
