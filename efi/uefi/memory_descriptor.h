#pragma once

#include "efi/uefi/types.h"

constexpr uint32_t EFI_PAGE_SIZE = 4096;
constexpr uint64_t EFI_MEMORY_RUNTIME = uint64_t{1} << 63;

enum EFI_MEMORY_TYPE : uint32_t {
    EfiLoaderData = 2,
    EfiRuntimeServicesData = 6,
    EfiConventionalMemory = 7,
    EfiACPIReclaimMemory = 9,
};

// In a memory map these lie DescriptorSize apart, which may be more than their size.
struct EFI_MEMORY_DESCRIPTOR {
    EFI_MEMORY_TYPE Type;
    EFI_PHYSICAL_ADDRESS PhysicalStart;
    uint64_t VirtualStart;
    uint64_t NumberOfPages;
    uint64_t Attribute;
};
static_assert(offsetof(EFI_MEMORY_DESCRIPTOR, PhysicalStart) == 8);
static_assert(sizeof(EFI_MEMORY_DESCRIPTOR) == 40);
