// Allocation that ends the process with a message when memory runs out.
#include "base/memory.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/fatal_error.h"

void* my_malloc(std::size_t size) {
    // malloc(0) may legitimately return null; ask for one byte instead so that
    // null always means failure.
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr) fatal_error("my_malloc(): malloc(): %s\n", std::strerror(errno));
    return memory;
}

void* try_calloc(std::size_t size) { return std::calloc(size == 0 ? 1 : size, 1); }

void* my_calloc(std::size_t size) {
    void* memory = std::calloc(size == 0 ? 1 : size, 1);
    if (memory == nullptr) fatal_error("my_malloc(): malloc(): %s\n", std::strerror(errno));
    return memory;
}
