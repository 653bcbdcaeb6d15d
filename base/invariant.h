// Invariant checks for the assertion build (cmake -DKORVEL_ASSERT=ON): each
// check ends the engine through fatal_error with the failed condition and its
// place. In every other build a check is not compiled at all, its condition
// not even evaluated.
#pragma once

#include "base/fatal_error.h"

#ifdef KORVEL_ASSERT
#define KORVEL_INVARIANT(condition) \
    ((condition) ? static_cast<void>(0) : fatal_error("invariant failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__))
#else
#define KORVEL_INVARIANT(condition) static_cast<void>(0)
#endif
