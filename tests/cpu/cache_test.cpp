// The cache routines of each row of the processor table, one entry at a time.
#include <gmock/gmock.h>

#include <sstream>

#include "tests/cpu/machine.h"

namespace {

// Bit 0 of r4, beside the word-aligned kernel address, says that the caches are not on yet; the
// flush then leaves the data cache alone.
constexpr uint32_t caches_deferred = 1;

// Returns the entry's CP15 operations with spaces between, and checks the registers it must keep.
std::string run_entry(machine& cpu, const std::string& entry, uint32_t r4 = kernel_address,
                      uint32_t start = ram_start + 0x3f, uint32_t end = ram_start + 0x81)
{
    // The default range covers 0x3f to 0x81 above the start of RAM, so with lines of 64 bytes it
    // touches three: 0, 0x40 and 0x80, the outer two by one byte each.
    cpu.operations.clear();
    cpu.set_reg(4, r4);
    // Each register gets a value of its own, so a swap shows as well as a loss.
    for (const int kept : {5, 6, 7, 8})
        cpu.set_reg(kept, 0x1000 + kept);
    cpu.call(entry, {start, end});

    EXPECT_EQ(cpu.reg(4), r4);
    EXPECT_EQ(cpu.reg(13), cpu.at("boot_stack_top"));
    for (const int kept : {5, 6, 7, 8}) {
        // turn_caches_on alone may change r6.
        if (kept != 6 || entry != "turn_caches_on") {
            EXPECT_EQ(cpu.reg(kept), 0x1000U + kept) << entry;
        }
    }

    std::string text;
    for (const std::string& operation : cpu.operations)
        text += operation + " ";
    return text;
}

// Each ends in a space.
const std::string drain = "c7,c10,4 ", prefetch_flush = "c7,c5,4 ", tlb = "c8,c7,0 ";
const std::string icache = "c7,c5,0 ", dcache = "c7,c6,0 ", both_caches = "c7,c7,0 ";
// In the recorded text a question mark is a read of the register, and an equals sign a write with
// its value in hex.
const std::string mpu_cache = "c7,c0,0 ", clean_dcache = "c7,c14,0 ", read_control = "c1,c0,0? ";

std::string control(const std::string& value)
{
    return read_control + "c1,c0,0=" + value + " ";
}

std::string switch_mmu_on(const std::string& value)
{
    // The page directory and the domains have to be set before the control register turns on the
    // MMU, which uses them at once. 70004000 is kernel_address - 0x4000.
    return read_control + "c2,c0,0=70004000 c3,c0,0=ffffffff c1,c0,0=" + value + " " +
           read_control + tlb;
}

// Cleans by index, 8 segments of 64 entries, so 512 operations counting down from fc0000e0 to 0.
// The loops compare before they decrement, so the bodies see 7 to 0 and 63 to 0 without the
// unsigned counters wrapping inside.
std::string index_walk()
{
    std::ostringstream walk;
    for (uint32_t segment = 8; segment-- > 0;) {
        for (uint32_t entry = 64; entry-- > 0;)
            walk << "c7,c14,2=" << std::hex << (entry << 26 | segment << 5) << " ";
    }
    return walk.str();
}

// Cache-on starts from a control register of 0x22 and cache-off from all ones.
TEST(Caches, EachProcessorGetsTheOperationsOfItsRow)
{
    const std::string classic_on = drain + tlb + switch_mmu_on("503f");
    // From all ones, fffffff2 has bits 0, 2 and 3 cleared; the ARMv7 row below clears just 0 and
    // 2, which gives fffffffa.
    const std::string data_off = control("fffffff2"), classic_off = data_off + both_caches + tlb;
    const std::string by_reading = icache + dcache + drain;
    // Test and clean is a read that is repeated until no dirty line is left; here the third one
    // ends the loop.
    const std::string test_clean = "c7,c14,3? c7,c14,3? c7,c14,3? " + icache + drain;
    const std::string v7_flush_end = drain + icache + drain + prefetch_flush;

    // The processors of a row must all get the same operations, although their ID values differ.
    const struct {
        std::vector<uint32_t> ids;
        std::string on, off, flush, deferred_flush;
    } rows[] = {
        {{0x41560600, 0x410f0000, 0x41047100, 0x410f7000, 0x69057000, 0x4401a120, 0x00030000, 0},
         "",
         "",
         "",
         ""},
        {{0x41807204}, classic_on, classic_off, "", ""},
        {{0x41807400},
         "c6,c7,0=3f c2,c0,0=80 c3,c0,0=80 c5,c0,0=c000 " + mpu_cache + control("2f") + mpu_cache,
         data_off + mpu_cache,
         mpu_cache,
         ""},
        {{0x41029400, 0x41059461},
         "c6,c7,0=3f c6,c7,1=3f c2,c0,0=80 c2,c0,1=80 c3,c0,0=80 c5,c0,1=c000 c5,c0,0=c000 " +
             drain + icache + dcache + control("102f") + icache + dcache,
         data_off + drain + dcache + icache,
         index_walk() + icache + drain,
         ""},
        {{0x41069265, 0x56158400, 0x56251311, 0x4106a262}, classic_on, classic_off, test_clean, ""},
        {{0x4401a11f, 0x6901b119, 0x56056934, 0x54029252, 0x69054114},
         classic_on,
         classic_off,
         by_reading,
         ""},
        {{0x66015261, 0x6605526f},
         both_caches + drain + tlb + switch_mmu_on("102f"),
         classic_off,
         clean_dcache + icache + drain,
         ""},
        {{0x4117b363},
         control("400020") + drain + tlb + switch_mmu_on("40503d"),
         classic_off,
         clean_dcache + icache + "c7,c15,0 " + drain,
         icache + drain},
        {{0x412fc0f1, 0x410fb767},
         read_control + drain + tlb + read_control + "c2,c0,2? c2,c0,0=70004000 c3,c0,0=fffffffd " +
             "c2,c0,2=7fffffe8 " + prefetch_flush + "c1,c0,0=40503d " + read_control +
             prefetch_flush,
         control("fffffffa") + tlb + "c7,c5,6 " + drain + prefetch_flush,
         read_control + "c7,c14,1=70000000 c7,c14,1=70000040 c7,c14,1=70000080 " + v7_flush_end,
         read_control + v7_flush_end},
    };
    for (const auto& row : rows) {
        for (const uint32_t id : row.ids) {
            SCOPED_TRACE(testing::Message() << "MIDR " << std::hex << id);
            machine cpu(demo_image(), clear_of_kernel);
            cpu.cp15[midr] = id;
            cpu.cp15[sctlr] = 0x22;
            // All ones show which bits get cleared: 7fffffe8 in the ARMv7 row lacks bit 31, bit 4
            // and the lowest three.
            cpu.cp15["c2,c0,2"] = 0xffffffff;
            // The control register carries over from call to call. The deferred flush must
            // therefore come first, while the caches are off, and all ones are set anew before
            // turn_caches_off.
            EXPECT_EQ(run_entry(cpu, "flush_caches_for_range", kernel_address | caches_deferred),
                      row.deferred_flush);
            EXPECT_EQ(run_entry(cpu, "turn_caches_on"), row.on);
            EXPECT_EQ(run_entry(cpu, "flush_caches_for_range"), row.flush);
            cpu.cp15[sctlr] = 0xffffffff;
            EXPECT_EQ(run_entry(cpu, "turn_caches_off"), row.off);
        }
    }
}

TEST(Caches, Armv7GoesByItsIdRegisters)
{
    machine cpu(demo_image(), clear_of_kernel);
    // Bit 5 enables the CP15 barriers and is missing from the start value 10000002, so it must be
    // set, and take effect through isb, before the first drain. The table above starts from 0x22,
    // which has it, and so shows no such write.
    const std::string enable_barriers = control("10000022") + "isb ";
    const std::string flush_end = drain + icache + drain + prefetch_flush;

    cpu.cp15[id_mmfr0] = 0x00210030; // no VMSA
    cpu.cp15[sctlr] = 0x10000002;
    // Without virtual memory neither the table pointer nor the domains are written, and the
    // control value 40503c lacks the MMU bit of 40503d.
    EXPECT_EQ(run_entry(cpu, "turn_caches_on"), enable_barriers + drain + read_control +
                                                    prefetch_flush + "c1,c0,0=40503c " +
                                                    read_control + prefetch_flush);
    // The page directory's place must keep the RAM's fill, as no table is needed.
    EXPECT_EQ(cpu.read(kernel_address - 0x4000, 0x4000), bytes(0x4000, 0xa5));

    cpu.cp15[ctr] = 0x83338003; // lines of 32 bytes
    // Clears the barrier bit that the call before has set, so that the flush has to enable the
    // barriers itself.
    cpu.cp15[sctlr] = 0x10000002;
    // The range crosses 0x80000000, where a signed comparison would end the loop too early. The
    // start is rounded down to 7fffffe0, and the end is exclusive, so 80000040 is not touched.
    EXPECT_EQ(run_entry(cpu, "flush_caches_for_range", kernel_address, 0x7fffffff, 0x80000040),
              enable_barriers + "c7,c14,1=7fffffe0 c7,c14,1=80000000 c7,c14,1=80000020 " +
                  flush_end);

    // With this ID register a single operation on the whole data cache replaces the walk by lines.
    // The barriers are still on from the previous flush, so the control register is read but not
    // written.
    cpu.cp15[id_mmfr1] = 0x10030302;
    EXPECT_EQ(run_entry(cpu, "flush_caches_for_range"), read_control + clean_dcache + flush_end);
}

TEST(Caches, FlushByReadingLoadsEachLineOnce)
{
    constexpr uint32_t sa1110 = 0x6901b119;
    // A cache type equal to the main ID means there is no such register, and 64 KiB are read in
    // steps of 32. Otherwise the amount is 1024 << size, half as much again if bit 14 is set, and
    // the step 8 << length: the second case gives 32 KiB + 16 KiB = 1536 * 32, the third 16 KiB =
    // 1024 * 16.
    const struct {
        uint32_t cache_type, loads, step;
    } cases[] = {
        {sa1110, 2048, 32},
        {5 << 18 | 1 << 14 | 2 << 12, 1536, 32},
        {4 << 18 | 1 << 12, 1024, 16},
    };
    for (const auto& c : cases) {
        machine cpu(demo_image(), clear_of_kernel);
        cpu.cp15[midr] = sa1110;
        cpu.cp15[ctr] = c.cache_type;
        std::vector<uint32_t> loads;
        cpu.on_access = [&](uint32_t address, bool) {
            if (address >= cpu.at("turn_caches_off")) // not the processor table
                loads.push_back(address);
        };
        run_entry(cpu, "flush_caches_for_range");
        ASSERT_EQ(loads.size(), c.loads);
        EXPECT_EQ(loads.front() % 64, 0U);
        // Together with the count, the span shows that the steps add up: 1535 * 32 = 49120 in the
        // second case.
        EXPECT_EQ(loads.back() - loads.front(), (c.loads - 1) * c.step);
    }
}

TEST(Caches, ThePageDirectoryCachesTheWindowAndTheRunningCode)
{
    constexpr uint32_t cortex_a15 = 0x412fc0f1, arm926 = 0x41069265;
    // The table lies 0x4000 below the kernel, rounded down to 16 KiB: 0x70009004 gives 0x70004000.
    // In the third case it is inside section 0x700, so the window begins with the next one. In the
    // last, a window of 256 MiB from 0xf0000000 would end at 2^32, which wraps to 0, and no
    // section of it is cached.
    const struct {
        uint32_t id, kernel, image, table, first_section, sections, attributes;
    } cases[] = {
        {cortex_a15, kernel_address, clear_of_kernel, 0x70004000, 0x700, 256, 0xc0e},
        {arm926, kernel_address, clear_of_kernel, 0x70004000, 0x700, 256, 0xc1e},
        {cortex_a15, ram_start + 336 * 1024, 0x80800000, 0x70050000, 0x701, 256, 0xc0e},
        {cortex_a15, ram_start + 0x9004, 0x80800000, 0x70004000, 0x700, 256, 0xc0e},
        {cortex_a15, 0xf0008000, clear_of_kernel, 0xf0004000, 0, 0, 0xc0e},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kernel at " << std::hex << c.kernel);
        machine cpu(demo_image(), c.image);
        cpu.cp15[midr] = c.id;
        run_entry(cpu, "turn_caches_on", c.kernel);

        const bytes table = cpu.read(c.table, 0x4000);
        for (uint32_t i = 0; i < 4096; ++i) {
            // Unsigned differences make each test a range check. The running code gets two
            // sections, as the image may cross a 1 MiB boundary.
            const bool cached = i - c.first_section < c.sections || i - (c.image >> 20) < 2;
            // Every section maps to itself, so turning on the MMU moves nothing: entry 0x700 is
            // 70000c0e when cached. 0xc12 lacks bits 2 and 3, which allow caching and buffering.
            ASSERT_EQ(value_at(table, 4 * i), i << 20 | (cached ? c.attributes : 0xc12)) << i;
        }
    }
}

} // namespace
