#include "efi/memory.h"

#include "efi/efi_stub.h"
#include "lib/memory_access.h"

namespace efi {
namespace {

constexpr UINTN guessed_descriptors = 32;
// For the map's growth until it is read for the last time, when no larger buffer can be had.
constexpr UINTN spare_descriptors = 8;

constexpr uint64_t end_of_address_space = uint64_t{1} << 32;

bool has_spare_room(const memory_map_request& request)
{
    return (request.buffer_size - request.map_size) / request.desc_size >= spare_descriptors;
}

EFI_STATUS allocate_pages(EFI_ALLOCATE_TYPE type, EFI_PHYSICAL_ADDRESS place, uint32_t size,
                          uint32_t& address)
{
    const EFI_STATUS status =
        boot_services().AllocatePages(type, EfiLoaderData, pages_for(size), &place);
    if (status == EFI_SUCCESS)
        address = static_cast<uint32_t>(place);
    return status;
}

bool allocate_in_region(const EFI_MEMORY_DESCRIPTOR& region, uint32_t size, uint32_t alignment,
                        uint32_t& address, uint32_t min)
{
    if (region.Type != EfiConventionalMemory || region.PhysicalStart >= end_of_address_space)
        return false;

    const uint64_t start =
        align_up<uint64_t>(region.PhysicalStart > min ? region.PhysicalStart : min, alignment);
    const uint64_t end = start + align_up<uint64_t>(size, EFI_PAGE_SIZE);
    return end <= region.PhysicalStart + region.NumberOfPages * EFI_PAGE_SIZE &&
           end <= end_of_address_space &&
           allocate_pages(AllocateAddress, start, size, address) == EFI_SUCCESS;
}

} // namespace

EFI_STATUS read_memory_map(memory_map_request& request)
{
    request.map_size = request.buffer_size;
    return boot_services().GetMemoryMap(&request.map_size, request.map, &request.map_key,
                                        &request.desc_size, &request.desc_version);
}

EFI_STATUS fetch_memory_map(memory_map_request& request)
{
    UINTN size = guessed_descriptors * sizeof(EFI_MEMORY_DESCRIPTOR);
    for (;;) {
        request = {};
        request.buffer_size = size;
        EFI_STATUS status = allocate_pool(size, request.map);
        if (status != EFI_SUCCESS)
            return status;

        status = read_memory_map(request);
        if (status == EFI_SUCCESS && has_spare_room(request))
            return EFI_SUCCESS;

        free_pool(request.map);
        request.map = nullptr;
        if (status != EFI_SUCCESS && status != EFI_BUFFER_TOO_SMALL)
            return status;
        size = request.map_size + spare_descriptors * request.desc_size;
    }
}

EFI_STATUS allocate_pages_below(uint32_t size, uint32_t& address, uint32_t max)
{
    // For no_address_limit this wraps twice, to the same value.
    const uint32_t last_byte = align_down<uint32_t>(max + 1, EFI_PAGE_SIZE) - 1;
    return allocate_pages(AllocateMaxAddress, last_byte, size, address);
}

EFI_STATUS allocate_lowest_aligned(uint32_t size, uint32_t alignment, uint32_t& address,
                                   uint32_t min)
{
    memory_map_request request;
    if (const EFI_STATUS status = fetch_memory_map(request); status != EFI_SUCCESS)
        return status;

    if (alignment < EFI_PAGE_SIZE)
        alignment = EFI_PAGE_SIZE;
    bool allocated = false;
    for (UINTN i = 0, count = descriptor_count(request); i < count && !allocated; ++i)
        allocated = allocate_in_region(descriptor_at(request, i), size, alignment, address, min);

    free_pool(request.map);
    return allocated ? EFI_SUCCESS : EFI_NOT_FOUND;
}

void free_pages_range(uint32_t size, uint32_t address)
{
    if (size != 0)
        boot_services().FreePages(address, pages_for(size));
}

} // namespace efi
