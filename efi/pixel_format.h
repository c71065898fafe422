// What a graphics mode's pixels look like.
#pragma once

#include "efi/uefi/graphics_output.h"

namespace efi {

using mode_information = EFI_GRAPHICS_OUTPUT_MODE_INFORMATION;

// Whether the mode has a frame buffer that a kernel could write to.
inline bool is_usable(const mode_information& mode)
{
    return mode.PixelFormat <= PixelBitMask;
}

struct bit_field {
    uint8_t size;
    uint8_t position;
};

// From the lowest set bit to the highest, holes included.
constexpr bit_field mask_position_and_size(uint32_t mask)
{
    bit_field field{};
    for (; mask != 0 && (mask & 1) == 0; mask >>= 1)
        ++field.position;
    for (; mask != 0; mask >>= 1)
        ++field.size;
    return field;
}

constexpr uint8_t mode_pixel_depth(const mode_information& mode)
{
    if (mode.PixelFormat != PixelBitMask)
        return 32;
    const EFI_PIXEL_BITMASK& masks = mode.PixelInformation;
    return mask_position_and_size(masks.RedMask | masks.GreenMask | masks.BlueMask |
                                  masks.ReservedMask)
        .size;
}

} // namespace efi
