// A record for the kernel's own memory reservations.
#pragma once

#include "efi/uefi/types.h"

namespace efi {

constexpr EFI_GUID memreserve_table_guid =
    make_guid(0x888eb0c6, 0x8ede, 0x4ff5, 0xa8f0, 0x9aee5cb977c2);

// All zero: the kernel gives the fields their meaning.
struct memreserve_record {
    uint32_t words[2];
    uint64_t doubleword;
};
static_assert(sizeof(memreserve_record) == 16);

void install_memreserve_table();

} // namespace efi
