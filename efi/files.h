#pragma once

#include "efi/memory.h"
#include "efi/uefi/loaded_image.h"

namespace efi {

// Loads, back to back, every file that follows `option` (of `option_size` bytes) anywhere in the
// load options, from the image's own volume. The pages lie below `soft_limit` if they can, and
// below `hard_limit` in any case. `files` is written only on success, and is empty if none is
// named.
[[nodiscard]] EFI_STATUS load_files_from_option(const EFI_LOADED_IMAGE_PROTOCOL& image,
                                                const char16_t* option, size_t option_size,
                                                uint32_t soft_limit, uint32_t hard_limit,
                                                memory_range& files);

} // namespace efi
