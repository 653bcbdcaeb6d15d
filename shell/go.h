// The "go", "stop" and "ponderhit" commands and the held best move.
#pragma once

// The current or last "go" carried "infinite" or "ponder" and no "stop" or
// "ponderhit" has come since: a finished search's best move is not sent.
extern bool hold_bestmove;
// A search ended while its best move was held; its "bestmove" is not sent yet.
extern bool bestmove_pending;

void parse_go(const char* line);
void stop_command();
void ponderhit_command();

// The time rule: one share of the own remaining time (seconds) with a
// reserve kept, as a hard limit in seconds, never below 0.
double go_time_limit(double time, double inc, int movestogo);
