// Loading opening positions.
#include "tool/openings.h"

#include <fstream>
#include <sstream>

#include "tool/referee.h"

namespace {

// Turns the lines of an opening file into six-field FENs and accepts the file only if every
// position in it is playable. load_openings passes each line to opening_line_fen, skips those that
// come back empty and has the referee check the others.
bool is_counter(const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }

}  // namespace

std::string opening_line_fen(const std::string& line) {
    std::string text = line.substr(0, line.find(';'));
    std::istringstream in(text);
    std::vector<std::string> fields;
    std::string field;
    while (in >> field) fields.push_back(field);
    if (fields.empty() || fields[0][0] == '#') return "";
    if (fields.size() < 4) return fields[0];  // malformed: left for the check to refuse
    std::string fen = fields[0] + ' ' + fields[1] + ' ' + fields[2] + ' ' + fields[3];
    // An EPD opcode such as "bm Nf3" also fills fields five and six, so both must be all digits to
    // count as counters; otherwise "0 1" is used.
    if (fields.size() >= 6 && is_counter(fields[4]) && is_counter(fields[5]))
        return fen + ' ' + fields[4] + ' ' + fields[5];
    return fen + " 0 1";
}

bool load_openings(const std::string& path, std::vector<std::string>& fens, std::string* error) {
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
        if (!fen_is_playable(fen)) {
            *error = path + ":" + std::to_string(number) + ": not a playable position: " + fen;
            return false;
        }
        // Positions are appended, so after a failure fens still holds those accepted before the
        // bad line.
        fens.push_back(fen);
    }
    if (fens.empty()) {
        *error = path + " holds no positions";
        return false;
    }
    return true;
}
