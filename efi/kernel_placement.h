#pragma once

#include "efi/memory.h"

namespace efi {

// Reserves a fixed window for the page directory and the kernel, as low in memory as possible.
// Writes its results only on success.
[[nodiscard]] EFI_STATUS place_kernel_image(uint32_t& kernel_execution_address,
                                            memory_range& window);

} // namespace efi
