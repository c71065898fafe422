/*
 * Boots whole images on the emulated processor and judges them by the text they print, the kernel
 * they leave in RAM and the instructions and memory they spend. Payloads come from the host's xz,
 * are linked into an image and loaded by a machine; texts_printed then runs that machine to the
 * kernel's entry or to the halt. The budget test drives the machine itself, stopping at chosen
 * symbols so that each phase of the boot can be counted apart.
 */
#include <gmock/gmock.h>

#include "tests/cpu/machine.h"
#include "tests/support/device_tree.h"

namespace {

using testing::ElementsAre;

const std::string corrupt = "XZ-compressed data is corrupt";
const std::string unsupported =
    "Input was encoded with settings that are not supported by this XZ decoder";

bytes compress(const bytes& kernel, std::vector<std::string> options)
{
    options.insert(options.begin(), {"xz", "--stdout", scratch_file("kernel", kernel)});
    return bytes_of(output_of(options));
}

// Collects the argument of each call to decompressor_print by watching for the block at its entry,
// where r0 still holds the pointer to the text. With should_boot false the run has to end in a
// branch to itself instead of at kernel_address.
std::vector<std::string> texts_printed(machine& cpu, uint32_t start, bool should_boot)
{
    std::vector<std::string> texts;
    cpu.on_block = [&](uint32_t address, uint32_t) {
        if (address == cpu.at("decompressor_print"))
            texts.push_back(cpu.read_text(cpu.reg(0)));
    };
    // No device tree: without this r2 would hold the rubbish that the machine starts with.
    cpu.set_reg(2, 0);
    EXPECT_EQ(cpu.run(start, kernel_address), should_boot);
    return texts;
}

TEST(Decompression, AcceptsBothFilterChainsAndBothChecks)
{
    const bytes kernel = demo_kernel(5000) + random_bytes(70001); // stored, not compressed
    size_t padding = 0; // so that the size word is out of alignment at least once
    // The odd block size cuts the kernel into many blocks, at least 18 for the random part alone,
    // and the second one starts at offset 4099, which is not a multiple of four.
    for (const auto& options : {std::vector<std::string>{"--check=none", "--lzma2"},
                                {"--check=crc32", "--arm", "--lzma2", "--block-size=4099"}}) {
        // An xz stream is a multiple of four bytes long, so the two payloads leave remainders of 1
        // and 2.
        const boot_image image = link_image(compress(kernel, options) + bytes(++padding), kernel);
        machine cpu(image, clear_of_kernel);
        EXPECT_THAT(texts_printed(cpu, clear_of_kernel, true),
                    ElementsAre("Uncompressing Zarvo...", " done, booting the kernel.\n"));
        EXPECT_TRUE(cpu.read(kernel_address, kernel.size()) == kernel);
    }
}

TEST(Decompression, HaltsOnABadPayload)
{
    // The stream stores these bytes as they are, so only the CRC can notice a change in them.
    const bytes kernel = random_bytes(5000);
    const bytes sound = compress(kernel, {"--check=crc32", "--arm", "--lzma2"});
    // Works on a copy, so each case differs from the sound stream in a single bit.
    const auto flipped = [&](size_t offset) {
        bytes stream = sound;
        stream[offset] ^= 0x10;
        return stream;
    };
    // Offset 1 lies in the magic bytes and offset 2500 amid the stored data. Cutting off 100 bytes
    // takes the footer, the index and the end of the data, and input that runs out is reported as
    // corrupt.
    const std::pair<bytes, std::string> cases[] = {
        {flipped(1), "Input is not in the XZ format (wrong magic bytes)"},
        {flipped(2500), corrupt},
        {bytes(sound.begin(), sound.end() - 100), corrupt},
        {compress(kernel, {"--check=crc64"}), unsupported},
        {compress(kernel, {"--check=crc32", "--x86", "--lzma2"}), unsupported},
    };
    for (const auto& [stream, message] : cases) {
        const boot_image image = link_image(stream, kernel);
        machine cpu(image, clear_of_kernel);
        EXPECT_THAT(
            texts_printed(cpu, clear_of_kernel, false),
            ElementsAre("Uncompressing Zarvo...", "\n\n", message, "\n\n -- System halted"));
    }
}

// Replaces one routine in the loaded image with a stub that returns a fixed result, to reach
// messages that depend on that result alone. Each case has a fresh machine, so no stub outlives
// its case.
TEST(Decompression, NamesResultsThatNoPayloadCanCause)
{
    const std::tuple<std::string, uint32_t, std::string> cases[] = {
        {"heap_alloc", 0, "XZ decompressor ran out of memory"},
        {"xz_dec_run", 3, "XZ decompressor ran out of memory"},
        {"xz_dec_run", 8, corrupt},
        {"xz_dec_run", 0, "Bug in the XZ decompressor"},
        {"xz_dec_run", 4, "Bug in the XZ decompressor"},
        {"xz_decompress_buffer", 1, "decompressor returned an error"},
    };
    for (const auto& [routine, result, message] : cases) {
        machine cpu(demo_image(), clear_of_kernel);
        const uint32_t mov_r0 = 0xe3a00000, mov_pc_lr = 0xe1a0f00e;
        // The result goes into the immediate field of the mov, so it must stay below 256: 3 gives
        // 0xe3a00003, which is mov r0, #3.
        cpu.write(cpu.at(routine), little_endian(mov_r0 | result) + little_endian(mov_pc_lr));
        // The message is the third text, after the greeting and the blank lines.
        EXPECT_EQ(texts_printed(cpu, clear_of_kernel, false).at(2), message);
    }
}

// How far from its end the boot has overwritten the rubbish in an area.
size_t used_from_top(const bytes& area)
{
    return area.end() - std::ranges::find_if(area, [](uint8_t byte) { return byte != 0xa5; });
}

// Counted, not timed: the figures are the same in every run.
TEST(Decompression, StaysWithinItsBudgetsOnRealCode)
{
    const boot_image image = make_image(read_file(arm_code_sample));
    machine cpu(image, ram_start + 0x10000); // so that it has to move
    cpu.write(ram_start,
              compile_tree(R"(memory { device_type = "memory"; reg = <0x70000000 1>; };)"));
    cpu.set_reg(2, ram_start);

    uint64_t instructions = 0;
    cpu.on_block = [&](uint32_t, uint32_t count) { instructions += count; };
    ASSERT_TRUE(cpu.run(cpu.load_address, cpu.at("relocate_image")));
    // Read before the move, while the boot still uses the stack of the image as loaded.
    const size_t stack_before_move = used_from_top(cpu.read(cpu.at("boot_stack"), 0x1000));

    // Works out where relocate_image puts the copy; if the two disagree, the next run misses its
    // stop. A kernel of 0x12345 bytes ends at 0x7001a345, so the copy starts at 0x7001ac00.
    const uint32_t copy = (kernel_address + uint32_t(image.kernel.size()) + 0x900) & ~0xffU;
    // The copy starts at the 32-byte line that holds resume_after_copy, not at the image's
    // beginning. Taking that offset off gives a base to which any symbol's offset can be added.
    const uint32_t base = copy - (image["resume_after_copy"] & ~31U);
    ASSERT_TRUE(cpu.run(cpu.at("relocate_image"), base + image["xz_decompress_buffer"]));
    const uint64_t before_decoding = instructions;
    // At the routine's entry lr holds its return address, so this run covers the decoder and
    // nothing else.
    ASSERT_TRUE(cpu.run(cpu.reg(15), cpu.reg(14)));
    const uint64_t decoding = instructions - before_decoding;
    ASSERT_TRUE(cpu.run(cpu.reg(15), kernel_address));
    ASSERT_TRUE(cpu.read(kernel_address, image.kernel.size()) == image.kernel);

    const double per_byte = double(instructions) / double(image.kernel.size());
    const double outside_share = 100.0 * double(instructions - decoding) / double(instructions);
    const size_t stack =
        std::max(stack_before_move, used_from_top(cpu.read(base + image["boot_stack"], 0x1000)));
    // The heap grows upwards, so it is reversed to let used_from_top find its highest changed
    // byte. Reading 0x1000 bytes past the budget lets an overrun show.
    bytes heap = cpu.read(base + image["decompressor_heap"], 0x11000);
    std::ranges::reverse(heap);
    std::cout << per_byte << " instructions a byte, " << outside_share << "% outside the decoder, "
              << stack << " bytes of stack, " << used_from_top(heap) << " of heap\n";
    EXPECT_LE(per_byte, 103);
    EXPECT_LT(outside_share, 0.5);
    EXPECT_LT(stack, 0x800U);
    EXPECT_LT(used_from_top(heap), 0x10000U);
    // An offset in the image, so this limits everything that lies ahead of the compressed kernel.
    EXPECT_LT(image["payload_stream"], 0xda86U);
    EXPECT_LE(
        image["payload_size_word"] - image["payload_stream"],
        compress(image.kernel, {"--check=crc32", "--arm", "--lzma2=preset=6,dict=32MiB"}).size());
}

} // namespace
