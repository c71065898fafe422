#include "efi/char_class.h"

namespace efi {
namespace {

struct char_classes {
    uint8_t of[256];
};

constexpr char_classes char_class_table = [] {
    // Each run begins behind the one before.
    constexpr struct {
        uint8_t last;
        uint8_t classes;
    } runs[] = {
        {0x08, control},
        {0x0d, control | whitespace},
        {0x1f, control},
        {' ', whitespace | hard_space},
        {'/', punctuation},
        {'9', decimal_digit},
        {'@', punctuation},
        {'F', upper_case | hex_letter},
        {'Z', upper_case},
        {'`', punctuation},
        {'f', lower_case | hex_letter},
        {'z', lower_case},
        {'~', punctuation},
        {0x7f, control},
        {0x9f, 0},
        {0xa0, whitespace | hard_space},
        {0xbf, punctuation},
        {0xd6, upper_case},
        {0xd7, punctuation},
        {0xde, upper_case},
        {0xf6, lower_case},
        {0xf7, punctuation},
        {0xff, lower_case},
    };
    char_classes table{};
    int byte = 0;
    for (const auto& run : runs) {
        while (byte <= run.last)
            table.of[byte++] = run.classes;
    }
    return table;
}();

} // namespace

bool is_in_class(char byte, char_class wanted)
{
    return (char_class_table.of[static_cast<uint8_t>(byte)] & wanted) != 0;
}

} // namespace efi
