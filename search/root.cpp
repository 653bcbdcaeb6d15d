// The root's reports and the classic aspiration window.
#include "search/root.h"

#include "base/score.h"
#include "search/records.h"

AspirationWindow aspiration_window(int previous_value, int half_width) {
    if (previous_value < -SCORE_MATE_LIMIT) return {-SCORE_MATE, previous_value + 1};
    if (previous_value > SCORE_MATE_LIMIT) return {previous_value - 1, SCORE_MATE};
    int alpha = previous_value - half_width;
    int beta = previous_value + half_width;
    if (alpha < -SCORE_MATE_LIMIT) alpha = -SCORE_MATE_LIMIT;
    if (beta > SCORE_MATE_LIMIT) beta = SCORE_MATE_LIMIT;
    return {alpha, beta};
}

void report_current_move(Search& s) {
    if (s.share != nullptr) return;
    search_update_stats(s);
    if (s.hooks->current_move != nullptr) s.hooks->current_move(s.hooks->context, s);
}

void report_best_line(Search& s) {
    if (s.share != nullptr) return;
    search_update_stats(s);
    if (s.hooks->best_line != nullptr) s.hooks->best_line(s.hooks->context, s);
}
