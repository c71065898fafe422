// The boot tree, the exit from the boot services and the runtime map.
#include <libfdt.h>

#include "efi/uefi/configuration_tables.h"
#include "tests/host/devices.h"
#include "tests/support/device_tree.h"

namespace {

using testing::ElementsAreArray;
using testing::HasSubstr;

const std::string boot_failed = error("Failed to update FDT and exit boot services");
const std::string exit_failed = error("Exit boot services failed.") + boot_failed;

// Keeps the order of the map and skips regions whose attributes are not exactly
// EFI_MEMORY_RUNTIME, such as plain RAM.
std::vector<uint64_t> virtual_starts(const std::vector<EFI_MEMORY_DESCRIPTOR>& regions)
{
    std::vector<uint64_t> starts;
    for (const EFI_MEMORY_DESCRIPTOR& region : regions) {
        if (region.Attribute == EFI_MEMORY_RUNTIME)
            starts.push_back(region.VirtualStart);
    }
    return starts;
}

// Reads the map back as the kernel would, from the address, size and stride that the tree gives.
// It needs a boot that has succeeded, since the tree comes from the hand-off.
std::vector<EFI_MEMORY_DESCRIPTOR> final_map(const fake_firmware& uefi)
{
    const chosen_map map = read_chosen_map(uefi.handed_off.tree);
    EXPECT_EQ(map.size, uefi.regions.size() * descriptor_size);
    EXPECT_EQ(map.descriptor_size, descriptor_size);
    std::vector<EFI_MEMORY_DESCRIPTOR> regions;
    for (uint32_t offset = 0; offset < map.size; offset += map.descriptor_size)
        regions.push_back(*pointer_to<EFI_MEMORY_DESCRIPTOR>(map.start + offset));
    return regions;
}

TEST(BootTree, BeginsEmptyWithoutAUsableSource)
{
    fake_firmware uefi;
    uefi.set_table(EFI_DTB_TABLE_GUID, uefi.place(bytes(64, 1)));
    uefi.image.LoadOptionsSize = 40; // of null options
    ASSERT_EQ(uefi.boot(), EFI_SUCCESS);
    EXPECT_THAT(uefi.log(),
                HasSubstr(error("Invalid header detected on UEFI supplied FDT, ignoring ...") +
                          info("Generating empty DTB")));

    const void* const tree = uefi.handed_off.tree;
    EXPECT_EQ(uefi.handed_off.kernel_address, ram_start + 0x8000);
    // The strings block comes last in a packed tree, so its end is the end of the blob; any slack
    // would make the size passed on larger.
    EXPECT_EQ(uefi.handed_off.tree_size, fdt_off_dt_strings(tree) + fdt_size_dt_strings(tree))
        << "packed";
    EXPECT_EQ(number_property(tree, "/", "#address-cells", 4), 2U);
    EXPECT_EQ(number_property(tree, "/", "#size-cells", 4), 2U);
    EXPECT_EQ(number_property(tree, "/chosen", "zarvo,uefi-system-table", 8),
              address_of(&uefi.system_table));
    EXPECT_FALSE(property(tree, "/chosen", "bootargs"));
}

TEST(BootTree, ReplacesOnlyWhatTheStubKnows)
{
    // The old initrd start is the 64-bit number 7, made of the cells 0 and 7. The old map size and
    // both reservations must not reach the kernel, whether or not there is anything new to pass
    // on.
    const bytes compiled = compile_tree(R"(model = "m"; chosen { bootargs = "old";
        zarvo,initrd-start = <0 7>; zarvo,uefi-mmap-size = <1 2>; };)",
                                        "/memreserve/ 1 2; /memreserve/ 3 4;");
    // A version 16 header does not give the size of the structure block; such a tree has to work
    // as well.
    const std::pair<bytes, bool> cases[] = {
        {compiled, false}, {compiled, true}, {as_version_16(compiled), true}};
    for (const auto& [source, has_news] : cases) {
        fake_firmware uefi;
        void* const firmware_tree = uefi.place(source);
        uefi.set_table(EFI_DTB_TABLE_GUID, firmware_tree);
        std::optional<fake_initrd> initrd;
        if (has_news) {
            // The options are UTF-16 and the property is UTF-8, so é goes from one unit to two
            // bytes.
            uefi.set_options(u"quiet \"é\"");
            initrd.emplace(bytes(5000));
        }
        ASSERT_EQ(uefi.boot(), EFI_SUCCESS);

        const void* const tree = uefi.handed_off.tree;
        EXPECT_EQ(text_property(tree, "/", "model"), "m");
        EXPECT_EQ(text_property(tree, "/chosen", "bootargs"), has_news ? "quiet \"é\"" : "old");
        // The initrd's 5000 bytes take two pages, 0x2000, and the fake allocator hands out the
        // highest free pages, hence an address just below the end of RAM.
        EXPECT_EQ(number_property(tree, "/chosen", "zarvo,initrd-start", 8),
                  has_news ? ram_start + ram_size - 0x2000 : 7);
        EXPECT_EQ(fdt_num_mem_rsv(tree), 0);
        EXPECT_EQ(final_map(uefi).size(), 1U);
        // The stub must edit a copy and leave the firmware's tree as it was.
        EXPECT_EQ(bytes_at(firmware_tree, source.size()), source);
    }
}

