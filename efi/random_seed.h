#pragma once

#include "efi/uefi/types.h"

namespace efi {

constexpr EFI_GUID rng_seed_table_guid =
    make_guid(0x1ce1e5bc, 0x7ceb, 0x42f2, 0x81e5, 0x8aadf180f57b);

// The seed's bytes follow.
struct rng_seed_record {
    uint32_t count;
};
static_assert(sizeof(rng_seed_record) == 4);

// Installs fresh bytes from the firmware, followed by the seed of an earlier boot stage if there is
// one. On failure that earlier table stays as it is.
EFI_STATUS install_rng_seed_table();

} // namespace efi
