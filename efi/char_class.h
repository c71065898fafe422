// The classes of the ISO 8859-1 characters.
#pragma once

#include <stdint.h>

namespace efi {

enum char_class : uint8_t {
    upper_case = 0x01,
    lower_case = 0x02,
    decimal_digit = 0x04,
    control = 0x08,
    punctuation = 0x10,
    whitespace = 0x20,
    hex_letter = 0x40,
    hard_space = 0x80,
};

bool is_in_class(char byte, char_class wanted);

} // namespace efi
