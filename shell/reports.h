// The lines that report root moves, best lines and the final result.
#pragma once

void send_current_move();
void send_best_line();
void send_bestmove();
