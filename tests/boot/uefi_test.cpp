// Boots under real firmware, judged as a kernel would: by the published layouts, not by our
// headers.
#include <gmock/gmock.h>
#include <libfdt.h>

#include "tests/boot/qemu.h"
#include "tests/support/device_tree.h"

namespace {

using testing::HasSubstr;
using testing::Not;

// These are compared as text with the result of guid_text, so digits, case and hyphens must match
// its form.
const std::string processor_state_table = "ef79e4aa-3c3d-4989-b902-07a943e550d2";
const std::string memreserve_table = "888eb0c6-8ede-4ff5-a8f0-9aee5cb977c2";
const std::string seed_table = "1ce1e5bc-7ceb-42f2-81e5-8aadf180f57b";
const std::string tpm_log_table = "b7799cb0-eca2-4943-9667-1fae07b747fa";
const std::string display_table = "e03fc20a-85dc-406e-b90e-4ab502371d95";

uint64_t chosen_address(const finished_boot& result, const char* name)
{
    return number_property(result.device_tree().data(), "/chosen", name, 8);
}

// value<region> copies raw bytes from RAM into this struct, so the order and types of the members
// are the UEFI memory descriptor's layout: type at 0, four bytes of padding, start at 8,
// attributes at 32, 40 bytes in all.
struct region {
    uint32_t type;
    uint64_t start, virtual_start, pages, attributes;

