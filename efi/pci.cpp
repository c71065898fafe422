#include "efi/pci.h"

#include "efi/console.h"
#include "efi/efi_stub.h"
#include "efi/handles.h"
#include "efi/uefi/pci_io.h"

namespace efi {
namespace {

// The PCI configuration header
constexpr uint32_t command_offset = 0x04;
constexpr uint16_t command_bus_master = 1 << 2;
constexpr uint32_t class_offset = 0x0a;
constexpr uint16_t class_vga_controller = 0x0300;
constexpr uint16_t class_pci_bridge = 0x0604;

EFI_PCI_IO_PROTOCOL* open_device(EFI_HANDLE handle)
{
    EFI_PCI_IO_PROTOCOL* device = nullptr;
    return handle_protocol(handle, EFI_PCI_IO_PROTOCOL_GUID, device) == EFI_SUCCESS ? device
                                                                                    : nullptr;
}

bool read_config(EFI_PCI_IO_PROTOCOL& device, uint32_t offset, uint16_t& value)
{
    return device.Pci.Read(&device, EfiPciIoWidthUint16, offset, 1, &value) == EFI_SUCCESS;
}

bool is_behind_bridge(EFI_PCI_IO_PROTOCOL& device)
{
    UINTN segment = 0, bus = 0, slot = 0, function = 0;
    return device.GetLocation(&device, &segment, &bus, &slot, &function) == EFI_SUCCESS && bus != 0;
}

// A driver must not see its device's DMA fail. The display stays: the kernel goes on using it.
void disconnect_devices_behind_bridges(const handle_list& devices)
{
    for (EFI_HANDLE handle : devices) {
        EFI_PCI_IO_PROTOCOL* const device = open_device(handle);
        uint16_t device_class = 0;
        if (device != nullptr && is_behind_bridge(*device) &&
            read_config(*device, class_offset, device_class) &&
            device_class != class_vga_controller)
            boot_services().DisconnectController(handle, nullptr, nullptr);
    }
}

void stop_bridge_bus_mastering(const handle_list& devices)
{
    for (EFI_HANDLE handle : devices) {
        EFI_PCI_IO_PROTOCOL* const device = open_device(handle);
        uint16_t device_class = 0;
        uint16_t command = 0;
        if (device == nullptr || !read_config(*device, class_offset, device_class) ||
            device_class != class_pci_bridge || !read_config(*device, command_offset, command) ||
            (command & command_bus_master) == 0)
            continue;

        command ^= command_bus_master;
        if (device->Pci.Write(device, EfiPciIoWidthUint16, command_offset, 1, &command) !=
            EFI_SUCCESS)
            stub_log(LOG_ERROR "Failed to disable PCI busmastering\n");
    }
}

// The list stays empty if there are none, or on failure.
void find_pci_devices(handle_list& devices)
{
    UINTN size = 0;
    const EFI_STATUS status = measure_handle_list(EFI_PCI_IO_PROTOCOL_GUID, size);
    if (status == EFI_SUCCESS || status == EFI_NOT_FOUND)
        return;

    const bool measured = status == EFI_BUFFER_TOO_SMALL;
    if (measured && fetch_handle_list(EFI_PCI_IO_PROTOCOL_GUID, size, devices) == EFI_SUCCESS)
        return;
    if (measured && devices.handles == nullptr)
        stub_log(LOG_ERROR "Failed to allocate memory for 'pci_handle'\n");
    else
        stub_log(LOG_ERROR "Failed to locate PCI I/O handles'\n");
}

} // namespace

void stop_pci_bridge_dma()
{
    handle_list devices{};
    find_pci_devices(devices);
    disconnect_devices_behind_bridges(devices);
    stop_bridge_bus_mastering(devices);
    free_pool(devices.handles);
}

} // namespace efi
