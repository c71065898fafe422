/*
 * Boots the stub against made-up display adapters and checks which adapter and mode it ends with,
 * the bytes of the framebuffer record and the text on the console. Each case makes its firmware
 * first, then its adapters, and goes through one helper that sets the video option, boots and
 * returns the record. The helper works on the firmware made last, so cases can't share one.
 */
#include "efi/graphics.h"

#include "tests/host/devices.h"

namespace {

using namespace efi;
using testing::HasSubstr;

constexpr auto rgb = PixelRedGreenBlueReserved8BitPerColor;

// The width is given again as the pixels per scan line, so the lines have no padding.
graphics_mode masked_mode(uint32_t width, uint32_t height, EFI_PIXEL_BITMASK masks)
{
    return {0, width, height, PixelBitMask, masks, width};
}

constexpr EFI_PIXEL_BITMASK depth_16{0xf800, 0x07e0, 0x001f, 0};

const framebuffer_record* boot_with(const std::u16string& items)
{
    firmware().set_options(u"video=efifb:" + items);
    EXPECT_EQ(firmware().boot(), EFI_SUCCESS);
    // Each table accounts for one block. Anything else that the stub leaves unfreed raises the
    // count.
    EXPECT_EQ(firmware().pools.size(), firmware().tables.size() + 3)
        << "the command line and two maps";
    return firmware().table<framebuffer_record>(framebuffer_record_table_guid);
}

TEST(Graphics, PrefersTheConsolesAdapterAmongTheUsable)
{
    // With the marker on adapter 0, which can only blit, the choice falls to the first usable one,
    // 200 wide. On adapter 2 the marker outweighs the order and gives 300.
    const std::pair<size_t, uint16_t> marked_and_width[] = {{0, 200}, {1, 200}, {2, 300}};
    for (const auto& [marked, width] : marked_and_width) {
        fake_firmware uefi;
        const fake_adapter adapters[] = {fake_adapter({plain_mode(100, 1, PixelBltOnly)}),
                                         fake_adapter({plain_mode(200, 1)}),
                                         fake_adapter({plain_mode(300, 1)})};
        uefi.add_protocol(adapters[marked].handle, console_output_marker_guid, nullptr);
        // The unary plus makes a copy, because EXPECT_EQ takes references and these can't bind to
        // a field of a packed struct.
        EXPECT_EQ(+boot_with(u"")->width, width);
    }
}

TEST(Graphics, ABlitOnlyAdapterGivesNoRecord)
{
    const fake_firmware uefi;
    // Mode 1 has a framebuffer, but the adapter starts in mode 0, which has none, so it is passed
    // over whatever mode is requested.
    const fake_adapter adapter({plain_mode(800, 600, PixelBltOnly), plain_mode(640, 480)});
    EXPECT_EQ(boot_with(u"mode=1"), nullptr);
}

TEST(Graphics, SetsTheRequestedModeIfItCan)
{
    const std::vector<graphics_mode> modes{plain_mode(800, 600),
                                           masked_mode(1280, 720, depth_16),
                                           plain_mode(800, 600, rgb),
                                           plain_mode(1024, 768),
                                           plain_mode(720, 1280),
                                           plain_mode(1280, 720),
                                           plain_mode(4000, 3000, PixelBltOnly)};
    const std::string not_found = error("Couldn't find requested mode");
    // Without a depth or format the first match wins: 1280x720 gives mode 1, and only -32 leads on
    // to mode 5. For auto, modes 1, 4 and 5 tie at 921600 pixels; mode 1 loses with its 16 bits
    // and mode 4 comes before 5. Mode 6 is larger but can only blit. Asking for the current mode
    // needs no query, so mode=0 succeeds even when QueryMode fails.
    const struct {
        std::u16string items;
        uint32_t mode;
        std::string problems = "";
        const char* failing = "";
    } cases[] = {
        {u"mode=3", 3},
        {u"mode=0", 0, "", "QueryMode"},
        {u"mode=7", 0, error("Requested mode is invalid")},
        {u"mode=6", 0, error("Invalid PixelFormat")},
        {u"mode=3", 0, error("Couldn't get mode information"), "QueryMode"},
        {u"mode=3", 0, error("Failed to set requested mode"), "SetMode"},
        {u"800x600", 0},
        {u"800x600-rgb", 2},
        {u"1280x720", 1},
        {u"1280x720-32", 5},
        {u"1024x768-16", 0, not_found},
        {u"4000x3000", 0, not_found},
        {u"auto", 4},
        {u"auto", 0, "", "QueryMode"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.items));
        fake_firmware uefi;
        const fake_adapter adapter(modes);
        uefi.failing[c.failing] = injected_error;
        EXPECT_EQ(+boot_with(c.items)->width, modes[c.mode].HorizontalResolution);
        // Modes 1 and 5 are equally wide, so the width alone would not tell them apart.
        EXPECT_EQ(adapter.state.Mode, c.mode);
        EXPECT_EQ(uefi.problems(), c.problems);
    }
}

