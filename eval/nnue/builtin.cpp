// The built-in network: the committed file's bytes assembled into the
// executable (the build passes its path and rebuilds this file when the
// network changes).
#include <cstdint>

#include "eval/nnue/network.h"

#ifndef KORVEL_BUILTIN_NETWORK
#error "KORVEL_BUILTIN_NETWORK must name the built-in network file"
#endif

// Symbols of the assembler's own, read through the declarations below.
// %object rather than @object: '@' starts a comment on some targets.
asm(".pushsection .rodata\n"
    ".balign 64\n"
    ".globl korvel_builtin_network_start\n"
    ".hidden korvel_builtin_network_start\n"
    ".type korvel_builtin_network_start, %object\n"
    "korvel_builtin_network_start:\n"
    ".incbin \"" KORVEL_BUILTIN_NETWORK
    "\"\n"
    ".globl korvel_builtin_network_end\n"
    ".hidden korvel_builtin_network_end\n"
    "korvel_builtin_network_end:\n"
    ".byte 0\n"
    ".popsection\n");

extern "C" {
[[gnu::visibility("hidden")]] extern const unsigned char korvel_builtin_network_start[];
[[gnu::visibility("hidden")]] extern const unsigned char korvel_builtin_network_end[];
}

namespace network {

const unsigned char* builtin_network_bytes() { return korvel_builtin_network_start; }

std::size_t builtin_network_size() {
    return reinterpret_cast<std::uintptr_t>(korvel_builtin_network_end) -
           reinterpret_cast<std::uintptr_t>(korvel_builtin_network_start);
}

}  // namespace network
