// The piece-square storage, zero until the evaluation fills it at start-up.
#include "base/pst.h"

PstEntry PST[12][64];
