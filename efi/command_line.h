#pragma once

#include "efi/uefi/loaded_image.h"

namespace efi {

constexpr uint32_t longest_command_line = 1023;

// The load options up to their first line feed, as UTF-8 in a pool block of `size` bytes; null if
// there is no memory. A line that is too long is cut at its last whitespace outside quotes.
[[nodiscard]] char* load_options_to_utf8(const EFI_LOADED_IMAGE_PROTOCOL& image, int32_t& size);

// Null options are empty, whatever their size in bytes says.
inline const char16_t* end_of_options(const char16_t* options, uint32_t size)
{
    return options != nullptr ? options + size / sizeof(char16_t) : nullptr;
}

// Sees the load options before they are searched for file names, and changes nothing.
inline void load_options_hook(const char16_t*& /*options*/, uint32_t& /*size*/) {}

} // namespace efi
