// The CRC-32 that XZ Embedded leaves to its host. It runs over every byte of the kernel.
#include <xz.h>

#include "lib/memory_access.h"

uint32_t crc32_table[256];

namespace {

constexpr uint32_t reflected_polynomial = 0xedb88320;
constexpr size_t words_per_round = 8;

// Shifts out the low byte, into which the next byte of input has been mixed.
[[gnu::always_inline]] inline uint32_t shift_byte(uint32_t crc)
{
    return crc32_table[crc & 0xff] ^ (crc >> 8);
}

} // namespace

void xz_crc32_init()
{
    for (uint32_t index = 0; index < 256; ++index) {
        uint32_t entry = index;
        for (int bit = 0; bit < 8; ++bit)
            entry = (entry >> 1) ^ ((entry & 1) != 0 ? reflected_polynomial : 0);
        crc32_table[index] = entry;
    }
}

uint32_t xz_crc32(const uint8_t* bytes, size_t size, uint32_t crc)
{
    const uint8_t* const end = bytes + size;
    crc = ~crc;

    // The kernel is aligned; what is not are a few bytes of the stream's headers.
    if (is_word_aligned(bytes)) {
        for (size_t rounds = size / (words_per_round * sizeof(any_word)); rounds > 0; --rounds) {
#pragma GCC unroll 8
            for (size_t word = 0; word < words_per_round; ++word) {
                crc ^= *reinterpret_cast<const any_word*>(bytes);
                crc = shift_byte(shift_byte(shift_byte(shift_byte(crc))));
                bytes += sizeof(any_word);
            }
        }
    }
    while (bytes != end)
        crc = shift_byte(crc ^ *bytes++);
    return ~crc;
}
