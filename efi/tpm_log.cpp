#include "efi/tpm_log.h"

#include <string.h>

#include "efi/console.h"
#include "efi/efi_stub.h"
#include "efi/uefi/tcg2.h"
#include "lib/memory_access.h"

namespace efi {
namespace {

struct event_log {
    EFI_TCG2_EVENT_LOG_FORMAT format;
    uint32_t location;
    uint32_t last_entry; // 0: the log is empty
};

// The first entry of a TCG 2 log.
struct [[gnu::packed]] log_header {
    TCG_PCR_EVENT entry;
    TCG_EfiSpecIDEventStruct spec_id;
    TCG_EfiSpecIdEventAlgorithmSize digestSizes[];
};
static_assert(offsetof(log_header, digestSizes) == 60);

// An entry of which the size does not fit 32 bits is as bad as one that fails its checks.
uint32_t checked_size(uint64_t size)
{
    return size <= UINT32_MAX ? static_cast<uint32_t>(size) : 0;
}

bool is_spec_id_entry(const log_header& header)
{
    constexpr uint8_t zero_digest[sizeof header.entry.Digest] = {};
    return header.entry.PCRIndex == 0 && header.entry.EventType == EV_NO_ACTION &&
           memcmp(header.entry.Digest, zero_digest, sizeof zero_digest) == 0 &&
           memcmp(header.spec_id.signature, "Spec ID Event03", sizeof header.spec_id.signature) ==
               0;
}

const TCG_EfiSpecIdEventAlgorithmSize* find_algorithm(const log_header& header, uint16_t id)
{
    for (uint32_t i = 0; i < header.spec_id.numberOfAlgorithms; ++i) {
        if (header.digestSizes[i].algorithmId == id)
            return &header.digestSizes[i];
    }
    return nullptr;
}

// 0 if the entry or the header fails a check.
uint32_t tcg2_event_size(const uint8_t* entry, const log_header& header)
{
    const auto fixed = read_unaligned<TCG_PCR_EVENT2>(entry);
    if (!is_spec_id_entry(header) || fixed.count == 0 ||
        fixed.count != header.spec_id.numberOfAlgorithms)
        return 0;

    uint64_t size = sizeof fixed;
    for (uint32_t i = 0; i < fixed.count; ++i) {
        const auto* const algorithm =
            find_algorithm(header, read_unaligned<uint16_t>(entry + size));
        if (algorithm == nullptr)
            return 0;
        size += sizeof algorithm->algorithmId + algorithm->digestSize;
    }

    const auto event_size = read_unaligned<uint32_t>(entry + size);
    if (fixed.EventType == 0 && event_size == 0)
        return 0;
    return checked_size(size + sizeof event_size + event_size);
}

bool get_event_log(EFI_TCG2_PROTOCOL& tcg2, EFI_TCG2_EVENT_LOG_FORMAT format, event_log& log)
{
    EFI_PHYSICAL_ADDRESS location = 0;
    EFI_PHYSICAL_ADDRESS last_entry = 0;
    BOOLEAN truncated = false;
    const EFI_STATUS status = tcg2.GetEventLog(&tcg2, format, &location, &last_entry, &truncated);
    log = {format, static_cast<uint32_t>(location), static_cast<uint32_t>(last_entry)};
    return status == EFI_SUCCESS && location != 0;
}

uint32_t last_entry_size(const event_log& log)
{
    const auto* const entry = pointer_to<uint8_t>(log.last_entry);
    if (log.format == EFI_TCG2_EVENT_LOG_FORMAT_TCG_2)
        return tcg2_event_size(entry, *pointer_to<log_header>(log.location));
    return checked_size(uint64_t{sizeof(TCG_PCR_EVENT)} +
                        read_unaligned<TCG_PCR_EVENT>(entry).EventSize);
}

// False if no record could hold the log.
bool measure_log(const event_log& log, uint32_t& size)
{
    size = 0;
    if (log.last_entry == 0)
        return true;
    if (log.last_entry < log.location)
        return false;
    const uint64_t total = uint64_t{log.last_entry - log.location} + last_entry_size(log);
    size = static_cast<uint32_t>(total);
    return total + sizeof(tpm_log_record) <= UINT32_MAX;
}

// Since the first GetEventLog, events go to that table too: the kernel must skip those that are in
// our copy already.
uint32_t measure_final_events(const event_log& log)
{
    const auto* const table = static_cast<EFI_TCG2_FINAL_EVENTS_TABLE*>(
        find_config_table(EFI_TCG2_FINAL_EVENTS_TABLE_GUID));
    if (log.format != EFI_TCG2_EVENT_LOG_FORMAT_TCG_2 || table == nullptr)
        return 0;

    const auto* const events = reinterpret_cast<const uint8_t*>(table + 1);
    uint32_t total = 0;
    for (auto count = static_cast<int32_t>(table->NumberOfEvents); count > 0; --count) {
        const uint32_t size =
            tcg2_event_size(events + total, *pointer_to<log_header>(log.location));
        if (size == 0 || size > UINT32_MAX - total)
            break;
        total += size;
    }
    return total;
}

} // namespace

void install_tpm_event_log()
{
    EFI_TCG2_PROTOCOL* tcg2 = nullptr;
    if (locate_protocol(EFI_TCG2_PROTOCOL_GUID, tcg2) != EFI_SUCCESS)
        return;

    event_log log;
    if (!get_event_log(*tcg2, EFI_TCG2_EVENT_LOG_FORMAT_TCG_2, log) &&
        !get_event_log(*tcg2, EFI_TCG2_EVENT_LOG_FORMAT_TCG_1_2, log))
        return;

    uint32_t log_size = 0;
    if (!measure_log(log, log_size))
        return;

    tpm_log_record* record = nullptr;
    if (allocate_pool(sizeof *record + log_size, record) != EFI_SUCCESS) {
        stub_log(LOG_ERROR "Unable to allocate memory for event log\n");
        return;
    }
    memset(record, 0, sizeof *record + log_size);
    record->log_size = log_size;
    record->logged_final_events_size = measure_final_events(log);
    record->log_format = static_cast<uint8_t>(log.format);
    memcpy(record->log_bytes, pointer_to(log.location), log_size);

    if (install_config_table(tpm_log_table_guid, record) != EFI_SUCCESS)
        free_pool(record);
}

} // namespace efi
