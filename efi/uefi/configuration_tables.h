// The configuration tables of UEFI itself that the stub reads.
#pragma once

#include "efi/uefi/types.h"

constexpr EFI_GUID EFI_DTB_TABLE_GUID =
    make_guid(0xb1b621d5, 0xf19c, 0x41a5, 0x830b, 0xd9152c69aae0);

constexpr EFI_GUID EFI_PROPERTIES_TABLE_GUID =
    make_guid(0x880aaca3, 0x4adc, 0x4a04, 0x9079, 0xb747340825e5);

constexpr uint64_t EFI_PROPERTIES_RUNTIME_MEMORY_PROTECTION_NON_EXECUTABLE_PE_DATA = 1;

struct EFI_PROPERTIES_TABLE {
    uint32_t Version;
    uint32_t Length;
    uint64_t MemoryProtectionAttribute;
};
static_assert(offsetof(EFI_PROPERTIES_TABLE, MemoryProtectionAttribute) == 8);

constexpr EFI_GUID EFI_RT_PROPERTIES_TABLE_GUID =
    make_guid(0xeb66918a, 0x7eef, 0x402a, 0x842e, 0x931d21c38ae9);

constexpr uint32_t EFI_RT_SUPPORTED_SET_VIRTUAL_ADDRESS_MAP = 0x0080;

struct EFI_RT_PROPERTIES_TABLE {
    uint16_t Version;
    uint16_t Length;
    uint32_t RuntimeServicesSupported;
};
static_assert(offsetof(EFI_RT_PROPERTIES_TABLE, RuntimeServicesSupported) == 4);
