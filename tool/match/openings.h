// The opening positions of a match: one per line as FEN or EPD.
#pragma once

#include <string>
#include <vector>

// Reads the positions of a file. Blank lines and lines starting with '#' are
// skipped; text after ';' is a comment. A line may be a full FEN or the four
// fields of an EPD record (the counters are then "0 1"; opcodes are dropped).
// False with *error naming the first line that is no playable position.
// With chess960 the positions are read with Chess960's castling.
bool load_openings(const std::string& path, std::vector<std::string>& fens, std::string* error, bool chess960 = false);
// The FEN of one such line, or "" for a line that carries none.
std::string opening_line_fen(const std::string& line);

inline constexpr int CHESS960_POSITIONS = 960;
// Chess960 start position n (0..959) in the standard numbering (518 is
// chess's), with "KQkq" castling.
std::string chess960_start_fen(int n);
