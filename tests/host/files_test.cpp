/*
 * Runs the loader of files named in the options against a fake volume, and checks the joined
 * contents, the page allocations tried and the messages. The tests go through load(), which also
 * checks that no file stays open and no page is lost. It works on the current firmware, so a
 * fake_firmware and then a fake_volume must be made before it is called.
 */
#include "efi/files.h"

#include "tests/host/devices.h"

namespace {

using namespace efi;
using namespace std::string_literals;

EFI_STATUS load(const std::u16string& options, memory_range& files,
                uint32_t soft_limit = no_address_limit)
{
    firmware().set_options(options);
    const EFI_STATUS status =
        load_files_from_option(firmware().image, u"dtb=", 8, soft_limit, no_address_limit, files);
    EXPECT_TRUE(firmware().open_objects.empty());
    // The pages left must be just those that hold the result: 400 bytes need one, 4400 need two,
    // and a size of 0 needs none.
    EXPECT_EQ(firmware().pages.size(), (files.size + 4095) / 4096);
    return status;
}

TEST(Files, AreJoinedInTheOrderOfTheOptions)
{
    const bytes small = random_bytes(200), large = random_bytes(4000);
    const std::u16string longest(255, 'n');
    // The prefix counts even inside a word, as in "xdtb=", and a null does not end the options. A
    // name stops at 255 characters and the search goes on from there, so the surplus "nn" is
    // skipped. 4000 + 200 bytes outgrow the first page, hence a second allocation; another 200 fit
    // in its two pages.
    const struct {
        std::u16string options;
        bytes contents;
        size_t allocations;
    } cases[] = {
        {u"", {}, 0},
        {u"quiet dtb=", {}, 0},
        {u"dtb=empty", {}, 0},
        {u"dtb=/\\boot/large quiet", large, 1},
        {u"xdtb=small\ndtb=empty\0dtb=small"s, small + small, 1},
        {u"dtb=boot\\large dtb=small dtb=small", large + small + small, 2},
        {u"dtb=" + longest + u"nndtb=small", small + small, 1},
    };
    for (const auto& c : cases) {
        const fake_firmware uefi;
        fake_volume volume(
            {{u"small", small}, {u"boot\\large", large}, {u"empty", {}}, {longest, small}});
        volume.longest_read = 150;
        // Junk values, so the call has to set the range even when there is nothing to load.
        memory_range files{1, 1};
        ASSERT_EQ(load(c.options, files), EFI_SUCCESS);
        EXPECT_EQ(bytes_at(pointer_to(files.address), files.size), c.contents);
        EXPECT_EQ(uefi.page_limits.size(), c.allocations);
        EXPECT_EQ(uefi.log(), "");
    }
}

TEST(Files, AFailureDiscardsWhatWasLoaded)
{
    const std::string no_memory = error("Failed to allocate memory for files");
    // `first` accounts for one allocation. 100 + 5000 bytes need a second, but a directory is
    // refused before that. A total of 0xfffff000 is still tried, while one byte more would round
    // up to 2^32 and is refused beforehand. 2^32 + 10 would pass for the true size of 10 if it
    // were cut to 32 bits.
    const struct {
        std::u16string name;
        uint64_t claimed_size;
        EFI_STATUS status;
        std::string log;
        size_t allocations;
    } cases[] = {
        {u"a/missing", 0, EFI_NOT_FOUND, error("Failed to open file: a\\missing"), 1},
        {u" ", 0, EFI_NOT_FOUND, error("Failed to open file: "), 1},
        {u"second", 5000, EFI_DEVICE_ERROR, error("Failed to read file"), 2},
        {u"trees", 4096, EFI_DEVICE_ERROR, error("Failed to read file"), 1}, // its size under EDK2
        {u"trees", 0, EFI_DEVICE_ERROR, error("Failed to read file"), 1},    // and under U-Boot
        {u"second", 0xfffff000 - 100, EFI_OUT_OF_RESOURCES, no_memory, 2},
        {u"second", 0xfffff000 - 99, EFI_OUT_OF_RESOURCES, no_memory, 1},
        {u"second", (1ULL << 32) + 10, EFI_OUT_OF_RESOURCES, no_memory, 1},
        {u"second", UINT64_MAX, EFI_OUT_OF_RESOURCES, no_memory, 1},
    };
    for (const auto& c : cases) {
        const fake_firmware uefi;
        fake_volume volume({{u"first", bytes(100)}, {u"second", bytes(10)}, {u"trees", {}}});
        volume.directories = {u"trees"};
        volume.claimed_sizes[c.name] = c.claimed_size;
        memory_range files{};
        EXPECT_EQ(load(u"dtb=first dtb=" + c.name, files), c.status);
        EXPECT_EQ(uefi.log(), c.log);
        EXPECT_EQ(uefi.page_limits.size(), c.allocations);
    }
}

TEST(Files, GoAboveTheSoftLimitOnlyForLackOfRoom)
{
    // A limit of 0x3fffffff leaves no room in the fake RAM, so the first try fails.
    // EFI_OUT_OF_RESOURCES leads to a second try up to the hard limit; EFI_NOT_FOUND is final.
    const std::tuple<uint32_t, EFI_STATUS, std::vector<uint64_t>> cases[] = {
        {0x43ffffff, EFI_OUT_OF_RESOURCES, {0x43ffffff}},
        {0x3fffffff, EFI_OUT_OF_RESOURCES, {0x3fffffff, 0xffffffff}},
        {0x3fffffff, EFI_NOT_FOUND, {0x3fffffff}},
    };
    for (const auto& [soft_limit, no_room, limits_tried] : cases) {
        fake_firmware uefi;
        const fake_volume volume({{u"t", bytes(1)}});
        uefi.no_room = no_room;
        memory_range files{};
        EXPECT_EQ(load(u"dtb=t", files, soft_limit),
                  no_room == EFI_NOT_FOUND ? no_room : EFI_SUCCESS);
        EXPECT_EQ(uefi.page_limits, limits_tried);
    }
}

} // namespace
