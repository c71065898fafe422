#pragma once

#include "efi/uefi/types.h"

constexpr EFI_GUID EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID =
    make_guid(0x964e5b22, 0x6459, 0x11d2, 0x8e39, 0x00a0c969723b);

constexpr EFI_GUID EFI_FILE_INFO_ID = make_guid(0x09576e92, 0x6d3f, 0x11d2, 0x8e39, 0x00a0c969723b);

constexpr uint64_t EFI_FILE_MODE_READ = 1;
constexpr uint64_t EFI_FILE_DIRECTORY = 0x10;

// The file's name follows.
struct EFI_FILE_INFO {
    uint64_t Size;
    uint64_t FileSize;
    uint64_t PhysicalSize;
    uint8_t CreateTime[16], LastAccessTime[16], ModificationTime[16];
    uint64_t Attribute;
};
static_assert(sizeof(EFI_FILE_INFO) == 80);

struct EFI_FILE_PROTOCOL {
    uint64_t Revision;
    auto(*Open)(EFI_FILE_PROTOCOL*, EFI_FILE_PROTOCOL** file, const char16_t* name, uint64_t mode,
                uint64_t attributes) -> EFI_STATUS;
    auto(*Close)(EFI_FILE_PROTOCOL*) -> EFI_STATUS;
    void* Delete;
    auto(*Read)(EFI_FILE_PROTOCOL*, UINTN* size, void* buffer) -> EFI_STATUS;
    void *Write, *GetPosition, *SetPosition;
    auto(*GetInfo)(EFI_FILE_PROTOCOL*, const EFI_GUID* type, UINTN* size, void* buffer)
        -> EFI_STATUS;
};
ASSERT_OFFSET_32(EFI_FILE_PROTOCOL, Read, 0x14);
ASSERT_OFFSET_32(EFI_FILE_PROTOCOL, GetInfo, 0x24);

struct EFI_SIMPLE_FILE_SYSTEM_PROTOCOL {
    uint64_t Revision;
    auto(*OpenVolume)(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL*, EFI_FILE_PROTOCOL** root) -> EFI_STATUS;
};
ASSERT_OFFSET_32(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL, OpenVolume, 8);
