// The memory map, page allocation and the kernel's window.
#include "efi/kernel_placement.h"
#include "tests/host/firmware.h"

namespace {

using namespace efi;

// The spare room lets the map grow a little without a new allocation. 18 descriptors and 8 more
// take 26 * 48 = 1248 bytes and fit into 1280; with 19 it takes 1296, so the buffer has to be
// larger.
TEST(MemoryMap, ComesWithRoomForEightMoreDescriptors)
{
    const std::pair<size_t, size_t> descriptors_and_buffer_size[] = {
        {18, 1280}, {19, 27 * descriptor_size}, {100, 108 * descriptor_size}};
    for (const auto& [count, buffer_size] : descriptors_and_buffer_size) {
        fake_firmware uefi;
        uefi.regions.resize(count);
        memory_map_request request{};
        ASSERT_EQ(fetch_memory_map(request), EFI_SUCCESS);
        EXPECT_EQ(descriptor_count(request), count);
        EXPECT_EQ(request.buffer_size, buffer_size);
        // A first buffer that proved too small must have been freed by now; only the returned map
        // remains.
        EXPECT_EQ(uefi.pools.size(), 1U);
        EXPECT_EQ(uefi.pools.at(request.map).size, buffer_size);
    }
}

TEST(Pages, StayBelowTheLimit)
{
    // The limit is the last byte allowed, and it is lowered to the end of a whole page. 0x44000800
    // lies inside a page, so that page is out and 0x43ffffff is passed on; 0x44000fff already ends
    // one and stays.
    const std::pair<uint32_t, uint64_t> limit_and_last_byte[] = {{0xffffffff, 0xffffffff},
                                                                 {0xa0000000, 0x9fffffff},
                                                                 {0x44000800, 0x43ffffff},
                                                                 {0x44000fff, 0x44000fff}};
    for (const auto& [limit, last_byte] : limit_and_last_byte) {
        const fake_firmware uefi;
        uint32_t address = 0;
        ASSERT_EQ(allocate_pages_below(4097, address, limit), EFI_SUCCESS);
        EXPECT_EQ(uefi.page_limits.at(0), last_byte);
        EXPECT_THAT(uefi.pages, testing::ElementsAre(address, address + 4096));
    }

    const fake_firmware uefi;
    uint32_t address = 0;
    // Rounding this size up to whole pages gives 4 GiB, which is 0 in 32 bits. It must be refused,
    // not taken for an empty request.
    EXPECT_EQ(allocate_pages_below(0xfffff001, address, no_address_limit), EFI_OUT_OF_RESOURCES);
}

TEST(Pages, ComeFromTheFirstPlaceThatFits)
{
    // No page starts at 1, so the value can mark failure and also show that the address was left
    // untouched.
    constexpr uint32_t none = 1;
    // In the aligned case 0x1001 bytes need two pages. The first region has only one left from
    // 0x10000 on, while the second has exactly two from 0x30000. A block may end at 4 GiB but not
    // pass it.
    const struct {
        const char* name;
        std::vector<EFI_MEMORY_DESCRIPTOR> regions;
        uint32_t size, alignment, min, address;
    } cases[] = {
        {"in map order",
         {free_region(0x9000, 0x1000), free_region(0x1000, 0x1000)},
         1,
         0,
         0,
         0x9000},
        {"at 0", {free_region(0, 0x1000)}, 0x1000, 0x10000, 0, 0},
        {"free memory only", {runtime_region(0, MiB), free_region(MiB, MiB)}, 1, 1, 0x10, MiB},
        {"above min", {free_region(0, MiB)}, 1, 1, 0x1001, 0x2000},
        {"aligned",
         {free_region(0x1000, 0x10000), free_region(0x21000, 0x11000)},
         0x1001,
         0x10000,
         0,
         0x30000},
        {"the next, if refused",
         {free_region(0x5000, 0x1000), free_region(0x7000, 0x1000)},
         1,
         1,
         0,
         0x7000},
        {"up to 4 GiB", {free_region(0xffffe000, MiB)}, 0x2000, 1, 0, 0xffffe000},
        {"not across it",
         {free_region(0xffffe000, MiB), free_region(1ULL << 32, MiB)},
         0x2001,
         1,
         0,
         none},
        {"a size that would wrap", {free_region(0x10000, MiB)}, 0xfffff001, 1, 0, none},
    };
    for (const auto& c : cases) {
        fake_firmware uefi;
        uefi.regions = c.regions;
        // This page is taken although the map may call it free, so AllocatePages refuses it and
        // the search has to go on to 0x7000.
        uefi.pages = {0x5000};
        uint32_t address = none;
        EXPECT_EQ(allocate_lowest_aligned(c.size, c.alignment, address, c.min),
                  c.address == none ? EFI_NOT_FOUND : EFI_SUCCESS);
        EXPECT_EQ(address, c.address) << c.name;
        // The map used for the search is freed on success and on failure alike.
        EXPECT_TRUE(uefi.pools.empty());
    }
}

TEST(KernelPlacement, KeepsExactlyTheWindow)
{
    // The base is a multiple of 2 MiB and the window starts 0x3000 above it. Free memory from
    // 0x80203000 therefore still allows base 0x80200000, but one page later the base moves up to
    // 0x80400000. The last case ends exactly at 4 GiB.
    const struct {
        uint32_t free_start, kernel_base;
        std::string log;
    } cases[] = {
        {0, 0, ""},
        {0x80203000, 0x80200000, ""},
        {0x80204000, 0x80400000,
         info("Free memory starts at 0x80204000, setting kernel_base to 0x80400000")},
        {0x803ff000, 0x80400000,
         info("Free memory starts at 0x803ff000, setting kernel_base to 0x80400000")},
        {0xfde00000, 0xfde00000, ""},
    };
    for (const auto& c : cases) {
        fake_firmware uefi;
        // The first region is one page short of 34 MiB and must be passed over, though it comes
        // first in the map.
        uefi.regions = {free_region(0x50000000, 34 * MiB - 4096),
                        free_region(c.free_start, 34 * MiB)};
        uint32_t kernel = 0;
        memory_range window{};
        ASSERT_EQ(place_kernel_image(kernel, window), EFI_SUCCESS);
        EXPECT_EQ(kernel, c.kernel_base + 0x8000);
        EXPECT_EQ(window.address, c.kernel_base + 0x3000);
        EXPECT_EQ(window.size, 32 * MiB);
        // The count together with the first and last page proves one unbroken window, with all
        // surplus pages given back.
        EXPECT_EQ(uefi.pages.size(), 32 * MiB / 4096);
        EXPECT_EQ(*uefi.pages.begin(), window.address);
        EXPECT_EQ(*uefi.pages.rbegin(), window.address + window.size - 4096);
        EXPECT_EQ(uefi.log(), c.log);
    }
}

} // namespace
