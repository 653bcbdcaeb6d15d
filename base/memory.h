// Allocation that fails hard: a null result never reaches the caller.
#pragma once

#include <cstddef>

void* my_malloc(std::size_t size);
// Zero-filled memory, fatal on failure like my_malloc. A large block comes as
// untouched zero pages, so it costs nothing until it is used.
void* my_calloc(std::size_t size);
// The same, but a failure returns null for the caller to handle.
void* try_calloc(std::size_t size);
// Asks the system to back the block with large pages where it can: a large
// table probed at random then misses the address cache far less often.
// Only a hint; nothing changes where the system declines.
void advise_large_pages(void* memory, std::size_t size);
// Zeroes size bytes at memory, a block from my_calloc or try_calloc. Pages
// in memory are written over; the others (never touched, or swapped out) are
// given back, to come again as untouched zero pages, so that the cost follows
// the pages used, not the size.
void memory_zero(void* memory, std::size_t size);
