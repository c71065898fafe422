#pragma once

#include "efi/memory.h"

namespace efi {

constexpr EFI_GUID ZARVO_EFI_INITRD_MEDIA_GUID =
    make_guid(0x5568e427, 0x68fc, 0x4f3d, 0xac74, 0xca555231cc68);

// Loads the RAM disk that is offered through LoadFile2 on the vendor media path of this GUID, into
// pages below `hard_limit`. `initrd` is written only on success, and is empty if none is offered.
[[nodiscard]] EFI_STATUS load_initrd_from_media_path(memory_range& initrd, uint32_t hard_limit);

} // namespace efi