TEST(BootTree, RefusesABadSource)
{
    // The stub's own edits never walk as far as the last node.
    const bytes sound = compile_tree("model = \"m\"; chosen {}; last { empty; };");
    // The list of reservations now starts in the structure block, so tags and names are read as
    // addresses and sizes.
    bytes endless_reservations = sound;
    fdt_set_off_mem_rsvmap(endless_reservations.data(), fdt_off_dt_struct(sound.data()));
    bytes unaligned_reservations = sound;
    fdt_set_off_mem_rsvmap(unaligned_reservations.data(), fdt_off_mem_rsvmap(sound.data()) + 2);
    // fdt_open_into first raises the total size to 3 MiB; without that room fdt_setprop could not
    // add 2 MiB.
    bytes too_large(3 * MiB);
    fdt_open_into(sound.data(), too_large.data(), 3 * MiB);
    fdt_setprop(too_large.data(), 0, "filler", bytes(2 * MiB).data(), 2 * MiB);

    // An empty message means that the tree is refused without a line of its own. The length
    // 0xfffffff4 plus the 12 bytes of a property's header is exactly 2^32, so a 32-bit offset
    // would wrap round to the property itself. A length of 16 is too long by little: only three
    // tags, 12 bytes, follow `empty` in the structure block.
    const std::pair<bytes, std::string> cases[] = {
        {bytes(100, 1), error("Device Tree header not valid!")},
        {bytes(sound.begin(), sound.end() - 1), error("Truncated device tree! foo!")},
        {endless_reservations, ""},
        {unaligned_reservations, ""},
        {too_large, ""},
        {with_unaligned_structure(sound), ""},
        {with_length_word("/", "model", 0xfffffff4)(sound), ""},
        {with_length_word("/last", "empty", 0xfffffff4)(as_version_16(sound)), ""},
        {with_length_word("/last", "empty", 0xffffffff)(sound), ""},
        {with_length_word("/last", "empty", 16)(sound), ""},
    };
    for (const auto& [file, message] : cases) {
        fake_firmware uefi;
        const fake_volume volume({{u"t", file}});
        uefi.set_options(u"dtb=t");
        EXPECT_EQ(uefi.boot(), EFI_LOAD_ERROR);
        EXPECT_EQ(uefi.problems(),
                  message + error("Unable to construct new device tree.") + boot_failed);
        EXPECT_TRUE(uefi.pages.empty());
    }
}

