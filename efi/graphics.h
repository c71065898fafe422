// Describes the frame buffer to the kernel.
#pragma once

#include "efi/uefi/types.h"

namespace efi {

constexpr EFI_GUID framebuffer_record_table_guid =
    make_guid(0xe03fc20a, 0x85dc, 0x406e, 0xb90e, 0x4ab502371d95);

struct [[gnu::packed]] framebuffer_record {
    uint8_t unused_00[15];
    uint8_t video_type;
    uint8_t unused_10[2];
    uint16_t width;
    uint16_t height;
    uint16_t depth;
    uint32_t base_low;
    uint32_t size;
    uint8_t unused_20[4];
    uint16_t line_length;
    uint8_t red_size, red_position;
    uint8_t green_size, green_position;
    uint8_t blue_size, blue_position;
    uint8_t reserved_size, reserved_position;
    uint8_t unused_2e[4];
    uint16_t fixed_one;
    uint8_t unused_34[2];
    uint32_t flags;
    uint32_t base_high;
    uint8_t unused_3e[2];
};
static_assert(sizeof(framebuffer_record) == 64);
static_assert(offsetof(framebuffer_record, width) == 0x12);
static_assert(offsetof(framebuffer_record, red_size) == 0x26);
static_assert(offsetof(framebuffer_record, base_high) == 0x3a);

// A record of zeros, installed as a configuration table; or null.
[[nodiscard]] framebuffer_record* alloc_framebuffer_record();

// Removes the table too. Does nothing for null.
void free_framebuffer_record(framebuffer_record* record);

// Chooses an adapter, sets the mode of video_request if it can, and describes the mode in force.
// `handles_size` is what measure_handle_list said of the adapters.
[[nodiscard]] EFI_STATUS setup_graphics_output(framebuffer_record& record, UINTN handles_size);

} // namespace efi
