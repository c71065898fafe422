#pragma once

#include "efi/uefi/device_path.h"

constexpr EFI_GUID EFI_LOAD_FILE2_PROTOCOL_GUID =
    make_guid(0x4006c0c1, 0xfcb3, 0x403e, 0x996d, 0x4a6c8724e06d);

struct EFI_LOAD_FILE2_PROTOCOL {
    auto(*LoadFile)(EFI_LOAD_FILE2_PROTOCOL*, const EFI_DEVICE_PATH_PROTOCOL* path,
                    BOOLEAN boot_policy, UINTN* size, void* buffer) -> EFI_STATUS;
};
