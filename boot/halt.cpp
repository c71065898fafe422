#include "boot/halt.h"

#include <string.h>

#include "lib/division.h"

// Out of line, so that one breakpoint sees every text.
[[gnu::noinline]] void decompressor_print(const char* text)
{
    [[maybe_unused]] const volatile size_t length = strlen(text);
}

void halt_with_message(const char* message)
{
    decompressor_print("\n\n");
    decompressor_print(message);
    decompressor_print("\n\n -- System halted");

    // The message stays in a register, for a debugger that is attached only after the halt.
    for (;;)
        asm volatile("" : : "r"(message));
}

void report_division_by_zero()
{
    halt_with_message("Attempting division by 0!");
}

void division_by_zero_hook()
{
    report_division_by_zero();
}
