#pragma once

#include "efi/uefi/memory_descriptor.h"

constexpr EFI_GUID EFI_GLOBAL_VARIABLE =
    make_guid(0x8be4df61, 0x93ca, 0x11d2, 0xaa0d, 0x00e098032b8c);

constexpr uint32_t EFI_VARIABLE_NON_VOLATILE = 1;

struct EFI_RUNTIME_SERVICES {
    EFI_TABLE_HEADER Hdr;
    void *GetTime, *SetTime, *GetWakeupTime, *SetWakeupTime;
    auto(*SetVirtualAddressMap)(UINTN size, UINTN descriptor_size, uint32_t descriptor_version,
                                EFI_MEMORY_DESCRIPTOR* map) -> EFI_STATUS;
    void* ConvertPointer;
    auto(*GetVariable)(const char16_t* name, const EFI_GUID* vendor, uint32_t* attributes,
                       UINTN* size, void* value) -> EFI_STATUS;
};
ASSERT_OFFSET_32(EFI_RUNTIME_SERVICES, SetVirtualAddressMap, 0x28);
ASSERT_OFFSET_32(EFI_RUNTIME_SERVICES, GetVariable, 0x30);
