// Allocation that fails hard: a null result never reaches the caller.
#pragma once

#include <cstddef>

void* my_malloc(std::size_t size);
// Zero-filled memory, fatal on failure like my_malloc. A large block comes as
// untouched zero pages, so it costs nothing until it is used.
void* my_calloc(std::size_t size);
// The same, but a failure returns null for the caller to handle.
void* try_calloc(std::size_t size);