TEST(Graphics, DescribesThePixels)
{
    // The colours are pairs of size and position for red, green, blue and reserved. Mask 0x5
    // counts as 3 bits at 0, since a field reaches from its lowest to its highest set bit. The
    // depth is the sum of the sizes, 3 + 2 + 1 = 6, and a line takes 1024 * 6 / 8 = 768 bytes.
    const struct {
        graphics_mode mode;
        uint64_t base;
        uint16_t depth, line_length;
        bytes colours;
        uint32_t flags;
    } cases[] = {
        {plain_mode(800, 600, rgb), 0x90000000, 32, 4096, {8, 0, 8, 8, 8, 16, 8, 24}, 1},
        {masked_mode(800, 600, depth_16), 0x590000000, 16, 2048, {5, 11, 6, 5, 5, 0, 0, 0}, 3},
        {masked_mode(800, 600, {0x5, 0x300, 0x80000000, 0}),
         0,
         6,
         768,
         {3, 0, 2, 8, 1, 31, 0, 0},
         1},
    };
    for (const auto& c : cases) {
        const fake_firmware uefi;
        fake_adapter adapter({c.mode});
        adapter.modes[0].PixelsPerScanLine = 1024;
        adapter.state.FrameBufferBase = c.base;
        // Reading by offset checks the layout itself, which the kernel depends on, and not just
        // the struct's fields.
        const bytes record = bytes_at(boot_with(u""), 64);
        EXPECT_EQ(value_at<uint16_t>(record, 0x16), c.depth);
        EXPECT_EQ(value_at<uint16_t>(record, 0x24), c.line_length);
        EXPECT_EQ(value_at(record, 0x1c), c.line_length * 600U);
        EXPECT_EQ(bytes_at(&record[0x26], 8), c.colours);
        EXPECT_EQ(value_at(record, 0x36), c.flags);
        // The base is split: 0x590000000 is stored as 0x90000000 and 5, and only then is flag 2
        // set as well.
        EXPECT_EQ(uint64_t{value_at(record, 0x3a)} << 32 | value_at(record, 0x18), c.base);
    }
}

TEST(Graphics, ListsTheModesAndWaits)
{
    const std::string list = "Available graphics modes are 0-5\n"
                             "  * = current mode\n"
                             "  - = unusable mode\n"
                             "Mode   0 * : Resolution 800x600-bgr\n"
                             "Mode   1   : Resolution 1x2-rgb\n"
                             "Mode   2   : Resolution 3x4-16\n"
                             "Mode   3   : Resolution 5x6-\n"
                             "Mode   4  -: Resolution 7x8-blt\n"
                             "Mode   5  -: Resolution 9x10-xxx\n"
                             "\nPress any key to continue (or wait 10 seconds)\n";
    // The wait can end by a key, by the timer or, without an input device, by a plain stall.
    const std::pair<bool, bool> has_input_and_key[] = {{true, true}, {true, false}, {false, false}};
    for (const auto& [has_input, key_is_pressed] : has_input_and_key) {
        fake_firmware uefi;
        const fake_adapter adapter({plain_mode(800, 600), plain_mode(1, 2, rgb),
                                    masked_mode(3, 4, depth_16), masked_mode(5, 6, {}),
                                    plain_mode(7, 8, PixelBltOnly),
                                    plain_mode(9, 10, static_cast<EFI_GRAPHICS_PIXEL_FORMAT>(4))});
        uefi.key_is_pressed = key_is_pressed;
        if (!has_input)
            uefi.system_table.ConIn = nullptr;
        // The list must appear in spite of quiet.
        boot_with(u"list quiet");

        EXPECT_THAT(uefi.log(), HasSubstr(list));
        EXPECT_EQ(uefi.problems(),
                  has_input ? "" : error("Unable to read key, continuing in 10 seconds"));
        // The timer counts in units of 100 ns and Stall in microseconds, so both values are 10
        // seconds.
        EXPECT_EQ(uefi.timer_period, has_input ? 100'000'000U : 0);
        EXPECT_EQ(uefi.stalled, has_input ? 0 : 10'000'000U);
        EXPECT_EQ(std::ranges::count(uefi.calls, "ReadKeyStroke"), key_is_pressed ? 1 : 0);
    }
}

} // namespace
