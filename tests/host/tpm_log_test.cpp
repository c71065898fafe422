#include "efi/tpm_log.h"

#include "tests/host/devices.h"

namespace {

using namespace efi;

constexpr auto format_1 = EFI_TCG2_EVENT_LOG_FORMAT_TCG_1_2,
               format_2 = EFI_TCG2_EVENT_LOG_FORMAT_TCG_2;
constexpr uint16_t sha1 = 0x04, sha256 = 0x0b;

bytes word(uint32_t value)
{
    return little_endian(value);
}

bytes old_event(uint32_t size, const bytes& event)
{
    return word(0) + word(3) + bytes(20, 0) + word(size) + event;
}

bytes event(uint32_t size, uint32_t type = 8, uint16_t algorithm = sha1)
{
    return word(4) + word(type) + word(2) + little_endian(sha256) + bytes(32, 0x32) +
           little_endian(algorithm) + bytes(20, 0x20) + word(size) +
           bytes(size < 100 ? size : 0, 0xee);
}

const bytes header =
    old_event(37, bytes_of("Spec ID Event03") + bytes(9, 0) + word(2) + word(20 << 16 | sha1) +
                      word(32 << 16 | sha256) + bytes(1, 0));

bytes spoilt(bytes entry, size_t offset)
{
    entry[offset] ^= 1;
    return entry;
}

std::optional<bytes> installed_record()
{
    install_tpm_event_log();
    EXPECT_EQ(firmware().log(), "");
    void* const record = firmware().table(tpm_log_table_guid);
    if (record == nullptr)
        return std::nullopt;
    return bytes_at(record, firmware().pools.at(record).size);
}

bytes record_of(uint8_t format, const bytes& log, size_t final_events_size = 0)
{
    return word(uint32_t(log.size())) + word(uint32_t(final_events_size)) + bytes{format} + log +
           bytes(3, 0);
}

TEST(TpmLog, EndsWithTheLastEntryIfThatIsSound)
{
    const struct {
        const char* name;
        EFI_TCG2_EVENT_LOG_FORMAT format;
        std::vector<bytes> entries;
        size_t kept;
    } cases[] = {
        {"sound", format_2, {header, event(3), event(0)}, 3},
        {"empty", format_2, {}, 0},
        {"header only", format_2, {header}, 0},
        {"unknown algorithm", format_2, {header, event(3, 8, 0x0c)}, 1},
        {"another count of digests", format_2, {header, spoilt(event(3), 8)}, 1},
        {"no type and no event", format_2, {header, event(0, 0)}, 1},
        {"a size that wraps", format_2, {header, event(0xffffffc0)}, 1},
        {"header: register", format_2, {spoilt(header, 0), event(3)}, 1},
        {"header: type", format_2, {spoilt(header, 4), event(3)}, 1},
        {"header: digest", format_2, {spoilt(header, 27), event(3)}, 1},
        {"header: signature", format_2, {spoilt(header, 47), event(3)}, 1},
        {"old format", format_1, {old_event(1, {1}), old_event(2, {2, 2})}, 2},
        {"old format, a size that wraps",
         format_1,
         {old_event(1, {1}), old_event(0xffffffe1, {})},
         1},
    };
    for (const auto& c : cases) {
        const fake_firmware uefi;
        fake_tpm tpm;
        tpm.set_log(c.format, c.entries);
        bytes log;
        for (size_t i = 0; i < c.kept; ++i)
            log = log + c.entries[i];
        EXPECT_EQ(installed_record(), record_of(uint8_t(c.format), log)) << c.name;
    }
}

TEST(TpmLog, GetsNoTableIfItsSizeCannotBeFormed)
{
    // With the first entry's 33 bytes, the last one's 32 and the record's 12: just past 32 bits.
    for (const uint32_t size : {0U - 77, 0U - 33}) {
        const fake_firmware uefi;
        fake_tpm tpm;
        tpm.set_log(format_1, {old_event(1, {1}), old_event(size, {})});
        EXPECT_EQ(installed_record(), std::nullopt);
    }

    const fake_firmware uefi;
    fake_tpm tpm;
    tpm.set_log(format_1, {old_event(1, {1}), old_event(1, {1})});
    std::swap(tpm.logs[format_1].location, tpm.logs[format_1].last_entry);
    EXPECT_EQ(installed_record(), std::nullopt);
}

TEST(TpmLog, CountsTheFinalEventsUpToTheFirstBadOne)
{
    const bytes events = event(1) + event(2) + event(0, 0) + event(3);
    const std::tuple<EFI_TCG2_EVENT_LOG_FORMAT, uint64_t, size_t> cases[] = {
        {format_2, 0, 0},
        {format_2, 1, event(1).size()},
        {format_2, INT32_MAX, event(1).size() + event(2).size()},
        {format_2, 0x80000000, 0},
        {format_1, 1, 0},
    };
    for (const auto& [format, count, size] : cases) {
        fake_firmware uefi;
        fake_tpm tpm;
        const std::vector<bytes> entries{header, format == format_2 ? event(5) : header};
        tpm.set_log(format, entries);
        uefi.set_table(EFI_TCG2_FINAL_EVENTS_TABLE_GUID,
                       uefi.place(bytes(8) + little_endian(count) + events, 1));
        EXPECT_EQ(installed_record(), record_of(uint8_t(format), entries[0] + entries[1], size));
    }
}

} // namespace
