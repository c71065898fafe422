// Whole boots, on both roads.
#include <gmock/gmock.h>

#include "tests/cpu/machine.h"
#include "tests/support/device_tree.h"

namespace {

using testing::Contains;
using testing::ElementsAre;

constexpr uint32_t machine_number = 0x1234;
constexpr uint32_t boot_data = ram_start + 0x100;

void expect_kernel_entry(machine& cpu, uint32_t kernel, uint32_t r1, uint32_t r2, uint32_t mode)
{
    const auto size = static_cast<uint32_t>(cpu.image.kernel.size());
    EXPECT_TRUE(cpu.read(kernel, size) == cpu.image.kernel);
    // The kernel starts with its data cache off, so bytes left in dirty lines would be missing
    // from the RAM it reads.
    EXPECT_FALSE(cpu.is_dirty(kernel, kernel + size));
    EXPECT_THAT((std::array{cpu.reg(0), cpu.reg(1), cpu.reg(2)}), ElementsAre(0, r1, r2));
    // The low byte holds the mode, the Thumb bit and the FIQ and IRQ masks, so ARM state is
    // checked too.
    EXPECT_EQ(cpu.cpsr() & 0xff, mode);
    EXPECT_EQ(cpu.cp15[sctlr] & mmu_and_data_cache, 0U);
    EXPECT_EQ(cpu.cp15[hsctlr] & mmu_and_data_cache, 0U);
}

// What the image did on its way, which the kernel cannot see.
struct journey {
    // Distance from the loaded image to its copy, modulo 2^32; 0 means that it ran where it was
    // loaded.
    uint32_t moved_by = 0;
    bool caches_on_at_once = false;
    bool caches_on_for_decoding = false;
};

journey boot_from_loader(machine& cpu, uint32_t mode, uint32_t r2, uint32_t kernel = kernel_address)
{
    const boot_image& image = cpu.image;
    cpu.set_cpsr(mode);
    cpu.set_reg(1, machine_number);
    cpu.set_reg(2, r2);

    journey seen;
    // These 16 bytes serve as a fingerprint: a block with the same code at another address is the
    // moved copy.
    const bytes restart = cpu.read(cpu.at("resume_after_copy"), 16);
    cpu.on_block = [&](uint32_t address, uint32_t) {
        const bool caches_on = (cpu.cp15[sctlr] & mmu_and_data_cache) == mmu_and_data_cache;
        // Return address and target together tell the early call from a later one, which returns
        // elsewhere.
        if (address == cpu.at("turn_caches_on") && cpu.reg(14) == cpu.at("resume_after_copy"))
            seen.caches_on_at_once = true;
        // moved_by is still 0 until the copy runs, so this matches run_decompression in whichever
        // image is executing.
        if (address == cpu.at("run_decompression") + seen.moved_by)
            seen.caches_on_for_decoding = caches_on;
        if (address != cpu.at("resume_after_copy") && cpu.read(address, 16) == restart) {
            seen.moved_by = address - cpu.at("resume_after_copy");
            // Checked as the copy's first block starts: instructions are not fetched from dirty
            // data lines, so the copy must have been written back by then.
            EXPECT_FALSE(cpu.is_dirty(address, cpu.at("data_end") + seen.moved_by));
        }
    };
    EXPECT_TRUE(cpu.run_to_kernel(cpu.load_address, kernel));
    // HYP mode is kept; from any other mode the kernel is entered in SVC mode.
    expect_kernel_entry(cpu, kernel, machine_number, r2,
                        (mode == hyp_mode ? hyp_mode : svc_mode) | irq_and_fiq_masked);
    EXPECT_TRUE(seen.caches_on_for_decoding);

    if (seen.moved_by != 0) {
        const uint32_t copy = ((cpu.at("resume_after_copy") & ~31U) + seen.moved_by);
        const uint32_t end = kernel + static_cast<uint32_t>(image.kernel.size());
        // The copy goes above the kernel's end, where decoding cannot overwrite it. The 1 is the
        // flag for deferred caches, carried in bit 0 of the kernel address, and it matters at a
        // boundary: an end of 0x700116ff gives 0x70011f00 with early caches and 0x70012000
        // without. For 0x70011c40 both give 0x70012500.
        EXPECT_EQ(copy, (end + (seen.caches_on_at_once ? 0 : 1) + 0x900) & ~0xffU);
    }
    return seen;
}

TEST(BootLoaderRoad, ReachesTheKernelFromAnyLoadAddress)
{
    const boot_image image = make_image(demo_kernel(40000));
    // The load address that puts fixup_and_decompress exactly at the kernel's end. One word lower,
    // decoding would overwrite code still in use, so the image has to move.
    const uint32_t tight_above = kernel_address + 40000 - image["fixup_and_decompress"];

    // A tree that starts RAM higher leaves room for an image below the kernel.
    constexpr uint32_t high_kernel = kernel_address + 0x200000;
    // The kernel then belongs at 0x70208000, which is 0x8000 above the first 2 MiB boundary in
    // this RAM.
    const bytes tree =
        compile_tree(R"(memory { device_type = "memory"; reg = <0x70100000 0x1000000>; };)");
    // The page directory takes the 0x4000 bytes below the kernel, so the heap may end there but
    // not reach into it.
    const uint32_t tight_below = high_kernel - 0x4000 - image["decompressor_heap_end"];
    // The highest load address for early caches on this side: bss_end + 0x103ff8 then falls
    // exactly on the kernel.
    const uint32_t early_limit = high_kernel - (image["bss_end"] + 0x104000 - 8);

    // Most limits are tried from both sides, one word apart, so a comparison that is off by one
    // word changes a result.
    const struct {
        const char* name;
        uint32_t load_address, kernel;
        bool moves, caches_on_at_once;
    } cases[] = {
        {"at the start of RAM", ram_start + 0x1000, kernel_address, true, false},
        {"just below the kernel", kernel_address - 0x1100, kernel_address, true, false},
        {"entry at the kernel", kernel_address - 0x1000, kernel_address, true, true},
        {"at the kernel, 4 modulo 8", kernel_address + 4, kernel_address, true, true},
        {"one word inside the kernel's end", tight_above - 4, kernel_address, true, true},
        {"right at the kernel's end", tight_above, kernel_address, false, true},
        {"far above, 4 modulo 8", ram_start + 0x7000004, kernel_address, false, true},
        {"heap one word into the page directory", tight_below + 4, high_kernel, true, false},
        {"heap right below the page directory", tight_below, high_kernel, false, false},
        {"one word too near for early caches", early_limit + 4, high_kernel, false, false},
        {"far enough for early caches", early_limit, high_kernel, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        machine cpu(image, c.load_address);
        // The other cases leave boot_data without a tree, and r2 must reach the kernel unchanged
        // even so.
        if (c.kernel == high_kernel)
            cpu.write(boot_data, tree);
        const journey seen = boot_from_loader(cpu, svc_mode, boot_data, c.kernel);
        EXPECT_EQ(seen.moved_by != 0, c.moves);
        EXPECT_EQ(seen.caches_on_at_once, c.caches_on_at_once);
    }
}

TEST(BootLoaderRoad, KeepsItsArgumentsInEveryMode)
{
    // The shortest tag list: an ATAG_CORE of two words, then eight zero bytes as the end tag.
    const bytes tag_list =
        little_endian<uint32_t>(2) + little_endian<uint32_t>(0x54410001) + bytes(8);
    // The RAM named here does not contain the image, and the kernel is still expected at
    // kernel_address, not at an address in 0x80000000.
    const bytes tree_of_other_ram =
        compile_tree(R"(memory { device_type = "memory"; reg = <0x80000000 0x1000000>; };)");
    const struct {
        const char* name;
        uint32_t mode, load_address, r2;
        std::optional<bytes> tree = {}; // in place of the tag list
    } cases[] = {
        {"no r2, at the start of RAM", svc_mode, ram_start, 0},
        {"FIQ mode, which banks r8 to r12", fiq_mode, ram_start + 0x10000, boot_data},
        {"system mode", 0x1f, ram_start + 0x10000, boot_data},
        {"HYP mode, staying", hyp_mode, clear_of_kernel, boot_data},
        {"HYP mode, moving with the caches on", hyp_mode, ram_start + 0x10020, boot_data},
        {"HYP mode, moving with the caches off", hyp_mode, ram_start + 0x1000, boot_data},
        {"a tree with an unaligned structure block", svc_mode, clear_of_kernel, boot_data,
         with_unaligned_structure(tree_of_other_ram)},
        {"a tree at an unaligned address", svc_mode, clear_of_kernel, boot_data + 2,
         tree_of_other_ram},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        machine cpu(demo_image(), c.load_address);
        if (c.r2 != 0)
            cpu.write(c.r2, c.tree.value_or(tag_list));
        boot_from_loader(cpu, c.mode, c.r2);
    }
}

TEST(BootLoaderRoad, SetsUpTheGlobalsAndNothingElse)
{
    const boot_image& image = demo_image();
    machine cpu(image, clear_of_kernel);
    cpu.set_reg(2, 0);
    // Stops right before decoding, while the globals are set up but not yet used.
    ASSERT_TRUE(cpu.run(cpu.load_address, cpu.at("run_decompression")));

    for (uint32_t offset = image["data_start"]; offset < image["data_end"]; offset += 4) {
        // Words up to got_end are addresses and move with the image: 0x5000 loaded at 0x71000000
        // becomes 0x71005000. The rest of the data must equal the file.
        const uint32_t added = offset < image["got_end"] ? cpu.load_address : 0;
        EXPECT_EQ(value_at(cpu.read(cpu.load_address + offset, 4), 0),
                  value_at(image.contents, offset) + added);
    }
    // The cleared area is exactly 1048 bytes, and the word behind it still has the RAM's fill. The
    // number has to follow any change in the size of the globals.
    EXPECT_EQ(cpu.read(cpu.at("bss_start"), 1048 + 4), bytes(1048, 0) + bytes(4, 0xa5));
    // r1 and r2 bound 64 KiB that begin 0x1000 above the globals.
    EXPECT_EQ(cpu.reg(1), cpu.at("bss_end") + 0x1000);
    EXPECT_EQ(cpu.reg(2), cpu.reg(1) + 0x10000);
}

TEST(UefiRoad, ReachesTheKernelFromEachStateOfTheFirmware)
{
    // Neither the start nor the end of the tree is on a cache line boundary, so the partly used
    // lines must be cleaned too.
    constexpr uint32_t tree = ram_start + 0x1000008, tree_size = 0x1239;
    // Bit 30 of the control register makes exceptions enter in Thumb state; the kernel must find
    // it clear.
    constexpr uint32_t thumb_exceptions = 1 << 30;
    // Bit 0 of control is the MMU. Coming from HYP with it off, the image decodes in SVC mode and
    // yet has to return to HYP for the kernel.
    const struct {
        const char* name;
        uint32_t mode, control, mode_for_decoding, mode_at_kernel;
    } cases[] = {
        {"SVC, MMU on", svc_mode | 0x80, 0x1025, svc_mode, svc_mode | 0x80},
        {"SVC, MMU off", svc_mode, 0x20, svc_mode, svc_mode},
        {"HYP, MMU on", hyp_mode, 0x1025 | thumb_exceptions, hyp_mode,
         hyp_mode | irq_and_fiq_masked},
        {"HYP, MMU off", hyp_mode, 0x20, svc_mode, hyp_mode | irq_and_fiq_masked},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        machine cpu(demo_image(), ram_start + 0x4000000);
        const bool mmu_on = (c.control & 1) != 0;
        cpu.set_cpsr(c.mode);
        cpu.cp15[c.mode == hyp_mode ? hsctlr : sctlr] = c.control;
        // With the firmware's caches on, the image and the tree may not have reached RAM yet, so
        // both start out dirty.
        if (mmu_on) {
            cpu.make_dirty(cpu.load_address, cpu.at("data_end"));
            cpu.make_dirty(tree, tree + tree_size);
        }
        cpu.set_reg(0, kernel_address);
        cpu.set_reg(1, tree);
        cpu.set_reg(2, tree_size);

        ASSERT_TRUE(cpu.run(cpu.at("resume_from_efi"), cpu.at("run_decompression")));
        EXPECT_EQ(cpu.cpsr() & 0x1f, c.mode_for_decoding);
        // This write installs the image's own page directory, 0x4000 below the kernel. While the
        // firmware's MMU is on, its tables must stay in use.
        EXPECT_THAT(cpu.operations, Contains("c2,c0,0=70004000").Times(mmu_on ? 0 : 1));

        ASSERT_TRUE(cpu.run(cpu.at("run_decompression"), kernel_address));
        expect_kernel_entry(cpu, kernel_address, 0xffffffff, tree, c.mode_at_kernel);
        EXPECT_FALSE(cpu.is_dirty(tree, tree + tree_size));
        EXPECT_EQ(cpu.cp15[hsctlr] & thumb_exceptions, 0U);
    }
}

} // namespace
