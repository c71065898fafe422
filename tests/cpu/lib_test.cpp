// The routines of lib/ as the image holds them, against the host's C library.
#include <gmock/gmock.h>

#include "tests/cpu/machine.h"

namespace {

// C fixes just the sign of a comparison's result, so the two libraries may differ in its size.
int sign(int value)
{
    return (value > 0) - (value < 0);
}

// Offsets 0 to 8 give every pairing of alignments within a word and overlaps in both directions:
// 13 bytes moved from 0 to 2 share bytes 2 to 12.
TEST(Lib, MovesAndFillsAtEveryAlignment)
{
    machine cpu(demo_image(), clear_of_kernel);
    const bytes before = random_bytes(64);
    for (uint32_t to = 0; to < 9; ++to) {
        for (uint32_t from = 0; from < 9; ++from) {
            for (const uint32_t size : {0, 3, 4, 13}) {
                bytes expected = before;
                // The host makes the same three calls in the same order as the image does below,
                // because the later ones read or overwrite what the earlier ones wrote.
                memmove(&expected[to], &expected[from], size);
                memcpy(&expected[32 + to], &expected[from], size);
                // Only the low byte of 0x1fe, 0xfe, may be stored.
                memset(&expected[20 + to], 0x1fe, size);

                cpu.write(ram_start, before);
                const uint32_t target = ram_start + to, source = ram_start + from;
                EXPECT_EQ(cpu.call("memmove", {target, source, size}), target);
                EXPECT_EQ(cpu.call("memcpy", {target + 32, source, size}), target + 32);
                EXPECT_EQ(cpu.call("memset", {target + 20, 0x1fe, size}), target + 20);
                // Comparing the whole buffer also catches a byte written outside the target, which
                // ends at offset 53 at most.
                ASSERT_EQ(cpu.read(ram_start, 64), expected) << to << " " << from << " " << size;
            }
        }
    }
}

TEST(Lib, ComparesAndSearches)
{
    machine cpu(demo_image(), clear_of_kernel);
    // The two texts start at different alignments, 1 and 2 bytes past a word.
    constexpr uint32_t first = ram_start + 1, second = ram_start + 0x42;
    // The zero padding to eight bytes makes right[1] valid even for an empty text, and \xe9 shows
    // whether bytes are compared as unsigned.
    const char texts[][8] = {"", "a", "ab", "aab", "abab", "a\xe9", "b"};
    for (const char* left : texts) {
        // Turns a host pointer into the machine's address: "ab" is found in "aab" at left + 1, so
        // the image must answer first + 1.
        const auto place = [&](const void* found) {
            return found == nullptr ? 0 : first + uint32_t(static_cast<const char*>(found) - left);
        };
        for (const char* right : texts) {
            SCOPED_TRACE(std::string(left) + " and " + right);
            cpu.write(first, bytes(left, left + 8));
            cpu.write(second, bytes(right, right + 8));
            const auto order = [&](const char* routine) {
                return sign(static_cast<int>(cpu.call(routine, {first, second, 2})));
            };
            EXPECT_EQ(order("strcmp"), sign(strcmp(left, right)));
            EXPECT_EQ(order("strncmp"), sign(strncmp(left, right, 2)));
            EXPECT_EQ(order("memcmp"), sign(memcmp(left, right, 2)));
            EXPECT_EQ(cpu.call("strstr", {first, second}), place(strstr(left, right)));
            // For one-letter texts this looks for the terminator, which counts as part of the
            // string. Where the host's char is signed, \xe9 arrives as 0xffffffe9 and must be cut
            // to a byte.
            EXPECT_EQ(cpu.call("strrchr", {first, uint32_t(right[1])}),
                      place(strrchr(left, right[1])));
            EXPECT_EQ(cpu.call("memchr", {first, uint32_t(right[1]), 2}),
                      place(memchr(left, right[1], 2)));
        }
        EXPECT_EQ(cpu.call("strlen", {first}), strlen(left));
        EXPECT_EQ(cpu.call("strnlen", {first, 3}), strnlen(left, 3));
    }
}

TEST(Lib, DividesAndHaltsOnZero)
{
    machine cpu(demo_image(), clear_of_kernel);
    for (const uint32_t dividend : {0U, 47U, 48U, 1519U, 0x80000000U, 0xffffffffU}) {
        // Divisors with the top bit set leave no room for shifting them left.
        for (const uint32_t divisor : {1U, 3U, 48U, 0x80000001U, 0xffffffffU})
            EXPECT_EQ(cpu.call("udiv32", {dividend, divisor}), dividend / divisor);
    }
    cpu.set_reg(1, 0);
    // Uses run and not call, since a division by zero does not return; it stops with the message
    // still in r0.
    ASSERT_TRUE(cpu.run(cpu.at("udiv32"), cpu.at("halt_with_message")));
    EXPECT_EQ(cpu.read_text(cpu.reg(0)), "Attempting division by 0!");
}

} // namespace
