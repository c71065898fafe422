#pragma once

#include "efi/uefi/types.h"

namespace efi {

// The vendor of the variables of a boot loader that keeps machine owner keys.
constexpr EFI_GUID mok_vendor_guid = make_guid(0x605dab50, 0xe046, 0x4300, 0xabb6, 0x3dd810dd8b23);

enum class secure_boot_state { undetermined = 1, disabled = 2, enabled = 3 };

[[nodiscard]] secure_boot_state query_secure_boot_state();

} // namespace efi
