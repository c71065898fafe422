#pragma once

#include "efi/uefi/types.h"

constexpr EFI_GUID EFI_LOADED_IMAGE_PROTOCOL_GUID =
    make_guid(0x5b1b31a1, 0x9562, 0x11d2, 0x8e3f, 0x00a0c969723b);

struct EFI_LOADED_IMAGE_PROTOCOL {
    uint32_t Revision;
    EFI_HANDLE ParentHandle;
    void* SystemTable;
    EFI_HANDLE DeviceHandle;
    void *FilePath, *Reserved;
    uint32_t LoadOptionsSize;    // in bytes
    const char16_t* LoadOptions; // may be null, and need not be terminated
};
ASSERT_OFFSET_32(EFI_LOADED_IMAGE_PROTOCOL, DeviceHandle, 0x0c);
ASSERT_OFFSET_32(EFI_LOADED_IMAGE_PROTOCOL, LoadOptions, 0x1c);
