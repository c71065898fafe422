#include "efi/initrd.h"

#include "efi/console.h"
#include "efi/efi_stub.h"
#include "efi/uefi/load_file2.h"
#include "lib/memory_access.h"

namespace efi {
namespace {

constexpr struct {
    VENDOR_DEVICE_PATH vendor;
    EFI_DEVICE_PATH_PROTOCOL end;
} initrd_media_device_path = {
    {{MEDIA_DEVICE_PATH, MEDIA_VENDOR_DP, {sizeof(VENDOR_DEVICE_PATH), 0}},
     ZARVO_EFI_INITRD_MEDIA_GUID},
    {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, {sizeof(EFI_DEVICE_PATH_PROTOCOL), 0}},
};
static_assert(sizeof initrd_media_device_path == 24);

EFI_STATUS load_from(EFI_LOAD_FILE2_PROTOCOL& provider, const EFI_DEVICE_PATH_PROTOCOL* path,
                     memory_range& initrd, uint32_t hard_limit)
{
    UINTN size = 0;
    if (provider.LoadFile(&provider, path, false, &size, nullptr) != EFI_BUFFER_TOO_SMALL)
        return EFI_LOAD_ERROR;

    memory_range pages{0, static_cast<uint32_t>(size)};
    const EFI_STATUS status = allocate_pages_below(pages.size, pages.address, hard_limit);
    if (status != EFI_SUCCESS)
        return status == EFI_NOT_FOUND ? EFI_OUT_OF_RESOURCES : status;

    if (provider.LoadFile(&provider, path, false, &size, pointer_to(pages.address)) !=
        EFI_SUCCESS) {
        free_pages_range(pages.size, pages.address);
        return EFI_LOAD_ERROR;
    }
    initrd = {pages.address, static_cast<uint32_t>(size)};
    stub_log(LOG_INFO "Loaded initrd from ZARVO_EFI_INITRD_MEDIA_GUID device path\n");
    return EFI_SUCCESS;
}

} // namespace

EFI_STATUS load_initrd_from_media_path(memory_range& initrd, uint32_t hard_limit)
{
    const EFI_DEVICE_PATH_PROTOCOL* path = &initrd_media_device_path.vendor.Header;
    EFI_HANDLE handle = nullptr;
    EFI_LOAD_FILE2_PROTOCOL* provider = nullptr;

    EFI_STATUS status =
        boot_services().LocateDevicePath(&EFI_LOAD_FILE2_PROTOCOL_GUID, &path, &handle);
    if (status == EFI_SUCCESS)
        status = handle_protocol(handle, EFI_LOAD_FILE2_PROTOCOL_GUID, provider);
    if (status == EFI_SUCCESS)
        return load_from(*provider, path, initrd, hard_limit);
    if (status != EFI_NOT_FOUND)
        return status;

    initrd = {};
    return EFI_SUCCESS;
}

} // namespace efi
