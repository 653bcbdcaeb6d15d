// What both modes' root searches share: the reports of a root move and a
// new best line, and the classic aspiration window.
#pragma once

struct SearchWorker;

// The statistics are refreshed before every report, also when nobody
// listens; a helper thread's are never reported, and its clock is not read.
void report_current_move(SearchWorker& s);
void report_best_line(SearchWorker& s);

struct AspirationWindow {
    int alpha;
    int beta;
};
// The window around the previous value for a half-width.
AspirationWindow aspiration_window(int previous_value, int half_width);
