#include "efi/option_text.h"

#include <string.h>

#include "efi/char_class.h"

namespace efi {
namespace {

constexpr uint32_t no_digit = 16;

uint32_t digit_value(char byte)
{
    if (is_in_class(byte, decimal_digit))
        return byte - '0';
    if (is_in_class(byte, hex_letter))
        return byte - (is_in_class(byte, upper_case) ? 'A' : 'a') + 10;
    return no_digit;
}

} // namespace

bool has_prefix(const char* text, const char* prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

bool take_prefix(const char*& text, const char* prefix)
{
    if (!has_prefix(text, prefix))
        return false;
    text += strlen(prefix);
    return true;
}

const char* next_item(const char* item)
{
    while (!is_end_of_item(item))
        ++item;
    return *item == ',' ? item + 1 : item;
}

bool has_list_item(const char* list, const char* word)
{
    for (; *list != '\0'; list = next_item(list)) {
        if (const char* rest = list; take_prefix(rest, word) && is_end_of_item(rest))
            return true;
    }
    return false;
}

uint64_t parse_unsigned_number(const char* text, const char** end, uint32_t base)
{
    const bool has_hex_prefix = has_prefix(text, "0x") || has_prefix(text, "0X");
    if (base == 0)
        base = has_hex_prefix && digit_value(text[2]) != no_digit ? 16 : *text == '0' ? 8 : 10;
    if (base == 16 && has_hex_prefix)
        text += 2;

    uint64_t value = 0;
    for (; digit_value(*text) < base; ++text)
        value = value * base + digit_value(*text);
    if (end != nullptr)
        *end = text;
    return value;
}

} // namespace efi
