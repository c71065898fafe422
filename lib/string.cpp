// No routine here makes an unaligned access: that faults while the MMU is off.
#include <stdint.h>
#include <string.h>

#include "lib/memory_access.h"

namespace {

void copy_upwards(uint8_t* to, const uint8_t* from, size_t size)
{
    if (is_word_aligned(to) && is_word_aligned(from)) {
        for (; size >= sizeof(any_word); size -= sizeof(any_word)) {
            *reinterpret_cast<any_word*>(to) = *reinterpret_cast<const any_word*>(from);
            to += sizeof(any_word);
            from += sizeof(any_word);
        }
    }
    while (size-- > 0)
        *to++ = *from++;
}

} // namespace

void* memchr(const void* block, int value, size_t size)
{
    for (const auto* byte = static_cast<const uint8_t*>(block); size > 0; ++byte, --size) {
        if (*byte == static_cast<uint8_t>(value))
            return const_cast<uint8_t*>(byte);
    }
    return nullptr;
}

int memcmp(const void* left, const void* right, size_t size)
{
    const auto* left_bytes = static_cast<const uint8_t*>(left);
    const auto* right_bytes = static_cast<const uint8_t*>(right);
    for (size_t i = 0; i < size; ++i) {
        if (left_bytes[i] != right_bytes[i])
            return left_bytes[i] - right_bytes[i];
    }
    return 0;
}

void* memcpy(void* destination, const void* source, size_t size)
{
    copy_upwards(static_cast<uint8_t*>(destination), static_cast<const uint8_t*>(source), size);
    return destination;
}

void* memmove(void* destination, const void* source, size_t size)
{
    auto* to = static_cast<uint8_t*>(destination);
    const auto* from = static_cast<const uint8_t*>(source);
    if (to <= from) {
        copy_upwards(to, from, size);
    } else {
        while (size-- > 0)
            to[size] = from[size];
    }
    return destination;
}

void* memset(void* block, int value, size_t size)
{
    for (auto* byte = static_cast<uint8_t*>(block); size > 0; --size)
        *byte++ = static_cast<uint8_t>(value);
    return block;
}

int strcmp(const char* left, const char* right)
{
    return strncmp(left, right, SIZE_MAX);
}

size_t strlen(const char* text)
{
    return strnlen(text, SIZE_MAX);
}

int strncmp(const char* left, const char* right, size_t limit)
{
    for (size_t i = 0; i < limit; ++i) {
        const int difference = static_cast<uint8_t>(left[i]) - static_cast<uint8_t>(right[i]);
        if (difference != 0 || left[i] == '\0')
            return difference;
    }
    return 0;
}

size_t strnlen(const char* text, size_t limit)
{
    size_t length = 0;
    while (length < limit && text[length] != '\0')
        ++length;
    return length;
}

char* strrchr(const char* text, int value)
{
    const char* last = nullptr;
    do {
        if (*text == static_cast<char>(value))
            last = text;
    } while (*text++ != '\0');
    return const_cast<char*>(last);
}

char* strstr(const char* text, const char* part)
{
    const size_t length = strlen(part);
    do {
        if (strncmp(text, part, length) == 0)
            return const_cast<char*>(text);
    } while (*text++ != '\0');
    return nullptr;
}
