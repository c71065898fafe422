#include "efi/handles.h"

#include "efi/efi_stub.h"

namespace efi {

EFI_STATUS measure_handle_list(const EFI_GUID& protocol, UINTN& size)
{
    size = 0;
    return boot_services().LocateHandle(ByProtocol, &protocol, nullptr, &size, nullptr);
}

EFI_STATUS fetch_handle_list(const EFI_GUID& protocol, UINTN size, handle_list& list)
{
    list = {};
    EFI_STATUS status = allocate_pool(size, list.handles);
    if (status == EFI_SUCCESS)
        status = boot_services().LocateHandle(ByProtocol, &protocol, nullptr, &size, list.handles);
    if (status == EFI_SUCCESS)
        list.count = size / sizeof(EFI_HANDLE);
    return status;
}

} // namespace efi
