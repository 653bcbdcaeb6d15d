// For tests that read the engine's report lines: prefixes, words, and the
// part of a transcript that does not depend on the clock.
#pragma once

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

// Whether the line begins with the prefix (a report's kind, a field's name).
inline bool starts_with(std::string_view line, std::string_view prefix) { return line.starts_with(prefix); }

// The line split at white space, for reading report fields by position.
inline std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Whether reproducible_lines() keeps every "info hashfull" line as well.
enum class HashfullLines { DROP, KEEP };

// What two runs of the same search must agree on: the iteration and best-line
// reports and the best moves, each without its "time" and "nps" fields.
inline std::vector<std::string> reproducible_lines(const std::vector<std::string>& lines,
                                                   HashfullLines hashfull = HashfullLines::DROP) {
    std::vector<std::string> kept;
    for (const std::string& line : lines) {
        if (!starts_with(line, "info depth") && !starts_with(line, "info score") && !starts_with(line, "bestmove") &&
            !(hashfull == HashfullLines::KEEP && starts_with(line, "info hashfull")))
            continue;
        std::string without_time;
        const std::vector<std::string> w = words(line);
        for (std::size_t i = 0; i < w.size(); i++) {
            if ((w[i] == "time" || w[i] == "nps") && i + 1 < w.size()) {
                i++;
                continue;
            }
            without_time += w[i] + " ";
        }
        kept.push_back(without_time);
    }
    return kept;
}
