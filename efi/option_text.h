// What the option parsers read their text with.
#pragma once

#include <stdint.h>

namespace efi {

bool has_prefix(const char* text, const char* prefix);

// Steps over `prefix` if the text begins with it.
bool take_prefix(const char*& text, const char* prefix);

// A list is items with commas between them.
inline bool is_end_of_item(const char* text)
{
    return *text == ',' || *text == '\0';
}
const char* next_item(const char* item);
bool has_list_item(const char* list, const char* word);

// Like strtoull, without whitespace or a sign, and wrapping where that would saturate.
// `base` is 2 to 16, or 0 to go by a leading "0x" or "0". `end` may be null.
uint64_t parse_unsigned_number(const char* text, const char** end, uint32_t base);

} // namespace efi
