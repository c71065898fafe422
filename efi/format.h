// The stub's snprintf: the conversions c, s, d, i, u, o, x, X and p, with flags, width, precision
// and the lengths hh, h, l and ll. Any other conversion ends the output. "%lc" and "%ls" take
// UTF-16 and write UTF-8, never part of a character; the precision of "%ls" counts bytes of output.
#pragma once

#include <stdarg.h>
#include <stddef.h>

namespace efi {

// Both write at most `size` bytes, the last a terminator, and return the length of the whole
// output.
[[gnu::format(printf, 3, 4)]] size_t format_text(char* buffer, size_t size, const char* format,
                                                 ...);
[[gnu::format(printf, 3, 0)]] size_t format_text_va(char* buffer, size_t size, const char* format,
                                                    va_list arguments);

// The argument of a "%ls", in the type that the compiler's format check insists on.
inline const wchar_t* utf16_argument(const char16_t* text)
{
    return reinterpret_cast<const wchar_t*>(text);
}

} // namespace efi
