#include "efi/memreserve.h"

#include "efi/console.h"
#include "efi/efi_stub.h"

namespace efi {

void install_memreserve_table()
{
    memreserve_record* record = nullptr;
    if (allocate_pool(sizeof *record, record) != EFI_SUCCESS) {
        stub_log(LOG_ERROR "Failed to allocate memreserve entry!\n");
        return;
    }
    *record = {};
    if (install_config_table(memreserve_table_guid, record) != EFI_SUCCESS)
        stub_log(LOG_ERROR "Failed to install memreserve config table!\n");
}

} // namespace efi
