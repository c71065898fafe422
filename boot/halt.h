// The boot decompressor's console and its fatal stop. The console has no device, so both are
// silent: the texts are for a debugger.
#pragma once

extern "C" {

void decompressor_print(const char* text);

[[noreturn]] void halt_with_message(const char* message);

[[noreturn]] void report_division_by_zero();
}
