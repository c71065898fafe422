// The stub's texts are UTF-8; the firmware's are UTF-16.
#pragma once

#include <stdint.h>

namespace efi {

constexpr char32_t first_high_surrogate = 0xd800;
constexpr char32_t first_low_surrogate = 0xdc00;
constexpr char32_t last_low_surrogate = 0xdfff;
constexpr char32_t first_paired_character = 0x10000;
constexpr char32_t last_character = 0x10ffff;
constexpr char32_t replacement_character = 0xfffd;

constexpr uint32_t surrogate_bits = 10;
constexpr uint32_t surrogate_mask = (1 << surrogate_bits) - 1;

constexpr uint32_t longest_utf8_length = 4;
constexpr uint32_t continuation_bits = 6;
constexpr uint32_t continuation_mask = (1 << continuation_bits) - 1;
constexpr uint32_t continuation_tag = 0x80;

constexpr bool is_surrogate(char32_t value)
{
    return value >= first_high_surrogate && value <= last_low_surrogate;
}

constexpr bool is_high_surrogate(char32_t value)
{
    return is_surrogate(value) && value < first_low_surrogate;
}

constexpr uint32_t utf8_length(char32_t character)
{
    return 1 + (character >= 0x80) + (character >= 0x800) + (character >= first_paired_character);
}

// Steps over one character. Reads a second unit only behind a high surrogate; a surrogate without
// its partner gives replacement_character.
constexpr char32_t take_utf16_character(const char16_t*& text)
{
    const char32_t unit = *text++;
    if (!is_surrogate(unit))
        return unit;
    if (!is_high_surrogate(unit) || !is_surrogate(*text) || is_high_surrogate(*text))
        return replacement_character;
    return first_paired_character + ((unit & surrogate_mask) << surrogate_bits) +
           (*text++ & surrogate_mask);
}

} // namespace efi
