// The search reports: current move, best line, iteration, statistics and
// "bestmove" lines, in their exact formats. They read the search record and
// never refresh it: the search does that before each report.
#include "shell/reports.h"

#include <cstdio>

#include "base/score.h"
#include "board/move_text.h"
#include "search/pv.h"
#include "search/records.h"
#include "search/table_line.h"
#include "search/tt.h"
#include "shell/console.h"

namespace {

constexpr double MILLISECONDS_PER_SECOND = 1000.0;
constexpr double PER_MILLE = 1000.0;
constexpr double CURRENT_MOVE_DELAY = 1.0;  // seconds of search before current-move lines
constexpr int PV_TEXT_SIZE = 512;
constexpr int MOVE_TEXT_SIZE = 256;
// The clock counts whole milliseconds; a search younger than one counts as one.
constexpr double NPS_MIN_SECONDS = 0.001;

double elapsed_ms(const Search& search) { return search.stats.elapsed * MILLISECONDS_PER_SECOND; }
long long node_count(const Search& search) { return static_cast<long long>(search.stats.all_nodes); }
bool is_modern(const Search& search) { return search.settings.mode == PlayingMode::MODERN; }

// Modern's figure from the first line on; Classic's waits for a second of search.
double nodes_per_second(const Search& search) {
    if (!is_modern(search)) return search.stats.nps;
    const double seconds = search.stats.elapsed > NPS_MIN_SECONDS ? search.stats.elapsed : NPS_MIN_SECONDS;
    return static_cast<double>(search.stats.all_nodes) / seconds;
}

double hash_full(const Search& search) { return hash_full_per_mille(*search.tt, search.stats.all_tt_used); }

// The line as reported: Modern's, cut short by its table cut-offs at PV
// nodes, goes on with the table's moves up to the iteration's depth (or
// max_moves if more); Classic's is the search's own.
void reported_line(const Search& search, const BestLine& best, Move* line, int max_moves) {
    int i = 0;
    for (; i < PV_SIZE - 1 && best.pv[i] != MOVE_NONE; i++) line[i] = best.pv[i];
    line[i] = MOVE_NONE;
    if (is_modern(search) && search.tt != nullptr)
        table_line_complete(*search.tt, search.root_board, line, best.depth > max_moves ? best.depth : max_moves);
}

// Moves to mate from the root: positive when the side to move mates, 0 for no mate.
int mate_distance(int value) {
    if (value < -SCORE_MATE_LIMIT) return -((value + SCORE_MATE) / 2);
    if (value > SCORE_MATE_LIMIT) return (SCORE_MATE + 1 - value) / 2;
    return 0;
}

}  // namespace

void send_current_move(const Search& search) {
    if (search.stats.elapsed < CURRENT_MOVE_DELAY) return;
    char text[MOVE_TEXT_SIZE];
    move_to_text(search.current_move, text, MOVE_TEXT_SIZE);
    send_line("info currmove %s currmovenumber %d", text, search.current_move_index + 1);
}

void send_best_line(const Search& search) {
    const BestLine& best = search_line(search, search.line);
    Move line[PV_SIZE];
    reported_line(search, best, line, 0);
    char pv[PV_TEXT_SIZE];
    moves_to_text(line, pv, PV_TEXT_SIZE);
    const int mate = mate_distance(best.value);
    const char* word = mate != 0 ? "mate" : "cp";
    const int score = mate != 0 ? mate : best.value;
    const char* bound;
    switch (best.bound) {
        case BOUND_EXACT:
            bound = "";
            break;
        case BOUND_LOWER:
            bound = " lowerbound";
            break;
        case BOUND_UPPER:
            bound = " upperbound";
            break;
        default:
            return;
    }
    // With several lines each says which it is, right after "info".
    const int line_number = search.line + 1;
    if (is_modern(search)) {
        char multipv[MOVE_TEXT_SIZE] = "";
        if (search.settings.multi_pv > 1) std::snprintf(multipv, sizeof multipv, "multipv %d ", line_number);
        send_line("info %sscore %s %d%s depth %d seldepth %d nodes %lld nps %.0f hashfull %.0f time %.0f pv %s",
                  multipv, word, score, bound, best.depth, search.seldepth, node_count(search),
                  nodes_per_second(search), hash_full(search), elapsed_ms(search), pv);
    } else if (search.settings.multi_pv > 1)
        send_line("info multipv %d score %s %d%s depth %d nodes %lld time %.0f pv %s", line_number, word, score, bound,
                  best.depth, node_count(search), elapsed_ms(search), pv);
    else
        send_line("info score %s %d%s depth %d nodes %lld time %.0f pv %s", word, score, bound, best.depth,
                  node_count(search), elapsed_ms(search), pv);
}

void send_iteration_start(int depth) { send_line("info depth %d", depth); }

void send_iteration_done(const Search& search, int depth) {
    send_line("info depth %d nodes %lld time %.0f", depth, node_count(search), elapsed_ms(search));
}

void send_statistics(const Search& search) {
    send_line("info nodes %lld time %.0f nps %.0f cpuload %.0f", node_count(search), elapsed_ms(search),
              nodes_per_second(search), search.stats.cpu_load * PER_MILLE);
    send_line("info hashfull %.0f", hash_full(search));
}

void send_bestmove(const Search& search) {
    // The figures of the last update: a held move reports the moment the search ended.
    send_statistics(search);
    const BestLine& best = search.best;
    // Without a legal move the answer is the protocol's null move.
    if (best.move == MOVE_NONE) {
        send_line("bestmove 0000");
        return;
    }
    char best_text[MOVE_TEXT_SIZE];
    move_to_text(best.move, best_text, MOVE_TEXT_SIZE);
    // Modern's line gets its reply from the table if it has none of its own.
    Move line[PV_SIZE];
    reported_line(search, best, line, 2);
    const int ponder = line[0] == best.move ? line[1] : MOVE_NONE;
    if (line[0] != MOVE_NONE && ponder != MOVE_NONE && ponder != MOVE_NULL) {
        char ponder_text[MOVE_TEXT_SIZE];
        move_to_text(ponder, ponder_text, MOVE_TEXT_SIZE);
        send_line("bestmove %s ponder %s", best_text, ponder_text);
    } else {
        send_line("bestmove %s", best_text);
    }
}
