// The boot sequence as a whole.
#include "efi/graphics.h"
#include "efi/memreserve.h"
#include "efi/processor_state.h"
#include "efi/random_seed.h"
#include "efi/secure_boot.h"
#include "efi/tpm_log.h"
#include "efi/uefi/configuration_tables.h"
#include "tests/host/devices.h"
#include "tests/support/device_tree.h"

namespace {

using namespace efi;

// What a boot can leave in the firmware's ledger, besides what every successful one does.
enum leftover : unsigned {
    state_table = 1 << 0,
    display_table = 1 << 1,
    tpm_table = 1 << 2,
    seed_table = 1 << 3,
    memreserve_table = 1 << 4,
    tree_file = 1 << 5,
    ram_disk = 1 << 6,
    stray_block = 1 << 7,
};
constexpr unsigned all = stray_block - 1;
constexpr unsigned early_tables = state_table | tpm_table;
constexpr unsigned lasting_tables = early_tables | seed_table | memreserve_table;

// A call, and what comes of the boot when it fails.
struct step {
    std::string call;
    unsigned left = all;
    std::string problems = "";
    EFI_STATUS result = EFI_SUCCESS;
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
        {"AllocatePool", 0, error("allocate_pool() failed"), injected_error},
        {"InstallTable", 0, error("install_configuration_table() failed"), injected_error},
        {"HandleProtocol", state_table, error("Failed to get loaded image protocol"),
         injected_error},
        {"AllocatePool", state_table, error("getting command line via LOADED_IMAGE_PROTOCOL"),
         EFI_OUT_OF_RESOURCES},
        {"AllocatePool", state_table, error("Failed to parse options"), injected_error},
        // graphics
        {"LocateHandle", all - display_table},
        {"AllocatePool", all - display_table},
        {"InstallTable", all - display_table},
        {"AllocatePool", all - display_table},
        {"LocateHandle", all - display_table},
        {"HandleProtocol", all - display_table},
        {"HandleProtocol"},
        {"QueryMode"},
        {"CreateEvent", all, no_key},
        {"SetTimer", all, no_key},
        {"WaitForEvent", all, no_key},
        {"ReadKeyStroke", all, no_key},
        // the kernel's window
        {"AllocatePool", state_table, no_window, injected_error},
        {"GetMemoryMap", state_table, no_window, injected_error},
        {"AllocatePages", state_table, no_window, EFI_NOT_FOUND},
        // TPM
        {"LocateProtocol", all - tpm_table},
        {"GetEventLog", all - tpm_table},
        {"AllocatePool", all - tpm_table, error("Unable to allocate memory for event log")},
        {"InstallTable", all - tpm_table},
        // the tree's file
        {"GetVariable", all - tree_file,
         error("Could not determine UEFI Secure Boot status.") +
             error("Ignoring DTB from command line.")},
        {"GetVariable"},
        {"HandleProtocol", early_tables, error("Failed to handle fs_proto") + no_tree,
         injected_error},
        {"OpenVolume", early_tables, error("Failed to open volume") + no_tree, injected_error},
        {"Open", early_tables, error("Failed to open file: board.dtb") + no_tree, injected_error},
        {"GetInfo", early_tables, error("Failed to get file info") + no_tree, injected_error},
        {"AllocatePages", early_tables, error("Failed to allocate memory for files") + no_tree,
         injected_error},
        {"Read", early_tables, error("Failed to read file") + no_tree, injected_error},
        // the RAM disk
        {"LocateDevicePath", all - ram_disk, no_initrd},
        {"HandleProtocol", all - ram_disk, no_initrd},
        {"LoadFile", all - ram_disk, no_initrd},
        {"AllocatePages", all - ram_disk, no_initrd},
        {"LoadFile", all - ram_disk, no_initrd},
        // the seed and the reservations
        {"LocateProtocol", all - seed_table},
        {"AllocatePool", all - seed_table, warning("Failed to allocate memory for RNG seed.")},
        {"GetRNG", all - seed_table, no_seed},
        {"InstallTable", all - seed_table, no_seed},
        {"AllocatePool", all - memreserve_table, error("Failed to allocate memreserve entry!")},
        {"InstallTable", all - memreserve_table + stray_block,
         error("Failed to install memreserve config table!")},
        // the boot tree
        {"AllocatePool", lasting_tables, no_map, injected_error},
        {"GetMemoryMap", lasting_tables, no_map, injected_error},
        {"AllocatePages", lasting_tables,
         error("Unable to allocate memory for new device tree.") + no_boot, EFI_LOAD_ERROR},
        // PCI
        {"LocateHandle", all, no_handles},
        {"AllocatePool", all, error("Failed to allocate memory for 'pci_handle'")},
        {"LocateHandle", all, no_handles},
        {"HandleProtocol"},
        {"GetLocation"},
        {"Pci.Read"},
        {"DisconnectController"},
        {"HandleProtocol"},
        {"Pci.Read"},
        {"Pci.Read"},
        {"Pci.Write", all, error("Failed to disable PCI busmastering")},
        // the exit
        {"AllocatePool", lasting_tables, no_exit, EFI_LOAD_ERROR},
        {"GetMemoryMap", lasting_tables, no_exit, EFI_LOAD_ERROR},
        {"ExitBootServices", lasting_tables + stray_block, no_exit, EFI_LOAD_ERROR},
        {"SetVirtualAddressMap"},
    };
}

