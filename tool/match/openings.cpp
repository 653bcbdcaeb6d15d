// Loading opening positions.
#include "tool/match/openings.h"

#include <fstream>
#include <sstream>

#include "tool/match/referee.h"

namespace {

// Turns opening positions into FEN text, from a file or from a Chess960 number. load_openings
// passes each line through opening_line_fen, which normalises it to six fields, then has the
// referee's fen_is_playable check it before keeping it.
bool is_counter(const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }

}  // namespace

// The number is split into digits of base 4, 4, 6 and 10, which gives 960 arrangements. For n =
// 518 they are 2, 1, 2 and 5: bishops on f and c, queen on d, knights on b and g, then RKR on a, e
// and h, the usual chess setup.
std::string chess960_start_fen(int n) {
    // Light-squared bishop, dark-squared bishop, queen on the n-th free
    // file, the knights by one of ten patterns, then rook, king, rook.
    constexpr const char* KNIGHTS[10] = {"NN---", "N-N--", "N--N-", "N---N", "-NN--",
                                         "-N-N-", "-N--N", "--NN-", "--N-N", "---NN"};
    std::string rank(8, ' ');
    rank[2 * (n % 4) + 1] = 'B';
    n /= 4;
    rank[2 * (n % 4)] = 'B';
    n /= 4;
    auto nth_free = [&rank](int k) {
        for (int f = 0; f < 8; f++)
            if (rank[f] == ' ' && k-- == 0) return f;
        return -1;
    };
    rank[nth_free(n % 6)] = 'Q';
    n /= 6;
    int free = 0;
    // free advances only on empty files, so the five pattern characters line up with the five
    // files still open.
    for (int f = 0; f < 8; f++)
        if (rank[f] == ' ' && KNIGHTS[n][free++] == 'N') rank[f] = 'N';
    const char* rest = "RKR";
    for (int f = 0; f < 8; f++)
        if (rank[f] == ' ') rank[f] = *rest++;
    std::string lower = rank;
    for (char& c : lower) c = static_cast<char>(c - 'A' + 'a');
    return lower + "/pppppppp/8/8/8/8/PPPPPPPP/" + rank + " w KQkq - 0 1";
}

std::string opening_line_fen(const std::string& line) {
    std::string text = line.substr(0, line.find(';'));
    std::istringstream in(text);
    std::vector<std::string> fields;
    std::string field;
    while (in >> field) fields.push_back(field);
    if (fields.empty() || fields[0][0] == '#') return "";
    if (fields.size() < 4) return fields[0];  // malformed: left for the check to refuse
    std::string fen = fields[0] + ' ' + fields[1] + ' ' + fields[2] + ' ' + fields[3];
    // The counters are kept only as a pair of numbers; EPD opcodes such as "bm e4" fail this test
    // and "0 1" is used.
    if (fields.size() >= 6 && is_counter(fields[4]) && is_counter(fields[5]))
        return fen + ' ' + fields[4] + ' ' + fields[5];
    return fen + " 0 1";
}

bool load_openings(const std::string& path, std::vector<std::string>& fens, std::string* error, bool chess960) {
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        number++;
        const std::string fen = opening_line_fen(line);
        if (fen.empty()) continue;
        if (!fen_is_playable(fen, chess960)) {
            *error = path + ":" + std::to_string(number) + ": not a playable position: " + fen;
            return false;
        }
        fens.push_back(fen);
    }
    if (fens.empty()) {
        *error = path + " holds no positions";
        return false;
    }
    return true;
}
