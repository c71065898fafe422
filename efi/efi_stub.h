// What all of the EFI stub shares: its state, and its way to the firmware.
//
// The stub runs unrelocated and with no start-up code. So every global is initialised data, and
// none holds an address in the image.
#pragma once

#include "efi/uefi/system_table.h"
#include "efi/video_request.h"

namespace efi {

// A levelled message is shown when its level is below log_threshold.
constexpr int32_t quiet_log_threshold = 4;
constexpr int32_t default_log_threshold = 7;
constexpr int32_t debug_log_threshold = 10;

// Hidden, or the compiler would reach them through the GOT.
#pragma GCC visibility push(hidden)
extern EFI_SYSTEM_TABLE* system_table_pointer;
extern int32_t log_threshold;
extern bool initrd_disabled;
extern bool pci_dma_disable;      // stop PCI bus mastering before the exit
extern bool vamap_disabled;       // leave the runtime services at their physical addresses
extern bool flat_runtime_mapping; // switch them, but to virtual = physical
extern video_request_record video_request;
#pragma GCC visibility pop

constexpr uint64_t runtime_virtual_base = 0x20000000;

inline EFI_BOOT_SERVICES& boot_services()
{
    return *system_table_pointer->BootServices;
}

inline EFI_RUNTIME_SERVICES& runtime_services()
{
    return *system_table_pointer->RuntimeServices;
}

// The first configuration table with this GUID, or null.
void* find_config_table(const EFI_GUID& guid);

// A null `table` removes the entry.
inline EFI_STATUS install_config_table(const EFI_GUID& guid, void* table)
{
    return boot_services().InstallConfigurationTable(&guid, table);
}

// Calls a service whose last argument receives a void*. `result` is written only on success.
template <typename T, typename Service, typename... Arguments>
[[nodiscard]] EFI_STATUS receive_pointer(T*& result, Service service, Arguments... arguments)
{
    void* pointer = nullptr;
    const EFI_STATUS status = service(arguments..., &pointer);
    if (status == EFI_SUCCESS)
        result = static_cast<T*>(pointer);
    return status;
}

template <typename T>
[[nodiscard]] EFI_STATUS handle_protocol(EFI_HANDLE handle, const EFI_GUID& guid, T*& interface)
{
    return receive_pointer(interface, boot_services().HandleProtocol, handle, &guid);
}

template <typename T>
[[nodiscard]] EFI_STATUS locate_protocol(const EFI_GUID& guid, T*& interface)
{
    return receive_pointer(interface, boot_services().LocateProtocol, &guid, nullptr);
}

template <typename T>
[[nodiscard]] EFI_STATUS allocate_pool(UINTN size, T*& block, EFI_MEMORY_TYPE type = EfiLoaderData)
{
    return receive_pointer(block, boot_services().AllocatePool, type, size);
}

// Does nothing for null.
void free_pool(void* block);

} // namespace efi
