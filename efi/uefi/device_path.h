#pragma once

#include "efi/uefi/types.h"

constexpr uint8_t MEDIA_DEVICE_PATH = 0x04;
constexpr uint8_t MEDIA_VENDOR_DP = 0x03;
constexpr uint8_t END_DEVICE_PATH_TYPE = 0x7f;
constexpr uint8_t END_ENTIRE_DEVICE_PATH_SUBTYPE = 0xff;

struct EFI_DEVICE_PATH_PROTOCOL {
    uint8_t Type;
    uint8_t SubType;
    uint8_t Length[2];
};

struct VENDOR_DEVICE_PATH {
    EFI_DEVICE_PATH_PROTOCOL Header;
    EFI_GUID Guid;
};
static_assert(sizeof(VENDOR_DEVICE_PATH) == 20);
