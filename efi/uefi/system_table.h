#pragma once

#include "efi/uefi/boot_services.h"
#include "efi/uefi/runtime_services.h"
#include "efi/uefi/simple_text.h"

constexpr uint64_t EFI_SYSTEM_TABLE_SIGNATURE = 0x5453595320494249;

struct EFI_CONFIGURATION_TABLE {
    EFI_GUID VendorGuid;
    void* VendorTable;
};
ASSERT_SIZE_32(EFI_CONFIGURATION_TABLE, 20);

struct EFI_SYSTEM_TABLE {
    EFI_TABLE_HEADER Hdr;
    const char16_t* FirmwareVendor;
    uint32_t FirmwareRevision;
    EFI_HANDLE ConsoleInHandle;
    EFI_SIMPLE_TEXT_INPUT_PROTOCOL* ConIn;
    EFI_HANDLE ConsoleOutHandle;
    EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* ConOut;
    EFI_HANDLE StandardErrorHandle;
    EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* StdErr;
    EFI_RUNTIME_SERVICES* RuntimeServices;
    EFI_BOOT_SERVICES* BootServices;
    UINTN NumberOfTableEntries;
    EFI_CONFIGURATION_TABLE* ConfigurationTable;
};
ASSERT_OFFSET_32(EFI_SYSTEM_TABLE, ConIn, 0x24);
ASSERT_OFFSET_32(EFI_SYSTEM_TABLE, RuntimeServices, 0x38);
ASSERT_SIZE_32(EFI_SYSTEM_TABLE, 0x48);
