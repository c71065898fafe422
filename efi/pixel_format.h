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

// From the lowest set bit to the highest, holes included.
inline void mask_position_and_size(uint32_t mask, uint8_t& position, uint8_t& size)
{
    for (position = 0; mask != 0 && (mask & 1) == 0; mask >>= 1)
        ++position;
    for (size = 0; mask != 0; mask >>= 1)
        ++size;
}

inline uint8_t mode_pixel_depth(const mode_information& mode)
{
    if (mode.PixelFormat != PixelBitMask)
        return 32;
    const EFI_PIXEL_BITMASK& masks = mode.PixelInformation;
    uint8_t position = 0, depth = 0;
    mask_position_and_size(masks.RedMask | masks.GreenMask | masks.BlueMask | masks.ReservedMask,
                           position, depth);
    return depth;
}

} // namespace efi
