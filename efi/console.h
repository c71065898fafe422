#pragma once

#include "efi/uefi/types.h"

// What a message of stub_log begins with: the byte 1, its level, and the word that goes with it.
#define LOG_ERROR "\0013ERROR: "
#define LOG_WARNING "\0014WARNING: "
#define LOG_INFO "\0016"
#define LOG_DEBUG "\0017DEBUG: "

namespace efi {

EFI_STATUS console_write_utf16(const char16_t* text);

// Puts a carriage return before each line feed. A byte that is not valid UTF-8 stands for itself.
void console_write_utf8(const char* text);

// Shows a message if its level is below log_threshold; one with no level, unless that is negative.
// Returns its length, 0 if it was hidden, or -1 if it had to be cut.
[[gnu::format(printf, 1, 2)]] int stub_log(const char* format, ...);

} // namespace efi
