#include "efi/command_line.h"

#include "efi/char_class.h"
#include "efi/console.h"
#include "efi/efi_stub.h"
#include "efi/format.h"
#include "efi/unicode.h"

namespace efi {
namespace {

// In bytes of UTF-8.
uint32_t measure_command_line(const char16_t* next, const char16_t* end)
{
    uint32_t length = 0;
    uint32_t cut_point = 0;
    bool in_quotes = false;

    while (next != end && *next != 0 && *next != '\n') {
        if (is_high_surrogate(*next) && next + 1 == end)
            break;
        const char32_t character = take_utf16_character(next);
        const uint32_t bytes = utf8_length(character);
        if (character == '"')
            in_quotes = !in_quotes;
        else if (!in_quotes && bytes == 1 && is_in_class(static_cast<char>(character), whitespace))
            cut_point = length;

        length += bytes;
        if (length > longest_command_line) {
            stub_log(LOG_ERROR "Command line is too long: truncated to %d bytes\n",
                     static_cast<int>(cut_point));
            return cut_point;
        }
    }
    return length;
}

} // namespace

char* load_options_to_utf8(const EFI_LOADED_IMAGE_PROTOCOL& image, int32_t& size)
{
    const char16_t* const options = image.LoadOptions;
    const uint32_t length =
        measure_command_line(options, end_of_options(options, image.LoadOptionsSize));

    char* line = nullptr;
    if (allocate_pool(length + 1, line) != EFI_SUCCESS)
        return nullptr;
    format_text(line, length + 1, "%.*ls", static_cast<int>(length), utf16_argument(options));
    size = static_cast<int32_t>(length + 1);
    return line;
}

} // namespace efi
