#include "efi/efi_stub.h"

#include <string.h>

namespace efi {

EFI_SYSTEM_TABLE* system_table_pointer = nullptr;
int32_t log_threshold = default_log_threshold;
bool initrd_disabled = false;
bool pci_dma_disable = false;
bool vamap_disabled = false;
bool flat_runtime_mapping = false;
video_request_record video_request = {};

void* find_config_table(const EFI_GUID& guid)
{
    for (UINTN i = 0; i < system_table_pointer->NumberOfTableEntries; ++i) {
        const EFI_CONFIGURATION_TABLE& entry = system_table_pointer->ConfigurationTable[i];
        if (memcmp(&entry.VendorGuid, &guid, sizeof guid) == 0)
            return entry.VendorTable;
    }
    return nullptr;
}

void free_pool(void* block)
{
    if (block != nullptr)
        boot_services().FreePool(block);
}

} // namespace efi