    // Bit 63 is EFI_MEMORY_RUNTIME, set on regions that the firmware needs after boot services
    // have ended.
    bool is_runtime() const { return attributes >> 63 != 0; }
};

std::vector<region> memory_map(const finished_boot& result)
{
    const chosen_map map = read_chosen_map(result.device_tree().data());
    EXPECT_EQ(map.version, 1U);
    EXPECT_EQ(map.size % map.descriptor_size, 0U);
    std::vector<region> regions;
    // The step is the size that the firmware reported, not sizeof(region), because descriptors may
    // be longer than the fields known here.
    for (uint32_t offset = 0; offset < map.size; offset += map.descriptor_size)
        regions.push_back(result.value<region>(map.start + offset));
    return regions;
}

// Whether regions of this type cover the whole range.
bool is_of_type(const finished_boot& result, uint32_t type, uint64_t start, uint64_t size)
{
    // Adds up the overlap of the range with each region of the type, which relies on regions not
    // overlapping each other. For 0x5000 bytes from 0x3000, regions 0 to 0x6000 and 0x6000 to
    // 0x8000 give 0x3000 + 0x2000, which is full cover.
    uint64_t covered = 0;
    for (const region& r : memory_map(result)) {
        const uint64_t first = std::max(start, r.start);
        const uint64_t last = std::min(start + size, r.start + r.pages * 4096);
        covered += r.type == type && first < last ? last - first : 0;
    }
    return covered == size;
}
// Numbers of the UEFI memory types, as region::type holds them.
constexpr uint32_t loader_data = 2, runtime_data = 6, acpi_reclaim = 9;

// The switch to virtual addresses changes the system table's pointers too.
uint64_t physical(const finished_boot& result, uint32_t address)
{
    for (const region& r : memory_map(result)) {
        // The subtraction is unsigned, so an address below virtual_start wraps to a huge number
        // and one comparison checks both ends. With virtual_start 0x20010000 and start 0x4f010000,
        // 0x20010044 becomes 0x4f010044. An address in no runtime region is returned as it came.
        if (r.is_runtime() && address - r.virtual_start < r.pages * 4096)
            return r.start + (address - r.virtual_start);
    }
    return address;
}

// 0 if there is none.
uint32_t config_table(const finished_boot& result, const std::string& guid)
{
    const uint64_t system_table = chosen_address(result, "zarvo,uefi-system-table");
    EXPECT_EQ(result.read(system_table, 8), bytes_of("IBI SYST"));
    // In the 32-bit system table the number of entries is at 0x40 and the pointer to them at 0x44.
    // An entry takes 20 bytes: a GUID of 16 and a pointer of 4. The entry's own pointer is
    // returned untranslated, and callers read it as a physical address.
    const uint64_t tables = physical(result, result.value(system_table + 0x44));
    for (uint64_t i = 0; i < result.value(system_table + 0x40); ++i) {
        if (guid_text(result.read(tables + 20 * i, 16)) == guid)
            return result.value(tables + 20 * i + 16);
    }
    return 0;
}

void expect_runtime_regions(const finished_boot& result, bool are_mapped)
{
    // The lowest virtual address at which a region may be placed; from then on it is the end of
    // the region before.
    uint64_t first_free = 0x20000000;
    int count = 0;
    for (const region& r : memory_map(result)) {
        if (!r.is_runtime())
            continue;
        ++count;
        if (are_mapped) {
            // Unsigned again: a region that starts below first_free wraps and fails, so this
            // demands ascending order without overlap as well as gaps under 2 MiB.
            EXPECT_LT(r.virtual_start - first_free, 0x200000U);
            // Virtual and physical addresses must agree within 64 KiB: a region at 0x4f015000 may
            // go to 0x20005000 but not to 0x20003000.
            EXPECT_EQ(r.virtual_start % 0x10000, r.start % 0x10000);
            first_free = r.virtual_start + r.pages * 4096;
        } else {
            EXPECT_EQ(r.virtual_start, r.start);
        }
    }
    // Without this a map with no runtime regions would pass unexamined.
    EXPECT_GT(count, 0);
}

void expect_entry_from_uefi(const finished_boot& result, const boot_image& image,
                            const std::string& mode)
{
    expect_kernel_entered(result, image, mode);
    // There is no machine number on this road; r1 is all ones instead.
    EXPECT_EQ(result.r1, 0xffffffff);
    // The kernel lies 0x8000 above a 2 MiB boundary, as 0x40008000 does.
    EXPECT_EQ(result.kernel_address % 0x200000, 0x8000U);
    // The reservation begins 0x5000 below the kernel, so it also takes in the page directory
    // 0x4000 below it.
    EXPECT_TRUE(is_of_type(result, loader_data, result.kernel_address - 0x5000, 32 << 20));
    EXPECT_TRUE(is_of_type(result, loader_data, result.r2, 2 << 20));
    // Sixteen zero bytes are a table without reservations. If the table were missing, config_table
    // would give 0, which is not in RAM, and read would throw.
    EXPECT_EQ(result.read(config_table(result, memreserve_table), 16), bytes(16, 0));

    const uint32_t state = config_table(result, processor_state_table);
    // Two records of two words each, one for each moment: the status register, whose low five bits
    // are the mode (0x1a HYP, 0x13 SVC), then the control register, whose bit 0 is the MMU.
    for (const uint32_t moment : {state, state + 8}) {
        EXPECT_EQ(result.value(moment) & 0x1f, mode == "HYP" ? 0x1aU : 0x13U);
        EXPECT_EQ(result.value(moment + 4) & 1, 1U) << "the MMU was on";
    }
}

finished_boot boot_under_edk2(const boot_image& image, const std::string& options,
                              const arguments& devices = {})
{
    return boot({}, edk2() + arguments{"-kernel", image.file, "-append", options} + devices);
}

TEST(Edk2, BootsWithNothingButAFirmwareTree)
{
    const finished_boot result =
        boot_under_edk2(demo_image(), "console=none \"é\"", {"-device", "virtio-gpu-pci"});
    expect_entry_from_uefi(result, demo_image(), "SVC");
    expect_runtime_regions(result, true);
    // One joined string, so the four lines must follow each other with nothing between them.
    EXPECT_THAT(result.log, HasSubstr("EFI stub: Entering in SVC mode with MMU enabled\n"
                                      "EFI stub: Booting Zarvo Kernel...\n"
                                      "EFI stub: Using DTB from configuration table\n"
                                      "EFI stub: Exiting boot services...\n"));

    const bytes tree = result.device_tree();
    // The comparison stops before the é, so what becomes of that character is left open.
    EXPECT_THAT(text_property(tree.data(), "/chosen", "bootargs"),
                testing::StartsWith("console=none \""));
    EXPECT_EQ(text_property(tree.data(), "/memory", "device_type"), "memory");
    EXPECT_FALSE(property(tree.data(), "/chosen", "zarvo,initrd-start"));
    EXPECT_EQ(config_table(result, display_table), 0U) << "a blit-only adapter has no frame buffer";
}

void expect_display(const finished_boot& result, uint16_t width, uint16_t height)
{
    const uint32_t address = config_table(result, display_table);
    EXPECT_TRUE(is_of_type(result, runtime_data, address, 64));
    const bytes record = result.read(address, 64);
    const uint32_t base = value_at(record, 0x18);
    // The base is not known beforehand: it is taken from the record, checked against the start of
    // RAM, and used again in the expected bytes.
    EXPECT_GT(base, result.ram_start);
    // The pieces add up to 64 bytes, and the argument types decide their lengths: a uint16_t gives
    // two bytes, the int product four. At 800x600 a line has 3200 bytes and the frame 1920000.
    EXPECT_EQ(record,
              bytes(15, 0) + bytes({0x70, 0, 0}) + little_endian(width) + little_endian(height) +
                  bytes({32, 0}) + little_endian(base) + little_endian(4 * width * height) +
                  bytes(4, 0) + little_endian(uint16_t(4 * width)) +
                  bytes({8, 16, 8, 8, 8, 0, 8, 24, 0, 0, 0, 0, 1, 0, 0, 0, 1}) + bytes(9, 0));
}

// Returns how many events lie between the header and exactly the end.
int walk_tpm_log(const bytes& log)
{
    std::map<uint16_t, uint16_t> digest_sizes;
    // The first event describes the log: the number of digest algorithms is at 56, and from 60 on
    // come pairs of algorithm number and digest size, two bytes each.
    for (size_t i = 0; i < value_at(log, 56); ++i)
        digest_sizes[value_at<uint16_t>(log, 60 + 4 * i)] = value_at<uint16_t>(log, 62 + 4 * i);

    int events = 0;
    // Skips the first event, a header of 32 bytes and as much data as its last word says.
    size_t offset = 32 + value_at(log, 28);
    for (; offset < log.size(); ++events) {
        // An event has 12 bytes up to and including its digest count, then the digests, each
        // behind a two-byte algorithm number, then a length and the data. One 32-byte digest and
        // 10 bytes of data make 12 + 34 + 4 + 10 = 60. An algorithm that the header did not list
        // makes at() throw.
        uint32_t digests = value_at(log, offset + 8);
        for (offset += 12; digests > 0; --digests)
            offset += 2 + digest_sizes.at(value_at<uint16_t>(log, offset));
        offset += 4 + value_at(log, offset);
    }
    // A last event that claims too much data would carry offset beyond the end, and the loop would
    // stop all the same.
    EXPECT_EQ(offset, log.size());
    return events;
}

// It ends with the connection.
arguments software_tpm()
{
    const path state = scratch_path("tpm");
    const std::string socket = state / "socket";
    std::filesystem::create_directory(state);
    // --daemon lets output_of return while the emulator waits in the background for QEMU to
    // connect. As it serves one connection, each boot needs its own call.
    output_of({"swtpm", "socket", "--tpm2", "--tpmstate", "dir=" + state.string(), "--ctrl",
               "type=unixio,path=" + socket, "--terminate", "--daemon"});
    return {"-chardev", "socket,id=socket,path=" + socket,
            "-tpmdev",  "emulator,id=tpm,chardev=socket",
            "-device",  "tpm-tis-device,tpmdev=tpm"};
}

TEST(Edk2, GathersAllThatTheMachineOffers)
{
    // The size is no multiple of a word or a page, so an end that was rounded up would show.
    const bytes initrd = random_bytes(5'000'001);
    const finished_boot result = boot_under_edk2(
        demo_image(), "efi=debug",
        software_tpm() + arguments{"-initrd", scratch_file("initrd", initrd), "-device", "ramfb",
                                   "-device", "virtio-rng-pci"});
    expect_entry_from_uefi(result, demo_image(), "SVC");
    EXPECT_THAT(
        result.log,
        HasSubstr("EFI stub: DEBUG: image addr == 0x40008000, reserve_addr == 0x40003000\n"));
    expect_display(result, 800, 600);

    const uint64_t start = chosen_address(result, "zarvo,initrd-start");
    EXPECT_TRUE(result.read(start, chosen_address(result, "zarvo,initrd-end") - start) == initrd);
    EXPECT_TRUE(is_of_type(result, loader_data, start, initrd.size()));

    const uint32_t seed = config_table(result, seed_table);
    EXPECT_TRUE(is_of_type(result, acpi_reclaim, seed, 36));
    EXPECT_EQ(result.value(seed), 32U);
    const bytes seed_bytes = result.read(seed + 4, 32);
    // Thirty-two random bytes nearly always hold far more than 16 different values; a constant
    // fill holds one.
    EXPECT_GT(std::set(seed_bytes.begin(), seed_bytes.end()).size(), 16U);

    const uint32_t tpm_log = config_table(result, tpm_log_table);
    // The record starts with the log's size; the version is the byte at 8, and the log follows at
    // 9.
    EXPECT_EQ(result.value<uint8_t>(tpm_log + 8), 2);
    EXPECT_GT(walk_tpm_log(result.read(tpm_log + 9, result.value(tpm_log))), 5);
}

TEST(Edk2, ObeysTheOptions)
{
    // An initrd is offered, so its absence from the tree shows noinitrd at work. The display mode
    // differs from the 800x600 seen without the option.
    const finished_boot result =
        boot_under_edk2(demo_image(), "quiet noinitrd efi=novamap video=efifb:1024x768-bgr",
                        {"-initrd", scratch_file("initrd", bytes(99, 1)), "-device", "ramfb"});
    expect_entry_from_uefi(result, demo_image(), "SVC");
    expect_runtime_regions(result, false);
    expect_display(result, 1024, 768);
    EXPECT_THAT(result.log, Not(HasSubstr("Booting Zarvo Kernel")));
    EXPECT_FALSE(property(result.device_tree().data(), "/chosen", "zarvo,initrd-start"));
}

TEST(Edk2, StopsABridgeOnlyWhenAsked)
{
    constexpr uint32_t bus_master = 4;
    const boot_image image = make_image(test_program("pci_probe"));
    const arguments devices{"-device", "pci-bridge,id=bridge,chassis_nr=1,addr=8", "-device",
                            "virtio-rng-pci,bus=bridge,addr=1"};
    // The probe replaces the demo kernel, and r1 of its report is taken as the bridge's command
    // register. The second boot must clear the one bit and keep the others: 7 would become 3.
    const uint32_t command = boot_under_edk2(image, "", devices).r1;
    EXPECT_EQ(command & bus_master, bus_master);
    EXPECT_EQ(boot_under_edk2(image, "efi=disable_early_pci_dma", devices).r1,
              command & ~bus_master);
}

TEST(Edk2, LoadsATreeFileAfterAStartThatFailed)
{
    // The reservation is there to be dropped: the kernel's tree must have none.
    const bytes tree = compile_tree(R"(model = "from a file";)", "/memreserve/ 0x48000000 0x1000;");
    // The shell runs these lines in turn: a missing file, a directory, then the real tree. Both
    // failures have to return to the shell in a state from which the next start works.
    const std::string commands = "fs0:\r\n"
                                 "zarvo.efi dtb=/missing.dtb\r\n"
                                 "zarvo.efi dtb=/trees/\r\n"
                                 "zarvo.efi dtb=/trees/board.dtb\r\n";
    const finished_boot result =
        boot({}, edk2() + boot_volume({{"zarvo.efi", demo_image().contents},
                                       {"trees/board.dtb", tree},
                                       {"startup.nsh", bytes_of(commands)}}));
    expect_entry_from_uefi(result, demo_image(), "SVC");
    EXPECT_THAT(result.log, HasSubstr("EFI stub: ERROR: Failed to open file: missing.dtb\n"
                                      "EFI stub: ERROR: Failed to load device tree!\n"));
    EXPECT_THAT(result.log, HasSubstr("EFI stub: ERROR: Failed to read file\n"
                                      "EFI stub: ERROR: Failed to load device tree!\n"));
    EXPECT_THAT(result.log, HasSubstr("EFI stub: Using DTB from command line\n"));
    EXPECT_EQ(text_property(result.device_tree().data(), "/", "model"), "from a file");
    EXPECT_EQ(fdt_num_mem_rsv(result.device_tree().data()), 0);
}

TEST(UBootUefi, BootsInBothModes)
{
    for (const auto& [on, mode] :
         {std::pair{board{}, std::string("SVC")}, {virt_with_hyp, "HYP"}}) {
        // EFI/BOOT/BOOTARM.EFI is the default path for removable media on 32-bit ARM, so no boot
        // command is needed.
        const finished_boot result =
            boot(on, u_boot() + boot_volume({{"EFI/BOOT/BOOTARM.EFI", demo_image().contents}}) +
                         arguments{"-device", "virtio-rng-pci"});
        expect_entry_from_uefi(result, demo_image(), mode);
        expect_runtime_regions(result, true);
        EXPECT_THAT(result.log,
                    HasSubstr("EFI stub: Entering in " + mode + " mode with MMU enabled\n"));
        EXPECT_EQ(result.value(config_table(result, seed_table)), 32U);
    }
}

TEST(SignedImage, VerifiesAndBootsOnBothRoads)
{
    const path key = scratch_path("key"), certificate = scratch_path("certificate");
    output_of({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=test",
               "-keyout", key, "-out", certificate});
    // The copy keeps the demo kernel's bytes for the later comparison, and just the file is
    // replaced by the signed one.
    boot_image image = demo_image();
    image.file = scratch_path("signed");
    EXPECT_THAT(output_of({"sbsign", "--key", key, "--cert", certificate, "--output", image.file,
                           demo_image().file}),
                Not(HasSubstr("warning")));
    EXPECT_THAT(output_of({"sbverify", "--cert", certificate, image.file}),
                HasSubstr("Signature verification OK"));

    // Without firmware, QEMU itself loads the image and enters it like a boot loader; the second
    // boot takes the same file through UEFI.
    expect_kernel_entered(boot({}, {"-kernel", image.file}), image, "SVC");
    expect_entry_from_uefi(boot_under_edk2(image, ""), image, "SVC");
}

} // namespace
