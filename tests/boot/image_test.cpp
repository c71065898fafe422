// The file, and the scripts that make and check it.
#include <gmock/gmock.h>

#include "tests/support/image.h"

namespace {

using testing::HasSubstr;

bytes words(const std::vector<uint32_t>& values)
{
    bytes result;
    for (const uint32_t value : values)
        result = result + little_endian(value);
    return result;
}

bytes part(const bytes& whole, size_t start, size_t end)
{
    return {whole.data() + start, whole.data() + end};
}

TEST(Image, HoldsWhatLoadersAndFirmwareRead)
{
    const boot_image& image = demo_image();
    const bytes& file = image.contents;
    const auto size = static_cast<uint32_t>(file.size());
    const uint32_t table = image["build_constant_table"], size_word = image["payload_size_word"];
    const uint32_t data = (size_word + 4 + 0xfff) & ~0xfffU, code_size = data - 0x1000;
    const uint32_t data_size = 0x11800; // 0x200 in the file, the BSS, the stack and the heap
    const uint32_t nop = 0xe1a00000;

    EXPECT_EQ(size, data + 0x200);
    EXPECT_EQ(part(file, 0, 0x40),
              words({0xe2255a4d, 0xe2255a4d, nop, nop, nop, nop, nop, nop, 0xea0003f6, 0x016f2818,
                     0, size, 0x04030201, 0x45454545, table, 0x40}));
    EXPECT_EQ(part(file, 0x40, 0xb8), words({0x4550,
                                             0x000201c2,
                                             0,
                                             0,
                                             0,
                                             0x03060090,
                                             0x1402010b,
                                             code_size,
                                             data_size,
                                             0,
                                             image["uefi_boot_entry"],
                                             0x1000,
                                             data,
                                             0,
                                             0x1000,
                                             0x200,
                                             0,
                                             1,
                                             0,
                                             0,
                                             data + data_size,
                                             0x1000,
                                             0,
                                             10,
                                             0,
                                             0,
                                             0,
                                             0,
                                             0,
                                             6}));
    EXPECT_EQ(part(file, 0xb8, 0x1000),
              bytes(48, 0) + bytes_of(".text") + bytes(3, 0) +
                  words({code_size, 0x1000, code_size, 0x1000, 0, 0, 0, 0x60000020}) +
                  bytes_of(".data") + bytes(3, 0) +
                  words({data_size, data, 0x200, data, 0, 0, 0, 0xc0000040}) +
                  words({0xe320f000, 0xe320f000}) + bytes(0x1000 - 0x140, 0));
    EXPECT_EQ(part(file, table, table + 28),
              words({6, 0x5a534c4b, size_word, 0x38f68, 0x8000, 0x10000, 0}));
    EXPECT_EQ(value_at(file, size_word), image.kernel.size());

    const path stream = scratch_file("payload.xz", part(file, image["payload_stream"], size_word));
    EXPECT_TRUE(bytes_of(output_of({"xz", "--decompress", "--stdout", stream})) == image.kernel);
    EXPECT_THAT(output_of({"xz", "--list", "-vv", stream}),
                testing::ContainsRegex("CRC32.*--arm --lzma2"));
}

command_result make(const path& kernel, const path& out)
{
    return run_command({"env", "-u", "MAKEFLAGS", "make", "-C", ZARVO_ROOT, "--assume-old=program",
                        "image", "KERNEL=" + kernel.string(), "OUT=" + out.string()});
}

TEST(MakeImage, GoesByTheKernelsBytesAlone)
{
    const path kernel = scratch_file("it's $my kernel", demo_kernel()),
               out = scratch_path("the image");
    const command_result result = make(kernel, out);
    EXPECT_THAT(result.output, HasSubstr("Kernel: 40001 bytes"));
    EXPECT_THAT(result.output,
                HasSubstr(std::to_string(file_size(out)) + " bytes in " + out.string()));
    EXPECT_TRUE(read_file(out) == demo_image().contents);

    const auto written = last_write_time(kernel);
    write_file(kernel, demo_kernel(40002));
    last_write_time(kernel, written);
    ASSERT_EQ(make(kernel, out).status, 0);
    EXPECT_FALSE(read_file(out) == demo_image().contents);
}

TEST(MakeImage, RefusesABadKernelAndKeepsTheOldImage)
{
    const path out = scratch_file("out", bytes_of("old"));
    const std::pair<path, const char*> cases[] = {
        {scratch_path("missing"), "does not exist"},
        {scratch_file("empty", {}), "is empty"},
        {out.parent_path(), "is a directory"},
        {out, "would overwrite the kernel"},
    };
    for (const auto& [kernel, message] : cases) {
        const command_result result = make(kernel, out);
        EXPECT_NE(result.status, 0);
        EXPECT_THAT(result.output, HasSubstr(message));
        EXPECT_EQ(read_file(out), bytes_of("old"));
    }
}

TEST(MakeImage, WarnsOfAKernelTooLargeForUefi)
{
    constexpr size_t room = (32 << 20) - (20 << 10);
    for (const size_t size : {room, room + 1}) {
        const command_result result =
            make(scratch_file("kernel", bytes(size)), scratch_path("image"));
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.output.find("for boot loaders only") != std::string::npos, size > room);
    }
}

