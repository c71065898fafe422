// The heap and the memory-start check.
#include <gtest/gtest.h>

#include "boot/heap.h"
#include "boot/memory_start.h"
#include "lib/memory_access.h"
#include "tests/support/device_tree.h"

namespace {

// A cursor of zero stands for a heap that has not been used yet, so the next allocation begins at
// heap_start.
void reset_heap(uint32_t start, uint32_t end)
{
    heap_start = start;
    heap_end = end;
    heap_cursor = 0;
    live_allocation_count = 0;
}

uint32_t allocate(int32_t size)
{
    return address_of(heap_alloc(size));
}

// The start is rounded up to 0x1004, and 3 bytes at 0x1008 put the next block at 0x100c. Adding
// 0xfff8 gives 0x11004, the end itself, which is refused, and after that even 4 bytes are.
TEST(Heap, HandsOutAlignedBlocksAndRecoversWhenEmpty)
{
    reset_heap(0x1001, 0x11004);
    EXPECT_EQ(allocate(-1), 0U);
    EXPECT_EQ(allocate(1), 0x1004U);
    EXPECT_EQ(allocate(3), 0x1008U);
    EXPECT_EQ(allocate(0xfff8), 0U) << "would end exactly at heap_end";
    EXPECT_EQ(allocate(4), 0U);

    // Frees are counted, whatever the pointer. Two allocations succeeded, so the second free
    // empties the heap and it starts again from 0x1004.
    heap_free(nullptr);
    EXPECT_EQ(allocate(4), 0U);
    heap_free(nullptr);
    EXPECT_EQ(allocate(0xffff), 0x1004U);
}

// An end of 0 is the top of the address space. The first block then reaches 0xffff8000, and 0x9000
// more would wrap to 0x1000.
TEST(Heap, NeverWrapsRoundTheAddressSpace)
{
    for (const uint32_t end : {0U, 0xffff0000U}) {
        reset_heap(0xfffe0000, end);
        EXPECT_EQ(allocate(0x18000), end == 0 ? 0xfffe0000 : 0);
        EXPECT_EQ(allocate(0x9000), 0U);
        EXPECT_EQ(allocate(4), 0U);
    }
}

TEST(MemoryStart, KeepsTheGuessUnlessTheTreeKnowsBetter)
{
    constexpr uint32_t guess = 0x48000000;
    const auto memory = [](const std::string& properties, const std::string& name = "memory") {
        return name + " { device_type = \"memory\"; " + properties + " };";
    };
    const std::string wide = "#address-cells = <2>; #size-cells = <2>;";
    const std::string elsewhere = "reg = <0x80000000 0x1000000>;";
    const std::string nops = "reg = <4 4 4 4>;"; // to a walk that lands in the value

    // The guess stands if it lies in a bank, whose end is exclusive: 0x8000000 bytes from
    // 0x40000000 stop just short of it. Otherwise the lowest usable bank wins; empty banks,
    // incomplete pairs and starts above 4 GB are passed over.
    const struct {
        std::string source;
        // Rounded up to 2 MB, so 0x80100000 gives 0x80200000. For 0xffe00001 rounding would wrap,
        // and the guess is kept.
        uint32_t start;
        // Applied to the compiled tree, for damage that the source cannot express.
        tree_edit edit = std::identity();
    } cases[] = {
        {"", guess},
        {memory("reg = <0x48000000 1>;"), guess},
        {memory("reg = <0x40000000 0x8000000>;"), 0x40000000},
        {memory("reg = <0x80100000 0x1000000>;"), 0x80200000},
        {memory("reg = <0 0x1000>;"), 0},
        {memory("reg = <0xffe00000 0x1000>;"), 0xffe00000},
        {memory("reg = <0xffe00001 0x1000>;"), guess},
        {memory("reg = <0x90000000 1 0x10000000 0 0x80000000 1 0x20000000>;"), 0x80000000},
        {memory(elsewhere) + memory("reg = <0x40000000 0x10000000>;", "more"), guess},
        {memory("reg = <0x40000000 0x10000000>; zarvo,usable-memory = <0x4c000000 0x100000>;"),
         0x4c000000},
        {memory(elsewhere + "zarvo,usable-memory;"), guess},
        {"soc { bus { " + memory(elsewhere) + " }; };", 0x80000000},
        {"cpu { device_type = \"memory-controller\"; " + elsewhere + " };", guess},
        {wide + memory("reg = <1 0x10000000 0 0x1000>;"), guess},
        {wide + memory("reg = <0 0x40000000 1 0>;"), guess},
        {wide + memory("reg = <0 0x40000000 0xffffffff 0xffffffff>;"), guess},
        {wide + memory("reg = <1 0 0 1 0 0x60000000 0 1>;"), 0x60000000},
        {"#address-cells = [00 02];" + memory(elsewhere), 0x80000000},
        {"#address-cells = <0>;" + memory(elsewhere), guess},
        {"#size-cells = <3>;" + memory("reg = <0x80000000 0 0 1>;"), guess},
        {memory(elsewhere), 0x80000000, as_version_16},
        {memory(elsewhere), guess, with_unaligned_structure},
        {memory(elsewhere), guess, with_length_word("/memory", "device_type", 0xfffffff4)},
        {wide + memory(nops), guess, with_length_word("/memory", "reg", 0xfffffff5)},
        {wide + memory(nops), guess, with_length_word("/memory", "reg", 0xffffffff)},
        {memory(elsewhere) + "last { p; };", guess, with_length_word("/last", "p", 16)},
    };
    for (const auto& [source, start, edit] : cases)
        EXPECT_EQ(validate_memory_start(guess, edit(compile_tree(source)).data()), start) << source;

    // Does not begin with a device tree's magic number, so it must not be walked as one.
    const uint32_t tag_list[] = {2, 0x54410001, 0, 0};
    EXPECT_EQ(validate_memory_start(guess, tag_list), guess);
    EXPECT_EQ(validate_memory_start(guess, nullptr), guess);
}

} // namespace
