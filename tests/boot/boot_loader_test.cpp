#include <gmock/gmock.h>

#include "tests/boot/qemu.h"
#include "tests/support/device_tree.h"

namespace {

using testing::HasSubstr;

void expect_entry_from_loader(const finished_boot& result, const boot_image& image,
                              const std::string& mode)
{
    expect_kernel_entered(result, image, mode);
    EXPECT_EQ(result.kernel_address, result.ram_start + 0x8000);
    EXPECT_THAT(result.log, HasSubstr("IRQ off, FIQ off"));
}

void boot_under_both_loaders_in_both_modes(const boot_image& image)
{
    for (const arguments& loader : {arguments{}, u_boot()}) {
        for (const auto& [on, mode] : {std::pair{board{}, "SVC"}, {virt_with_hyp, "HYP"}}) {
            SCOPED_TRACE(std::string(loader.empty() ? "QEMU, " : "U-Boot, ") + mode);
            const finished_boot result =
                boot(on, loader + arguments{"-kernel", image.file, "-append", "a line"});
            expect_entry_from_loader(result, image, mode);
            EXPECT_EQ(text_property(result.device_tree().data(), "/chosen", "bootargs"), "a line");
        }
    }
}

TEST(BootLoaders, StartASmallKernel)
{
    boot_under_both_loaders_in_both_modes(demo_image());
}

TEST(BootLoaders, StartAKernelOf21Megabytes)
{
    boot_under_both_loaders_in_both_modes(
        make_image(demo_kernel() + bytes_of(output_of({script("make-large-sample")}))));
}

// The launcher takes the place of a boot loader, or of firmware and the EFI stub.
finished_boot launch(const board& on, const std::array<uint32_t, 5>& mode_registers_and_entry,
                     const std::map<uint32_t, bytes>& preloaded)
{
    const bytes launcher = test_program("launcher") + little_endian(mode_registers_and_entry);
    return boot(on, {"-kernel", scratch_file("launcher", launcher)}, preloaded);
}

constexpr uint32_t image_address = 0x41000000, tree_address = 0x41800000;

TEST(Launcher, UserModeAsksForSupervisorMode)
{
    constexpr uint32_t user_mode = 0x10;
    const bytes tree =
        compile_tree(R"(memory { device_type = "memory"; reg = <0x40300000 0x1000000>; };)");
    const finished_boot result =
        launch({}, {user_mode, 7, 0x1234, tree_address, image_address},
               {{image_address, demo_image().contents}, {tree_address, tree}});
    expect_kernel_entered(result, demo_image(), "SVC");
    EXPECT_EQ(result.kernel_address, 0x40408000U) << "the tree corrects the guess";
    EXPECT_EQ(result.r1, 0x1234U);
    EXPECT_EQ(result.r2, tree_address);
}

TEST(Launcher, UefiHandOffWithTheMmuOff)
{
    const boot_image& image = demo_image();
    for (const auto& [on, mode] : {std::pair{board{}, "SVC"}, {virt_with_hyp, "HYP"}}) {
        const finished_boot result = launch(
            on, {0, 0x40208000, tree_address, 0x1001, image_address + image["resume_from_efi"]},
            {{image_address, image.contents}});
        expect_kernel_entered(result, image, mode);
        EXPECT_EQ(result.kernel_address, 0x40208000U);
        EXPECT_EQ(result.r1, 0xffffffff);
        EXPECT_EQ(result.r2, tree_address);
    }
}

TEST(Processors, OneImageBootsOnThemAll)
{
    constexpr uint32_t first_tag = 0x54410001;
    const auto versatile = [](const char* cpu) { return board{"versatilepb", cpu, 0, 128}; };
    const board boards[] = {
        versatile("sa1110"),
        versatile("ti925t"),
        versatile("arm926"),
        versatile("arm946"),
        versatile("arm1026"),
        versatile("pxa270"),
        versatile("arm1136"),
        versatile("arm1176"),
        versatile("cortex-r5"),
        {"virt", "cortex-a7"},
        {"cubieboard", "cortex-a8", 0x40000000, 512},
        {"vexpress-a9", "cortex-a9", 0x60000000},
        {"virt", "max"},
    };
    for (const board& on : boards) {
        SCOPED_TRACE(on.cpu);
        const finished_boot result = boot(on, {"-kernel", demo_image().file});
        expect_entry_from_loader(result, demo_image(), "SVC");
        EXPECT_THAT(result.log, HasSubstr("instruction cache on"));
        if (on.machine != "virt") {
            EXPECT_EQ(result.value(result.r2 + 4), first_tag);
        }
    }
}

} // namespace
