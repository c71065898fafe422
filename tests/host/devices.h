// Devices for the fake firmware. Each installs its protocol when it is made.
#pragma once

#include "efi/uefi/file_system.h"
#include "efi/uefi/graphics_output.h"
#include "efi/uefi/load_file2.h"
#include "efi/uefi/pci_io.h"
#include "efi/uefi/rng.h"
#include "efi/uefi/tcg2.h"
#include "tests/host/firmware.h"

// The volume that the image came from.
struct fake_volume : EFI_SIMPLE_FILE_SYSTEM_PROTOCOL {
    explicit fake_volume(std::map<std::u16string, bytes> contents);

    std::map<std::u16string, bytes> files;
    std::map<std::u16string, uint64_t> claimed_sizes; // in place of the true ones
    std::set<std::u16string> directories;             // those of `files` that are
    size_t longest_read = SIZE_MAX;

    struct open_file : EFI_FILE_PROTOCOL {
        fake_volume* volume;
        std::u16string name;
        size_t position;
    };
    std::deque<open_file> opened;
};

struct fake_initrd : EFI_LOAD_FILE2_PROTOCOL {
    explicit fake_initrd(bytes file);
    bytes contents;
};

struct fake_rng : EFI_RNG_PROTOCOL {
    static constexpr uint8_t raw_byte = 0x11, default_byte = 0x22;
    fake_rng();
    bool has_raw_algorithm = true;
};

struct fake_tpm : EFI_TCG2_PROTOCOL {
    fake_tpm();
    // At an odd address, with the last of `entries` as its last entry.
    void set_log(EFI_TCG2_EVENT_LOG_FORMAT format, const std::vector<bytes>& entries);

    struct log_bounds {
        uint32_t location, last_entry;
    };
    std::map<EFI_TCG2_EVENT_LOG_FORMAT, log_bounds> logs;
};

using graphics_mode = EFI_GRAPHICS_OUTPUT_MODE_INFORMATION;

inline graphics_mode
plain_mode(uint32_t width, uint32_t height,
           EFI_GRAPHICS_PIXEL_FORMAT format = PixelBlueGreenRedReserved8BitPerColor)
{
    return {0, width, height, format, {}, width};
}

// It starts in mode 0.
struct fake_adapter : EFI_GRAPHICS_OUTPUT_PROTOCOL {
    explicit fake_adapter(std::vector<graphics_mode> all_modes);

    std::vector<graphics_mode> modes;
    EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE state{};
    EFI_HANDLE handle;
};

struct fake_pci_device : EFI_PCI_IO_PROTOCOL {
    fake_pci_device(UINTN on_bus, uint16_t of_class, uint16_t initial_command);

    UINTN bus;
    uint16_t device_class, command;
    EFI_HANDLE handle;
};
