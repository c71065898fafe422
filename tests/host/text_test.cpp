// The formatter, the console and the command line.
#include <random>

#include "efi/command_line.h"
#include "efi/console.h"
#include "efi/format.h"
#include "tests/host/firmware.h"

// Some of these formats are odd on purpose.
#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-security"
#pragma GCC diagnostic ignored "-Wformat-extra-args"

namespace {

using namespace efi;
using namespace std::string_literals;
using testing::ElementsAre;
using testing::SizeIs;

template <typename... Arguments>
std::string formatted(const std::string& format, Arguments... arguments)
{
    std::string text(format_text(nullptr, 0, format.c_str(), arguments...), '?');
    EXPECT_EQ(format_text(text.data(), text.size() + 1, format.c_str(), arguments...), text.size());
    return text;
}

template <typename T>
void expect_as_snprintf(const std::string& format, T value)
{
    char expected[64];
    snprintf(expected, sizeof expected, format.c_str(), value);
    EXPECT_EQ(formatted(format, value), expected) << format;
}

TEST(Format, AgreesWithTheCLibraryOnNumbers)
{
    for (const std::string flags : {"", "-", "0", "+", " ", "#", "-0", "+ ", "#0", "+0"}) {
        for (const std::string field : {"", "1", "12", ".0", ".", ".5", "12.5"}) {
            for (const std::string type :
                 {"d", "i", "u", "o", "x", "X", "hhd", "hhu", "hd", "hx"}) {
                for (const int value : {0, 7, -42, 255, 0x12348765, INT32_MIN}) {
                    if (value << 16 != 0 || !flags.starts_with('#')) // the next test has those
                        expect_as_snprintf("<%" + flags + field + type + ">", value);
                }
            }
        }
    }

    std::mt19937_64 random(1);
    std::vector<unsigned long long> values{UINT64_MAX, 1ULL << 63, 9999, 10000, 0xffff0000ffff};
    for (int i = 0; i < 2000; ++i)
        values.push_back(random() >> i % 64);
    for (const auto value : values) {
        for (const char* format : {"%llu", "%lld", "%llo", "%llX"})
            expect_as_snprintf(format, value);
    }
}

TEST(Format, HasItsOwnRulesForTheRest)
{
    const char unterminated[] = {'a', 'b'};
    const std::pair<std::string, std::string> cases[] = {
        {formatted("%#x|%#.0x|%#o|%#.0o", 0, 0, 0, 0), "0x0||0|0"},
        {formatted("%p %#p", pointer_to(4096), pointer_to(4096)), "00001000 0x00001000"},
        {formatted("%lx %ld", 0xfffffffeUL, -2L), "fffffffe -2"},
        {formatted("%*d|%0*.*d", -5, 42, 5, -1, 42), "42   |00042"},
        {formatted("%05c|%-3c|%c", 'a', 'b', 0), "    a|b  |\0"s},
        {formatted("%5s|%-5.1s|%.2s", "ab", "ab", unterminated), "   ab|a    |ab"},
        {formatted("%s|%.5s|%.6ls", nullptr, nullptr, nullptr), "(null)||(null)"},
        {formatted("100%% ab%qcd"), "100% ab"},
        {formatted("a%5%b"), "a"},
        {formatted("a%lllu", 1), "a"},
        {formatted("a%"), "a"},
        {formatted("%lc|%lc|%lc", u'é', 0xd800, 0), "é|\ufffd|"},
        {formatted("%8ls|%ls", u"aé€", u"\U0001f600"), "  aé€|\U0001f600"},
        {formatted("%.5ls|%.6ls", u"aé€", u"aé€"), "aé|aé€"},
        {formatted("%.3ls|%.4ls", u"\U0001f600", u"\U0001f600"), "|\U0001f600"},
        {formatted("%ls|%ls|%.3ls", u"\xd800z\xdc00", u"a\xd800", u"\xd800z"),
         "\ufffdz\ufffd|a\ufffd|"},
    };
    for (const auto& [actual, expected] : cases)
        EXPECT_EQ(actual, expected);
}

TEST(Format, CutsAtTheBufferButNeverWithinACharacter)
{
    const std::tuple<const char16_t*, size_t, std::string> cases[] = {{u"abcdef", 6, "abc\0"s},
                                                                      {u"aé€", 6, "aé\0"s},
                                                                      {u"aé", 3, "a\0\0"s},
                                                                      {u"a€z", 5, "a\0?\0"s}};
    for (const auto& [text, length, expected] : cases) {
        std::vector<char> buffer(expected.size(), '?');
        EXPECT_EQ(format_text(buffer.data(), buffer.size(), "%ls", text), length);
        EXPECT_EQ(std::string(buffer.begin(), buffer.end()), expected);
    }
}

TEST(Console, ConvertsToUtf16AndShowsBadBytesAsThemselves)
{
    const std::pair<const char*, std::u16string> cases[] = {
        {"a\nb\r\n", u"a\r\nb\r\r\n"},
        {"é€\U0001f600\U0010ffff", u"é€\U0001f600\U0010ffff"},
        {"\U0001d800\U0002d800", u"\U0001d800\U0002d800"},
        {"\xc3Z\xff\x80\xe2\x82", u"\xc3Z\xff\x80\xe2\x82"},
        {"\xc0\x80\xe0\x9f\xbf", u"\xc0\x80\xe0\x9f\xbf"},
        {"\xed\xa0\x80\xed\xbf\xbf", u"\xed\xa0\x80\xed\xbf\xbf"},
        {"\xf4\x90\x80\x80", u"\xf4\x90\x80\x80"},
    };
    for (const auto& [text, expected] : cases) {
        const fake_firmware uefi;
        console_write_utf8(text);
        EXPECT_THAT(uefi.console, ElementsAre(expected));
    }

    const fake_firmware uefi;
    console_write_utf8("");
    console_write_utf8((std::string(126 + 125, 'x') + "\nz").c_str());
    EXPECT_THAT(uefi.console, ElementsAre(SizeIs(126), SizeIs(127), u"z"));
}

TEST(Console, FiltersByLevel)
{
    const std::string always = "plain\ncontinued\n\0019\n" + error("e");
    const std::pair<int32_t, std::string> cases[] = {
        {4, always},
        {7, always + warning("w") + info("i")},
        {10, always + warning("w") + info("i") + info("DEBUG: d")},
    };
    for (const auto& [threshold, shown] : cases) {
        const fake_firmware uefi;
        log_threshold = threshold;
        for (const char* message : {"plain\n", "\001ccontinued\n", "\0019\n", LOG_ERROR "e\n",
                                    LOG_WARNING "w\n", LOG_INFO "i\n", LOG_DEBUG "d\n"})
            stub_log(message);
        EXPECT_EQ(uefi.log(), shown);
    }
}

TEST(Console, CutsALongMessageAndSaysSo)
{
    const fake_firmware uefi;
    const std::string longest(255, 'x');
    EXPECT_EQ(stub_log("%s", longest.c_str()), 255);
    EXPECT_EQ(stub_log("%sy", longest.c_str()), -1);
    EXPECT_EQ(uefi.log(), longest + longest + "[Message truncated]\n");
}

TEST(CommandLine, IsTheLoadOptionsInUtf8UpToTheLimit)
{
    const std::u16string many(1000, 'x');
    const std::string kept(1000, 'x');
    const struct {
        std::u16string options;
        std::string line;
        bool is_cut;
    } cases[] = {
        {u"", "", false},
        {u"ab\0cd"s, "ab", false},
        {u"ab\ncd", "ab", false},
        {u"é€\U0001f600", "é€\U0001f600", false},
        {u"\xd800z\xdc00\xd800", "\ufffdz\ufffd", false},
        {many + u" " + std::u16string(22, 'y'), kept + " " + std::string(22, 'y'), false},
        {many + u"\t" + std::u16string(23, 'y'), kept, true},
        {many + u" " + std::u16string(20, 'y') + u"€", kept, true},
        {u"a \"" + many + u" \"" + many, "a", true},
        {many + u"\u00a0\u0120" + many, "", true},
    };
    for (const auto& c : cases) {
        fake_firmware uefi;
        uefi.set_options(c.options);
        uefi.image.LoadOptionsSize += 1; // half a unit is none
        int32_t size = 0;
        char* const line = load_options_to_utf8(uefi.image, size);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(size, std::ssize(c.line) + 1);
        EXPECT_EQ(uefi.log(), c.is_cut ? error("Command line is too long: truncated to " +
                                               std::to_string(c.line.size()) + " bytes")
                                       : "");
    }
}

} // namespace
