// The search reports: current move, best line, iteration, statistics and
// "bestmove" lines, in their exact formats.
#include "shell/reports.h"

#include "base/score.h"
#include "search/records.h"
#include "search/tt.h"
#include "shell/console.h"
#include "shell/position.h"

bool reports_silent = false;

namespace {

constexpr double MILLISECONDS_PER_SECOND = 1000.0;
constexpr double PER_MILLE = 1000.0;
constexpr double CURRENT_MOVE_DELAY = 1.0;  // seconds of search before current-move lines
constexpr int PV_TEXT_SIZE = 512;
constexpr int MOVE_TEXT_SIZE = 256;

double elapsed_ms() { return search_state.elapsed * MILLISECONDS_PER_SECOND; }
long long node_count() { return static_cast<long long>(search_state.nodes); }

// Moves to mate from the root: positive when the side to move mates, 0 for no mate.
int mate_distance(int value) {
    if (value < -SCORE_MATE_LIMIT) return -((value + SCORE_MATE) / 2);
    if (value > SCORE_MATE_LIMIT) return (SCORE_MATE + 1 - value) / 2;
    return 0;
}

}  // namespace

void send_current_move() {
    search_update_stats();
    if (reports_silent || search_state.elapsed < CURRENT_MOVE_DELAY) return;
    char text[MOVE_TEXT_SIZE];
    move_to_text(search_state.current_move, text, MOVE_TEXT_SIZE);
    send_line("info currmove %s currmovenumber %d", text, search_state.current_move_index + 1);
}

void send_best_line() {
    search_update_stats();
    if (reports_silent) return;
    char pv[PV_TEXT_SIZE];
    moves_to_text(search_state.best_pv, pv, PV_TEXT_SIZE);
    const int mate = mate_distance(search_state.best_value);
    const char* word = mate != 0 ? "mate" : "cp";
    const int score = mate != 0 ? mate : search_state.best_value;
    const char* bound;
    switch (search_state.best_bound) {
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
    send_line("info score %s %d%s depth %d nodes %lld time %.0f pv %s", word, score, bound, search_state.best_depth,
              node_count(), elapsed_ms(), pv);
}

void send_iteration_start(int depth) {
    if (!reports_silent) send_line("info depth %d", depth);
}

void send_iteration_done(int depth) {
    if (!reports_silent) send_line("info depth %d nodes %lld time %.0f", depth, node_count(), elapsed_ms());
}

void send_statistics() {
    if (reports_silent) return;
    send_line("info nodes %lld time %.0f nps %.0f cpuload %.0f", node_count(), elapsed_ms(), search_state.nps,
              search_state.cpu_load * PER_MILLE);
    send_line("info hashfull %.0f", hash_full_per_mille());
}

void send_bestmove() {
    // The figures of the last update: a held move reports the moment the search ended.
    send_statistics();
    if (reports_silent) return;
    char best[MOVE_TEXT_SIZE];
    move_to_text(search_state.best_move, best, MOVE_TEXT_SIZE);
    const int ponder = search_state.best_pv[0] == search_state.best_move ? search_state.best_pv[1] : MOVE_NONE;
    if (search_state.best_pv[0] != MOVE_NONE && ponder != MOVE_NONE && ponder != MOVE_NULL) {
        char ponder_text[MOVE_TEXT_SIZE];
        move_to_text(ponder, ponder_text, MOVE_TEXT_SIZE);
        send_line("bestmove %s ponder %s", best, ponder_text);
    } else {
        send_line("bestmove %s", best);
    }
}
