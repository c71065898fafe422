// Tells the kernel in what state the firmware entered the stub, and in what state it let go.
#pragma once

#include "efi/uefi/types.h"

namespace efi {

constexpr EFI_GUID processor_state_table_guid =
    make_guid(0xef79e4aa, 0x3c3d, 0x4989, 0xb902, 0x07a943e550d2);

struct processor_state {
    uint32_t cpsr;
    uint32_t control; // HSCTLR in HYP mode, else SCTLR
};

struct processor_state_record {
    processor_state at_entry;
    processor_state after_exit;
};
static_assert(sizeof(processor_state_record) == 16);

// Installs the record, and refuses a processor without LPAE.
[[nodiscard]] EFI_STATUS probe_cpu_entry_state();

// Completes the record that probe_cpu_entry_state installed.
void capture_exit_cpu_state();

} // namespace efi
