// The virtual addresses of the firmware's runtime services.
#pragma once

#include "efi/memory.h"

namespace efi {

struct runtime_map {
    EFI_MEMORY_DESCRIPTOR* runtime_virtual_map; // copies of the runtime descriptors
    UINTN buffer_size;
    UINTN runtime_virtual_map_count;
};

// Gives each runtime region of `final_map` its VirtualStart, and copies it to `runtime` unless
// vamap_disabled. False if they do not all fit. Calls no service.
[[nodiscard]] bool build_runtime_virtual_map(const memory_map_request& final_map,
                                             runtime_map& runtime);

// After the exit. If the firmware refuses, a VirtualStart of 0 in `final_map` tells the kernel.
void switch_to_virtual_addresses(const memory_map_request& final_map, const runtime_map& runtime);

} // namespace efi
