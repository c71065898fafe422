#pragma once

#include <stdint.h>

// Where RAM starts: `guess`, unless `tree` is a sound device tree and has no memory there; then the
// start of its lowest memory, rounded up to 2 MiB. `tree` may also be a boot tag list, or null.
//
// Runs before the GOT is relocated and the BSS cleared, so it uses no global variable.
extern "C" uint32_t validate_memory_start(uint32_t guess, const void* tree);
