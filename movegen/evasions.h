// The legal replies to a check, built from the check information.
#pragma once

struct AttackInfo;
struct Board;
struct MoveList;

// Clears the list. In stop-at-first mode returns true at the first legal move
// (not appended); otherwise returns false with every evasion in the list.
bool gen_check_evasions(const Board& board, MoveList& list, const AttackInfo& info, bool stop);