TEST(RuntimeMap, GivesEachRuntimeRegionItsAddress)
{
    const std::vector<uint64_t> physical{0x80000000,  0x90003000, 0xa0100000,
                                         0x1b0000000, 0xc0010000, 0xd0000000};
    const std::vector<uint64_t> sizes{2 * MiB, 0x5000, 4 * MiB, 2 * MiB, 0x1000, MiB};
    // Addresses are given out from 0x20000000 in the order of the map, in steps of 64 KiB, and the
    // offset within 64 KiB is kept: 0x90003000 goes to 0x20203000. That region ends at 0x20208000,
    // so the next starts at 0x20210000. A region of 2 MiB or more that is physically aligned to 2
    // MiB stays so aligned, which moves the fourth from 0x20610000 up to 0x20800000.
    const std::vector<uint64_t> placed{0x20000000, 0x20203000, 0x20210000,
                                       0x20800000, 0x20a00000, 0x20a10000};
    const auto table = [](fake_firmware& uefi, const EFI_GUID& guid, auto contents) {
        uefi.set_table(guid, uefi.place(little_endian(contents)));
    };

    // `for_firmware` is what SetVirtualAddressMap receives, and an empty list means that it is not
    // called. `for_kernel` is what the map in the tree says; after a refusal it has to be zeros,
    // as no virtual address is in force.
    const struct {
        const char* name;
        std::function<void(fake_firmware&)> set_up;
        std::vector<uint64_t> for_firmware, for_kernel;
    } cases[] = {
        {"by default", [](auto&) {}, placed, placed},
        {"tables that ask for nothing",
         [&](auto& uefi) {
             table(uefi, EFI_PROPERTIES_TABLE_GUID, EFI_PROPERTIES_TABLE{0, 0, ~1ULL});
             table(uefi, EFI_RT_PROPERTIES_TABLE_GUID, EFI_RT_PROPERTIES_TABLE{0, 0, 0x80});
         },
         placed, placed},
        {"flat",
         [&](auto& uefi) {
             table(uefi, EFI_PROPERTIES_TABLE_GUID, EFI_PROPERTIES_TABLE{0, 0, 1});
         },
         physical, physical},
        {"not supported",
         [&](auto& uefi) {
             // 0x80 is the bit for SetVirtualAddressMap, and it is the only one left out here.
             table(uefi, EFI_RT_PROPERTIES_TABLE_GUID, EFI_RT_PROPERTIES_TABLE{0, 0, ~0x80U});
         },
         {},
         physical},
        {"novamap",
         [&](auto& uefi) {
             table(uefi, EFI_RT_PROPERTIES_TABLE_GUID, EFI_RT_PROPERTIES_TABLE{0, 0, 0x80});
             uefi.set_options(u"efi=novamap");
         },
         {},
         physical},
        {"refused", [](auto& uefi) { uefi.failing["SetVirtualAddressMap"] = EFI_UNSUPPORTED; },
         placed, std::vector<uint64_t>(6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake_firmware uefi;
        for (size_t i = 0; i < physical.size(); ++i)
            uefi.regions.push_back(runtime_region(physical[i], sizes[i]));
        c.set_up(uefi);
        ASSERT_EQ(uefi.boot(), EFI_SUCCESS);
        EXPECT_EQ(uefi.calls.back(),
                  c.for_firmware.empty() ? "ExitBootServices" : "SetVirtualAddressMap");
        // virtual_starts drops other regions, so the number is compared as well: a RAM descriptor
        // in the firmware's map would show up here.
        EXPECT_EQ(uefi.virtual_map.size(), c.for_firmware.size());
        EXPECT_THAT(virtual_starts(uefi.virtual_map), ElementsAreArray(c.for_firmware));
        EXPECT_THAT(virtual_starts(final_map(uefi)), ElementsAreArray(c.for_kernel));
    }
}

TEST(RuntimeMap, IsNeverHandedOverInPart)
{
    // The first map gets a buffer of 1280 bytes, which holds 26 descriptors.
    for (const size_t count : {26, 27}) {
        fake_firmware uefi;
        fake_pci_device device(1, 0, 0); // the only way to act between the first map and the last
        uefi.set_options(u"efi=disable_early_pci_dma");
        // A lambda becomes a plain function pointer only if it captures nothing, and a static can
        // be used without a capture.
        static size_t added;
        added = count;
        device.GetLocation = [](EFI_PCI_IO_PROTOCOL*, UINTN*, UINTN*, UINTN*, UINTN*) {
            // The one RAM region is kept and `added` runtime regions follow it. Of those, 26 just
            // fit the space set aside after the first map and 27 do not.
            firmware().regions.resize(1 + added, runtime_region(0x80000000, 4096));
            return EFI_UNSUPPORTED;
        };
        EXPECT_EQ(uefi.boot(), count == 26 ? EFI_SUCCESS : EFI_LOAD_ERROR);
        EXPECT_EQ(uefi.virtual_map.size(), count == 26 ? count : 0);
        EXPECT_EQ(uefi.problems(), count == 26 ? "" : exit_failed);
        // Installed tables are pool blocks too, so they are taken off before counting what else is
        // still allocated.
        EXPECT_EQ(uefi.pools.size() - uefi.tables.size(), count == 26 ? 3U : 0U);
    }
}

TEST(Exit, TriesOnceMoreWithAFreshMap)
{
    const std::string exit = "ExitBootServices", read = "GetMemoryMap";
    // One stale key leads to a new map and a second attempt; two end the boot with no third. With
    // 27 descriptors the second map does not fit in its buffer, so the second attempt is never
    // made.
    const struct {
        int stale_keys;
        size_t descriptors_by_then;
        std::vector<std::string> last_calls;
        EFI_STATUS result;
    } cases[] = {
        {1, 3, {exit, read, exit, "SetVirtualAddressMap"}, EFI_SUCCESS},
        {2, 3, {exit, read, exit}, EFI_LOAD_ERROR},
        {1, 27, {exit, read}, EFI_LOAD_ERROR},
    };
    for (const auto& c : cases) {
        fake_firmware uefi;
        uefi.regions.push_back(runtime_region(0x80000000, 4096));
        uefi.stale_keys = c.stale_keys;
        // The map grows from two descriptors during the first attempt, so the address of the added
        // region can only come from a fresh read.
        uefi.before_exit_attempt = [&] {
            uefi.regions.resize(c.descriptors_by_then, runtime_region(0x90000000, 4096));
        };
        ASSERT_EQ(uefi.boot(), c.result);
        EXPECT_EQ(std::vector(std::ranges::find(uefi.calls, exit), uefi.calls.end()), c.last_calls);

        if (c.result == EFI_SUCCESS) {
            EXPECT_THAT(virtual_starts(uefi.virtual_map),
                        testing::ElementsAre(0x20000000, 0x20010000));
            EXPECT_EQ(virtual_starts(final_map(uefi)), virtual_starts(uefi.virtual_map));
        } else {
            EXPECT_EQ(uefi.problems(), exit_failed);
            EXPECT_EQ(uefi.pools.size(), uefi.tables.size() + 1) << "the last map is not freed";
        }
    }
}

} // namespace
