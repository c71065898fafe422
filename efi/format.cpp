#include "efi/format.h"

#include <stdint.h>
#include <string.h>

#include "efi/char_class.h"
#include "efi/unicode.h"

namespace efi {
namespace {

constexpr char hex_digit_string[] = "0123456789ABCDEF";
constexpr char lower_case_bit = 0x20; // already set in the decimal digits
constexpr int most_digits = 22;       // 64 bits in octal
constexpr int pointer_digits = 8;

struct output {
    char* buffer;
    size_t size;
    size_t count; // of all bytes, stored or not
};

enum class length_modifier { none, hh, h, l, ll };

struct directive {
    bool left_justify;
    bool zero_fill;
    bool plus_sign;
    bool space_sign;
    bool alternate_form;
    int width;
    int precision; // negative: none given
    length_modifier length;
    char conversion;
};

void put(output& out, char byte)
{
    if (out.count < out.size)
        out.buffer[out.count] = byte;
    ++out.count;
}

void put_repeated(output& out, char byte, int count)
{
    for (; count > 0; --count)
        put(out, byte);
}

void put_bytes(output& out, const char* bytes, int count)
{
    for (; count > 0; --count)
        put(out, *bytes++);
}

// Fills the field around the `length` bytes that put_content writes.
template <typename Writer>
void put_field(output& out, const directive& field, int length, Writer put_content)
{
    if (!field.left_justify)
        put_repeated(out, ' ', field.width - length);
    put_content();
    if (field.left_justify)
        put_repeated(out, ' ', field.width - length);
}

// Reading a directive

bool read_flag(char byte, directive& field)
{
    switch (byte) {
    case '-':
        return field.left_justify = true;
    case '0':
        return field.zero_fill = true;
    case '+':
        return field.plus_sign = true;
    case ' ':
        return field.space_sign = true;
    case '#':
        return field.alternate_form = true;
    default:
        return false;
    }
}

int read_field_number(const char*& format, va_list& arguments)
{
    if (*format == '*') {
        ++format;
        return va_arg(arguments, int);
    }
    uint32_t number = 0;
    while (is_in_class(*format, decimal_digit))
        number = number * 10 + (*format++ - '0');
    return static_cast<int>(number);
}

length_modifier read_length(const char*& format)
{
    const char letter = *format;
    if (letter != 'h' && letter != 'l')
        return length_modifier::none;
    if (*++format != letter)
        return letter == 'h' ? length_modifier::h : length_modifier::l;
    ++format;
    return letter == 'h' ? length_modifier::hh : length_modifier::ll;
}

directive read_directive(const char*& format, va_list& arguments)
{
    directive field{};
    while (read_flag(*format, field))
        ++format;

    field.width = read_field_number(format, arguments);
    if (field.width < 0) {
        field.width = -field.width;
        field.left_justify = true;
    }
    field.precision = *format == '.' ? read_field_number(++format, arguments) : -1;
    if (field.left_justify || field.precision >= 0)
        field.zero_fill = false;

    field.length = read_length(format);
    field.conversion = *format++;
    return field;
}

// Numbers. Digits are written backwards from `end`.

// n is below 10000. The product divides by 10, exactly up to 16388.
void put_four_digits(char* end, uint32_t n)
{
    for (int digit = 0; digit < 4; ++digit) {
        const uint32_t tens = (n * 3277) >> 15;
        *--end = static_cast<char>('0' + n - 10 * tens);
        n = tens;
    }
}

// Writes n % 10000 and returns n / 10000. The product divides exactly up to 1.128e9.
uint32_t put_low_four_digits(char* end, uint32_t n)
{
    const auto quotient = static_cast<uint32_t>((uint64_t{n} * 0x346dc5d7) >> 43);
    put_four_digits(end, n - 10000 * quotient);
    return quotient;
}

// With no 64-bit division at hand, this adds the four 16-bit limbs up in base 10000. The factors
// are 2^16 = 6'5536, 2^32 = 42'9496'7296 and 2^48 = 281'4749'7671'0656.
char* decimal_digits(char* end, uint64_t value)
{
    const auto limb = [value](int index) { return uint32_t{uint16_t(value >> (16 * index))}; };
    uint32_t carry =
        put_low_four_digits(end, limb(0) + 5536 * limb(1) + 7296 * limb(2) + 656 * limb(3));
    carry = put_low_four_digits(end - 4, carry + 6 * limb(1) + 9496 * limb(2) + 7671 * limb(3));
    carry = put_low_four_digits(end - 8, carry + 42 * limb(2) + 4749 * limb(3));
    carry = put_low_four_digits(end - 12, carry + 281 * limb(3));
    put_four_digits(end - 16, carry);

    char* first = end - 20;
    while (first != end && *first == '0')
        ++first;
    return first;
}

char* binary_digits(char* end, uint64_t value, uint32_t bits_per_digit, char case_bit)
{
    for (; value != 0; value >>= bits_per_digit)
        *--end =
            static_cast<char>(hex_digit_string[value & ((1 << bits_per_digit) - 1)] | case_bit);
    return end;
}

bool is_signed(const directive& field)
{
    return field.conversion == 'd' || field.conversion == 'i';
}

bool is_hexadecimal(const directive& field)
{
    return field.conversion == 'x' || field.conversion == 'X' || field.conversion == 'p';
}

// Extended to 64 bits as the conversion's signedness asks.
uint64_t take_integer(const directive& field, va_list& arguments)
{
    if (field.conversion == 'p')
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(va_arg(arguments, void*)));
    if (field.length == length_modifier::ll)
        return va_arg(arguments, unsigned long long);

