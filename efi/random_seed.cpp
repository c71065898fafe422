#include "efi/random_seed.h"

#include <string.h>

#include "efi/console.h"
#include "efi/efi_stub.h"
#include "efi/uefi/rng.h"

namespace efi {
namespace {

constexpr uint32_t fresh_bytes = 32;
constexpr uint32_t most_kept_bytes = 512;

uint8_t* seed_bytes(rng_seed_record* record)
{
    return reinterpret_cast<uint8_t*>(record + 1);
}

// Through volatile, since an optimiser may drop a memset of memory that is about to be freed.
void wipe(void* block, size_t size)
{
    for (volatile auto* byte = static_cast<uint8_t*>(block); size > 0; --size)
        *byte++ = 0;
}

EFI_STATUS fill_and_install(EFI_RNG_PROTOCOL& rng, rng_seed_record* record, rng_seed_record* old,
                            uint32_t kept_bytes)
{
    EFI_STATUS status = rng.GetRNG(&rng, &EFI_RNG_ALGORITHM_RAW, fresh_bytes, seed_bytes(record));
    if (status == EFI_UNSUPPORTED)
        status = rng.GetRNG(&rng, nullptr, fresh_bytes, seed_bytes(record));
    if (status != EFI_SUCCESS)
        return status;

    record->count = fresh_bytes + kept_bytes;
    if (kept_bytes > 0)
        memcpy(seed_bytes(record) + fresh_bytes, seed_bytes(old), kept_bytes);
    return install_config_table(rng_seed_table_guid, record);
}

EFI_STATUS install_new_record(EFI_RNG_PROTOCOL& rng, rng_seed_record* old, uint32_t kept_bytes)
{
    const size_t size = sizeof(rng_seed_record) + fresh_bytes + kept_bytes;
    rng_seed_record* record = nullptr;
    EFI_STATUS status = allocate_pool(size, record, EfiACPIReclaimMemory);
    if (status != EFI_SUCCESS) {
        stub_log(LOG_WARNING "Failed to allocate memory for RNG seed.\n");
        return status;
    }

    status = fill_and_install(rng, record, old, kept_bytes);
    if (status != EFI_SUCCESS) {
        wipe(record, size);
        free_pool(record);
        stub_log(LOG_WARNING "Failed to obtain seed from EFI_RNG_PROTOCOL\n");
    }
    return status;
}

} // namespace

EFI_STATUS install_rng_seed_table()
{
    EFI_RNG_PROTOCOL* rng = nullptr;
    if (const EFI_STATUS status = locate_protocol(EFI_RNG_PROTOCOL_GUID, rng);
        status != EFI_SUCCESS)
        return status;

    auto* const old = static_cast<rng_seed_record*>(find_config_table(rng_seed_table_guid));
    const uint32_t kept_bytes = old != nullptr && old->count <= most_kept_bytes ? old->count : 0;

    const EFI_STATUS status = install_new_record(*rng, old, kept_bytes);
    if (status == EFI_SUCCESS && kept_bytes > 0) {
        wipe(seed_bytes(old), kept_bytes);
        free_pool(old);
    }
    if (status != EFI_SUCCESS && old != nullptr)
        stub_log(LOG_WARNING "Retaining bootloader-supplied seed only\n");
    return status;
}

} // namespace efi
