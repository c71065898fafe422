#pragma once

#include "efi/uefi/types.h"

namespace efi {

// Sets the stub's state from its own options. The line, which may be null, stays as it is: all of
// it goes to the kernel.
[[nodiscard]] EFI_STATUS parse_boot_options(const char* line);

// Splits the first name[=value] off `text`, in place, and returns where the next one begins.
// `value` is null without the "=". Double quotes protect whitespace.
char* take_next_param(char* text, char*& name, char*& value);

} // namespace efi
