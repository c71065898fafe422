#pragma once

#include "efi/uefi/simple_text.h"

namespace efi {

// EFI_TIMEOUT if no key comes in time; EFI_UNSUPPORTED if the console has no input.
[[nodiscard]] EFI_STATUS await_key_or_timeout(uint32_t microseconds, EFI_INPUT_KEY& key);

} // namespace efi
