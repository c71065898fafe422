// The graphics mode that the "video" option asks for.
#pragma once

#include <stdint.h>

namespace efi {

enum class video_request_kind : uint32_t { none, mode_number, resolution, largest, list };

constexpr int32_t any_pixel_format = -1;
constexpr uint8_t any_depth = 0;

struct video_request_record {
    video_request_kind kind;
    union {
        uint32_t mode_number;
        uint32_t width;
    };
    uint32_t height;
    int32_t pixel_format;
    uint8_t depth;
};

} // namespace efi
