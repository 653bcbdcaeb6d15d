// The root's reports and the classic aspiration window.
#include "search/root.h"

#include "base/score.h"
#include "search/main_search.h"
#include "search/records.h"

// Builds a search window around an earlier score, one-sided for mates, and hands root progress to
// optional callbacks through the worker's main search.
AspirationWindow aspiration_window(int previous_value, int half_width) {
    // The half-width plays no part for mates: -29990 gives {-30000, -29989}.
    if (previous_value < -SCORE_MATE_LIMIT) return {-SCORE_MATE, previous_value + 1};
    if (previous_value > SCORE_MATE_LIMIT) return {previous_value - 1, SCORE_MATE};
    int alpha = previous_value - half_width;
    int beta = previous_value + half_width;
    if (alpha < -SCORE_MATE_LIMIT) alpha = -SCORE_MATE_LIMIT;
    // From 29700 a half-width of 100 would reach 29800, so beta stops at 29744.
    if (beta > SCORE_MATE_LIMIT) beta = SCORE_MATE_LIMIT;
    return {alpha, beta};
}

void report_current_move(SearchWorker& s) {
    if (s.main == nullptr) return;
    Search& search = *s.main;
    search_update_stats(search);
    if (search.hooks->current_move != nullptr) search.hooks->current_move(search.hooks->context, search);
}

void report_best_line(SearchWorker& s) {
    if (s.main == nullptr) return;
    Search& search = *s.main;
    search_update_stats(search);
    // The callback may be null, but hooks itself must point to a record.
    if (search.hooks->best_line != nullptr) search.hooks->best_line(search.hooks->context, search);
}