// Each case takes the place of one routine of the real program.
TEST(BuildChecks, RefuseCodeThatCouldNotRun)
{
    const std::pair<std::string, const char*> cases[] = {
        {"extern int heap_end; int fdt_next_node(void) { return heap_end; }",
         "the memory-start check uses the GOT"},
        {"int fdt_next_node(void) { static int calls; return ++calls; }",
         "the memory-start check uses the BSS"},
        {"__attribute__((section(\".head.entry\"))) void read_kernel_size(void) {}",
         "lies before fixup_and_decompress"},
        {"extern int heap_end; int read_sctlr(void) { return heap_end; }",
         "the EFI stub uses the GOT"},
        {"int fdt_pack(void) { static int calls; return ++calls; }", "the EFI stub uses the BSS"},
        {"long long fdt_pack(long long a, long long b) { return a / b; }",
         "divides 64-bit numbers"},
        {"const char* fdt_pack(int i) { static const char* names[] = {\"a\", \"b\"}; return "
         "names[i]; }",
         "an address is stored"},
    };
    for (const auto& [source, message] : cases) {
        const path object = scratch_path("faulty.o");
        output_of({"arm-none-eabi-gcc", "-march=armv4", "-fPIC", "-Os", "-c", "-o", object,
                   scratch_file("faulty.c", bytes_of(source))});
        const command_result result =
            run_command({script("check-program"), "--allow-multiple-definition", object,
                         ARM_BUILD "/libzarvo.a"});
        EXPECT_NE(result.status, 0);
        EXPECT_THAT(result.output, HasSubstr(message));
    }
}

// Each case changes the linker script as a careless edit of the code would change the layout.
TEST(BuildChecks, RefuseALayoutThatCouldNotRun)
{
    const std::pair<const char*, const char*> cases[] = {
        {"s/cache_routines_end =/. += 0x200; &/", "outgrows"},
        {"s/entry_end = .;/& *(.head.hyp_stub)/", "lies before fixup_and_decompress"},
        {"s/[*](.head.cache_on_entry)/*(.head.cache_off) &/", "out of order"},
        {"s/\\(.text ALIGN(0x1000) :\\)/\\1 SUBALIGN(4)/; s/[*](.head.hyp_stub)/. = ALIGN(32) + 4; "
         "&/",
         "32-byte aligned"},
    };
    for (const auto& [edit, message] : cases) {
        const path build = scratch_path("build");
        write_file(build / "image.ld", bytes_of(output_of({"sed", edit, ARM_BUILD "/image.ld"})));
        create_symlink(ARM_BUILD "/libzarvo.a", build / "libzarvo.a");
        const command_result result =
            run_command({"env", "ZARVO_ARM_BUILD=" + build.string(), script("link-image"),
                         demo_image().file, "1", build / "image"});
        EXPECT_NE(result.status, 0);
        EXPECT_THAT(result.output, HasSubstr(message));
    }
}

} // namespace
