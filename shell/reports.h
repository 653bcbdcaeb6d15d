// The lines that report a search: iterations, root moves, best lines,
// statistics and the final result, in their exact formats.
#pragma once

struct Search;

void send_iteration_start(int depth);
void send_iteration_done(const Search& search, int depth);
void send_current_move(const Search& search);
void send_best_line(const Search& search);
// The two statistics lines (progress, and before "bestmove").
void send_statistics(const Search& search);
void send_bestmove(const Search& search);
