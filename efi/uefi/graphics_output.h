#pragma once

#include "efi/uefi/types.h"

constexpr EFI_GUID EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID =
    make_guid(0x9042a9de, 0x23dc, 0x4a38, 0x96fb, 0x7aded080516a);

// Firmware installs this protocol on the handle of the console's output device.
constexpr EFI_GUID console_output_marker_guid =
    make_guid(0xd3b36f2c, 0xd551, 0x11d4, 0x9a46, 0x0090273fc14d);

enum EFI_GRAPHICS_PIXEL_FORMAT : int32_t {
    PixelRedGreenBlueReserved8BitPerColor,
    PixelBlueGreenRedReserved8BitPerColor,
    PixelBitMask,
    PixelBltOnly,
};

struct EFI_PIXEL_BITMASK {
    uint32_t RedMask, GreenMask, BlueMask, ReservedMask;
};

struct EFI_GRAPHICS_OUTPUT_MODE_INFORMATION {
    uint32_t Version;
    uint32_t HorizontalResolution;
    uint32_t VerticalResolution;
    EFI_GRAPHICS_PIXEL_FORMAT PixelFormat;
    EFI_PIXEL_BITMASK PixelInformation;
    uint32_t PixelsPerScanLine;
};
static_assert(sizeof(EFI_GRAPHICS_OUTPUT_MODE_INFORMATION) == 36);

struct EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE {
    uint32_t MaxMode;
    uint32_t Mode;
    EFI_GRAPHICS_OUTPUT_MODE_INFORMATION* Info;
    UINTN SizeOfInfo;
    EFI_PHYSICAL_ADDRESS FrameBufferBase;
};
ASSERT_OFFSET_32(EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE, FrameBufferBase, 16);

struct EFI_GRAPHICS_OUTPUT_PROTOCOL {
    auto(*QueryMode)(EFI_GRAPHICS_OUTPUT_PROTOCOL*, uint32_t mode, UINTN* size,
                     EFI_GRAPHICS_OUTPUT_MODE_INFORMATION** pool_block) -> EFI_STATUS;
    auto(*SetMode)(EFI_GRAPHICS_OUTPUT_PROTOCOL*, uint32_t mode) -> EFI_STATUS;
    void* Blt;
    EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE* Mode;
};
ASSERT_OFFSET_32(EFI_GRAPHICS_OUTPUT_PROTOCOL, Mode, 12);
