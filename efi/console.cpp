#include "efi/console.h"

#include "efi/efi_stub.h"
#include "efi/format.h"
#include "efi/unicode.h"

namespace efi {
namespace {

constexpr char level_marker = '\001';
constexpr char no_level = 'c';
constexpr size_t log_buffer_size = 256;
constexpr size_t chunk_units = 128;

// Steps over one character, or over one byte that begins none.
char32_t take_utf8_character(const char*& text)
{
    const auto lead = static_cast<uint8_t>(*text++);
    uint32_t length = 0;
    while ((lead << length & 0x80) != 0)
        ++length;
    if (length < 2 || length > longest_utf8_length)
        return lead;

    char32_t character = lead & 0x7f >> length;
    for (uint32_t i = 0; i < length - 1; ++i) {
        const auto byte = static_cast<uint8_t>(text[i]);
        if ((byte & ~continuation_mask) != continuation_tag)
            return lead;
        character = character << continuation_bits | (byte & continuation_mask);
    }
    if (character > last_character || is_surrogate(character) || utf8_length(character) != length)
        return lead;

    text += length - 1;
    return character;
}

} // namespace

EFI_STATUS console_write_utf16(const char16_t* text)
{
    EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* const console = system_table_pointer->ConOut;
    return console->OutputString(console, text);
}

void console_write_utf8(const char* text)
{
    char16_t chunk[chunk_units];
    size_t count = 0;
    const auto append = [&](char32_t unit) { chunk[count++] = static_cast<char16_t>(unit); };

    while (*text != '\0') {
        const char32_t character = take_utf8_character(text);
        if (character == '\n')
            append('\r');
        if (character < first_paired_character) {
            append(character);
        } else {
            append(first_high_surrogate + ((character - first_paired_character) >> surrogate_bits));
            append(first_low_surrogate + (character & surrogate_mask));
        }

        // The next character may need two units, and the terminator a third.
        if (count + 3 > chunk_units || *text == '\0') {
            append(0);
            console_write_utf16(chunk);
            count = 0;
        }
    }
}

int stub_log(const char* format, ...)
{
    const char level = format[0] == level_marker ? format[1] : '\0';
    const bool has_level = level >= '0' && level <= '7';
    if (has_level ? level - '0' >= log_threshold : log_threshold < 0)
        return 0;
    if (has_level)
        console_write_utf8("EFI stub: ");
    if (has_level || level == no_level)
        format += 2;

    char message[log_buffer_size];
    va_list arguments;
    va_start(arguments, format);
    const size_t length = format_text_va(message, sizeof message, format, arguments);
    va_end(arguments);

    console_write_utf8(message);
    if (length < sizeof message)
        return static_cast<int>(length);
    console_write_utf8("[Message truncated]\n");
    return -1;
}

} // namespace efi
