// The opening positions of a match: one per line as FEN or EPD.
#pragma once

#include <string>
#include <vector>

// Reads the positions of a file. Blank lines and lines starting with '#' are
// skipped; text after ';' is a comment. A line may be a full FEN or the four
// fields of an EPD record (the counters are then "0 1"; opcodes are dropped).
// False with *error naming the first line that is no playable position.
bool load_openings(const std::string& path, std::vector<std::string>& fens, std::string* error);
// The FEN of one such line, or "" for a line that carries none.
std::string opening_line_fen(const std::string& line);
