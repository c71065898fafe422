#include "lib/division.h"

uint32_t udiv32(uint32_t dividend, uint32_t divisor)
{
    if (divisor == 0)
        division_by_zero_hook();

    uint32_t quotient = 0;
    for (int bit = 31; bit >= 0; --bit) {
        if (dividend >> bit >= divisor) {
            dividend -= divisor << bit;
            quotient |= uint32_t{1} << bit;
        }
    }
    return quotient;
}

// NOLINTNEXTLINE(bugprone-reserved-identifier): the name is the ARM run-time ABI's
extern "C" [[gnu::alias("udiv32")]] uint32_t __aeabi_uidiv(uint32_t dividend, uint32_t divisor);
