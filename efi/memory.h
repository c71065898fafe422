// The memory map, and pages of loader data. Sizes are in bytes; all addresses are below 4 GiB.
#pragma once

#include "efi/uefi/memory_descriptor.h"

namespace efi {

constexpr uint32_t no_address_limit = UINT32_MAX;

struct memory_map_request {
    EFI_MEMORY_DESCRIPTOR* map; // a pool block, which the caller frees
    UINTN map_size;
    UINTN desc_size;
    uint32_t desc_version;
    UINTN map_key;
    UINTN buffer_size;
};

inline UINTN descriptor_count(const memory_map_request& request)
{
    return request.map_size / request.desc_size;
}

inline EFI_MEMORY_DESCRIPTOR& descriptor_at(const memory_map_request& request, UINTN index)
{
    auto* const bytes = reinterpret_cast<uint8_t*>(request.map);
    return *reinterpret_cast<EFI_MEMORY_DESCRIPTOR*>(bytes + index * request.desc_size);
}

// Reads the map into a new buffer with room to grow. On failure `map` is null.
[[nodiscard]] EFI_STATUS fetch_memory_map(memory_map_request& request);

// Reads the map into the buffer that the request has, with no allocation.
[[nodiscard]] EFI_STATUS read_memory_map(memory_map_request& request);

constexpr uint32_t pages_for(uint32_t size)
{
    return size / EFI_PAGE_SIZE + (size % EFI_PAGE_SIZE != 0 ? 1 : 0);
}

// The allocations write `address` only on success. `max` is the last byte that may be used.
[[nodiscard]] EFI_STATUS allocate_pages_below(uint32_t size, uint32_t& address, uint32_t max);

// Takes the first place in the map's order that fits. `alignment` is a power of two.
[[nodiscard]] EFI_STATUS allocate_lowest_aligned(uint32_t size, uint32_t alignment,
                                                 uint32_t& address, uint32_t min);

// Does nothing for a size of 0.
void free_pages_range(uint32_t size, uint32_t address);

struct memory_range {
    uint32_t address;
    uint32_t size;
};

} // namespace efi
