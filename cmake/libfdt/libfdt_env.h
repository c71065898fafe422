// Fits libfdt to this image: a little-endian processor and no C library.
#pragma once
#define LIBFDT_ENV_H // shuts out the library's own header of this name

#include <limits.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

typedef uint16_t fdt16_t;
typedef uint32_t fdt32_t;
typedef uint64_t fdt64_t;

// Spelt out, since ARMv4 has no instruction for it and the builtin would call libgcc.
static inline uint32_t fdt32_to_cpu(fdt32_t value)
{
    return value << 24 | (value & 0xff00) << 8 | (value >> 8 & 0xff00) | value >> 24;
}

static inline uint64_t fdt64_to_cpu(fdt64_t value)
{
    return (uint64_t)fdt32_to_cpu((uint32_t)value) << 32 | fdt32_to_cpu((uint32_t)(value >> 32));
}

#define cpu_to_fdt32 fdt32_to_cpu
#define cpu_to_fdt64 fdt64_to_cpu
