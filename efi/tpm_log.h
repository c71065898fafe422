// A copy of the firmware's TPM event log, which is out of reach once the boot services have ended.
#pragma once

#include "efi/uefi/types.h"

namespace efi {

constexpr EFI_GUID tpm_log_table_guid =
    make_guid(0xb7799cb0, 0xeca2, 0x4943, 0x9667, 0x1fae07b747fa);

// The log begins at log_bytes; the record's size, padding included, is still added to the log's.
struct tpm_log_record {
    uint32_t log_size;
    uint32_t logged_final_events_size; // how much of the final events table is in this log too
    uint8_t log_format;
    uint8_t log_bytes[];
};
static_assert(offsetof(tpm_log_record, log_bytes) == 9);
static_assert(sizeof(tpm_log_record) == 12);

void install_tpm_event_log();

} // namespace efi
