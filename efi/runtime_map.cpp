#include "efi/runtime_map.h"

#include <string.h>

#include "efi/efi_stub.h"
#include "lib/memory_access.h"

namespace efi {
namespace {

// A region keeps its place within the largest page and, where it can, the smallest block that a
// kernel might map it with.
constexpr uint32_t large_page_size = 64 * KiB;
constexpr uint32_t block_size = 2 * MiB;

bool is_runtime(const EFI_MEMORY_DESCRIPTOR& region)
{
    return (region.Attribute & EFI_MEMORY_RUNTIME) != 0;
}

// Returns the end of the region's virtual range.
uint64_t place_region(EFI_MEMORY_DESCRIPTOR& region, uint64_t first_free)
{
    const uint64_t size = region.NumberOfPages * EFI_PAGE_SIZE;
    const bool takes_blocks = region.PhysicalStart % block_size == 0 && size >= block_size;
    region.VirtualStart = align_up(first_free, takes_blocks ? block_size : large_page_size) +
                          region.PhysicalStart % large_page_size;
    return region.VirtualStart + size;
}

} // namespace

bool build_runtime_virtual_map(const memory_map_request& final_map, runtime_map& runtime)
{
    uint64_t first_free = runtime_virtual_base;
    runtime.runtime_virtual_map_count = 0;

    for (UINTN i = 0, count = descriptor_count(final_map); i < count; ++i) {
        EFI_MEMORY_DESCRIPTOR& region = descriptor_at(final_map, i);
        if (!is_runtime(region))
            continue;
        region.VirtualStart = region.PhysicalStart;
        if (vamap_disabled)
            continue;
        if (!flat_runtime_mapping)
            first_free = place_region(region, first_free);

        const UINTN used = runtime.runtime_virtual_map_count * final_map.desc_size;
        if (runtime.buffer_size - used < final_map.desc_size)
            return false;
        memcpy(reinterpret_cast<uint8_t*>(runtime.runtime_virtual_map) + used, &region,
               final_map.desc_size);
        ++runtime.runtime_virtual_map_count;
    }
    return true;
}

void switch_to_virtual_addresses(const memory_map_request& final_map, const runtime_map& runtime)
{
    if (runtime_services().SetVirtualAddressMap(
            runtime.runtime_virtual_map_count * final_map.desc_size, final_map.desc_size,
            final_map.desc_version, runtime.runtime_virtual_map) == EFI_SUCCESS)
        return;

    for (UINTN i = 0, count = descriptor_count(final_map); i < count; ++i) {
        EFI_MEMORY_DESCRIPTOR& region = descriptor_at(final_map, i);
        if (is_runtime(region))
            region.VirtualStart = 0;
    }
}

} // namespace efi