void expect_ledger(const fake_firmware& uefi, const step& failed)
{
    const auto count = [&](leftover item) { return (failed.left & item) != 0 ? 1U : 0U; };
    const std::pair<leftover, EFI_GUID> tables[] = {{state_table, processor_state_table_guid},
                                                    {display_table, framebuffer_record_table_guid},
                                                    {tpm_table, tpm_log_table_guid},
                                                    {seed_table, rng_seed_table_guid},
                                                    {memreserve_table, memreserve_table_guid}};
    for (const auto& [item, guid] : tables)
        EXPECT_EQ(uefi.pools.count(uefi.table(guid)), count(item)) << "table " << item;

    const bool booted = failed.result == EFI_SUCCESS;
    const size_t command_line_and_two_maps = booted ? 3 : 0;
    const size_t window_and_tree = booted ? (32 + 2) * MiB / 4096 : 0;
    EXPECT_EQ(uefi.pools.size(),
              uefi.tables.size() + command_line_and_two_maps + count(stray_block));
    EXPECT_EQ(uefi.pages.size(), window_and_tree + count(tree_file) + 2 * count(ram_disk));
    EXPECT_TRUE(uefi.open_objects.empty());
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

TEST(Sequence, ReportsARamDiskThatIsOfferedButCannotBeHad)
{
    for (const bool finds_no_room : {true, false}) {
        fake_firmware uefi;
        fake_initrd initrd{bytes(finds_no_room ? ram_size : 0)};
        uefi.no_room = EFI_NOT_FOUND;
        if (!finds_no_room) // a size query that succeeds gives no size
            initrd.LoadFile = [](auto...) { return EFI_SUCCESS; };
        ASSERT_EQ(uefi.boot(), EFI_SUCCESS);
        EXPECT_EQ(uefi.problems(), error("Failed to load initrd!"));
    }
}

// With one of these wrong, every boot would still succeed; Secure Boot, for one, would read as off.
TEST(Guids, ThatNoRealBootProvesAreAsPublished)
{
    const std::pair<EFI_GUID, const char*> cases[] = {
        {EFI_GLOBAL_VARIABLE, "8be4df61-93ca-11d2-aa0d-00e098032b8c"},
        {mok_vendor_guid, "605dab50-e046-4300-abb6-3dd810dd8b23"},
        {console_output_marker_guid, "d3b36f2c-d551-11d4-9a46-0090273fc14d"},
        {EFI_PROPERTIES_TABLE_GUID, "880aaca3-4adc-4a04-9079-b747340825e5"},
        {EFI_RT_PROPERTIES_TABLE_GUID, "eb66918a-7eef-402a-842e-931d21c38ae9"},
        {EFI_TCG2_FINAL_EVENTS_TABLE_GUID, "1e2ed096-30e2-4254-bd89-863bbef82325"},
        {EFI_RNG_ALGORITHM_RAW, "e43176d7-b6e8-4827-b784-7ffdc4b68561"},
    };
    for (const auto& [guid, text] : cases)
        EXPECT_EQ(guid_text(little_endian(guid)), text);
}

} // namespace
