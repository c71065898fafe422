// The boot sequence as a whole.
#include "efi/graphics.h"
#include "efi/processor_state.h"
#include "efi/secure_boot.h"
#include "tests/host/devices.h"
#include "tests/support/device_tree.h"

namespace {

using namespace efi;

struct step {
    std::string call;
    std::string problems = "";       // shown when the call fails
    EFI_STATUS result = EFI_SUCCESS; // of the whole boot, then
    size_t blocks_left_behind = 0;   // by design
};

// Every call that can fail, in the order of a boot on a firmware that offers everything.
std::vector<step> whole_sequence()
{
    const std::string no_key = error("Unable to read key, continuing in 10 seconds");
    const std::string no_window = error("Unable to allocate memory for uncompressed kernel.") +
                                  error("Failed to relocate kernel");
    const std::string no_tree = error("Failed to load device tree!");
    const std::string no_initrd = error("Failed to load initrd!");
    const std::string no_seed = warning("Failed to obtain seed from EFI_RNG_PROTOCOL");
    const std::string no_handles = error("Failed to locate PCI I/O handles'");
    const std::string no_boot = error("Failed to update FDT and exit boot services");
    const std::string no_map = error("Unable to retrieve UEFI memory map.") + no_boot;
    const std::string no_exit = error("Exit boot services failed.") + no_boot;

    return {
        {"AllocatePool", error("allocate_pool() failed"), injected_error},
        {"InstallTable", error("install_configuration_table() failed"), injected_error},
        {"HandleProtocol", error("Failed to get loaded image protocol"), injected_error},
        {"AllocatePool", error("getting command line via LOADED_IMAGE_PROTOCOL"),
         EFI_OUT_OF_RESOURCES},
        {"AllocatePool", error("Failed to parse options"), injected_error},
        // graphics
        {"LocateHandle"},
        {"AllocatePool"},
        {"InstallTable"},
        {"AllocatePool"},
        {"LocateHandle"},
        {"HandleProtocol"},
        {"HandleProtocol"},
        {"QueryMode"},
        {"CreateEvent", no_key},
        {"SetTimer", no_key},
        {"WaitForEvent", no_key},
        {"ReadKeyStroke", no_key},
        // the kernel's window
        {"AllocatePool", no_window, injected_error},
        {"GetMemoryMap", no_window, injected_error},
        {"AllocatePages", no_window, EFI_NOT_FOUND},
        // TPM
        {"LocateProtocol"},
        {"GetEventLog"},
        {"AllocatePool", error("Unable to allocate memory for event log")},
        {"InstallTable"},
        // the tree's file
        {"GetVariable", error("Could not determine UEFI Secure Boot status.") +
                            error("Ignoring DTB from command line.")},
        {"GetVariable"},
        {"HandleProtocol", error("Failed to handle fs_proto") + no_tree, injected_error},
        {"OpenVolume", error("Failed to open volume") + no_tree, injected_error},
        {"Open", error("Failed to open file: board.dtb") + no_tree, injected_error},
        {"GetInfo", error("Failed to get file info") + no_tree, injected_error},
        {"AllocatePages", error("Failed to allocate memory for files") + no_tree, injected_error},
        {"Read", error("Failed to read file") + no_tree, injected_error},
        // the RAM disk
        {"LocateDevicePath", no_initrd},
        {"HandleProtocol", no_initrd},
        {"LoadFile", no_initrd},
        {"AllocatePages", no_initrd},
        {"LoadFile", no_initrd},
        // the seed and the reservations
        {"LocateProtocol"},
        {"AllocatePool", warning("Failed to allocate memory for RNG seed.")},
        {"GetRNG", no_seed},
        {"InstallTable", no_seed},
        {"AllocatePool", error("Failed to allocate memreserve entry!")},
        {"InstallTable", error("Failed to install memreserve config table!"), EFI_SUCCESS, 1},
        // the boot tree
        {"AllocatePool", no_map, injected_error},
        {"GetMemoryMap", no_map, injected_error},
        {"AllocatePages", error("Unable to allocate memory for new device tree.") + no_boot,
         EFI_LOAD_ERROR},
        // PCI
        {"LocateHandle", no_handles},
        {"AllocatePool", error("Failed to allocate memory for 'pci_handle'")},
        {"LocateHandle", no_handles},
        {"HandleProtocol"},
        {"GetLocation"},
        {"Pci.Read"},
        {"DisconnectController"},
        {"HandleProtocol"},
        {"Pci.Read"},
        {"Pci.Read"},
        {"Pci.Write", error("Failed to disable PCI busmastering")},
        // the exit
        {"AllocatePool", no_exit, EFI_LOAD_ERROR},
        {"GetMemoryMap", no_exit, EFI_LOAD_ERROR},
        {"ExitBootServices", no_exit, EFI_LOAD_ERROR, 1},
        {"SetVirtualAddressMap"},
    };
}

void expect_ledger(const fake_firmware& uefi, const step& failed)
{
    const bool booted = failed.result == EFI_SUCCESS;
    const size_t command_line_and_two_maps = booted ? 3 : 0;
    EXPECT_EQ(uefi.pools.size(),
              uefi.tables.size() + command_line_and_two_maps + failed.blocks_left_behind);
    EXPECT_TRUE(uefi.open_objects.empty());

    const auto* const display = uefi.table<framebuffer_record>(framebuffer_record_table_guid);
    EXPECT_TRUE(display == nullptr || (booted && display->width == 800));

    size_t pages = 0;
    if (booted) {
        const void* const tree = uefi.handed_off.tree;
        pages = (32 + 2) * MiB / 4096 + (property(tree, "/", "model") ? 1 : 0) +
                (property(tree, "/chosen", "zarvo,initrd-start") ? 2 : 0);
    }
    EXPECT_EQ(uefi.pages.size(), pages);
}

TEST(Sequence, SurvivesOrReportsTheFailureOfEachCall)
{
    const bytes tree = compile_tree("model = \"m\";");
    const std::vector<step> steps = whole_sequence();

    for (size_t index = 0; index <= steps.size(); ++index) {
        const step failed = index < steps.size() ? steps[index] : step{"nothing"};
        SCOPED_TRACE("call " + std::to_string(index) + ", " + failed.call);

        fake_firmware uefi;
        const fake_adapter adapter({plain_mode(800, 600)});
        const fake_volume volume({{u"board.dtb", tree}});
        const fake_initrd initrd(bytes(5000));
        const fake_rng rng;
        const fake_pci_device bridge(1, 0x0604, 7);
        fake_tpm tpm;
        tpm.set_log(EFI_TCG2_EVENT_LOG_FORMAT_TCG_2, {});
        uefi.variables[u"SecureBoot"] = {EFI_GLOBAL_VARIABLE, {0}, 0};
        uefi.set_options(u"dtb=board.dtb video=efifb:list efi=disable_early_pci_dma");
        uefi.failing_call = index;

        EXPECT_EQ(uefi.boot(), failed.result);
        EXPECT_EQ(uefi.problems(), failed.problems);
        expect_ledger(uefi, failed);
        if (index < steps.size()) {
            ASSERT_EQ(uefi.calls.at(index), failed.call);
        } else {
            EXPECT_EQ(uefi.calls.size(), steps.size());
            EXPECT_EQ(uefi.tables.size(), 5U);
        }
    }
}

TEST(Sequence, TouchesNothingOfAForeignSystemTable)
{
    fake_firmware uefi;
    uefi.system_table.Hdr.Signature ^= 1ULL << 40;
    EXPECT_EQ(uefi.boot(), EFI_INVALID_PARAMETER);
    EXPECT_TRUE(uefi.calls.empty() && uefi.console.empty());
}

TEST(Sequence, NeedsLpae)
{
    for (uint32_t vmsa = 0; vmsa < 16; ++vmsa) {
        fake_firmware uefi;
        uefi.id_mmfr0 = 0x10201100 | vmsa;
        const bool has_lpae = vmsa >= 5 && vmsa <= 7;
        ASSERT_EQ(uefi.boot(), has_lpae ? EFI_SUCCESS : EFI_UNSUPPORTED) << vmsa;
        if (!has_lpae) {
            EXPECT_EQ(uefi.problems(), error("This LPAE kernel is not supported by your CPU"));
            EXPECT_TRUE(uefi.tables.empty() && uefi.pools.empty());
        }
    }
}

TEST(Sequence, RecordsTheProcessorStateAtBothEnds)
{
    fake_firmware uefi;
    uefi.cpsr = 0x1da;
    uefi.set_options(u"quiet");
    uefi.before_exit_attempt = [&] { uefi.cpsr = 0x1df; };
    ASSERT_EQ(uefi.boot(), EFI_SUCCESS);
    EXPECT_EQ(uefi.log(), info("Entering in HYP mode with MMU disabled"));
    EXPECT_EQ(bytes_at(uefi.table(processor_state_table_guid), 16),
              little_endian(std::array<uint32_t, 4>{0x1da, uefi.hsctlr, 0x1df, uefi.sctlr}));
}

TEST(Sequence, OpensATreeFileOnlyWithSecureBootDisabled)
{
    const std::string ignored = error("Ignoring DTB from command line.");
    const std::string enabled = info("UEFI Secure Boot is enabled.") + ignored;
    const std::string loaded = info("Using DTB from command line");
    constexpr uint32_t is_volatile = 6, non_volatile = 7;
    const struct {
        bytes secure_boot, setup_mode, owner_disabled; // empty: no such variable
        uint32_t attributes;
        std::string log;
    } cases[] = {
        {{}, {}, {}, 0, loaded},
        {{0}, {0}, {}, 0, loaded},
        {{1}, {1}, {}, 0, loaded},
        {{1}, {0}, {1}, is_volatile, loaded},
        {{1}, {0}, {1}, non_volatile, enabled},
        {{1}, {0}, {2}, is_volatile, enabled},
        {{2}, {}, {}, 0, enabled},
        {{1}, {2}, {1, 1}, is_volatile, enabled},
        {{0, 0}, {}, {}, 0, error("Could not determine UEFI Secure Boot status.") + ignored},
    };
    const bytes tree = compile_tree("");
    for (const auto& c : cases) {
        fake_firmware uefi;
        const fake_volume volume({{u"t", tree}});
        uefi.set_options(u"-- xdtb=t");
        uefi.variables = {{u"SecureBoot", {EFI_GLOBAL_VARIABLE, c.secure_boot, is_volatile}},
                          {u"SetupMode", {EFI_GLOBAL_VARIABLE, c.setup_mode, is_volatile}},
                          {u"MokSBStateRT", {mok_vendor_guid, c.owner_disabled, c.attributes}}};
        std::erase_if(uefi.variables, [](const auto& entry) { return entry.second.value.empty(); });

        ASSERT_EQ(uefi.boot(), EFI_SUCCESS);
        EXPECT_THAT(uefi.log(), testing::HasSubstr(info("Booting Zarvo Kernel...") + c.log));
        EXPECT_EQ(volume.opened.empty(), c.log != loaded);
    }
}

TEST(Sequence, KeepsTheRamDiskWithinTheKernelsReach)
{
    const std::pair<uint32_t, uint64_t> kernel_base_and_last_byte[] = {
        {0x80200000, 0x9fffffff}, {0xdfe00000, 0xffbfffff}, {0xe0000000, 0xffffffff}};
    for (const auto& [kernel_base, last_byte] : kernel_base_and_last_byte) {
        fake_firmware uefi;
        uefi.regions.insert(uefi.regions.begin(), free_region(kernel_base, 34 * MiB));
        const fake_initrd initrd(bytes(1));
        ASSERT_EQ(uefi.boot(), EFI_SUCCESS);
        EXPECT_EQ(uefi.page_limits.at(0), last_byte);
    }
}

TEST(Sequence, ReportsARamDiskThatFindsNoRoom)
{
    fake_firmware uefi;
    const fake_initrd initrd{bytes(ram_size)};
    uefi.no_room = EFI_NOT_FOUND;
    ASSERT_EQ(uefi.boot(), EFI_SUCCESS);
    EXPECT_EQ(uefi.problems(), error("Failed to load initrd!"));
}

} // namespace
