// Between physical addresses, pointers and the bytes behind them. Memory is always mapped one to
// one.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

constexpr uint32_t KiB = 1024;
constexpr uint32_t MiB = 1024 * KiB;

// An aligned word through which memory of any type may be read and written.
using any_word [[gnu::may_alias]] = uint32_t;

inline uint32_t address_of(const void* pointer)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

template <typename T = void>
T* pointer_to(uint32_t address)
{
    return reinterpret_cast<T*>(uintptr_t{address});
}

inline bool is_word_aligned(const void* pointer)
{
    return address_of(pointer) % sizeof(any_word) == 0;
}

template <typename T>
T read_unaligned(const void* bytes)
{
    T value;
    memcpy(&value, bytes, sizeof value);
    return value;
}

// Alignments are powers of two.
template <typename T>
constexpr T align_down(T value, uint32_t alignment)
{
    return value & ~T{alignment - 1};
}

template <typename T>
constexpr T align_up(T value, uint32_t alignment)
{
    return align_down<T>(value + (alignment - 1), alignment);
}
