#pragma once

#include <stdint.h>

extern "C" {

// Also what the compiler calls for the / of two unsigned 32-bit values: ARMv4 cannot divide.
uint32_t udiv32(uint32_t dividend, uint32_t divisor);

// Where a divisor of zero ends. The program that links udiv32 defines it.
[[noreturn]] void division_by_zero_hook();
}