    const uint32_t word = field.length == length_modifier::l
                              ? static_cast<uint32_t>(va_arg(arguments, unsigned long))
                              : va_arg(arguments, unsigned);
    const int unused_bits = field.length == length_modifier::hh  ? 24
                            : field.length == length_modifier::h ? 16
                                                                 : 0;
    if (is_signed(field))
        return int64_t{static_cast<int32_t>(word << unused_bits) >> unused_bits};
    return word << unused_bits >> unused_bits;
}

// The sign, or the "0x", before `digits` digits.
const char* number_prefix(const directive& field, bool negative, int digits)
{
    if (is_signed(field))
        return negative ? "-" : field.plus_sign ? "+" : field.space_sign ? " " : "";
    if (is_hexadecimal(field) && field.alternate_form && digits > 0)
        return field.conversion == 'X' ? "0X" : "0x";
    return "";
}

// Zero has none: the precision supplies its "0".
char* significant_digits(char* end, const directive& field, uint64_t magnitude)
{
    if (is_hexadecimal(field))
        return binary_digits(end, magnitude, 4, field.conversion == 'X' ? 0 : lower_case_bit);
    if (field.conversion == 'o')
        return binary_digits(end, magnitude, 3, 0);
    return decimal_digits(end, magnitude);
}

void put_number(output& out, const directive& field, uint64_t value)
{
    const bool negative = is_signed(field) && static_cast<int64_t>(value) < 0;

    char buffer[most_digits];
    char* const end = buffer + most_digits;
    const char* const first = significant_digits(end, field, negative ? -value : value);
    const auto significant = static_cast<int>(end - first);

    const int default_precision = field.conversion == 'p' ? pointer_digits : 1;
    int digits = field.precision >= 0 ? field.precision : default_precision;
    if (digits <= significant)
        digits = significant + (field.conversion == 'o' && field.alternate_form ? 1 : 0);

    const char* const prefix = number_prefix(field, negative, digits);
    const auto prefix_length = static_cast<int>(strlen(prefix));
    if (field.zero_fill && digits < field.width - prefix_length)
        digits = field.width - prefix_length;

    put_field(out, field, prefix_length + digits, [&] {
        put_bytes(out, prefix, prefix_length);
        put_repeated(out, '0', digits - significant);
        put_bytes(out, first, significant);
    });
}

// Characters and strings

void put_utf8(output& out, char32_t character)
{
    const uint32_t length = utf8_length(character);
    if (length == 1) {
        put(out, static_cast<char>(character));
        return;
    }
    if (out.count + length >= out.size) { // the text ends here, with no part of the character
        put(out, '\0');
        out.count += length - 1;
        return;
    }

    uint32_t shift = continuation_bits * (length - 1);
    const uint32_t leading_ones = 0xff00 >> length;
    put(out, static_cast<char>(leading_ones | character >> shift));
    while (shift > 0) {
        shift -= continuation_bits;
        put(out, static_cast<char>(continuation_tag | (character >> shift & continuation_mask)));
    }
}

// Reads no unit that the limit leaves no room for: the text need not be terminated.
uint32_t measure_utf16(const char16_t* text, uint32_t limit)
{
    uint32_t length = 0;
    // NOLINTNEXTLINE(clang-analyzer-core.*): it overlooks the terminator that put_character stores
    while (length < limit && *text != 0) {
        const uint32_t room = limit - length;
        if (is_high_surrogate(*text) && room < longest_utf8_length)
            break;
        const uint32_t needed = utf8_length(take_utf16_character(text));
        if (needed > room)
            break;
        length += needed;
    }
    return length;
}

void put_utf16_field(output& out, const directive& field, const char16_t* text, uint32_t limit)
{
    const uint32_t length = measure_utf16(text, limit);
    put_field(out, field, static_cast<int>(length), [&] {
        for (const size_t end = out.count + length; out.count < end;)
            put_utf8(out, take_utf16_character(text));
    });
}

void put_byte_field(output& out, const directive& field, const char* bytes, int length)
{
    put_field(out, field, length, [&] { put_bytes(out, bytes, length); });
}

void put_character(output& out, const directive& field, int value)
{
    if (field.length == length_modifier::l) {
        const char16_t text[] = {static_cast<char16_t>(value), 0};
        put_utf16_field(out, field, text, INT32_MAX);
    } else {
        const auto byte = static_cast<char>(value);
        put_byte_field(out, field, &byte, 1);
    }
}

void put_string(output& out, const directive& field, const void* text)
{
    const uint32_t limit = field.precision >= 0 ? field.precision : INT32_MAX;
    if (text == nullptr) {
        constexpr int length = sizeof "(null)" - 1;
        put_byte_field(out, field, "(null)", limit >= length ? length : 0);
    } else if (field.length == length_modifier::l) {
        put_utf16_field(out, field, static_cast<const char16_t*>(text), limit);
    } else {
        const auto* bytes = static_cast<const char*>(text);
        put_byte_field(out, field, bytes, static_cast<int>(strnlen(bytes, limit)));
    }
}

// False for a conversion that does not exist.
bool put_argument(output& out, const directive& field, va_list& arguments)
{
    if (field.conversion == 'c')
        put_character(out, field, va_arg(arguments, int));
    else if (field.conversion == 's')
        put_string(out, field, va_arg(arguments, const void*));
    else if (is_signed(field) || is_hexadecimal(field) || field.conversion == 'u' ||
             field.conversion == 'o')
        put_number(out, field, take_integer(field, arguments));
    else
        return false;
    return true;
}

} // namespace

size_t format_text_va(char* buffer, size_t size, const char* format, va_list arguments)
{
    // A va_list parameter cannot be passed on by reference everywhere; a local one can.
    va_list remaining;
    va_copy(remaining, arguments);

    output out{buffer, size, 0};
    while (*format != '\0') {
        const char byte = *format++;
        if (byte != '%')
            put(out, byte);
        else if (*format == '%')
            put(out, *format++);
        else if (!put_argument(out, read_directive(format, remaining), remaining))
            break;
    }
    va_end(remaining);

    if (size > 0)
        buffer[out.count < size ? out.count : size - 1] = '\0';
    return out.count;
}

size_t format_text(char* buffer, size_t size, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const size_t length = format_text_va(buffer, size, format, arguments);
    va_end(arguments);
    return length;
}

} // namespace efi
