// Fits XZ Embedded to this image: single-call decoding, the ARM filter, our heap.
#pragma once
#define XZ_CONFIG_H // shuts out the library's own header of this name

#define XZ_DEC_SINGLE
#define XZ_DEC_ARM

#include <stdbool.h>
#include <string.h>

#include "boot/heap.h"
#include "xz.h"

#define kmalloc(size, flags) heap_alloc(size)
#define kfree(block) heap_free(block)
#define vmalloc(size) heap_alloc(size)
#define vfree(block) ((block) != NULL ? heap_free(block) : (void)0)

#define memeq(left, right, size) (memcmp(left, right, size) == 0)
#define memzero(block, size) memset(block, 0, size)

#define min(left, right) ((left) < (right) ? (left) : (right))
#define min_t(type, left, right) min((type)(left), (type)(right))

#define __always_inline inline __attribute__((always_inline))
#define NOINLINE __attribute__((noinline))
#define noinline_for_stack NOINLINE
#define fallthrough __attribute__((__fallthrough__))

static inline uint32_t get_le32(const uint8_t* bytes)
{
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | (uint32_t)bytes[3] << 24;
}
