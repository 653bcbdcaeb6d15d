// The lines that report root moves, best lines and the final result.
#pragma once

void send_current_move();
void send_best_line();
void send_bestmove();

// The driver's iteration lines and the two statistics lines (progress and final).
void send_iteration_start(int depth);
void send_iteration_done(int depth);
void send_statistics();

// While set, no search report is sent (the bench); the search itself is unchanged.
extern bool reports_silent;
