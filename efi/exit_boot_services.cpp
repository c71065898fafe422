#include "efi/exit_boot_services.h"

#include "efi/efi_stub.h"
#include "efi/pci.h"

namespace efi {

EFI_STATUS leave_boot_services(EFI_HANDLE image, memory_map_request& final_map, void* context,
                               exit_callback callback)
{
    if (pci_dma_disable)
        stop_pci_bridge_dma(); // changes the map, so it comes first

    EFI_STATUS status = fetch_memory_map(final_map);
    if (status != EFI_SUCCESS)
        return status;
    status = callback(final_map, context);
    if (status != EFI_SUCCESS) {
        free_pool(final_map.map);
        return status;
    }
    status = boot_services().ExitBootServices(image, final_map.map_key);
    if (status != EFI_INVALID_PARAMETER)
        return status;

    // An event changed the map. The firmware may be half shut down by now: nothing is allocated or
    // freed any more, and with its timers stopped a second try is enough.
    status = read_memory_map(final_map);
    if (status == EFI_SUCCESS)
        status = callback(final_map, context);
    if (status == EFI_SUCCESS)
        status = boot_services().ExitBootServices(image, final_map.map_key);
    return status;
}

} // namespace efi
