/*
 * Feeds command lines to the option parser and checks how they are split, which global settings
 * they leave and what video request they make. The settings outlive a call, so the state tests
 * make a new firmware for each case to reset them. The parser is called directly, without a boot.
 */
#include "efi/options.h"

#include "tests/host/firmware.h"

namespace {

using namespace efi;

TEST(Options, SplitIntoNamesAndValues)
{
    // The first equals sign after the name's first character splits, so b=1=2 has the value 1=2.
    // Quotes protect blanks, but only an outer pair is stripped; one inside a word stays. The byte
    // 0xa0 counts as a blank.
    const std::pair<std::string, std::string> cases[] = {
        {"a \t\n\v\f\rb=1=2\xa0z= ", "<a><b|1=2><z|>"},
        {R"(x="y z" "p=q r" "s t")", "<x|y z><p|q r><s t>"},
        {R"(x="y z"w a"b c"d)", R"(<x|y z"w><a"b c"d>)"},
        {R"("a="b"" c=")", R"(<a|b"><c|>)"},
        {"=a =b=c", "<=a><=b|c>"},
        {R"(a ")", "<a><>"},
    };
    // Each case is copied, since the parser needs text that it can write to.
    for (auto [line, expected] : cases) {
        std::string found;
        for (char* text = line.data(); *text != '\0';) {
            char *name = nullptr, *value = nullptr;
            text = take_next_param(text, name, value);
            found +=
                "<" + std::string(name) + (value != nullptr ? "|" + std::string(value) : "") + ">";
        }
        EXPECT_EQ(found, expected);
    }
}

TEST(Options, SetTheStubsState)
{
    // A later quiet or efi=debug overrides the earlier one. Each efi= with a value, even an empty
    // one, decides novamap anew, while the DMA setting stays; a bare efi changes nothing. Only a
    // plain -- ends the options. In the last case the line is cut to 1023 characters, 1018 blanks
    // and 5 letters, which turns quieter into quiet.
    const struct {
        std::string line;
        int32_t threshold;
        bool no_initrd, no_vamap, no_dma;
    } cases[] = {
        {" nokaslr efi=nochunk QUIET quieter efi video", 7, false, false, false},
        {"quiet=0 \"noinitrd\"", 4, true, false, false},
        {"-- quiet", 7, false, false, false},
        {"--=1 quiet", 4, false, false, false},
        {"quiet efi=\"x,novamap,debug\"", 10, false, true, false},
        {"efi=debug quiet", 4, false, false, false},
        {"efi=novamap efi", 7, false, true, false},
        {"efi=novamap,disable_early_pci_dma efi=", 7, false, false, true},
        {"efi=no_disable_early_pci_dma,disable_early_pci_dma", 7, false, false, false},
        {"efi=novamapx,xdebug", 7, false, false, false},
        {std::string(1018, ' ') + "quieter", 4, false, false, false},
    };
    for (const auto& c : cases) {
        const fake_firmware uefi;
        EXPECT_EQ(parse_boot_options(c.line.c_str()), EFI_SUCCESS);
        EXPECT_EQ(std::tie(log_threshold, initrd_disabled, vamap_disabled, pci_dma_disable),
                  std::tie(c.threshold, c.no_initrd, c.no_vamap, c.no_dma))
            << c.line;
        EXPECT_TRUE(uefi.pools.empty());
    }
}

TEST(Options, MakeTheVideoRequest)
{
    using request = std::array<int64_t, 5>; // kind, number or width, height, format, depth
    // The last valid item wins and malformed ones are skipped. Mode numbers follow C prefixes and
    // wrap at 32 bits, so 4294967299 gives 3; a depth wraps at 8 bits, so 300 gives 44. Format -1
    // means that none was asked for. A later list changes the kind but leaves the old size in
    // place.
    const std::pair<std::string, request> cases[] = {
        {"efifb", {}},
        {"vesafb:auto", {}},
        {"efifb:,,", {}},
        {"efifb:mode=", {1, 0}},
        {"efifb:mode=19", {1, 19}},
        {"efifb:mode=0X1f", {1, 31}},
        {"efifb:mode=010", {1, 8}},
        {"efifb:mode=4294967299", {1, 3}},
        {"efifb:mode=08,mode=0x,mode=-1,mode=1a", {}},
        {"efifb:1024x768", {2, 1024, 768, -1, 0}},
        {"efifb:0x10-rgb", {2, 0, 10, 0, 0}},
        {"efifb:8x6-24,8x6-bgr", {2, 8, 6, 1, 0}},
        {"efifb:mode=3,8x6-300", {2, 8, 6, -1, 44}},
        {"efifb:8X6,8x,x6,8x6-,8x6-rgba,8x6z", {}},
        {"efifb:list,auto,automatic,9x9-", {3}},
        {"efifb:8x6 video=efifb:list", {4, 8, 6, -1, 0}},
    };
    for (const auto& [value, expected] : cases) {
        const fake_firmware uefi;
        EXPECT_EQ(parse_boot_options(("video=" + value).c_str()), EFI_SUCCESS);
        const video_request_record& r = video_request;
        EXPECT_EQ(
            (request{static_cast<int64_t>(r.kind), r.width, r.height, r.pixel_format, r.depth}),
            expected)
            << value;
    }
}

} // namespace
